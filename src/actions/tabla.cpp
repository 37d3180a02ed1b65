#include "actions/tabla.h"

#include "access/web.h"
#include "actions/ordenes.h"
#include "actions/teclas.h"
#include "checks/en_punto.h"
#include "snapshot/estado.h"

namespace tulma {

Ordenes ordenesDelAgente() {
    Ordenes ordenes;
    ordenes.acciones = {
        {"estado", ordenEstado},       {"en_punto", ordenEnPunto},     {"clic", ordenClic},
        {"escribir", ordenEscribir},   {"tecla", ordenTecla},          {"desplazar", ordenDesplazar},
        {"enfocar", ordenEnfocar},
    };
    ordenes.comprobarTecla = ordenComprobarTecla;
    ordenes.restaurar = restaurar;
    return ordenes;
}

}  // namespace tulma
