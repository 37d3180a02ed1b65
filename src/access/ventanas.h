#pragma once
// The one reading of the system's window list that the guards share: which windows a user can
// see, and which of them matter for the question asked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/agente.h"
#include "platform/plataforma.h"

namespace tulma {

// A window this transparent or more is not seen.
inline constexpr double ALFA_INVISIBLE = 0.05;
// A window narrower or lower than this is not drawn as anything a user sees.
inline constexpr double LADO_VISIBLE = 2;
// The smallest window that makes its application the one in front.
inline constexpr double LADO_DELANTE = 40;
// A raised window at least this share of a screen wide and high is an overlay over the screen.
inline constexpr double PARTE_PANTALLA_ENTERA = 0.9;
// The highest layer of the windows a user works in: ordinary windows (0), floating (3) and
// modal (8) panels, utility windows (19), as macOS numbers its levels. The Dock (20), the menu
// bar (24), status items (25), pop-up menus (101) and screen savers lie above it.
inline constexpr std::int64_t CAPA_MAXIMA_DE_TRABAJO = 19;
// The most windows a list for the assistant holds.
inline constexpr std::size_t TOPE_VENTANAS = 100;

// What a reading of the list looks at.
struct ReglasVentanas {
    double ladoMinimo = LADO_VISIBLE;
    // Only windows of the ordinary layer 0, its value given; else every layer but those below
    // it (a negative layer).
    bool soloCapaNormal = false;
    // Windows of the agent's own side (its process and the excluded ones) left out.
    bool sinTulma = false;
    // Windows hidden from other processes (sharing state 0) left out.
    bool sinOcultas = false;
    // Raised screen-sized windows (a dimming panel, a screen recorder's frame) left out.
    bool sinSuperposiciones = false;
    // Windows above this layer left out.
    std::int64_t capaMaxima = INT64_MAX;
};

// The window that tells which application is in front when the focus does not.
inline constexpr ReglasVentanas REGLAS_DELANTE{LADO_DELANTE, true, true, false, false};
// The windows that may cover a snapshot's window.
inline constexpr ReglasVentanas REGLAS_ENCIMA{LADO_VISIBLE, false, true, true, true};
// The window that would get a click at a point.
inline constexpr ReglasVentanas REGLAS_EN_PUNTO{};
// The windows a user works in and may pick, as the window list for the assistant gives them.
inline constexpr ReglasVentanas REGLAS_LISTA{LADO_DELANTE, false, true,
                                             false,        false, CAPA_MAXIMA_DE_TRABAJO};

class FiltroVentanas {
public:
    // Reads once what the rules need (the agent's own process, the screens).
    FiltroVentanas(Agente& agente, const ReglasVentanas& reglas);
    // Whether the window counts: its owner is known, it is seen, and the rules keep it.
    bool cuenta(const VentanaSistema& v) const;

private:
    Agente& agente_;
    ReglasVentanas reglas_;
    Pid propio_ = 0;
    std::vector<Rect> pantallas_;
};

// The owner as a process id, when it is one.
std::optional<Pid> pidDeVentana(const VentanaSistema& v);

// Whether the entry is the window of `pid` whose frame is `marco` (within 3 points on each of
// x, y, width and height): how a window the accessibility tree gave is found in the list.
bool esLaVentana(const VentanaSistema& v, Pid pid, const Rect& marco);

// The windows `REGLAS_LISTA` keeps, front to back, at most `TOPE_VENTANAS`; `recortado` when
// there were more. Reads the window list only.
struct ListaVentanas {
    std::vector<VentanaListada> ventanas;
    bool recortado = false;
};
ListaVentanas ventanasVisibles(Agente& agente);

// Whether `pid` has a window among those the list keeps.
bool tieneVentanaEnPantalla(Agente& agente, Pid pid);

}  // namespace tulma
