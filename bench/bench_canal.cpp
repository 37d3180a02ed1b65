// The command channel's own cost: one request through parse, dispatch and reply, and how fast
// `parar` is answered while the main thread is busy with a command.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "channel/agente.h"
#include "channel/despacho.h"
#include "channel/protocolo.h"
#include "e2e/proceso.h"
#include "platform/simulado/escritorio.h"

namespace {

void BM_PeticionVersion(benchmark::State& estado) {
    auto escritorio = tulma::EscritorioSimulado::desdeTexto(R"({"macos":[14,5,0]})", "bench",
                                                           {.relojVirtual = true});
    tulma::Agente agente(*escritorio);
    const tulma::Ordenes ordenes;
    const std::string linea = R"({"id":7,"orden":"version","excluir_pids":[12,34]})";
    std::int64_t n = 0;
    for (auto _ : estado) {
        auto pedido = tulma::interpretarLinea(linea);
        tulma::Json respuesta = tulma::atender(agente, pedido->cuerpo, ++n, ordenes);
        respuesta["id"] = std::move(pedido->id);
        benchmark::DoNotOptimize(tulma::Salida::codificar(respuesta));
    }
}
BENCHMARK(BM_PeticionVersion);

// Wall time from writing `parar` to reading its reply, while a pause runs on the main thread.
void BM_LatenciaParar(benchmark::State& estado) {
    tulma::pruebas::EscenaTemporal escena(R"({"macos":[14,5,0]})");
    tulma::pruebas::Proceso agente({"--escritorio", escena.ruta()});
    for (auto _ : estado) {
        agente.enviar({{"id", 3}, {"orden", "pausa"}, {"ms", 5000}});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the pause is running
        const auto inicio = std::chrono::steady_clock::now();
        agente.enviar({{"id", 4}, {"orden", "parar"}});
        const auto linea = agente.linea();
        const auto fin = std::chrono::steady_clock::now();
        if (!linea || linea->find("\"parado\":true") == std::string::npos) {
            estado.SkipWithError("no llegó la respuesta a parar");
            break;
        }
        estado.SetIterationTime(std::chrono::duration<double>(fin - inicio).count());
        (void)agente.linea();  // the stopped pause
    }
}
BENCHMARK(BM_LatenciaParar)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
