// The `desplazar` command: line-unit scroll steps at an element of the last snapshot, at a
// screen point, or at the middle of the snapshot's window.

#include <optional>

#include "access/lectores.h"
#include "access/programas.h"
#include "actions/efectos.h"
#include "actions/eventos.h"
#include "checks/impacto.h"
#include "checks/referencias.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"

namespace tulma {

namespace {

constexpr std::int64_t ESPERA_PUNTERO_MS = 40;
constexpr std::int64_t ESPERA_PASO_MS = 25;
constexpr std::int32_t LINEAS_POR_PASO = 3;

struct Ruedas {
    std::int32_t vertical = -LINEAS_POR_PASO;
    std::int32_t horizontal = 0;
};

Ruedas ruedasDe(const Json& pedido) {
    const std::string* direccion = cadenaDe(pedido, "direccion");
    if (!direccion) return {};
    if (*direccion == "arriba") return {LINEAS_POR_PASO, 0};
    if (*direccion == "izquierda") return {0, LINEAS_POR_PASO};
    if (*direccion == "derecha") return {0, -LINEAS_POR_PASO};
    return {};
}

struct Lugar {
    Punto punto;
    Pid pid = 0;
    // The check the point passed, run again before every step: a window may come over the
    // point once the pointer is there, or between two steps.
    std::function<void()> comprobar;
};

Lugar lugarDe(Agente& agente, const Json& pedido) {
    if (valorDe(pedido, "n")) {
        const ElementoDelEstado destino = elementoDelEstado(agente, pedido);
        const Pid pid = destino.estado->pid;
        comprobarPrograma(agente, pid);
        comprobarElemento(agente, destino.el);
        // A control inside the element at its centre is fine: scrolling passes through it.
        const Punto centro = centroComprobado(agente, destino.el, pid, true);
        return {centro, pid, [&agente, el = destino.el, centro, pid] {
                    comprobarCentro(agente, el, centro, pid, true);
                }};
    }
    if (const auto punto = puntoPedido(agente, pedido))
        return {*punto, pidEnPunto(agente, *punto),
                [&agente, &pedido] { puntoPedido(agente, pedido); }};
    const std::optional<EstadoGuardado>& estado = agente.ultimoEstado;
    const std::optional<Rect> marco =
        estado ? caja(agente, estado->ventana) : std::optional<Rect>();
    if (!marco) throw fallo(Motivo::SinEstadoParaDesplazar);
    const std::string* id = cadenaDe(pedido, "estado");
    if (id && *id != estado->id) throw fallo(Motivo::EstadoViejoDesplazar);
    comprobarPrograma(agente, estado->pid);
    const Punto centro = marco->centro();
    const Pid pid = estado->pid;
    comprobarPunto(agente, centro, pid);
    return {centro, pid, [&agente, centro, pid] { comprobarPunto(agente, centro, pid); }};
}

}  // namespace

Json ordenDesplazar(Agente& agente, const Json& pedido) {
    const Lugar lugar = lugarDe(agente, pedido);
    const std::int64_t pasos = entero(pedido, desplazar::cantidad);
    const Ruedas ruedas = ruedasDe(pedido);

    moverRaton(agente, lugar.punto);
    dormir(agente, ESPERA_PUNTERO_MS);
    for (std::int64_t i = 0; i < pasos; ++i) {
        if (i > 0) avisarProgreso(agente, "desplazar", i, pasos);
        Evento rueda;
        rueda.clase = Evento::Clase::Rueda;
        rueda.punto = lugar.punto;
        rueda.rueda1 = ruedas.vertical;
        rueda.rueda2 = ruedas.horizontal;
        publicar(agente, rueda, lugar.comprobar);
        dormir(agente, ESPERA_PASO_MS);
    }
    return {{"hecho", true},
            {"punto", Json::array({lugar.punto.x, lugar.punto.y})},
            {"programa", programaInfo(agente, lugar.pid)}};
}

}  // namespace tulma
