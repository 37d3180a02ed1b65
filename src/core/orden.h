#pragma once
// A command as the transports see it: its name, its handler, and the two rules the dispatcher
// applies to every command alike.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agente.h"

namespace tulma {

// Takes the request and returns the command's result keys, or throws `Fallo`.
using Manejador = std::function<Json(Agente&, const Json&)>;

// Whether the command is refused with "sin_permiso" before it runs when the accessibility
// permission is missing.
enum class Permiso { NoPide, Pide };
// Whether the command is answered "parado" without running when a stop already covers its
// number, or runs whatever was stopped (what it undoes must be undone).
enum class AnteParada { NoCorre, Corre };

struct Orden {
    std::string nombre;
    Manejador manejador;
    Permiso permiso = Permiso::NoPide;
    AnteParada anteParada = AnteParada::NoCorre;
    // Checks of the request alone that come before the permission check, when the command has
    // any (a key that cannot be resolved is refused as such, permission or not).
    std::function<void(Agente&, const Json&)> validar = {};
};

using TablaOrdenes = std::vector<Orden>;

// The command of that name, or null.
const Orden* buscarOrden(const TablaOrdenes& tabla, std::string_view nombre);

// Runs one command: the permission check when it asks for one, then its handler. Throws `Fallo`
// as the handler does.
Json ejecutarOrden(Agente& agente, const Orden& orden, const Json& pedido);
// The same for the command of that name, for callers that hold a name (the tests among them);
// an unknown name throws "orden_desconocida".
Json ejecutarOrden(Agente& agente, const TablaOrdenes& tabla, std::string_view nombre,
                   const Json& pedido);

}  // namespace tulma
