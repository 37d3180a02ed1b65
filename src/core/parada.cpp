#include "core/parada.h"

#include <algorithm>

#include "core/fallo.h"

namespace tulma {

bool estaParada(const Agente& agente, std::int64_t n) {
    return agente.paradaHasta.actual() >= n || agente.canceladas.contiene(n);
}

void cancelarOrden(Agente& agente, std::int64_t n) {
    agente.canceladas.poner(n);
}

void comprobarParada(const Agente& agente) {
    if (estaParada(agente, agente.ordenEnCurso)) throw falloParado();
}

void dormir(Agente& agente, std::int64_t ms) {
    while (ms >= 1) {
        comprobarParada(agente);
        const std::int64_t trozo = std::min<std::int64_t>(ms, TROZO_ESPERA_MS);
        agente.plataforma.dormirGirandoBucle(trozo * 1000);
        ms -= trozo;
    }
}

}  // namespace tulma
