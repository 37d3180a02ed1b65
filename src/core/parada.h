#pragma once
// Stop checks and stoppable waits. A stop takes effect at the next check: `comprobarParada`, or
// the check before each slice (at most 20 ms) of `dormir`.

#include <cstdint>
#include <string_view>

#include "core/agente.h"

namespace tulma {

// True when command number `n` is covered by a stop, or was stopped on its own.
bool estaParada(const Agente& agente, std::int64_t n);
// Stops command number `n` alone, from any thread: it is answered "parado" if it has not run
// yet, or stops at its next check; no other command is touched. The dispatcher forgets the
// number once that command is served, so the set holds only commands still to come.
void cancelarOrden(Agente& agente, std::int64_t n);
// Throws "parado" when the command in progress has been stopped.
void comprobarParada(const Agente& agente);
// The longest slice of a stoppable wait.
inline constexpr std::int64_t TROZO_ESPERA_MS = 20;

// Waits `ms` milliseconds in slices of at most 20 ms, with a stop check before each slice.
// Zero or negative returns at once, without a check. The main loop turns while it waits
// (serving no job), so a wait for the desktop to change sees the workspace change too.
void dormir(Agente& agente, std::int64_t ms);

// Tells the transport how far the command in progress has got, when it asked; costs one test
// otherwise.
inline void avisarProgreso(Agente& agente, std::string_view paso, std::int64_t hechos,
                           std::int64_t total = 0) {
    if (agente.progreso) agente.progreso(paso, hechos, total);
}

}  // namespace tulma
