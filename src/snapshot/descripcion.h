#pragma once
// A short live description of one element, and the record made for the focused element.

#include <cstdint>
#include <memory>

#include "core/agente.h"
#include "snapshot/registros.h"

namespace tulma {

// True when one of the element's ancestors up to its window is a password field. An editor
// inside a field may report the focus and be hit in the field's place, so inside a password
// field, however deep, it is the password field. An ancestor that will not say what it is, and
// a chain of ancestors longer than a snapshot walks down without reaching the window, count as
// one: the walk could not make sure.
bool dentroDeCampoDeContrasena(Agente& agente, const Elemento& el);
// The same, with the ancestor that is the password field (or will not say what it is); the
// handle is empty when the walk ran out short of the window.
struct CampoArriba {
    bool dentro = false;
    Elemento campo;
};
CampoArriba campoDeContrasenaArriba(Agente& agente, const Elemento& el);

// {"rol", "nombre", and when they apply "subrol", "seguro", "caja", "valor"}. An element inside
// a password field is that field: "seguro", and nothing of its text is read.
Json infoElemento(Agente& agente, const Elemento& el);
std::shared_ptr<Candidato> candidatoEnfocado(Agente& agente, const Elemento& el, const Rect& caja,
                                             std::int64_t orden);

}  // namespace tulma
