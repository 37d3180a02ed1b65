#pragma once
// What the session keeps of the last window snapshot (the numbered elements and a fingerprint of
// each, for the commands that name an element by its number) and of the last window list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/geometria.h"
#include "platform/plataforma.h"

namespace tulma {

// The fingerprint of one numbered element.
struct Huella {
    std::string rol;
    std::string subrol;  // "" when the element has none
    std::string nombreBase;
    std::string textoHijos;
    bool compararHijos = false;
    Rect caja;
    Rect recorte;
    std::int64_t profundidad = 0;
};

// The last snapshot: the numbered elements (entry i is number i + 1) and their fingerprints.
struct EstadoGuardado {
    std::string id;  // "e1", "e2", ...
    Pid pid = 0;
    Elemento ventana;
    std::vector<Elemento> elementos;
    std::vector<Huella> huellas;
    bool completo = false;  // the walk visited everything in reach
    // The keys of the snapshot's reply that its picture (`ver`) reads, as they were sent.
    std::shared_ptr<const Json> vista = nullptr;
};

// One window of the last window list given to the assistant, as `enfocar` finds it again.
struct VentanaListada {
    Pid pid = 0;
    std::string titulo;  // as listed: cut, "" when unreadable
    Rect caja;
    std::optional<std::uint64_t> id;  // the window's identity, where the platform gives one
};

}  // namespace tulma
