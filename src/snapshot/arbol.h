#pragma once
// The one walk down a window's tree, shared by the snapshot and the fingerprint's text of a
// control: depth first in the children's order, one batch read of `ATRIBUTOS` per node, one
// clip rule (clipping roles narrow the clip of their children) and one depth limit.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/agente.h"
#include "snapshot/registros.h"

namespace tulma {

// Children are walked only below nodes less deep than this (the window being 0).
inline constexpr std::int64_t TOPE_PROFUNDIDAD = 60;

class Recorredor {
public:
    explicit Recorredor(Agente& agente) : agente_(agente) { valores_.reserve(ATRIBUTOS.size()); }

    // A node to walk; `dueno` is the caller's tag, which its children inherit unless `bajar`
    // gives them another.
    void apilar(Elemento el, const Rect& recorte, std::int64_t profundidad, std::int64_t dueno);
    // The children of `el`, read alone, as nodes of depth `profundidad` + 1, when `profundidad`
    // is within the limit.
    void apilarHijosDe(const Elemento& el, const Rect& recorte, std::int64_t profundidad,
                       std::int64_t dueno);

    bool quedan() const { return !pendientes_.empty(); }
    // From now on a node owned by another process than `pid` is skipped whole, its subtree
    // included, unless that process may be touched. Its owner is a local read, no message to
    // the application.
    void soloProcesosPermitidos(Pid pid) { pidPropio_ = pid; }
    // Takes the next node and reads it; false when its batch read failed or its process is
    // refused (the node is then skipped whole).
    bool siguiente();
    // Whether the node taken last was skipped for its process (not for a failed read).
    bool rechazado() const { return rechazado_; }

    // The node taken last.
    const Elemento& elemento() const { return actual_.el; }
    std::vector<Valor>& valores() { return valores_; }  // by PosicionAtributo
    const std::optional<Rect>& marco() const { return marco_; }
    const Rect& recorte() const { return actual_.recorte; }
    std::int64_t profundidad() const { return actual_.profundidad; }
    std::int64_t dueno() const { return actual_.dueno; }
    // It has an area and lies wholly outside the clip: scrolled out of view.
    bool fuera() const;
    // It is large enough to be seen (what is not `fuera` meets the clip).
    bool visible() const;
    // Queues its children, with the clip its role gives them, tagged `duenoHijos`.
    void bajar(const std::string& rol, std::int64_t duenoHijos);

private:
    struct Pendiente {
        Elemento el;
        Rect recorte;
        std::int64_t profundidad;
        std::int64_t dueno;
    };
    void apilarLista(Valor& hijos, const Rect& recorte, std::int64_t profundidad,
                     std::int64_t dueno);

    Agente& agente_;
    std::vector<Pendiente> pendientes_;
    Pendiente actual_{};
    std::vector<Valor> valores_;
    std::optional<Rect> marco_;
    bool rechazado_ = false;
    Pid pidPropio_ = 0;
    std::optional<Rect> recorteRaiz_;  // the clip of the first node queued
    std::map<Pid, bool> permitidos_;   // other processes met so far
};

}  // namespace tulma
