#pragma once
// What actually lies at a point the agent is about to use.

#include <optional>
#include <string>

#include "core/agente.h"
#include "snapshot/descripcion.h"
#include "snapshot/registros.h"

namespace tulma {

struct VentanaEnPunto {
    Pid pid = 0;
    std::string nombre;
};

// The role of an element about to get a click, keys or text, read now; nothing when it is a
// password field or will not say what it is (its subrole or role cannot be read, or it has no
// role). The subrole is read first, the role only when the subrole does not already tell.
std::optional<std::string> rolQueRecibe(Agente& agente, const Elemento& el);
// Whether the element, read now, is a password field, will not say what it is, or lies inside
// a password field: `rolQueRecibe`, then its ancestors.
bool esCampoDeContrasena(Agente& agente, const Elemento& el);
// The password field that `el` is or lies inside (the ancestor that will not say what it is,
// when that is what refuses it; `el` itself when the walk ran out short of the window), or an
// empty handle.
Elemento campoDeContrasenaDe(Agente& agente, const Elemento& el);
Elemento elementoEn(Agente& agente, Punto p);
std::optional<VentanaEnPunto> ventanaEn(Agente& agente, Punto p);
// Throws when a pointer with the button held may not pass over the point: an element or window
// of the agent's own side or of a protected application lies there, or a password field.
void comprobarPaso(Agente& agente, Punto p);
// The process of what lies at the point: the element hit there, else the window there; 0 for
// nothing.
Pid pidEnPunto(Agente& agente, Punto p);
Elemento elementoUtil(Agente& agente, const Elemento& el);
bool dentroDe(Agente& agente, const Elemento& a, const Elemento& b, int niveles = 10);
// Throws "tapado", "campo_seguro" or "otro_elemento" when the point is not safe for the element.
void comprobarCentro(Agente& agente, const Elemento& el, Punto p, Pid pid,
                     bool permitirOtro = false);
// The element's centre once it has passed `comprobarCentro`; throws "sin_caja" too.
Punto centroComprobado(Agente& agente, const Elemento& el, Pid pid, bool permitirOtro = false);
// The element's frame when it is at least 1 by 1, else throws "sin_caja".
Rect cajaUtilizable(Agente& agente, const Elemento& el);

}  // namespace tulma
