#include "commands/tabla.h"

#include "commands/ordenes.h"

namespace tulma {

const TablaOrdenes& ordenesDelAgente() {
    // restaurar and salir run even when stopped: what they undo must be undone.
    static const TablaOrdenes TABLA = {
        {.nombre = "version", .manejador = ordenVersion},
        {.nombre = "permiso", .manejador = ordenPermiso},
        {.nombre = "pausa", .manejador = ordenPausa},
        {.nombre = "restaurar", .manejador = ordenRestaurar, .anteParada = AnteParada::Corre},
        {.nombre = "salir", .manejador = ordenSalir, .anteParada = AnteParada::Corre},
        {.nombre = "comprobar_tecla", .manejador = ordenComprobarTecla},
        {.nombre = "estado", .manejador = ordenEstado, .permiso = Permiso::Pide},
        {.nombre = "en_punto", .manejador = ordenEnPunto, .permiso = Permiso::Pide},
        {.nombre = "clic", .manejador = ordenClic, .permiso = Permiso::Pide},
        {.nombre = "escribir", .manejador = ordenEscribir, .permiso = Permiso::Pide},
        {.nombre = "tecla",
         .manejador = ordenTecla,
         .permiso = Permiso::Pide,
         .validar = validarTecla},
        {.nombre = "desplazar", .manejador = ordenDesplazar, .permiso = Permiso::Pide},
        {.nombre = "enfocar", .manejador = ordenEnfocar, .permiso = Permiso::Pide},
        {.nombre = "ver", .manejador = ordenVer, .permiso = Permiso::Pide},
        {.nombre = "esperar", .manejador = ordenEsperar, .permiso = Permiso::Pide},
        {.nombre = "arrastrar", .manejador = ordenArrastrar, .permiso = Permiso::Pide},
        // The window list and the application descriptions need no accessibility permission.
        {.nombre = "ventanas", .manejador = ordenVentanas},
    };
    return TABLA;
}

}  // namespace tulma
