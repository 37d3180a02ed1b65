#include "actions/foco.h"

#include "access/antepasados.h"
#include "access/lectores.h"
#include "access/programas.h"
#include "actions/efectos.h"
#include "checks/impacto.h"
#include "checks/referencias.h"
#include "core/fallo.h"
#include "core/parada.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"
#include "snapshot/nombres.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

constexpr int ESPERAS_ACTIVAR = 20;
constexpr std::int64_t ESPERA_ACTIVAR_MS = 40;
// The element or one of its first ancestors has a menu role.
bool enMenu(Agente& agente, const Elemento& el) {
    return el && subirHasta(agente, el, ALCANCE_MENU, [&](const Elemento& a) {
               return enConjunto(ROLES_MENU, textoDe(agente, a, ax::Role));
           });
}

// The application's focused element, checked as any element the agent acts on.
Elemento focoDe(Agente& agente, Pid pid) {
    Elemento foco = elementoDe(agente, elementoAplicacion(agente, pid), ax::FocusedUIElement);
    if (foco) comprobarElemento(agente, foco);
    return foco;
}

}  // namespace

bool programaDelanteEs(Agente& agente, Pid pid) {
    // Keys go to the workspace's front application, the focus checks read the system-wide
    // focused one: only when both name the process is it safe to type into it.
    const Elemento enfocada = elementoDe(agente, agente.sistema, ax::FocusedApplication);
    if (!enfocada || pidDe(agente, enfocada) != pid) return false;
    const auto delante = agente.plataforma.aplicacionDelante();
    return delante && delante->pid == pid;
}

bool activar(Agente& agente, Pid pid) {
    if (programaDelanteEs(agente, pid)) return true;
    // Both requests are made: some applications answer only the accessibility attribute, others
    // only the workspace's activation. Neither result says whether it worked; the front does.
    ponerAtributo(agente, elementoAplicacion(agente, pid), ax::Frontmost, Valor::deBooleano(true));
    if (agente.plataforma.aplicacionConPid(pid))
        activarAplicacion(agente, pid, OpcionActivacion::IgnorandoOtras);
    // The system-wide focused application answers live; the workspace's front application
    // changes only at a turn of the main loop, which each stoppable wait gives it, so from the
    // first wait on every test takes the workspace's answer after a turn that followed the
    // requests.
    for (int i = 0; i < ESPERAS_ACTIVAR; ++i) {
        if (programaDelanteEs(agente, pid)) return true;
        dormir(agente, ESPERA_ACTIVAR_MS);
    }
    return programaDelanteEs(agente, pid);
}

Fallo falloSinDelante() {
    return fallo(Motivo::SinDelante);
}

Pid pidDestino(Agente& agente, const std::optional<std::string>& estado) {
    if (const auto& id = estado) {
        if (agente.ultimoEstado && agente.ultimoEstado->id == *id) return agente.ultimoEstado->pid;
        const std::string ultimo = agente.ultimoEstado ? agente.ultimoEstado->id : "ninguno";
        throw fallo(Motivo::EstadoViejo, {ultimo});
    }
    const auto delante = programaDelante(agente);
    if (!delante) throw fallo(Motivo::SinProgramaDelante);
    return *delante;
}

Elemento elementoDeN(Agente& agente, const std::optional<RefElemento>& ref) {
    if (!ref) return {};
    return elementoDelEstado(agente, *ref).el;
}

Elemento campoConFoco(Agente& agente, Pid pid) {
    Elemento foco = focoDe(agente, pid);
    if (foco && esCampoDeContrasena(agente, foco)) throw fallo(Motivo::CampoSeguroConFoco);
    return foco;
}

bool focoEnContrasena(Agente& agente, Pid pid) {
    const Elemento foco = focoDe(agente, pid);
    return foco && esCampoDeContrasena(agente, foco);
}

bool focoYaEn(Agente& agente, Pid pid, const Elemento& campo) {
    const Elemento foco = focoDe(agente, pid);
    return foco && !esCampoDeContrasena(agente, foco) && mismoCampo(agente, foco, campo);
}

bool mismoCampo(Agente& agente, const Elemento& a, const Elemento& b) {
    // A text field and the editor inside it may each report the focus; four levels cover the
    // nestings seen in practice without reaching the enclosing form.
    return estaDebajo(agente, a, b, ALCANCE_CAMPO) || estaDebajo(agente, b, a, ALCANCE_CAMPO);
}

void comprobarFocoEvaluado(Agente& agente, const Elemento& ahora, const Elemento& antes,
                           bool sinFoco) {
    const Fallo cambiado = fallo(Motivo::FocoCambiado);
    if (!antes) {
        if (sinFoco && ahora &&
            (enConjunto(ROLES_INTERACTIVOS, textoDe(agente, ahora, ax::Role)) ||
             esEditable(agente, ahora))) {
            throw cambiado;
        }
        return;
    }
    if (!ahora) throw cambiado;
    if (ahora == antes) return;
    if (mismoCampo(agente, ahora, antes) &&
        (textoDe(agente, ahora, ax::Role) == textoDe(agente, antes, ax::Role) ||
         esEditable(agente, ahora))) {
        return;
    }
    throw cambiado;
}

bool menuAbierto(Agente& agente, Pid pid) {
    const Elemento app = elementoAplicacion(agente, pid);
    if (enMenu(agente, elementoDe(agente, app, ax::FocusedUIElement))) return true;
    if (enMenu(agente, elementoDe(agente, agente.sistema, ax::FocusedUIElement))) return true;
    for (const Elemento& hijo : elementos(hijosDe(agente, app))) {
        if (textoDe(agente, hijo, ax::Role) == ax::Menu) return true;
    }
    const Elemento barra = elementoDe(agente, app, ax::MenuBar);
    if (barra) {
        for (const Elemento& item : elementos(hijosDe(agente, barra))) {
            if (booleano(atributo(agente, item, ax::Selected)).value_or(false)) return true;
        }
    }
    return false;
}

}  // namespace tulma
