#include "snapshot/arbol.h"

#include "access/lectores.h"
#include "access/programas.h"

namespace tulma {

void Recorredor::apilar(Elemento el, const Rect& recorte, std::int64_t profundidad,
                        std::int64_t dueno) {
    if (pendientes_.empty() && !recorteRaiz_) recorteRaiz_ = recorte;
    pendientes_.push_back({std::move(el), recorte, profundidad, dueno});
}

void Recorredor::apilarLista(Valor& hijos, const Rect& recorte, std::int64_t profundidad,
                             std::int64_t dueno) {
    if (hijos.tipo != TipoValor::Lista) return;
    // Last first, so the first child is walked first.
    for (auto it = hijos.lista.rbegin(); it != hijos.lista.rend(); ++it)
        if (it->tipo == TipoValor::Elemento && it->elemento)
            pendientes_.push_back({std::move(it->elemento), recorte, profundidad, dueno});
}

void Recorredor::apilarHijosDe(const Elemento& el, const Rect& recorte, std::int64_t profundidad,
                               std::int64_t dueno) {
    if (profundidad >= TOPE_PROFUNDIDAD) return;
    if (auto hijos = hijosDe(agente_, el)) apilarLista(*hijos, recorte, profundidad + 1, dueno);
}

bool Recorredor::siguiente() {
    actual_ = std::move(pendientes_.back());
    pendientes_.pop_back();
    marco_.reset();
    rechazado_ = false;
    if (pidPropio_ > 0) {
        const Pid pid = pidDe(agente_, actual_.el);
        if (pid != pidPropio_) {
            const auto [it, nuevo] = permitidos_.try_emplace(pid, false);
            if (nuevo) it->second = esTocable(agente_, pid);
            if (!it->second) {
                rechazado_ = true;
                return false;
            }
        }
    }
    if (!leerLote(agente_, actual_.el, ATRIBUTOS, valores_)) return false;
    marco_ = cajaDe(valores_[A_POSICION], valores_[A_TAMANO]);
    return true;
}

bool Recorredor::fuera() const {
    return marco_ && marco_->ancho > 0 && marco_->alto > 0 && !seCortan(*marco_, actual_.recorte);
}

bool Recorredor::visible() const {
    return marco_ && marco_->ancho >= 2 && marco_->alto >= 2;
}

void Recorredor::bajar(const std::string& rol, std::int64_t duenoHijos) {
    if (actual_.profundidad >= TOPE_PROFUNDIDAD) return;
    Valor& hijos = valores_[A_HIJOS];
    if (hijos.tipo != TipoValor::Lista) {
        // A container that refused its children in the batch may still give them by range; a
        // leaf, a control or a text is not asked again, so a slow application's leaves cost
        // one read.
        if (!refusoHijos(hijos) || enConjunto(ROLES_INTERACTIVOS, rol) ||
            enConjunto(ROLES_TEXTO, rol))
            return;
        completarHijos(agente_, actual_.el, hijos);
    }
    Rect recorteHijos = actual_.recorte;
    if (enConjunto(ROLES_CON_RECORTE, rol) && marco_ && marco_->ancho > 0 && marco_->alto > 0)
        recorteHijos = interseccion(actual_.recorte, *marco_);
    // A menu's items are drawn in a popup of their own, over whatever holds its opener: a
    // scroll area around a menu bar does not hide them. They keep the walk's first clip.
    if (enConjunto(ROLES_ABREN_MENU, rol) && recorteRaiz_) recorteHijos = *recorteRaiz_;
    apilarLista(hijos, recorteHijos, actual_.profundidad + 1, duenoHijos);
}

}  // namespace tulma
