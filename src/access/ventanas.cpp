#include "access/ventanas.h"

#include <cmath>
#include <limits>

#include "access/texto.h"
#include "core/limites.h"

namespace tulma {

FiltroVentanas::FiltroVentanas(Agente& agente, const ReglasVentanas& reglas)
    : agente_(agente), reglas_(reglas) {
    if (reglas_.sinSuperposiciones) pantallas_ = agente.plataforma.pantallas();
    if (reglas_.sinTulma) propio_ = agente.plataforma.pidPropio();
}

std::optional<Pid> pidDeVentana(const VentanaSistema& v) {
    if (!v.dueno || *v.dueno < std::numeric_limits<Pid>::min() ||
        *v.dueno > std::numeric_limits<Pid>::max())
        return std::nullopt;
    return static_cast<Pid>(*v.dueno);
}

bool esLaVentana(const VentanaSistema& v, Pid pid, const Rect& marco) {
    const Rect& r = v.limites;
    return pidDeVentana(v) == pid && std::abs(r.x - marco.x) < 3 && std::abs(r.y - marco.y) < 3 &&
           std::abs(r.ancho - marco.ancho) < 3 && std::abs(r.alto - marco.alto) < 3;
}

bool FiltroVentanas::cuenta(const VentanaSistema& v) const {
    if (!v.dueno) return false;
    if (reglas_.sinTulma) {
        const auto pid = pidDeVentana(v);
        if (pid && (agente_.pidsExcluidos.count(*pid) != 0 || *pid == propio_)) return false;
    }
    if (reglas_.soloCapaNormal ? v.capa != 0 : v.capa && *v.capa < 0) return false;
    if (v.capa && *v.capa > reglas_.capaMaxima) return false;
    if (reglas_.sinOcultas && v.compartir == 0) return false;
    if (v.alfa && *v.alfa <= ALFA_INVISIBLE) return false;
    const Rect& r = v.limites;
    if (!(r.ancho >= reglas_.ladoMinimo) || !(r.alto >= reglas_.ladoMinimo)) return false;
    if (reglas_.sinSuperposiciones && v.capa.value_or(0) > 0) {
        for (const Rect& p : pantallas_)
            if (r.ancho >= PARTE_PANTALLA_ENTERA * p.anchoAbs() &&
                r.alto >= PARTE_PANTALLA_ENTERA * p.altoAbs())
                return false;
    }
    return true;
}

ListaVentanas ventanasVisibles(Agente& agente) {
    ListaVentanas lista;
    const auto todas = agente.plataforma.listaVentanas();
    if (!todas) return lista;
    const FiltroVentanas filtro(agente, REGLAS_LISTA);
    for (const VentanaSistema& v : *todas) {
        const auto pid = pidDeVentana(v);
        if (!pid || !filtro.cuenta(v)) continue;
        if (lista.ventanas.size() == TOPE_VENTANAS) {
            lista.recortado = true;
            break;
        }
        lista.ventanas.push_back(
            {*pid, recortar(v.titulo.value_or(""), TOPE_TITULO_VENTANA), v.limites, v.id});
    }
    return lista;
}

bool tieneVentanaEnPantalla(Agente& agente, Pid pid) {
    for (const VentanaListada& v : ventanasVisibles(agente).ventanas)
        if (v.pid == pid) return true;
    return false;
}

}  // namespace tulma
