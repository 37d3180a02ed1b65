#include "snapshot/encima.h"

#include <cmath>
#include <cstdint>

#include "access/lectores.h"
#include "access/programas.h"
#include "channel/parametros.h"

namespace tulma {

Json ventanasEncima(Agente& agente, Pid pid, const Rect& rect) {
    Json tapan = Json::array();
    if (!(rect.ancho >= 2) || !(rect.alto >= 2)) return tapan;
    const Json lista = agente.plataforma.listaVentanas();
    if (!lista.is_array()) return tapan;
    for (const Json& v : lista)
        if (!v.is_object()) return tapan;
    const std::vector<Rect> pantallas = agente.plataforma.pantallas();
    const Pid propio = agente.plataforma.pidPropio();

    for (const Json& v : lista) {
        const Json* dueno = valorDe(v, "kCGWindowOwnerPID");
        if (!dueno || !dueno->is_number_integer()) continue;
        const std::int64_t owner = dueno->get<std::int64_t>();
        const Rect r = marcoDeVentana(v);

        if (owner == pid) {
            // The target window itself: everything after it in the list lies behind it.
            if (std::abs(r.x - rect.x) < 3 && std::abs(r.y - rect.y) < 3 &&
                std::abs(r.ancho - rect.ancho) < 3 && std::abs(r.alto - rect.alto) < 3)
                break;
            continue;
        }
        if (owner >= INT32_MIN && owner <= INT32_MAX &&
            agente.pidsExcluidos.count(static_cast<Pid>(owner)))
            continue;
        if (owner == propio) continue;
        if (const Json* s = valorDe(v, "kCGWindowSharingState");
            s && s->is_number_integer() && s->get<std::int64_t>() == 0)
            continue;
        if (const Json* a = valorDe(v, "kCGWindowAlpha"); a && a->is_number() && a->get<double>() <= 0.05)
            continue;
        if (!(r.ancho >= 2) || !(r.alto >= 2)) continue;
        const Json* c = valorDe(v, "kCGWindowLayer");
        const std::int64_t capa = c && c->is_number_integer() ? c->get<std::int64_t>() : 0;
        if (c && capa < 0) continue;
        if (capa > 0) {
            // A raised screen-sized window is an overlay (a dimming panel, a screen recorder's
            // frame), not something the user sees as covering the window.
            bool pantallaEntera = false;
            for (const Rect& p : pantallas)
                if (r.ancho >= 0.9 * p.anchoAbs() && r.alto >= 0.9 * p.altoAbs()) pantallaEntera = true;
            if (pantallaEntera) continue;
        }
        const Rect comun = interseccion(r, rect);
        if (comun.esNulo() || comun.ancho < 1 || comun.alto < 1) continue;
        tapan.push_back(cajaJSON(comun));
        if (tapan.size() == 40) break;
    }
    return tapan;
}

}  // namespace tulma
