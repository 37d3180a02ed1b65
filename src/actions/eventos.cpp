#include "actions/eventos.h"

#include <array>
#include <string_view>
#include <vector>

#include "actions/efectos.h"
#include "core/parada.h"

namespace tulma {

namespace {

constexpr std::int64_t ESPERA_ASENTAR_MS = 40;
constexpr std::int64_t PULSACION_BOTON_US = 12000;
constexpr std::int64_t HUECO_ENTRE_CLICS_US = 70000;
constexpr std::int64_t PULSACION_TECLA_US = 8000;
constexpr std::int64_t PULSACION_TEXTO_US = 4000;
constexpr int PASOS_ARRASTRE = 12;                    // dragged moves between the two ends
constexpr std::int64_t ESPERA_PASO_ARRASTRE_MS = 16;  // before each of them and the last one

struct Modificador {
    std::string_view nombre;
    std::uint64_t bandera;
};
constexpr std::array<Modificador, 4> MODIFICADORES = {{
    {"cmd", BANDERA_CMD},
    {"ctrl", BANDERA_CTRL},
    {"alt", BANDERA_ALT},
    {"mayus", BANDERA_MAYUS},
}};

Evento eventoRaton(Punto p, TipoRaton tipo) {
    Evento e;
    e.clase = Evento::Clase::Raton;
    e.punto = p;
    e.raton = tipo;
    return e;
}

// A press and release of one key through the gate; the hold is a plain sleep because a stop must
// never leave a key held down.
void pulsarYSoltar(Agente& agente, Evento abajo, std::int64_t esperaMicros,
                   const Guardia& guardia) {
    Evento arriba = abajo;
    abajo.abajo = true;
    arriba.abajo = false;
    publicarPulsacion(agente, abajo, arriba, esperaMicros, guardia);
}

}  // namespace

std::uint64_t banderas(const std::vector<std::string>& nombres) {
    std::uint64_t flags = 0;
    for (const std::string& texto : nombres) {
        for (const Modificador& m : MODIFICADORES)
            if (texto == m.nombre) flags |= m.bandera;
    }
    return flags;
}

void moverRaton(Agente& agente, Punto p) {
    publicar(agente, eventoRaton(p, TipoRaton::Mover));
}

void pulsarBotones(Agente& agente, Punto p, bool derecho, std::int64_t veces, std::uint64_t flags,
                   const std::function<void()>& entreClics, const std::function<void()>& antes) {
    const TipoRaton tipoAbajo = derecho ? TipoRaton::DerechoAbajo : TipoRaton::IzquierdoAbajo;
    const TipoRaton tipoArriba = derecho ? TipoRaton::DerechoArriba : TipoRaton::IzquierdoArriba;
    const std::int64_t clics = veces >= 2 ? veces : 1;
    for (std::int64_t i = 1; i <= clics; ++i) {
        Evento abajo = eventoRaton(p, tipoAbajo);
        Evento arriba = eventoRaton(p, tipoArriba);
        abajo.estadoClic = arriba.estadoClic = i;
        abajo.banderas = arriba.banderas = flags;
        // The first click may bring another window over the point: every later click is
        // posted only once the point has been checked again. A click refused here leaves the
        // earlier ones made, as a refusal after any action does. A stop ends the command
        // before a click, never between a button's down and up.
        publicarPulsacion(agente, abajo, arriba, PULSACION_BOTON_US, i > 1 ? entreClics : antes);
        if (i < clics) agente.plataforma.dormirMicros(HUECO_ENTRE_CLICS_US);
    }
}

void clicRaton(Agente& agente, Punto p, bool derecho, std::int64_t veces, std::uint64_t flags,
               const std::function<void()>& verificar, const std::function<void()>& entreClics) {
    moverRaton(agente, p);
    // The target may react to the pointer arriving (hover menus, tooltips); the settle gives it
    // time to do so before the second look.
    dormir(agente, ESPERA_ASENTAR_MS);
    pulsarBotones(agente, p, derecho, veces, flags, entreClics, verificar);
}

void arrastrarRaton(Agente& agente, Punto desde, Punto hasta,
                    const std::function<void()>& verificarDesde,
                    const std::function<void(Punto)>& verificarPaso,
                    const std::function<void()>& verificarHasta, Suelta& suelta) {
    const auto boton = [](TipoRaton tipo, Punto en) {
        Evento e = eventoRaton(en, tipo);
        e.estadoClic = 1;
        return e;
    };
    const auto arrastre = [](Punto en) { return eventoRaton(en, TipoRaton::ArrastrarIzquierdo); };
    // The target sees the drag as a hand makes it: moves with the button held, not one jump to
    // the end.
    std::vector<Punto> camino;
    for (int i = 1; i <= PASOS_ARRASTRE; ++i) {
        const double t = static_cast<double>(i) / (PASOS_ARRASTRE + 1);
        camino.push_back({desde.x + (hasta.x - desde.x) * t, desde.y + (hasta.y - desde.y) * t});
    }
    camino.push_back(hasta);

    // Whatever lies under a held button sees what is dragged over it: the way is checked before
    // the pointer moves, and each point again right before the pointer goes there.
    if (verificarPaso)
        for (const Punto& paso : camino) verificarPaso(paso);
    moverRaton(agente, desde);
    dormir(agente, ESPERA_ASENTAR_MS);
    publicar(agente, boton(TipoRaton::IzquierdoAbajo, desde), verificarDesde);
    // The points the pointer has reached with the button down, each checked right before.
    std::vector<Punto> recorridos = {desde};
    try {
        for (const Punto& paso : camino) {
            dormir(agente, ESPERA_PASO_ARRASTRE_MS);
            publicar(agente, arrastre(paso), [&] {
                if (verificarPaso) verificarPaso(paso);
            });
            recorridos.push_back(paso);
        }
        // The drop target gets time to take the drag over it, and the end is checked as it is
        // then; a stop answered meanwhile drops nothing there.
        dormir(agente, ESPERA_ASENTAR_MS);
        publicar(agente, boton(TipoRaton::IzquierdoArriba, hasta), verificarHasta);
    } catch (...) {
        // The drop goes to whatever lies under the pointer: released where it was taken, what
        // was dragged goes back to its place, unless the start has become a place nothing may
        // be dropped on; then at the last point of the way that passes its check now. The
        // hold is a plain sleep and nothing may stop the release: the button is never left
        // down.
        // The start first, then back along the way from the furthest point reached.
        std::vector<Punto> candidatos = {desde};
        candidatos.insert(candidatos.end(), recorridos.rbegin(), recorridos.rend() - 1);
        Punto donde = recorridos.back();
        for (const Punto& candidato : candidatos) {
            try {
                if (verificarPaso) verificarPaso(candidato);
                donde = candidato;
                break;
            } catch (...) {
                // Not a place to drop: the next one back.
            }
        }
        if (donde == desde || donde != recorridos.back())
            publicarSinParada(agente, arrastre(donde));
        agente.plataforma.dormirMicros(PULSACION_BOTON_US);
        publicarSinParada(agente, boton(TipoRaton::IzquierdoArriba, donde));
        suelta = {true, donde == desde, donde};
        throw;
    }
}

void pulsarTecla(Agente& agente, std::uint16_t codigo, std::uint64_t flags,
                 const Guardia& guardia) {
    Evento e;
    e.clase = Evento::Clase::Tecla;
    e.codigo = codigo;
    e.banderas = flags;
    pulsarYSoltar(agente, e, PULSACION_TECLA_US, guardia);
}

void escribirTrozo(Agente& agente, const std::u16string& texto, const Guardia& guardia) {
    Evento e;
    e.clase = Evento::Clase::Texto;
    e.codigo = 0;
    e.banderas = 0;  // a held modifier must not turn the text into shortcuts
    e.texto = texto;
    pulsarYSoltar(agente, e, PULSACION_TEXTO_US, guardia);
}

}  // namespace tulma
