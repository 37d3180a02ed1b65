#pragma once
// Total readers over attribute values: each turns a value into one typed value or absence and
// never fails. Every platform error is absence here; the caller decides what absence means.

#include <optional>
#include <string>
#include <vector>

#include "core/agente.h"
#include "platform/plataforma.h"

namespace tulma {

// One attribute; absent on any platform error.
std::optional<Valor> atributo(Agente& agente, const Elemento& el, const std::string& nombre);
// A batch read: true when it succeeded and gave one value per name, in `valores` by position.
bool leerLote(Agente& agente, const Elemento& el, const std::vector<std::string>& nombres,
              std::vector<Valor>& valores);

bool esErrorAX(const Valor& v);

// The most children one element contributes: more than a walk can ever visit.
inline constexpr std::int64_t TOPE_HIJOS = 8000;
// AXChildren read alone. Some applications refuse it ("attribute unsupported") through the
// single and the batch read while the ranged read works; only that refusal costs a ranged read.
std::optional<Valor> hijosDe(Agente& agente, const Elemento& el);
// Whether an AXChildren slot of a batch read holds that refusal.
bool refusoHijos(const Valor& hijos);
// The same fallback for an AXChildren slot that a batch read filled with that refusal.
void completarHijos(Agente& agente, const Elemento& el, Valor& hijos);
std::optional<std::string> cadena(const Valor& v);
std::optional<double> numero(const Valor& v);
std::optional<bool> booleano(const Valor& v);
std::optional<Punto> punto(const Valor& v);
std::optional<Tamano> tamano(const Valor& v);
Elemento elemento(const Valor& v);  // empty when not an element
std::vector<Elemento> elementos(const Valor& v);

// The same readers over a value that may be absent.
std::optional<std::string> cadena(const std::optional<Valor>& v);
std::optional<double> numero(const std::optional<Valor>& v);
std::optional<bool> booleano(const std::optional<Valor>& v);
Elemento elemento(const std::optional<Valor>& v);
std::vector<Elemento> elementos(const std::optional<Valor>& v);

// Whether the element has gone: the platform answers a read of it with the invalid-element
// error. Only that error says so; any other failed read says nothing about the element, and
// each check that needs the value stays fail-closed on it.
bool seHaIdo(Agente& agente, const Elemento& el);
// An attribute read as text, "" when absent or not text.
std::string textoDe(Agente& agente, const Elemento& el, const std::string& nombre);
// The same, telling an attribute the element does not have ("", as `textoDe` gives) from a read
// that failed (an error, a timeout, an element gone: nothing).
std::optional<std::string> textoLeido(Agente& agente, const Elemento& el,
                                      const std::string& nombre);
// An attribute read as an element, empty when absent or not an element.
Elemento elementoDe(Agente& agente, const Elemento& el, const std::string& nombre);

// The element's frame: AXPosition as origin, AXSize as size, unchanged; absent when either is
// missing or of the wrong kind (AXSize is not read when AXPosition is absent).
std::optional<Rect> caja(Agente& agente, const Elemento& el);
// The frame from a position and a size already read.
std::optional<Rect> cajaDe(const Valor& posicion, const Valor& tamano);
// The owning process, 0 when it cannot be asked.
Pid pidDe(Agente& agente, const Elemento& el);
// The action names; empty when the call fails or the result is not a list of strings.
std::vector<std::string> acciones(Agente& agente, const Elemento& el);

// A rectangle as the replies write it: [x, y, width, height], each to the nearest tenth (halves
// away from zero), non-finite values as 0.
Json cajaJSON(const Rect& r);

}  // namespace tulma
