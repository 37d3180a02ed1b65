// restaurar and salir: the browsers' web switch turned off again, and the end of the process.

#include <optional>
#include <vector>

#include "actions/web.h"
#include "commands/ordenes.h"
#include "core/parametros.h"

namespace tulma {

std::vector<Pid> pidsARestaurar(const Json& pedido) {
    std::vector<Pid> pids;
    if (auto lista = listaDePids(valorDe(pedido, "pids"))) {
        for (Pid p : *lista)
            if (p > 0) pids.push_back(p);
    }
    return pids;
}

Json ordenRestaurar(Agente& agente, const Json& pedido) {
    restaurar(agente, pidsARestaurar(pedido));
    return Json::object();
}

// `salir` and the end of input both leave this way: whatever restoring throws, the process
// still ends, with status 0.
Json ordenSalir(Agente& agente, const Json&) {
    try {
        restaurar(agente, {});
    } catch (...) {
        // Restoring never fails by design.
    }
    agente.plataforma.terminar(0);
    return {};  // not reached: the process has ended
}

}  // namespace tulma
