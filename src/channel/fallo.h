#pragma once
// `Fallo` is the one error value of the agent: every guard throws it, and the dispatcher turns it
// into a reply with `ok` false, `codigo` and `error`.

#include <string>

namespace tulma {

struct Fallo {
    std::string codigo;   // stable lower snake case Spanish code
    std::string mensaje;  // the Spanish sentence for the assistant
};

inline Fallo falloParado() { return {"parado", "El usuario ha parado a Tulma."}; }
inline Fallo falloSinPermiso() { return {"sin_permiso", "Falta el permiso de Accesibilidad."}; }

}  // namespace tulma
