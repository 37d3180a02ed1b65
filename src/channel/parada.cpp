#include "channel/parada.h"

#include <algorithm>

#include "channel/fallo.h"

namespace tulma {

bool estaParada(const Agente& agente, std::int64_t n) { return agente.paradaHasta.actual() >= n; }

void comprobarParada(const Agente& agente) {
    if (estaParada(agente, agente.ordenEnCurso)) throw falloParado();
}

void dormir(Agente& agente, std::int64_t ms) {
    while (ms >= 1) {
        comprobarParada(agente);
        const std::int64_t trozo = std::min<std::int64_t>(ms, 20);
        agente.plataforma.dormirMicros(trozo * 1000);
        ms -= trozo;
    }
}

}  // namespace tulma
