// The `tecla` command: one key or shortcut, pressed into the verified focus of the application
// in front; Return and Space one at a time and never into an open menu.

#include "access/programas.h"
#include "actions/eventos.h"
#include "actions/foco.h"
#include "actions/teclas.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"

namespace tulma {

namespace {

constexpr std::int64_t ESPERA_ENTRE_PULSACIONES_MS = 40;

// Return, keypad Enter and Space act on whatever entry is highlighted.
bool pulsaResaltado(std::uint16_t codigo) {
    return codigo == 36 || codigo == 76 || codigo == 49;
}

}  // namespace

void validarTecla(Agente& agente, const Json& pedido) {
    resolverTecla(agente, pedido, false);
}

Json ordenTecla(Agente& agente, const Json& pedido) {
    const TeclaResuelta tecla = resolverTecla(agente, pedido, false);
    const Pid pid = pidDestino(agente, pedido);
    comprobarPrograma(agente, pid);
    const Elemento enfocado = elementoDeN(agente, pedido, "n_enfocado");
    if (!activar(agente, pid)) throw falloSinDelante();
    const Elemento foco = campoConFoco(agente, pid);
    comprobarFocoEvaluado(agente, foco, enfocado, esVerdadero(pedido, "sin_enfocado"));
    if (pulsaResaltado(tecla.codigo) && menuAbierto(agente, pid)) {
        throw fallo(Motivo::MenuAbierto);
    }
    const std::int64_t veces = entero(pedido, tecla::veces);
    if (pulsaResaltado(tecla.codigo) && veces != 1) {
        throw fallo(Motivo::UnaTeclaCadaVez);
    }
    // A key repeated into a moving focus may reach a password field (tab walks the fields of a
    // form); no key goes there, whatever the focus did since the first check. After the last
    // key the same check tells whether that key could have gone elsewhere.
    const auto comprobarSigue = [&](bool conFoco) {
        if (!programaDelanteEs(agente, pid)) throw fallo(Motivo::YaNoDelante);
        if (conFoco) campoConFoco(agente, pid);
    };
    std::int64_t pulsadas = 0;
    try {
        for (std::int64_t i = 1; i <= veces; ++i) {
            pulsarTecla(agente, tecla.codigo, tecla.flags, [&] { comprobarSigue(i > 1); });
            ++pulsadas;
            if (i < veces) dormir(agente, ESPERA_ENTRE_PULSACIONES_MS);
        }
        comprobarSigue(true);
    } catch (Fallo& f) {
        // A key that went out cannot be called back: the reply says how many did, so the
        // assistant does not press them again.
        if (pulsadas > 0) {
            if (!f.datos.is_object()) f.datos = Json::object();
            f.datos["pulsadas"] = pulsadas;
        }
        throw;
    }
    return {{"hecho", true}, {"pulsadas", pulsadas}, {"programa", programaInfo(agente, pid)}};
}

}  // namespace tulma
