#include "channel/lector.h"

#include <limits>
#include <memory>

namespace tulma {

namespace {

constexpr std::int64_t PARAR_TODAS = std::numeric_limits<std::int64_t>::max();

}  // namespace

void lector(Agente& agente, Salida& salida, const Ordenes& ordenes, int fdEntrada) {
    LectorLineas lineas(fdEntrada);
    std::int64_t contador = 0;
    std::string linea;
    for (;;) {
        const auto resultado = lineas.siguiente(linea);
        if (resultado == LectorLineas::Resultado::Fin) break;
        if (resultado == LectorLineas::Resultado::Demasiado) {
            salida.enviar(respuestaIlegible());
            continue;
        }
        if (linea.empty()) continue;
        auto pedido = interpretarLinea(linea);
        if (!pedido) {
            salida.enviar(respuestaIlegible());
            continue;
        }
        if (pedido->orden == "parar") {
            agente.paradaHasta.poner(contador);
            salida.enviar({{"id", pedido->id}, {"ok", true}, {"parado", true}});
            continue;
        }
        const std::int64_t n = ++contador;
        if (pedido->orden == "salir") agente.paradaHasta.poner(PARAR_TODAS);
        auto trabajo = std::make_shared<Pedido>(std::move(*pedido));
        agente.plataforma.encolarEnPrincipal([&agente, &salida, &ordenes, trabajo, n] {
            Json respuesta = atender(agente, trabajo->cuerpo, n, ordenes);
            respuesta["id"] = std::move(trabajo->id);
            salida.enviar(respuesta);
        });
    }
    agente.paradaHasta.poner(PARAR_TODAS);
    agente.plataforma.encolarEnPrincipal(
        [&agente, &ordenes] { restaurarYTerminar(agente, ordenes); });
}

}  // namespace tulma
