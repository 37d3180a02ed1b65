#pragma once
// One request line served, whichever transport carried it: the reader thread of standard input,
// the fuzz target and the benchmarks all go through `servirLinea`, so the per-line rules live in
// one place.
//
// Threading: `servirLinea` runs on the transport's reading thread. It answers an unreadable line
// and `parar` there and then, through `responder`; every other command gets the next number and
// goes to `encolar`, whose jobs run on the main thread one at a time, in order, and answer
// through `responder` too. `responder` may thus be called from both threads: it must write each
// reply whole (as `Salida::enviar` does under its lock).

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/agente.h"
#include "core/orden.h"

namespace tulma {

struct Canal {
    using Responder = std::function<void(const Json&)>;
    using Encolar = std::function<void(std::function<void()>)>;

    Agente& agente;
    const TablaOrdenes& ordenes;
    Responder responder;
    Encolar encolar;
    std::int64_t contador = 0;  // the number of the last command queued
};

// Serves one line of a request stream (without its line feed): an empty line is skipped.
void servirLinea(Canal& canal, std::string_view linea);

// The end of the stream: every command queued is stopped, and a last job restores and ends the
// process as `salir` does.
void terminarCanal(Canal& canal);

// The end asked for from outside the stream (a signal), from any thread: the same as the end of
// the stream, for whichever transport is reading.
void terminarAgente(Agente& agente, const TablaOrdenes& ordenes);

}  // namespace tulma
