// The `ventanas` command: the windows a user sees, front to back, as the window list and the
// application descriptions give them, numbered for `enfocar`.

#include "access/ventanas.h"

#include <map>

#include "access/lectores.h"
#include "access/programas.h"
#include "commands/ordenes.h"

namespace tulma {

Json ordenVentanas(Agente& agente, const Json&) {
    ListaVentanas lista = ventanasVisibles(agente);
    const auto delante = agente.plataforma.aplicacionDelante();
    Json ventanas = Json::array();
    std::map<Pid, bool> accesibles;
    for (std::size_t i = 0; i < lista.ventanas.size(); ++i) {
        const VentanaListada& v = lista.ventanas[i];
        Json w = {{"ventana", i + 1},
                  {"programa", programaInfo(agente, v.pid)},
                  {"titulo", v.titulo},
                  {"caja", cajaJSON(v.caja)},
                  {"delante", delante && delante->pid == v.pid},
                  {"protegida", esProtegido(agente, v.pid)}};
        // The window of an application the accessibility API does not reach is listed as
        // what it is: open, but not one to look into.
        const auto [it, nuevo] = accesibles.try_emplace(v.pid, true);
        if (nuevo) it->second = static_cast<bool>(agente.plataforma.crearElementoAplicacion(v.pid));
        if (!it->second) w["accesible"] = false;
        ventanas.push_back(std::move(w));
    }
    agente.ultimasVentanas = std::move(lista.ventanas);
    return {{"ventanas", std::move(ventanas)}, {"recortado", lista.recortado}};
}

}  // namespace tulma
