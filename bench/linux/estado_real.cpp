// The snapshot on a real Linux desktop, side by side with a plain pyatspi walk of the same
// window in the same run: role, name, description, states, extents, text, value and children of
// every node, read the way a client of the accessibility bus usually reads them.
//
// Runs on a private X desktop with gnome-calculator (GTK 4), gtk3-widget-factory and a GTK 3
// grid of 2,000 widgets. Each run takes the agent's `estado` (the whole command, as the host
// waits for it) and then the pyatspi walk of the same window; three runs each, and the medians
// and their ratio are printed at the end, with the calculator's fixed cost per command (the
// command less its reading of the tree, measured in this process on the same backend) on a
// line of its own.
//
//   build/bench/linux/bench_estado_real

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "access/lectores.h"
#include "access/programas.h"
#include "channel/despacho.h"
#include "commands/tabla.h"
#include "core/agente.h"
#include "e2e/proceso.h"
#include "linux/escritorio.h"
#include "snapshot/estado.h"

namespace {

using nlohmann::json;
using Reloj = std::chrono::steady_clock;

constexpr int RONDAS = 3;

// Each program as the agent and the registry name it, and the command line that starts it.
struct Programa {
    std::string nombre;
    std::string orden;
};
const std::vector<Programa> PROGRAMAS = {
    {"gnome-calculator", "gnome-calculator"},
    {"gtk3-widget-factory", "gtk3-widget-factory"},
    {"rejilla", std::string(TULMA_REJILLA) + " 2000"},
};

tulma::pruebas::Proceso* agente = nullptr;
tulma::pruebas::Proceso* pyatspi = nullptr;
int id = 0;

struct Medidas {
    std::vector<double> agente, plano, fijo;
    double nodosAgente = 0, nodosPlano = 0;
};
std::map<std::string, Medidas> medidas;

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double msDesde(Reloj::time_point t) {
    return std::chrono::duration<double, std::milli>(Reloj::now() - t).count();
}

json pedir(json pedido) {
    pedido["id"] = ++id;
    agente->enviar(pedido);
    for (;;) {
        json r = agente->respuesta(60000);
        if (r.value("id", json()) == id) return r;
    }
}

json pedidoEstado(const std::string& programa) {
    return {{"orden", "estado"}, {"programa", programa}, {"max_elementos", 300}};
}

// One pyatspi walk of the program's window: its time in ms and the nodes it read.
bool recorridoPyatspi(const std::string& programa, double& ms, double& nodos) {
    pyatspi->escribir(programa + "\n");
    const auto l = pyatspi->linea(120000);
    if (!l) return false;
    std::istringstream s(*l);
    std::string t;
    s >> t >> nodos;
    if (t == "-") return false;
    ms = std::stod(t);
    return true;
}

void BM_LadoALado(benchmark::State& state, const std::string& programa) {
    pedir({{"orden", "enfocar"}, {"programa", programa}});
    // One untimed snapshot first: the application builds its accessible objects on first use.
    pedir(pedidoEstado(programa));
    Medidas& m = medidas[programa];
    for (auto _ : state) {
        const auto inicio = Reloj::now();
        const json r = pedir(pedidoEstado(programa));
        const double ms = msDesde(inicio);
        if (!r.value("ok", false)) {
            state.SkipWithError(r.dump().c_str());
            return;
        }
        double msPlano = 0, nodosPlano = 0;
        if (!recorridoPyatspi(programa, msPlano, nodosPlano)) {
            state.SkipWithError("pyatspi no halla la ventana");
            return;
        }
        m.agente.push_back(ms);
        m.plano.push_back(msPlano);
        m.nodosAgente = r.value("visitados", 0);
        m.nodosPlano = nodosPlano;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["agente_ms"] = mediana(m.agente);
    state.counters["pyatspi_ms"] = mediana(m.plano);
    state.counters["nodos"] = m.nodosAgente;
}

// The fixed cost of a command: the whole `estado` less its reading of the window's tree (the
// search for the focused element and the walk, which share what they read of the
// application), both on this process's own backend, with a pause between them so that no
// reading of one serves the other.
void BM_CosteFijo(benchmark::State& state, tulma::Agente* a, const std::string& programa) {
    const tulma::TablaOrdenes& ordenes = tulma::ordenesDelAgente();
    std::int64_t n = 0;
    const auto pausa = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        a->plataforma.dormirMicros(0);
    };
    tulma::atender(*a, {{"orden", "enfocar"}, {"programa", programa}}, ++n, ordenes);
    tulma::atender(*a, pedidoEstado(programa), ++n, ordenes);
    Medidas& m = medidas[programa];
    for (auto _ : state) {
        pausa();
        const auto inicio = Reloj::now();
        const tulma::Json r = tulma::atender(*a, pedidoEstado(programa), ++n, ordenes);
        const double total = msDesde(inicio);
        if (!r.value("ok", false) || !a->ultimoEstado) {
            state.SkipWithError(r.dump().c_str());
            return;
        }
        const tulma::Pid pid = a->ultimoEstado->pid;
        const tulma::Elemento ventana = a->ultimoEstado->ventana;
        const tulma::Rect caja = tulma::caja(*a, ventana).value_or(tulma::Rect{});
        const tulma::Elemento app = tulma::elementoAplicacion(*a, pid);
        pausa();
        const auto inicioRecorrido = Reloj::now();
        const tulma::Elemento foco = tulma::elementoDe(*a, app, "AXFocusedUIElement");
        tulma::recorrer(*a, pid, ventana, caja, foco, a->plataforma.relojMs(), 5000, "");
        const double recorrido = msDesde(inicioRecorrido);
        m.fijo.push_back(total - recorrido);
        state.SetIterationTime((total - recorrido) / 1000);
    }
    state.counters["fijo_ms"] = mediana(m.fijo);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string motivo;
    auto escritorio = std::make_unique<tulma::pruebas::EscritorioX>();
    std::vector<std::string> ordenes;
    ordenes.reserve(PROGRAMAS.size());
    for (const Programa& p : PROGRAMAS) ordenes.push_back(p.orden);
    if (!escritorio->arrancar(ordenes, motivo)) {
        std::fprintf(stderr, "aquí no se puede arrancar un escritorio X: %s\n", motivo.c_str());
        return tulma::pruebas::exigirEscritorio() ? 1 : 0;
    }
    auto plataforma = tulma::crearPlataformaReal(motivo);
    if (!plataforma) {
        std::fprintf(stderr, "el escritorio no contesta: %s\n", motivo.c_str());
        return 1;
    }
    tulma::Agente propio(*plataforma);
    agente = new tulma::pruebas::Proceso({});
    pyatspi = new tulma::pruebas::Proceso(
        "/usr/bin/python3", {std::string(TULMA_FUENTES) + "/bench/linux/recorrido_pyatspi.py"});
    // One untimed pyatspi walk of each window before the agent reads any: GTK 3's bridge makes
    // its accessibility cache once it has seen a client that listens for events, as pyatspi's
    // does, and the agent then finds it on its first read of each window, whichever runs first.
    for (const Programa& p : PROGRAMAS) {
        double ms = 0, nodos = 0;
        recorridoPyatspi(p.nombre, ms, nodos);
    }
    for (const Programa& p : PROGRAMAS)
        benchmark::RegisterBenchmark(("estado_y_pyatspi/" + p.nombre).c_str(), BM_LadoALado,
                                     p.nombre)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(RONDAS);
    const std::string calculadora = PROGRAMAS.front().nombre;
    benchmark::RegisterBenchmark(("coste_fijo/" + calculadora).c_str(), BM_CosteFijo, &propio,
                                 calculadora)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(RONDAS);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nMedians of %d runs each, the agent's estado and the pyatspi walk in turn:\n",
                RONDAS);
    std::printf("%-22s %7s %12s %7s %12s %7s\n", "program", "nodes", "estado ms", "nodes",
                "pyatspi ms", "ratio");
    for (const Programa& p : PROGRAMAS) {
        const Medidas& m = medidas[p.nombre];
        const double a = mediana(m.agente), l = mediana(m.plano);
        std::printf("%-22s %7.0f %12.1f %7.0f %12.1f %6.1fx\n", p.nombre.c_str(), m.nodosAgente, a,
                    m.nodosPlano, l, a > 0 ? l / a : 0);
    }
    std::printf("fixed cost per command, %s: %.1f ms\n", calculadora.c_str(),
                mediana(medidas[calculadora].fijo));
    std::fflush(stdout);
    delete pyatspi;
    delete agente;
    // The desktop goes first; the backend of this process is left as it is, since its
    // connections would only fail once their servers are gone.
    escritorio.reset();
    benchmark::Shutdown();
    std::_Exit(0);
}
