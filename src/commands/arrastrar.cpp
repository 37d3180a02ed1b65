// The `arrastrar` command: the left button goes down on one end, the pointer drags to the other
// and the button goes up there. Both ends are checked as a click checks its target before the
// button goes down, and the end again right before it goes up; no point of the way may lie over
// the agent's own side, a protected application or a password field; the button is never left
// down.

#include <functional>
#include <optional>
#include <string>

#include "access/lectores.h"
#include "access/programas.h"
#include "actions/eventos.h"
#include "checks/huella.h"
#include "checks/impacto.h"
#include "checks/referencias.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/parametros.h"

namespace tulma {

namespace {

// One end of the drag: its point, the process it belongs to, and the check to repeat right
// before the pointer uses it.
struct Extremo {
    Punto punto;
    Pid pid = 0;
    std::function<void()> comprobarOtraVez;
};

Extremo extremoDeElemento(Agente& agente, const RefElemento& ref) {
    const ElementoComprobado e = elementoComprobado(agente, ref);
    const Punto centro = centroComprobado(agente, e.el, e.pid);
    return {centro, e.pid, [&agente, e, centro] {
                // As for a click: the frame is not compared again, the hit-test vouches for
                // the point.
                comprobarCentro(agente, e.el, centro, e.pid);
                comprobarHuella(agente, e.el, e.huella, e.completo, false);
            }};
}

std::optional<Extremo> extremoDePunto(Agente& agente, const std::optional<RefPunto>& punto,
                                      const std::optional<Esperado>& esperado) {
    if (!punto) return std::nullopt;
    comprobarPunto(agente, *punto);
    const Punto p = punto->p;
    comprobarMismoElemento(agente, p, esperado, true);
    return Extremo{p, pidEnPunto(agente, p), [&agente, ref = *punto, esperado, p] {
                       comprobarPunto(agente, ref);
                       comprobarMismoElemento(agente, p, esperado, false);
                   }};
}

Extremo desdeDe(Agente& agente, const Json& pedido, const std::optional<std::string>& estado) {
    if (const auto ref = refElementoSiHay(pedido, arrastrar::n, estado))
        return extremoDeElemento(agente, *ref);
    if (auto e = extremoDePunto(agente, refPunto(pedido, comun::x, comun::y, comun::pidEsperado),
                                esperadoPedido(pedido, comun::esperado)))
        return std::move(*e);
    throw fallo(Motivo::FaltaDesdeDonde);
}

Extremo hastaDe(Agente& agente, const Json& pedido, const std::optional<std::string>& estado) {
    // The end of the drag uses the same snapshot as its start.
    if (const auto ref = refElementoSiHay(pedido, arrastrar::hastaN, estado))
        return extremoDeElemento(agente, *ref);
    const auto punto = refPunto(pedido, arrastrar::hastaX, arrastrar::hastaY, arrastrar::hastaPid);
    if (auto e = extremoDePunto(agente, punto, esperadoPedido(pedido, arrastrar::hastaEsperado)))
        return std::move(*e);
    throw fallo(Motivo::FaltaHastaDonde);
}

Json puntoJSON(Punto p) {
    return Json::array({p.x, p.y});
}

}  // namespace

Json ordenArrastrar(Agente& agente, const Json& pedido) {
    const std::optional<std::string> estado = cadenaPedida(pedido, comun::estado);
    const Extremo desde = desdeDe(agente, pedido, estado);
    const Extremo hasta = hastaDe(agente, pedido, estado);
    Suelta suelta;
    const auto paso = [&agente](Punto p) { comprobarPaso(agente, p); };
    // A failure after the button went down says where it came up again.
    const auto conSuelta = [&suelta](Fallo& f) {
        f.datos["soltado_en_origen"] = suelta.enOrigen;
        f.datos["soltado_en"] = puntoJSON(suelta.punto);
    };
    try {
        arrastrarRaton(agente, desde.punto, hasta.punto, desde.comprobarOtraVez, paso,
                       hasta.comprobarOtraVez, suelta);
    } catch (Fallo& f) {
        if (suelta.ocurrio) conSuelta(f);
        throw;
    } catch (const EscritorioPerdido&) {
        throw;  // nothing more can be posted: the desktop itself is gone
    } catch (...) {
        if (!suelta.ocurrio) throw;
        Fallo f = fallo(Motivo::Interno);
        conSuelta(f);
        throw f;
    }
    return {{"hecho", true},
            {"desde", puntoJSON(desde.punto)},
            {"hasta", puntoJSON(hasta.punto)},
            {"programa", programaInfo(agente, desde.pid)}};
}

}  // namespace tulma
