#pragma once
// The reader thread: takes request lines off standard input, answers unreadable lines and
// `parar` itself, numbers every other command and queues it as a job on the main thread.
//
// The reader touches only `paradaHasta` (through its lock) and the output (through `Salida`);
// the jobs it queues run `atender` on the main thread, one at a time, in arrival order.

#include <cstdint>

#include "channel/agente.h"
#include "channel/despacho.h"
#include "channel/protocolo.h"

namespace tulma {

// Runs the reader loop over `fdEntrada` until end of input, then queues the last job, which
// restores and ends the process with status 0.
void lector(Agente& agente, Salida& salida, const Ordenes& ordenes, int fdEntrada);

}  // namespace tulma
