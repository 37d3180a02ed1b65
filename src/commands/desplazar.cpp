// The `desplazar` command: line-unit scroll steps at an element of the last snapshot, at a
// screen point, or at the middle of the snapshot's window.

#include <optional>

#include "access/antepasados.h"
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
#include "snapshot/arbol.h"
#include "snapshot/registros.h"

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
    // The check the point passed, run again before the first step: a window may have come
    // over the point once the pointer is there.
    std::function<void()> comprobar;
    // The check before each later step. Content moves when it scrolls, so another element of
    // the same content may lie under the point by then.
    std::function<void()> comprobarLuego;
};

// The scroll area around the element: the nearest scroll area up to its window, else the
// nearest clipping container (a list, a table), else the window; what may lie under the point
// once the content has moved. An element whose ancestors cannot be read is its own area.
Elemento areaDe(Agente& agente, const Elemento& el) {
    constexpr Alcance hastaLaVentana{static_cast<int>(TOPE_PROFUNDIDAD), true, false};
    Elemento recorte, ventana;
    Elemento area = subirHasta(agente, el, hastaLaVentana, [&](const Elemento& a) {
        const std::string rol = textoDe(agente, a, "AXRole");
        if (!recorte && enConjunto(ROLES_CON_RECORTE, rol)) recorte = a;
        if (rol == "AXWindow") ventana = a;
        return rol == "AXScrollArea" || rol == "AXWindow";
    });
    if (area && area != ventana) return area;
    if (recorte) return recorte;
    return area ? area : el;
}

// What a later step needs: the point still on the target's process and inside its scroll area,
// no window of another process over it, no password field under it.
void comprobarEnArea(Agente& agente, const Elemento& area, Punto p, Pid pid) {
    const Elemento tocado = elementoEn(agente, p);
    if (!tocado) {
        const auto ventana = ventanaEn(agente, p);
        if (!ventana) throw fallo(Motivo::SinProgramaEnPunto);
        if (ventana->pid == pid) return;
        if (esDeTulma(agente, ventana->pid)) throw fallo(Motivo::TapadoPorTulma);
        throw fallo(Motivo::TapadoPorOtraVentana,
                    {nombreDePrograma(agente, ventana->pid, "otro programa")});
    }
    const Pid pidTocado = pidDe(agente, tocado);
    if (pidTocado != pid) {
        if (esDeTulma(agente, pidTocado)) throw fallo(Motivo::TapadoPorTulma);
        throw fallo(Motivo::TapadoPorOtraVentana,
                    {nombreDePrograma(agente, pidTocado, "otro programa")});
    }
    if (esCampoDeContrasena(agente, tocado)) throw fallo(Motivo::CampoSeguroEnPunto);
    constexpr Alcance hastaElArea{static_cast<int>(TOPE_PROFUNDIDAD), false, false};
    if (!estaDebajo(agente, tocado, area, hastaElArea)) throw fallo(Motivo::TapadoPorCapa);
}

Lugar lugarDe(Agente& agente, const Json& pedido) {
    if (valorDe(pedido, "n")) {
        const ElementoDelEstado destino = elementoDelEstado(agente, pedido);
        const Pid pid = destino.estado->pid;
        comprobarPrograma(agente, pid);
        comprobarElemento(agente, destino.el);
        // A control inside the element at its centre is fine: scrolling passes through it.
        const Punto centro = centroComprobado(agente, destino.el, pid, true);
        const Elemento area = areaDe(agente, destino.el);
        return {centro, pid,
                [&agente, el = destino.el, centro, pid] {
                    comprobarCentro(agente, el, centro, pid, true);
                },
                [&agente, area, centro, pid] { comprobarEnArea(agente, area, centro, pid); }};
    }
    if (const auto punto = puntoPedido(agente, pedido)) {
        const Pid pid = pidEnPunto(agente, *punto);
        // Later steps keep to the process found there at first, named by the request or not.
        return {*punto, pid, [&agente, &pedido] { puntoPedido(agente, pedido); },
                [&agente, p = *punto, pid] {
                    comprobarPunto(agente, p, pid ? std::optional<Pid>(pid) : std::nullopt);
                }};
    }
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
    const auto comprobar = [&agente, centro, pid] { comprobarPunto(agente, centro, pid); };
    return {centro, pid, comprobar, comprobar};
}

// A refusal before a later step: the steps already posted stay done, and the reply says so.
Fallo trasPasos(const Fallo& f, std::int64_t hechos, std::int64_t pasos) {
    Fallo tras = f;
    if (f.codigo != "parado")
        tras = fallo(Motivo::DesplazadoTras,
                     {std::to_string(hechos), std::to_string(pasos), f.mensaje});
    tras.codigo = f.codigo;
    tras.datos = f.datos.is_object() ? f.datos : Json::object();
    tras.datos["pasos_hechos"] = hechos;
    return tras;
}

}  // namespace

Json ordenDesplazar(Agente& agente, const Json& pedido) {
    const Lugar lugar = lugarDe(agente, pedido);
    const std::int64_t pasos = entero(pedido, desplazar::cantidad);
    const Ruedas ruedas = ruedasDe(pedido);

    moverRaton(agente, lugar.punto);
    dormir(agente, ESPERA_PUNTERO_MS);
    std::int64_t hechos = 0;
    try {
        while (hechos < pasos) {
            if (hechos > 0) avisarProgreso(agente, "desplazar", hechos, pasos);
            Evento rueda;
            rueda.clase = Evento::Clase::Rueda;
            rueda.punto = lugar.punto;
            rueda.rueda1 = ruedas.vertical;
            rueda.rueda2 = ruedas.horizontal;
            publicar(agente, rueda, hechos == 0 ? lugar.comprobar : lugar.comprobarLuego);
            ++hechos;
            dormir(agente, ESPERA_PASO_MS);
        }
    } catch (const Fallo& f) {
        if (hechos == 0) throw;
        throw trasPasos(f, hechos, pasos);
    }
    return {{"hecho", true},
            {"punto", Json::array({lugar.punto.x, lugar.punto.y})},
            {"programa", programaInfo(agente, lugar.pid)}};
}

}  // namespace tulma
