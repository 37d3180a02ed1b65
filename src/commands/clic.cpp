#include <algorithm>

#include "access/lectores.h"
#include "access/programas.h"
#include "actions/efectos.h"
#include "actions/eventos.h"
#include "checks/huella.h"
#include "checks/impacto.h"
#include "checks/referencias.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

struct Pulsacion {
    bool derecho = false;
    std::int64_t veces = 1;
    std::uint64_t flags = 0;

    // Only this click can be done through the press action: the action has no button, count
    // or modifiers.
    bool sencilla() const { return !derecho && veces == 1 && flags == 0; }
};

Json respuestaRaton(Punto p) {
    return Json{{"hecho", true}, {"metodo", "raton"}, {"punto", Json::array({p.x, p.y})}};
}

// The checks before the first event: an application that did not answer one of their reads
// makes them refuse, and the refusal names it rather than what the missing answer looked like.
template <typename F>
auto antesDeActuar(Agente& agente, F&& comprobar) {
    try {
        return comprobar();
    } catch (const Fallo& f) {
        if (f.codigo == "parado") throw;
        if (const auto pid = agente.plataforma.procesoSinRespuesta())
            throw fallo(Motivo::ProgramaNoResponde,
                        {nombreDePrograma(agente, *pid, "El programa")});
        throw;
    }
}

Json clicEnElemento(Agente& agente, const Json& pedido, const Pulsacion& pulsacion) {
    const ElementoComprobado e =
        antesDeActuar(agente, [&] { return elementoComprobado(agente, pedido); });
    const Elemento& el = e.el;
    const Pid pid = e.pid;
    const bool completo = e.completo;
    const Huella& huella = e.huella;
    const std::string& rol = e.rol;

    // Text fields are clicked with the pointer even when they offer the press action, which
    // does not give them the keyboard focus.
    if (pulsacion.sencilla() && rol != ax::TextField && rol != ax::TextArea) {
        const auto nombres = acciones(agente, el);
        // The checks of a slow application may take seconds: a stop in the meantime wins.
        const bool pulsable = std::find(nombres.begin(), nombres.end(), ax::Press) != nombres.end();
        if (pulsable && realizarAccion(agente, el, ax::Press) == errorax::exito)
            return Json{{"hecho", true},
                        {"metodo", "accesibilidad"},
                        {"programa", programaInfo(agente, pid)}};
    }

    const Punto centro = antesDeActuar(agente, [&] { return centroComprobado(agente, el, pid); });
    const auto comprobarPuntoDelElemento = [&] { comprobarCentro(agente, el, centro, pid); };
    clicRaton(
        agente, centro, pulsacion.derecho, pulsacion.veces, pulsacion.flags,
        [&] {
            // The frame is not compared again: hover effects may resize the element under the
            // pointer, and the hit-test just made vouches for the point.
            comprobarPuntoDelElemento();
            comprobarHuella(agente, el, huella, completo, false);
        },
        comprobarPuntoDelElemento);
    Json respuesta = respuestaRaton(centro);
    respuesta["programa"] = programaInfo(agente, pid);
    return respuesta;
}

Json clicEnPunto(Agente& agente, const Json& pedido, const Pulsacion& pulsacion) {
    const Punto p = antesDeActuar(agente, [&] {
        const auto punto = puntoPedido(agente, pedido);
        if (!punto) throw fallo(Motivo::FaltaQuePulsar);
        comprobarMismoElemento(agente, *punto, pedido, true);
        return *punto;
    });
    const auto comprobarElPunto = [&] { puntoPedido(agente, pedido); };
    clicRaton(
        agente, p, pulsacion.derecho, pulsacion.veces, pulsacion.flags,
        [&] {
            comprobarElPunto();
            comprobarMismoElemento(agente, p, pedido, false);
        },
        comprobarElPunto);
    Json respuesta = respuestaRaton(p);
    if (const Elemento tocado = elementoEn(agente, p))
        respuesta["programa"] = programaInfo(agente, pidDe(agente, tocado));
    return respuesta;
}

}  // namespace

Json ordenClic(Agente& agente, const Json& pedido) {
    Pulsacion pulsacion;
    const std::string* boton = cadenaDe(pedido, "boton");
    pulsacion.derecho = boton && *boton == "derecho";
    pulsacion.veces = entero(pedido, clic::veces);
    const Json* modificadores = valorDe(pedido, "modificadores");
    pulsacion.flags = modificadores ? banderas(*modificadores) : 0;

    // With `n` present the point keys are ignored, whatever `n` holds.
    if (valorDe(pedido, "n")) return clicEnElemento(agente, pedido, pulsacion);
    return clicEnPunto(agente, pedido, pulsacion);
}

}  // namespace tulma
