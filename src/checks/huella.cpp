#include "checks/huella.h"

#include <cmath>
#include <vector>

#include "access/lectores.h"
#include "access/texto.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "platform/vocabulario.h"
#include "snapshot/arbol.h"
#include "snapshot/nombres.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

constexpr int TOPE_VISITAS = 400;
constexpr double TOLERANCIA = 4.0;

}  // namespace

TextosDentro textosDentro(Agente& agente, const Elemento& el, const Rect& recorte,
                          std::int64_t profundidad) {
    Recorredor arbol(agente);
    arbol.apilarHijosDe(el, recorte, profundidad, -1);
    std::string texto;
    bool lleno = false;
    int visitas = 0;
    while (arbol.quedan()) {
        if (lleno) return {texto, true};
        if (++visitas > TOPE_VISITAS) return {texto, false};
        if (!arbol.siguiente() || arbol.fuera()) continue;
        std::vector<Valor>& v = arbol.valores();
        const std::string rol = cadena(v[A_ROL]).value_or("");
        const std::string subrol = cadena(v[A_SUBROL]).value_or("");
        const bool visible = arbol.visible();
        // A visible control owns its own text, and a password field's text is never read.
        if (visible && (enConjunto(ROLES_INTERACTIVOS, rol) || esCampoDeContrasena(rol, subrol)))
            continue;
        if (visible && enConjunto(ROLES_TEXTO, rol)) {
            const std::string t = textoDeNodo(rol, cadena(v[A_TITULO]).value_or(""),
                                              cadena(v[A_DESCRIPCION]).value_or(""),
                                              cadena(v[A_MARCADOR]).value_or(""), v[A_VALOR]);
            if (!t.empty()) {
                texto = juntarTexto(texto, t);
                lleno = texto.size() >= TOPE_TEXTO_DENTRO &&
                        contarCaracteres(texto) >= TOPE_TEXTO_DENTRO;
            }
        }
        arbol.bajar(rol, -1);
    }
    return {texto, true};
}

Fallo falloCambiado() {
    return fallo(Motivo::Cambiado);
}

bool parecida(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) <= TOLERANCIA &&
           std::abs(a.minY() - b.minY()) <= TOLERANCIA &&
           std::abs(a.anchoAbs() - b.anchoAbs()) <= TOLERANCIA &&
           std::abs(a.altoAbs() - b.altoAbs()) <= TOLERANCIA;
}

void comprobarHuella(Agente& agente, const Elemento& el, const Huella& huella, bool completo,
                     bool conCaja) {
    const DatosHuella d = datosHuella(agente, el);
    // A record made for a focused element whose role could not be read says AXUnknown; the
    // live reading of such an element is "".
    const std::string& rolEsperado = huella.rol == ax::Unknown ? std::string() : huella.rol;
    if (d.rol != rolEsperado || d.subrol != huella.subrol || d.base != huella.nombreBase ||
        !d.caja || (conCaja && !parecida(*d.caja, huella.caja)))
        throw falloCambiado();
    if (!huella.compararHijos) return;
    const TextosDentro t = textosDentro(agente, el, huella.recorte, huella.profundidad);
    if (completo && t.entero) {
        if (t.texto != huella.textoHijos) throw falloCambiado();
    } else if (!t.texto.starts_with(huella.textoHijos) && !huella.textoHijos.starts_with(t.texto)) {
        throw falloCambiado();
    }
}

}  // namespace tulma
