// estado: the snapshot of one application's window.

#include "snapshot/estado.h"

#include "access/programas.h"
#include "access/ventanas.h"
#include "actions/web.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parametros.h"
#include "dibujo/vista.h"

namespace tulma {

Json ordenEstado(Agente& agente, const Json& pedido) {
    Plataforma& p = agente.plataforma;
    const auto max = entero(pedido, estado::maxElementos);
    const auto topeMs = static_cast<double>(entero(pedido, estado::topeMs));
    const double inicio = p.relojMs();

    const Pid pid = programaDelPedido(agente, pedido);
    comprobarPrograma(agente, pid);
    const Elemento app = elementoAplicacion(agente, pid);
    prepararAccesibilidadWeb(agente, pid, app);
    const Elemento ventana = ventanaDe(agente, app);
    if (!ventana) {
        // A window on screen of an application the accessibility API does not reach (one
        // started before accessibility was on) is open, only not to be seen.
        const Motivo m = !app && tieneVentanaEnPantalla(agente, pid)
                             ? Motivo::VentanaSinAccesibilidad
                             : Motivo::SinVentanaAbierta;
        throw fallo(m, {nombreDePrograma(agente, pid, "El programa")});
    }
    comprobarElemento(agente, ventana);
    Json respuesta = fotografiar(agente, pid, app, ventana, max, topeMs, inicio);
    // The picture draws what this reply showed: its keys are what the snapshot knows of the
    // place.
    Json vista = Json::object();
    for (const char* clave : CLAVES_DE_LA_VISTA)
        if (const auto it = respuesta.find(clave); it != respuesta.end()) vista[clave] = *it;
    agente.ultimoEstado->vista = std::make_shared<const Json>(std::move(vista));
    return respuesta;
}

}  // namespace tulma
