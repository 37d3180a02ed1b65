#pragma once
// Targets named by a request: an element of the last snapshot, or a screen point.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/agente.h"
#include "core/declaraciones.h"

namespace tulma {

struct ElementoDelEstado {
    Elemento el;
    const EstadoGuardado* estado;  // the last snapshot
    std::size_t indice;            // n - 1
};

// The last snapshot, when the id the request gave (if any) is its id; refused "estado_viejo"
// when there is none or the request names an older one.
const EstadoGuardado& estadoPedido(Agente& agente, const std::optional<std::string>& id);
ElementoDelEstado elementoDelEstado(Agente& agente, const RefElemento& ref);

// A numbered element about to be pressed or dragged, once its snapshot's process may be
// touched, it is no password field and it still matches its fingerprint, frame included.
struct ElementoComprobado {
    Elemento el;
    Pid pid = 0;
    Huella huella;
    bool completo = false;  // of the snapshot it comes from
    std::string rol;        // as read now
};
ElementoComprobado elementoComprobado(Agente& agente, const RefElemento& ref);

// The window at that place of the last window list, once the windows on screen are still those
// of that list. Throws "estado_viejo" or "n_no_existe".
VentanaListada ventanaDeLaLista(Agente& agente, RefVentana ref);
void comprobarPunto(Agente& agente, Punto p, std::optional<Pid> pidEsperado);
void comprobarPunto(Agente& agente, const RefPunto& ref);
// What is at the point now is what the inspection described there (nothing to compare without
// a description); the frame is compared only `conCaja`.
void comprobarMismoElemento(Agente& agente, Punto p, const std::optional<Esperado>& esperado,
                            bool conCaja = true);

}  // namespace tulma
