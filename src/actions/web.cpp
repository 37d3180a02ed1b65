#include "actions/web.h"

#include <algorithm>
#include <set>

#include "access/programas.h"
#include "actions/efectos.h"
#include "platform/vocabulario.h"

namespace tulma {

const std::vector<std::string> BUNDLES_CHROMIUM = {
    "com.google.Chrome",     "com.google.Chrome.beta",  "com.google.Chrome.canary",
    "org.chromium.Chromium", "com.brave.Browser",       "com.microsoft.edgemac",
    "com.vivaldi.Vivaldi",   "com.operasoftware.Opera", "company.thebrowser.Browser",
};

namespace {

// Matched with case, unlike the protected identifiers: only these browsers understand the switch.
bool esChromium(const std::optional<std::string>& bundle) {
    return bundle && std::find(BUNDLES_CHROMIUM.begin(), BUNDLES_CHROMIUM.end(), *bundle) !=
                         BUNDLES_CHROMIUM.end();
}

bool esElectron(Agente& agente, const Aplicacion& app) {
    if (!app.ruta || app.ruta->empty()) return false;
    std::string ruta = *app.ruta;
    if (ruta.back() != '/') ruta += '/';
    return agente.plataforma.existeArchivo(ruta +
                                           "Contents/Frameworks/Electron Framework.framework");
}

}  // namespace

void prepararAccesibilidadWeb(Agente& agente, Pid pid, const Elemento& app) {
    // Marked before anything else: a process is handled at most once until the next restore,
    // also when a write below fails or hangs to its timeout.
    if (!agente.pidsPreparados.insert(pid).second) return;
    const auto programa = agente.plataforma.aplicacionConPid(pid);
    if (!programa) return;
    Plataforma& p = agente.plataforma;
    bool aceptado = false;
    if (esElectron(agente, *programa))
        aceptado = ponerAtributoSinParada(agente, app, ax::ManualAccessibility,
                                          Valor::deBooleano(true)) == errorax::exito;
    if (esChromium(programa->bundle) &&
        ponerAtributoSinParada(agente, app, ax::EnhancedUserInterface, Valor::deBooleano(true)) ==
            errorax::exito) {
        agente.pidsMejorados.insert(pid);
        aceptado = true;
    }
    // The browser builds its web tree asynchronously after the switch; one plain wait, not a
    // stoppable one, because the snapshot has no stop checkpoints.
    if (aceptado) p.dormirMicros(300000);
}

void restaurar(Agente& agente, const std::vector<Pid>& pids) {
    // Whatever the list names, the agent never writes to itself, its host or a process the host
    // excluded; the browsers it switched on itself it switches off again.
    std::set<Pid> todos;
    for (Pid pid : pids)
        if (pid != agente.plataforma.pidPropio() && agente.pidsExcluidos.count(pid) == 0)
            todos.insert(pid);
    todos.insert(agente.pidsMejorados.begin(), agente.pidsMejorados.end());
    for (Pid pid : todos) {
        const auto programa = agente.plataforma.aplicacionConPid(pid);
        if (!programa || !esChromium(programa->bundle)) continue;
        const Elemento app = elementoAplicacion(agente, pid);
        if (app)
            ponerAtributoSinParada(agente, app, ax::EnhancedUserInterface,
                                   Valor::deBooleano(false));
    }
    agente.pidsMejorados.clear();
    agente.pidsPreparados.clear();
}

}  // namespace tulma
