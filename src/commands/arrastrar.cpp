// The `arrastrar` command: the left button goes down on one end, the pointer drags to the other
// and the button goes up there. Both ends are checked as a click checks its target before the
// button goes down, and the end again right before it goes up; no point of the way may lie over
// the agent's own side, a protected application or a password field; the button is never left
// down.

#include <functional>

#include "access/lectores.h"
#include "access/programas.h"
#include "actions/eventos.h"
#include "checks/huella.h"
#include "checks/impacto.h"
#include "checks/referencias.h"
#include "commands/ordenes.h"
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

// The keys of the request that name one end, under the names the target checks read. The end
// of the drag uses the same snapshot as its start.
Json claves(const Json& pedido,
            std::initializer_list<std::pair<const char*, const char*>> nombres) {
    Json r = Json::object();
    for (const auto& [desde, hacia] : nombres)
        if (const Json* v = valorDe(pedido, desde)) r[hacia] = *v;
    return r;
}

Extremo extremoDeElemento(Agente& agente, const Json& ref) {
    const ElementoComprobado e = elementoComprobado(agente, ref);
    const Punto centro = centroComprobado(agente, e.el, e.pid);
    return {centro, e.pid, [&agente, e, centro] {
                // As for a click: the frame is not compared again, the hit-test vouches for
                // the point.
                comprobarCentro(agente, e.el, centro, e.pid);
                comprobarHuella(agente, e.el, e.huella, e.completo, false);
            }};
}

std::optional<Extremo> extremoDePunto(Agente& agente, const Json& ref) {
    const auto punto = puntoPedido(agente, ref);
    if (!punto) return std::nullopt;
    const Punto p = *punto;
    comprobarMismoElemento(agente, p, ref, true);
    return Extremo{p, pidEnPunto(agente, p), [&agente, ref, p] {
                       puntoPedido(agente, ref);
                       comprobarMismoElemento(agente, p, ref, false);
                   }};
}

Extremo desdeDe(Agente& agente, const Json& pedido) {
    if (valorDe(pedido, "n")) return extremoDeElemento(agente, pedido);
    if (auto e = extremoDePunto(agente, pedido)) return std::move(*e);
    throw fallo(Motivo::FaltaDesdeDonde);
}

Extremo hastaDe(Agente& agente, const Json& pedido) {
    if (valorDe(pedido, "hasta_n"))
        return extremoDeElemento(agente, claves(pedido, {{"hasta_n", "n"}, {"estado", "estado"}}));
    const Json punto = claves(
        pedido,
        {{"hasta_x", "x"}, {"hasta_y", "y"}, {"hasta_pid", "pid"}, {"hasta_esperado", "esperado"}});
    if (auto e = extremoDePunto(agente, punto)) return std::move(*e);
    throw fallo(Motivo::FaltaHastaDonde);
}

Json puntoJSON(Punto p) {
    return Json::array({p.x, p.y});
}

}  // namespace

Json ordenArrastrar(Agente& agente, const Json& pedido) {
    const Extremo desde = desdeDe(agente, pedido);
    const Extremo hasta = hastaDe(agente, pedido);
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
