#pragma once
// One simulated desktop per test, on the virtual clock, from a scene literal.

#include <memory>
#include <string>

#include "platform/simulado/escritorio.h"

namespace tulma {

inline std::unique_ptr<EscritorioSimulado> cargar(const std::string& texto) {
    OpcionesEscritorio o;
    o.relojVirtual = true;
    return EscritorioSimulado::desdeTexto(texto, "escena.json", o);
}

}  // namespace tulma
