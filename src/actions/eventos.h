#pragma once
// Synthesized input: every pointer move, click, key press and burst of typed text. These do no
// safety checking of their own; their callers check the target first.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actions/efectos.h"
#include "core/agente.h"

namespace tulma {

inline constexpr std::uint64_t BANDERA_CMD = 0x100000;
inline constexpr std::uint64_t BANDERA_CTRL = 0x40000;
inline constexpr std::uint64_t BANDERA_ALT = 0x80000;
inline constexpr std::uint64_t BANDERA_MAYUS = 0x20000;

// Modifier names ("cmd", "ctrl", "alt", "mayus") to event flags; other names add none.
std::uint64_t banderas(const std::vector<std::string>& nombres);
void moverRaton(Agente& agente, Punto p);
// Moves the pointer, waits 40 ms with stop checks, runs `verificar`, then posts the clicks,
// running `entreClics` (the check of the point) before each click after the first.
void clicRaton(Agente& agente, Punto p, bool derecho, std::int64_t veces, std::uint64_t flags,
               const std::function<void()>& verificar,
               const std::function<void()>& entreClics = {});
// The button part of `clicRaton` alone: `veces` clicks at the point, the gate running `antes`
// before the first and `entreClics` before each later one.
void pulsarBotones(Agente& agente, Punto p, bool derecho, std::int64_t veces, std::uint64_t flags,
                   const std::function<void()>& entreClics = {},
                   const std::function<void()>& antes = {});

// Where a drag that failed with the button down released it.
struct Suelta {
    bool ocurrio = false;  // the button went down, and so up again
    bool enOrigen = false;
    Punto punto;
};

// Presses the left button at `desde`, drags to `hasta` in a dozen steps over about 200 ms, and
// releases it there. `verificarPaso` runs on every point of the way (the end included) before
// the pointer first moves, and on each again right before the pointer goes there;
// `verificarDesde` once the pointer has settled on the start, before the button goes down;
// `verificarHasta` once it has settled on the end, before the release. A stop or a failure
// after the button went down releases it at the start when `verificarPaso` passes it then,
// else at the last point of the way reached that passes it then, and passes the failure on,
// with `suelta` saying where: the button is never left down.
void arrastrarRaton(Agente& agente, Punto desde, Punto hasta,
                    const std::function<void()>& verificarDesde,
                    const std::function<void(Punto)>& verificarPaso,
                    const std::function<void()>& verificarHasta, Suelta& suelta);

// One key press and release; the gate runs `guardia` (the focus check) before the press.
void pulsarTecla(Agente& agente, std::uint16_t codigo, std::uint64_t flags,
                 const Guardia& guardia = {});
// Types the text (at most 20 UTF-16 units) in one literal-text key press and release.
void escribirTrozo(Agente& agente, const std::u16string& texto, const Guardia& guardia = {});

}  // namespace tulma
