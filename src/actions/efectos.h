#pragma once
// The one gate for every change the agent makes to the desktop: a posted event, a performed
// action, a written attribute, an activation. Nothing else calls the platform's effect members
// (scripts/comprobar-efectos.sh fails the build's checks on a call outside efectos.cpp).
//
// Right before the platform call, and after every read the command made for it, the gate checks
// the stop (which covers a cancelled MCP call), runs the command's last-moment guard (the point
// check, the focus check), and checks the stop once more, since the guard's reads may take
// seconds on a slow application: a stop answered at any moment before the effect means the
// effect does not happen. A call already in flight cannot be called back.
//
// A guard is where a new last-moment check belongs: one function the gate runs.

#include <cstdint>
#include <functional>
#include <string>

#include "core/agente.h"

namespace tulma {

// The command's last-moment guard: returns nothing when the effect may go ahead, else throws
// the `Fallo` that refuses it.
using Guardia = std::function<void()>;

// Posts one event.
void publicar(Agente& agente, const Evento& evento, const Guardia& guardia = {});
// A button's or key's down and its up, `sostenerMicros` apart: the stop and the guard come
// before the down only, and the hold is a plain sleep, so nothing is ever left held down.
void publicarPulsacion(Agente& agente, const Evento& abajo, const Evento& arriba,
                       std::int64_t sostenerMicros, const Guardia& guardia = {});
// An event that ends what an earlier one began (the release of a dragged button): it happens
// whatever has been stopped since.
void publicarSinParada(Agente& agente, const Evento& evento);

ErrorAX realizarAccion(Agente& agente, const Elemento& el, const std::string& accion,
                       const Guardia& guardia = {});
ErrorAX ponerAtributo(Agente& agente, const Elemento& el, const std::string& nombre,
                      const Valor& valor, const Guardia& guardia = {});
// A write that undoes or prepares what no stop may leave half done (the web-content switch of a
// snapshot, which has no checkpoints, and its restore).
ErrorAX ponerAtributoSinParada(Agente& agente, const Elemento& el, const std::string& nombre,
                               const Valor& valor);
void activarAplicacion(Agente& agente, Pid pid, OpcionActivacion opcion,
                       const Guardia& guardia = {});

}  // namespace tulma
