#include "access/programas.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>

#include "access/lectores.h"
#include "access/texto.h"
#include "access/ventanas.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"

namespace tulma {

const std::vector<std::string> BUNDLES_PROHIBIDOS = {
    "com.apple.securityagent",
    "com.apple.systempreferences",
    "com.apple.settings",
    "com.apple.loginwindow",
    "com.apple.usernotificationcenter",
    "com.apple.keychainaccess",
    "com.apple.passwords",
    "com.apple.coreautha",
    "com.apple.localauthentication.uiagent",
    "com.apple.coreauthui",
    "com.apple.installer",
    "com.apple.tcc",
    "com.apple.universalaccessauthwarn",
    "com.apple.accessibility.universalaccessauthwarn",
    "com.apple.coreservices.uiagent",
    "com.apple.activitymonitor",
    // Linux desktops: an application's id, else its desktop file's or its program's name.
    // Settings:
    "org.gnome.settings",
    "gnome-control-center",
    "org.kde.systemsettings",
    "systemsettings",
    "xfce4-settings-manager",
    "org.xfce.settings.manager",
    "mate-control-center",
    "cinnamon-settings",
    "lxqt-config",
    // Credentials: keyrings, their prompts, password managers.
    "org.gnome.seahorse.application",
    "seahorse",
    "gcr-prompter",
    "gnome-keyring-daemon",
    "org.kde.kwalletmanager5",
    "kwalletmanager5",
    "kwalletd5",
    "kwalletd6",
    "org.keepassxc.keepassxc",
    "keepassxc",
    "org.gnome.world.secrets",
    "com.bitwarden.desktop",
    "bitwarden",
    "1password",
    "pinentry",
    // Security: authentication agents and askpass prompts.
    "polkit-gnome-authentication-agent-1",
    "polkit-kde-authentication-agent-1",
    "org.kde.polkit-kde-authentication-agent-1",
    "polkit-mate-authentication-agent-1",
    "lxpolkit",
    "xfce-polkit",
    "ssh-askpass",
    "gnome-ssh-askpass",
    "ksshaskpass",
};

const std::vector<std::string> PREFIJOS_PROHIBIDOS = {
    "com.apple.settings.", "com.apple.systempreferences.", "com.apple.preference.",
    "org.gnome.settings.",  // Linux: the settings panels
    "pinentry-",            // Linux: every pinentry prompt (gtk-2, gnome3, qt, …)
};

namespace {

// Lowered scalar by scalar with the simple mapping: a look-alike such as the Kelvin sign lowers
// to the plain letter, so it cannot slip a protected identifier past the table.
std::string minusculas(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char32_t c : escalares(s)) {
        utf8proc_uint8_t buf[4];
        const auto n =
            utf8proc_encode_char(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)), buf);
        r.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return r;
}

}  // namespace

bool bundleProhibido(std::string_view bundle) {
    const std::string b = minusculas(bundle);
    if (std::find(BUNDLES_PROHIBIDOS.begin(), BUNDLES_PROHIBIDOS.end(), b) !=
        BUNDLES_PROHIBIDOS.end())
        return true;
    return std::any_of(PREFIJOS_PROHIBIDOS.begin(), PREFIJOS_PROHIBIDOS.end(),
                       [&](const std::string& p) { return b.starts_with(p); });
}

bool esDeTulma(Agente& agente, Pid pid) {
    return agente.pidsExcluidos.count(pid) != 0 || pid == agente.plataforma.pidPropio();
}

bool esProtegido(Agente& agente, Pid pid) {
    const auto app = agente.plataforma.aplicacionConPid(pid);
    return app && app->bundle && bundleProhibido(*app->bundle);
}

namespace {

std::optional<Motivo> rechazoDePrograma(Agente& agente, Pid pid) {
    if (pid < 1) return Motivo::SinProgramaEnSitio;
    if (esDeTulma(agente, pid)) return Motivo::VentanaTulma;
    if (esProtegido(agente, pid)) return Motivo::ProgramaBloqueado;
    return std::nullopt;
}

}  // namespace

bool esTocable(Agente& agente, Pid pid) {
    return !rechazoDePrograma(agente, pid);
}

void comprobarPrograma(Agente& agente, Pid pid) {
    if (const auto motivo = rechazoDePrograma(agente, pid)) throw fallo(*motivo);
}

void comprobarElemento(Agente& agente, const Elemento& el) {
    comprobarPrograma(agente, pidDe(agente, el));
}

Json programaInfo(Agente& agente, Pid pid) {
    const auto app = agente.plataforma.aplicacionConPid(pid);
    // The name comes from the application itself: cut like any name it gives.
    Json r = {{"pid", pid},
              {"nombre", app && app->nombre ? recortar(*app->nombre, TOPE_NOMBRE) : std::string()}};
    if (app && app->bundle) r["bundle"] = *app->bundle;
    return r;
}

std::string nombreDePrograma(Agente& agente, Pid pid, const std::string& siNo) {
    const auto app = agente.plataforma.aplicacionConPid(pid);
    return app && app->nombre ? *app->nombre : siNo;
}

std::vector<Aplicacion> programasVisibles(Agente& agente) {
    std::vector<Aplicacion> r = agente.plataforma.aplicaciones();
    std::erase_if(r, [&](const Aplicacion& a) {
        return a.politica != 0 || agente.pidsExcluidos.count(a.pid) != 0;
    });
    return r;
}

std::string listaProgramasAbiertos(Agente& agente) {
    std::string r;
    int n = 0;
    for (const Aplicacion& a : programasVisibles(agente)) {
        if (!a.nombre || a.nombre->empty()) continue;
        if (n == 25) break;
        if (n++) r += ", ";
        r += *a.nombre;
    }
    return r;
}

std::optional<Aplicacion> buscarPrograma(Agente& agente, std::string_view nombre) {
    const std::string q = normalizar(nombre);
    if (q.empty()) return std::nullopt;
    const std::vector<Aplicacion> lista = programasVisibles(agente);
    std::vector<std::string> nombres;
    nombres.reserve(lista.size());
    for (const Aplicacion& a : lista) {
        nombres.push_back(normalizar(a.nombre.value_or("")));
        if (nombres.back() == q || normalizar(a.bundle.value_or("")) == q) return a;
    }
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (nombres[i].find(q) != std::string::npos) return lista[i];
    return std::nullopt;
}

std::optional<Pid> programaDelante(Agente& agente) {
    Plataforma& p = agente.plataforma;
    const auto excluido = [&](Pid pid) { return agente.pidsExcluidos.count(pid) != 0; };

    const Elemento enfocada = elementoDe(agente, agente.sistema, ax::FocusedApplication);
    if (enfocada) {
        const Pid pid = pidDe(agente, enfocada);
        if (pid > 0 && !excluido(pid)) return pid;
    }

    if (const auto delante = p.aplicacionDelante(); delante && !excluido(delante->pid))
        return delante->pid;

    const auto lista = p.listaVentanas();
    if (!lista) return std::nullopt;
    const FiltroVentanas filtro(agente, REGLAS_DELANTE);
    for (const VentanaSistema& v : *lista) {
        if (!filtro.cuenta(v)) continue;
        if (const auto pid = pidDeVentana(v)) return *pid;
    }
    return std::nullopt;
}

std::optional<Pid> programaNombrado(Agente& agente, const Json& pedido) {
    if (const auto pid = entero32(pedido, "pid"); pid && *pid > 0) return *pid;
    if (const std::string* nombre = cadenaDe(pedido, "programa"); nombre && !nombre->empty()) {
        if (const auto app = buscarPrograma(agente, *nombre)) return app->pid;
        throw fallo(Motivo::SinProgramaConNombre,
                    {recortar(*nombre, TOPE_NOMBRE_EN_MENSAJE), listaProgramasAbiertos(agente)});
    }
    return std::nullopt;
}

Pid programaDelPedido(Agente& agente, const Json& pedido) {
    if (const auto pid = programaNombrado(agente, pedido)) return *pid;
    if (const auto delante = programaDelante(agente)) return *delante;
    throw fallo(Motivo::SinProgramaDelante);
}

Elemento elementoAplicacion(Agente& agente, Pid pid) {
    Elemento app = agente.plataforma.crearElementoAplicacion(pid);
    if (app) agente.plataforma.ponerEsperaMensajes(app, ESPERA_MENSAJES_S);
    return app;
}

Elemento ventanaDe(Agente& agente, const Elemento& app) {
    if (Elemento v = elementoDe(agente, app, ax::FocusedWindow)) return v;
    if (Elemento v = elementoDe(agente, app, ax::MainWindow)) return v;
    const auto ventanas = elementos(atributo(agente, app, ax::Windows));
    return ventanas.empty() ? Elemento() : ventanas.front();
}

}  // namespace tulma
