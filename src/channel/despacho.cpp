#include "channel/despacho.h"

#include <set>
#include <string>

#include "channel/protocolo.h"
#include "core/fallo.h"
#include "core/parada.h"
#include "core/parametros.h"

namespace tulma {

namespace {

Json servir(Agente& agente, const Json& pedido, std::int64_t n, const TablaOrdenes& ordenes) {
    const std::string* nombre = cadenaDe(pedido, "orden");
    const Orden* orden = nombre ? buscarOrden(ordenes, *nombre) : nullptr;
    agente.ordenEnCurso = n;
    // An unknown name is stopped like any command: what matters is that nothing runs.
    if ((!orden || orden->anteParada == AnteParada::NoCorre) && estaParada(agente, n))
        return respuestaFallo(falloParado());
    if (auto lista = listaDePids(valorDe(pedido, "excluir_pids"))) {
        std::set<Pid> excluidos(lista->begin(), lista->end());
        excluidos.insert(agente.plataforma.pidPadre());
        agente.pidsExcluidos = std::move(excluidos);
    }
    if (!orden) return respuestaFallo(falloOrdenDesconocida());
    try {
        Json resultado = ejecutarOrden(agente, *orden, pedido);
        // The result's keys with `ok` true, whatever the handler put under `ok`.
        if (!resultado.is_object()) return {{"ok", true}};
        resultado["ok"] = true;
        return resultado;
    } catch (const Fallo& f) {
        return respuestaFallo(f);
    } catch (const EscritorioPerdido&) {
        return respuestaFallo(fallo(Motivo::EscritorioPerdido));
    } catch (...) {
        return respuestaFallo(fallo(Motivo::Interno));
    }
}

}  // namespace

Json atender(Agente& agente, const Json& pedido, std::int64_t n, const TablaOrdenes& ordenes) {
    Json respuesta = servir(agente, pedido, n, ordenes);
    // A command served is never served again: its single stop, if any, is no longer needed.
    agente.canceladas.quitar(n);
    return respuesta;
}

}  // namespace tulma
