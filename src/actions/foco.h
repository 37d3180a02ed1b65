#pragma once
// Shared pieces of the keyboard commands' checks: which application is meant, whether it is in
// front, how it is brought there, and where the keyboard focus is.

#include <optional>
#include <string>

#include "core/agente.h"
#include "core/declaraciones.h"
#include "core/fallo.h"

namespace tulma {

bool programaDelanteEs(Agente& agente, Pid pid);
// Brings the process to the front (22 front checks at most, 40 ms stoppable waits); true when
// it is in front at the end.
bool activar(Agente& agente, Pid pid);
// The "sin_foco" refusal of a keyboard command whose application `activar` could not bring in
// front.
Fallo falloSinDelante();
// The process of the snapshot the request names by its id, else the front application's.
Pid pidDestino(Agente& agente, const std::optional<std::string>& estado);
// The element of the last snapshot the request names, or empty when it names none.
Elemento elementoDeN(Agente& agente, const std::optional<RefElemento>& ref);
// The application's focused element, or empty; throws "campo_seguro" for a password field.
Elemento campoConFoco(Agente& agente, Pid pid);
// Whether the application's focus is in a password field.
bool focoEnContrasena(Agente& agente, Pid pid);
// Whether the application's focus is in `campo` (or the editor inside it, or it inside the
// editor); false, not a refusal, while it is in a password field.
bool focoYaEn(Agente& agente, Pid pid, const Elemento& campo);
bool mismoCampo(Agente& agente, const Elemento& a, const Elemento& b);
void comprobarFocoEvaluado(Agente& agente, const Elemento& ahora, const Elemento& antes,
                           bool sinFoco);
// Some menu of the application is open: its focus or the system's sits in a menu, a menu hangs
// from the application, or a menu bar item is selected.
bool menuAbierto(Agente& agente, Pid pid);

}  // namespace tulma
