// The `esperar` command: looks at a window every 100 ms, reading only, until an element appears
// in it or leaves it, or until the focused window, its title or its focused element changes.

#include <algorithm>
#include <optional>
#include <string>

#include "access/lectores.h"
#include "access/programas.h"
#include "access/texto.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"
#include "snapshot/estado.h"

namespace tulma {

namespace {

constexpr std::int64_t INTERVALO_MS = 100;
// Each look walks the window within the snapshot's default budget, and within what is left of
// the wait (a look of at least one interval).
constexpr auto TOPE_RECORRIDO_MS = static_cast<double>(TOPE_MS_POR_DEFECTO);

enum class Hasta { Aparece, Desaparece, Cambia };

Hasta hastaPedido(const Json& pedido) {
    const std::string* hasta = cadenaDe(pedido, "hasta");
    if (hasta && *hasta == "aparece") return Hasta::Aparece;
    if (hasta && *hasta == "desaparece") return Hasta::Desaparece;
    if (hasta && *hasta == "cambia") return Hasta::Cambia;
    throw fallo(Motivo::FaltaHastaCuando);
}

// The element waited for: a fragment of its name, compared as names are, and its role.
struct Buscado {
    std::string texto;  // normalized; empty: any name
    std::string rol;    // empty: any role
    bool acepta(const Candidato& c) const {
        return (rol.empty() || c.rol == rol) &&
               (texto.empty() || normalizar(c.nombre).find(texto) != std::string::npos);
    }
};

Buscado buscadoDe(const Json& pedido) {
    const std::string* texto = cadenaDe(pedido, "texto");
    const std::string* rol = cadenaDe(pedido, "rol");
    Buscado b{texto ? normalizar(*texto) : "", rol ? recortarBlancos(*rol) : ""};
    if (b.texto.empty() && b.rol.empty()) throw fallo(Motivo::FaltaQueEsperar);
    return b;
}

// One look at the application's window.
struct Vista {
    // The window was read whole, so what it does not show is not there. A window that did not
    // answer, a node that did not, or a walk cut by a limit says nothing about what is missing.
    bool entera = false;
    std::optional<Json> hallado;  // nombre, rol and caja of the first match in reading order
};

// `pid` is the application's process, already let through by the program rules.
Vista mirar(Agente& agente, Pid pid, const Elemento& app, const Buscado& buscado, double topeMs) {
    Vista vista;
    const Elemento ventana = ventanaDe(agente, app);
    if (!ventana) {
        // No window at all is a window without the element, when the application says so.
        vista.entera = atributo(agente, app, ax::Windows).has_value();
        return vista;
    }
    // A focused window handed out from a process that may not be read is no look at all, as
    // `estado` refuses it; the walk itself skips every other node of such a process, so what it
    // numbers may all be matched.
    if (!esTocable(agente, pidDe(agente, ventana))) return vista;
    const Rect marco = caja(agente, ventana).value_or(Rect{});
    const Recorrido r =
        recorrer(agente, pid, ventana, marco, Elemento{}, agente.plataforma.relojMs(), topeMs, "");
    vista.entera = r.completo && r.sinLeer == 0;
    for (const auto& c : r.candidatos) {
        if (!buscado.acepta(*c)) continue;
        vista.hallado = Json{{"nombre", c->nombre}, {"rol", c->rol}, {"caja", cajaJSON(c->caja)}};
        break;
    }
    return vista;
}

// What a change of the front window is told by.
struct Foto {
    Pid pid = 0;
    Elemento ventana;
    std::string titulo;
    Elemento foco;
};

// Looks at the application named, or at whichever is in front at each look.
class Fotografo {
public:
    Fotografo(Agente& agente, std::optional<Pid> fijo) : agente_(agente), fijo_(fijo) {}

    // Nothing when the application may not be read: a protected or host application that came
    // to the front is no change to report.
    std::optional<Foto> ahora() {
        const Pid pid = fijo_ ? *fijo_ : programaDelante(agente_).value_or(0);
        if (!esTocable(agente_, pid)) return std::nullopt;
        if (!app_ || pid != pidApp_) {
            app_ = elementoAplicacion(agente_, pid);
            pidApp_ = pid;
        }
        Foto f{pid, ventanaDe(agente_, app_), "", elementoDe(agente_, app_, ax::FocusedUIElement)};
        if (f.ventana) f.titulo = textoDe(agente_, f.ventana, ax::Title);
        return f;
    }

private:
    Agente& agente_;
    std::optional<Pid> fijo_;
    Elemento app_;
    Pid pidApp_ = 0;
};

const char* diferencia(const Foto& antes, const Foto& ahora) {
    if (ahora.pid != antes.pid) return "programa";
    if (!(ahora.ventana == antes.ventana)) return "ventana";
    if (ahora.titulo != antes.titulo) return "titulo";
    if (!(ahora.foco == antes.foco)) return "foco";
    return nullptr;
}

std::string aviso(Hasta hasta, std::int64_t ms, bool entera) {
    const std::string cuanto = std::to_string(ms);
    switch (hasta) {
        case Hasta::Aparece:
            return texto(Motivo::EsperaNoAparecio, {cuanto});
        case Hasta::Desaparece:
            return texto(entera ? Motivo::EsperaSigueAhi : Motivo::EsperaVentanaAMedias, {cuanto});
        case Hasta::Cambia:
            break;
    }
    return texto(Motivo::EsperaSinCambio, {cuanto});
}

}  // namespace

Json ordenEsperar(Agente& agente, const Json& pedido) {
    Plataforma& p = agente.plataforma;
    const Hasta hasta = hastaPedido(pedido);
    const Buscado buscado = hasta == Hasta::Cambia ? Buscado{} : buscadoDe(pedido);
    const std::int64_t ms = entero(pedido, esperar::ms);
    const double inicio = p.relojMs();
    const auto transcurrido = [&] { return static_cast<std::int64_t>(p.relojMs() - inicio); };

    const std::optional<Pid> nombrado = programaNombrado(agente, pedido);
    const Pid pid = nombrado ? *nombrado : programaDelPedido(agente, pedido);
    comprobarPrograma(agente, pid);
    // A change of the front window may be another application coming forward; an element is
    // looked for in the application chosen now.
    Fotografo fotografo(
        agente, hasta == Hasta::Cambia && !nombrado ? std::nullopt : std::optional<Pid>(pid));
    std::optional<Foto> antes;
    const Elemento app = hasta == Hasta::Cambia ? Elemento{} : elementoAplicacion(agente, pid);
    bool entera = true;  // the last look read the whole window
    // The application waited on, named while it runs: once it has quit nothing can come.
    const bool fijo = hasta != Hasta::Cambia || nombrado;
    const std::string nombre = fijo ? nombreDePrograma(agente, pid, "El programa") : "";

    for (;;) {
        if (fijo && !p.aplicacionConPid(pid)) throw fallo(Motivo::ProgramaCerrado, {nombre});
        Json respuesta = {{"hecho", true}};
        bool hecho = false;
        if (hasta == Hasta::Cambia) {
            if (const auto foto = fotografo.ahora()) {
                if (!antes) {
                    antes = foto;
                } else if (const char* cambio = diferencia(*antes, *foto)) {
                    respuesta["cambio"] = cambio;
                    hecho = true;
                }
            }
        } else {
            const double resta = static_cast<double>(ms - transcurrido());
            const Vista vista =
                mirar(agente, pid, app, buscado,
                      std::clamp(resta, static_cast<double>(INTERVALO_MS), TOPE_RECORRIDO_MS));
            if (hasta == Hasta::Aparece && vista.hallado) {
                respuesta.update(*vista.hallado);
                hecho = true;
            }
            entera = vista.entera;
            if (hasta == Hasta::Desaparece && vista.entera && !vista.hallado) hecho = true;
        }
        const std::int64_t t = transcurrido();
        if (hecho) {
            respuesta["ms"] = t;
            return respuesta;
        }
        if (t >= ms) return {{"hecho", false}, {"ms", t}, {"aviso", aviso(hasta, ms, entera)}};
        avisarProgreso(agente, "esperar", t, ms);
        dormir(agente, std::min(INTERVALO_MS, ms - t));
    }
}

}  // namespace tulma
