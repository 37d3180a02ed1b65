#include "channel/canal.h"

#include <limits>
#include <memory>

#include "channel/despacho.h"
#include "channel/protocolo.h"

namespace tulma {

namespace {

constexpr std::int64_t PARAR_TODAS = std::numeric_limits<std::int64_t>::max();

// What a queued command needs, held apart from the channel, which the transport may drop
// before the job runs; one allocation, and a job small enough to carry without another.
struct Trabajo {
    Agente& agente;
    const TablaOrdenes& ordenes;
    Canal::Responder responder;
    Pedido pedido;
    std::int64_t n;
};

void encolarOrden(Canal& canal, Pedido pedido, std::int64_t n) {
    auto trabajo = std::make_shared<Trabajo>(
        Trabajo{canal.agente, canal.ordenes, canal.responder, std::move(pedido), n});
    canal.encolar([trabajo = std::move(trabajo)] {
        Json respuesta =
            atender(trabajo->agente, trabajo->pedido.cuerpo, trabajo->n, trabajo->ordenes);
        respuesta["id"] = std::move(trabajo->pedido.id);
        trabajo->responder(respuesta);
    });
}

}  // namespace

void servirLinea(Canal& canal, std::string_view linea) {
    if (linea.empty()) return;
    auto pedido = interpretarLinea(linea);
    if (!pedido) {
        canal.responder(respuestaIlegible());
        return;
    }
    if (pedido->orden == "parar") {
        canal.agente.paradaHasta.poner(canal.contador);
        canal.responder({{"id", pedido->id}, {"ok", true}, {"parado", true}});
        return;
    }
    const std::int64_t n = ++canal.contador;
    if (pedido->orden == "salir") canal.agente.paradaHasta.poner(PARAR_TODAS);
    encolarOrden(canal, std::move(*pedido), n);
}

void terminarCanal(Canal& canal) {
    canal.agente.paradaHasta.poner(PARAR_TODAS);
    Pedido salir;
    salir.cuerpo = {{"orden", "salir"}};
    encolarOrden(canal, std::move(salir), ++canal.contador);
}

void terminarAgente(Agente& agente, const TablaOrdenes& ordenes) {
    // Nothing answers the last job, and every number it could take is already stopped.
    Canal fin{agente, ordenes, [](const Json&) {},
              [&agente](std::function<void()> trabajo) {
                  agente.plataforma.encolarEnPrincipal(std::move(trabajo));
              },
              PARAR_TODAS - 1};
    terminarCanal(fin);
}

}  // namespace tulma
