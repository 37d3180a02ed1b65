#pragma once
// The picture of a window snapshot: the window's region (its pixels where the platform gave
// them, else a plain wireframe drawn from the snapshot), each numbered element's box coloured by
// kind with its number, the other candidates in a lighter outline, the focused element marked,
// the parts other windows cover hatched, every password field a solid block, and a title strip.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometria.h"
#include "platform/plataforma.h"

namespace tulma {

// One element of the snapshot as the picture needs it.
struct ElementoVista {
    std::int64_t n = 0;  // its number; 0 for an element of the rest
    std::string rol;
    std::string nombre;
    Rect caja;
    bool seguro = false;  // a password field
    bool enfocado = false;
};

// What the picture shows, read from an `estado` reply.
struct DatosVista {
    std::string estado;  // the snapshot's id
    std::string programa;
    std::string titulo;
    Rect ventana;
    std::vector<ElementoVista> elementos;  // the numbered ones, then the rest
    std::vector<Rect> tapan;
};

// The keys of an `estado` reply that the picture reads.
inline constexpr const char* CLAVES_DE_LA_VISTA[] = {"estado", "programa", "ventana", "elementos",
                                                     "resto",  "enfocado", "tapan"};

// Reads the reply's keys (`estado`, `programa.nombre`, `ventana.titulo`, `ventana.caja`,
// `elementos`, `resto`, `enfocado`, `tapan`); a key that is missing or of another type is left
// out, an entry without a usable box is skipped. Never throws.
DatosVista datosDeEstado(const nlohmann::json& respuesta);

// The encoded picture and how it maps onto the screen: a picture pixel (px, py) shows the
// screen point (caja.x + px * escala, caja.y + py * escala).
struct Dibujo {
    std::vector<std::uint8_t> png;  // empty when the picture could not be made
    int ancho = 0;
    int alto = 0;
    double escala = 1;     // screen points per picture pixel
    Rect caja;             // the region the whole picture covers, in screen points
    bool pixeles = false;  // the window shows the screen's pixels, not the wireframe
    std::string motivo;    // why it does not, when whoever chose to leave them out said so
};

// The longest edge a picture may have: what image-taking assistants accept unscaled.
inline constexpr int LADO_MAXIMO_VISTA = 1568;

// Where each label goes: label i (of size `tamanos[i]`) beside or inside box i, at the first of a
// few spots that covers no label placed before it, else at the one that covers the least; every
// label lies inside `zona` where it fits. Labels are placed in the order given.
std::vector<Rect> colocarEtiquetas(const std::vector<Rect>& cajas,
                                   const std::vector<Tamano>& tamanos, const Rect& zona);

// Draws the picture. `pixeles`, when given, is the screen's image of the window's region (at any
// resolution); the password fields' areas and the areas in `tapan` are blanked in it before it is
// drawn, so neither a password field's pixels nor another window's reach the picture.
Dibujo dibujarEstado(const DatosVista& datos, std::optional<Imagen> pixeles);

// The reply of `ver`: {"png": base64, "tamano": [w, h], "escala": S, "caja": [x, y, w, h],
// "pixeles": bool}, and "motivo" where the picture has no pixels and says why.
nlohmann::json respuestaVer(const Dibujo& dibujo);

}  // namespace tulma
