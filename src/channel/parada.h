#pragma once
// Stop checks and stoppable waits. A stop takes effect at the next check: `comprobarParada`, or
// the check before each slice (at most 20 ms) of `dormir`.

#include <cstdint>

#include "channel/agente.h"

namespace tulma {

// True when command number `n` is covered by a stop.
bool estaParada(const Agente& agente, std::int64_t n);
// Throws "parado" when the command in progress has been stopped.
void comprobarParada(const Agente& agente);
// Waits `ms` milliseconds in slices of at most 20 ms, with a stop check before each slice.
// Zero or negative returns at once, without a check.
void dormir(Agente& agente, std::int64_t ms);

}  // namespace tulma
