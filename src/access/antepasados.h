#pragma once
// The one walk up an element's ancestors. Each step is a read of `AXParent`, a call into the
// application, so every walk has a named reach and reads no parent it has no use for.

#include "access/lectores.h"
#include "core/agente.h"
#include "platform/vocabulario.h"

namespace tulma {

struct Alcance {
    int elementos;  // how many elements are examined at most
    bool propio;    // the starting element is the first of them
    // The walk reads the parent of the last element in reach before it stops: the check of the
    // count comes after each read, as the callers' rules are written.
    bool leerPasado;
};

// The element and 7 ancestors, for an open menu.
inline constexpr Alcance ALCANCE_MENU{8, true, false};
// The element and 5 ancestors, for the control a hit element belongs to.
inline constexpr Alcance ALCANCE_UTIL{6, true, true};
// The hit element and 12 ancestors, for what a point hits inside its target.
inline constexpr Alcance ALCANCE_CENTRO{13, true, true};
// 4 ancestors: how far above its editor a field may report the focus, or enclose it.
inline constexpr Alcance ALCANCE_CAMPO{4, false, false};
// `niveles` ancestors, for "lies below".
constexpr Alcance alcanceDebajo(int niveles) {
    return {niveles, false, true};
}

// Walks up from `el` through `AXParent`, nearest first, calling `es` on each element in reach;
// the first for which it holds is returned, or an empty handle. The walk also ends at an
// ancestor that cannot be read.
template <class F>
Elemento subirHasta(Agente& agente, const Elemento& el, Alcance alcance, F&& es) {
    Elemento actual = el;
    int examinados = 0;
    if (alcance.propio && alcance.elementos > 0) {
        if (es(actual)) return actual;
        examinados = 1;
    }
    for (;;) {
        if (!alcance.leerPasado && examinados >= alcance.elementos) return {};
        Elemento padre = elementoDe(agente, actual, ax::Parent);
        if (!padre || examinados >= alcance.elementos) return {};
        ++examinados;
        if (es(padre)) return padre;
        actual = std::move(padre);
    }
}

// Whether `a` is `b` or `b` is one of its ancestors in reach.
inline bool estaDebajo(Agente& agente, const Elemento& a, const Elemento& b, Alcance alcance) {
    return a == b || subirHasta(agente, a, alcance, [&](const Elemento& x) { return x == b; });
}

}  // namespace tulma
