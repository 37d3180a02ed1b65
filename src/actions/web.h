#pragma once
// The per-application switch that makes web content accessible in browsers and web-based
// applications, and its restore.

#include <string>
#include <vector>

#include "core/agente.h"

namespace tulma {

extern const std::vector<std::string> BUNDLES_CHROMIUM;

// Switches web accessibility on for the process, once until the next `restaurar`.
void prepararAccesibilidadWeb(Agente& agente, Pid pid, const Elemento& app);
// Turns the browser switch off for the listed processes and every browser the agent switched.
void restaurar(Agente& agente, const std::vector<Pid>& pids);

}  // namespace tulma
