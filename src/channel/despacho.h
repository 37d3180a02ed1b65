#pragma once
// The dispatcher: serves one numbered command on the main thread and turns every outcome into a
// reply dictionary. The command handlers live in the folders above this one, so they reach the
// dispatcher through a table that the program fills at start.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "channel/agente.h"

namespace tulma {

inline constexpr const char* VERSION = "1.0.0";

using Manejador = std::function<Json(Agente&, const Json&)>;

struct Ordenes {
    // "estado", "en_punto", "clic", "escribir", "tecla", "desplazar", "enfocar".
    std::map<std::string, Manejador, std::less<>> acciones;
    Manejador comprobarTecla;
    std::function<void(Agente&, const std::vector<Pid>&)> restaurar;
};

// Serves command number `n`. Never throws; `salir` ends the process here, after restoring.
Json atender(Agente& agente, const Json& pedido, std::int64_t n, const Ordenes& ordenes);

// Restores every browser switched on and ends the process with status 0, whatever restoring
// throws: `salir` and the end of input both leave this way.
void restaurarYTerminar(Agente& agente, const Ordenes& ordenes);

// The architecture the agent was built for, as the `version` reply names it.
const char* arquitectura();

}  // namespace tulma
