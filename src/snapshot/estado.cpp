#include "snapshot/estado.h"

#include <algorithm>
#include <memory>

#include "access/lectores.h"
#include "access/programas.h"
#include "access/texto.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"
#include "snapshot/arbol.h"
#include "snapshot/descripcion.h"
#include "snapshot/encima.h"
#include "snapshot/nombres.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

constexpr std::int64_t TOPE_VISITADOS = 8000;
constexpr std::size_t TOPE_BOTONES_FUERA = 300;

std::optional<std::string> tomarCadena(Valor& v) {
    if (v.tipo == TipoValor::Cadena || v.tipo == TipoValor::CadenaAtribuida)
        return std::move(v.texto);
    return std::nullopt;
}

bool tiene(const std::vector<std::string>& estados, std::string_view e) {
    return std::find(estados.begin(), estados.end(), e) != estados.end();
}

// The value text an interactive element shows: never a password's, and a check box's number is
// its state, not a value.
std::optional<std::string> valorInteractivo(const std::string& rol, const Valor& crudo,
                                            bool seguro) {
    if (seguro) return std::nullopt;
    if (const auto s = cadena(crudo))
        return recortar(*s, rol == ax::TextArea ? TOPE_VALOR_AREA : TOPE_TEXTO_NODO);
    if (const auto n = numero(crudo)) {
        if (rol == ax::CheckBox || rol == ax::RadioButton) return std::nullopt;
        return formatoG(*n);
    }
    return std::nullopt;
}

// Near the end of a walk's budget, a read in flight is bounded by what is left of it rather than
// by the whole messaging timeout: the window's timeout (which a desktop that keys timeouts by
// application applies to every call into it) shrinks to the time left, and is put back after
// the walk.
class EsperaDelRecorrido {
public:
    EsperaDelRecorrido(Agente& agente, const Elemento& ventana)
        : agente_(agente), ventana_(ventana) {}
    ~EsperaDelRecorrido() {
        if (puesta_ < ESPERA_MENSAJES_S)
            agente_.plataforma.ponerEsperaMensajes(ventana_, ESPERA_MENSAJES_S);
    }
    EsperaDelRecorrido(const EsperaDelRecorrido&) = delete;
    EsperaDelRecorrido& operator=(const EsperaDelRecorrido&) = delete;

    void quedan(double ms) {
        const float s = static_cast<float>(std::max(ms, PASO_MS) / 1000.0);
        // Set again only when it has shrunk by a step: each setting is a call of its own.
        if (s >= ESPERA_MENSAJES_S || puesta_ - s < static_cast<float>(PASO_MS / 1000.0)) return;
        agente_.plataforma.ponerEsperaMensajes(ventana_, s);
        puesta_ = s;
    }

private:
    static constexpr double PASO_MS = 50;
    Agente& agente_;
    const Elemento& ventana_;
    float puesta_ = ESPERA_MENSAJES_S;
};

}  // namespace

Recorrido recorrer(Agente& agente, Pid pid, const Elemento& ventana, const Rect& cajaVentana,
                   const Elemento& focoPrograma, double inicio, double topeMs,
                   std::string_view paso) {
    Plataforma& p = agente.plataforma;
    Recorrido r;
    Recorredor arbol(agente);
    // A tree may hand out another process's elements; those of a refused process are never
    // numbered, as if they were out of view.
    arbol.soloProcesosPermitidos(pid);
    arbol.apilar(ventana, inset(cajaVentana, -2, -2), 0, -1);
    EsperaDelRecorrido espera(agente, ventana);

    while (arbol.quedan()) {
        espera.quedan(topeMs - (p.relojMs() - inicio));
        if (p.relojMs() - inicio > topeMs || r.visitados >= TOPE_VISITADOS ||
            static_cast<std::int64_t>(r.candidatos.size()) >= TOPE_CANDIDATOS) {
            r.completo = false;
            break;
        }
        if (r.visitados > 0 && !paso.empty()) avisarProgreso(agente, paso, r.visitados);
        if (!arbol.siguiente()) {
            ++r.visitados;
            // A node of a refused process is left out on purpose, not lost to a failed read.
            if (!arbol.rechazado()) ++r.sinLeer;
            continue;
        }
        std::vector<Valor>& v = arbol.valores();
        const Elemento& el = arbol.elemento();

        // The texts are moved out of the batch; the raw value stays for the naming rules.
        std::string rol = tomarCadena(v[A_ROL]).value_or("");
        std::optional<std::string> subrol = tomarCadena(v[A_SUBROL]);
        const std::string titulo = tomarCadena(v[A_TITULO]).value_or("");
        const std::string descripcion = tomarCadena(v[A_DESCRIPCION]).value_or("");
        const std::string marcador = tomarCadena(v[A_MARCADOR]).value_or("");
        const Valor& crudo = v[A_VALOR];

        const auto& marco = arbol.marco();
        const Rect cajaNodo = marco.value_or(Rect{});
        if (arbol.fuera()) {
            // Out of view (scrolled away): not visited, but a pressable one is named so the
            // assistant knows to scroll for it.
            if (enConjunto(ROLES_PULSABLES, rol) && r.botonesFuera.size() < TOPE_BOTONES_FUERA) {
                const std::string n = recortarBlancos(titulo.empty() ? descripcion : titulo);
                if (!n.empty()) r.botonesFuera.push_back(recortar(n, TOPE_NOMBRE));
            }
            ++r.visitados;
            continue;
        }
        const bool visible = arbol.visible();

        if (rol == ax::Sheet) {
            r.dialogoVisto = true;
            if (!r.hoja) r.hoja = el;
        }
        if ((subrol == ax::ApplicationDialog || subrol == ax::ApplicationAlertDialog) &&
            (visible || !marco))
            r.dialogoVisto = true;

        const bool seguro =
            esCampoDeContrasena(rol, subrol ? std::string_view(*subrol) : std::string_view());
        std::int64_t duenoHijos = arbol.dueno();
        const auto nuevoCandidato = [&](std::optional<std::string> valor) {
            std::string nombre = nombreBase(agente, el, rol, titulo, descripcion, marcador, seguro);
            std::vector<std::string> estados;
            if (booleano(v[A_ACTIVADO]) == false) estados.push_back("desactivado");
            if (booleano(v[A_ENFOCADO]) == true || (focoPrograma && focoPrograma == el))
                estados.push_back("enfocado");
            if ((rol == ax::CheckBox || rol == ax::RadioButton) && numero(crudo).value_or(0) >= 1)
                estados.push_back("marcado");
            if (booleano(v[A_SELECCIONADO]) == true) estados.push_back("seleccionado");
            if (booleano(v[A_EXPANDIDO]) == true) estados.push_back("expandido");
            if (seguro) estados.push_back("contraseña");
            duenoHijos = static_cast<std::int64_t>(r.candidatos.size());
            std::string base = nombre;
            r.candidatos.push_back(std::make_shared<Candidato>(
                el, duenoHijos, rol, subrol, std::move(nombre), std::move(valor),
                std::move(estados), cajaNodo, true, seguro, std::move(base), arbol.recorte(),
                arbol.profundidad(), true));
        };

        if (enConjunto(ROLES_INTERACTIVOS, rol)) {
            if (visible) nuevoCandidato(valorInteractivo(rol, crudo, seguro));
        } else if (!visible) {
        } else if (enConjunto(ROLES_TEXTO, rol) && !seguro) {
            std::string texto = textoDeNodo(rol, titulo, descripcion, marcador, crudo);
            if (!texto.empty() && arbol.dueno() < 0) {
                std::string nombre = recortar(texto, TOPE_TEXTO_NODO);
                r.candidatos.push_back(std::make_shared<Candidato>(
                    el, static_cast<std::int64_t>(r.candidatos.size()), rol, subrol,
                    std::move(nombre), std::nullopt, std::vector<std::string>{}, cajaNodo, false,
                    false, std::move(texto), arbol.recorte(), arbol.profundidad(), false));
            } else if (!texto.empty()) {
                // Text inside a control names it: the reply's name grows, the fingerprint's
                // base name does not, and the joined text is compared on its own. A text that
                // is the name already (a link named by its own text) is not said twice.
                Candidato& dueno = *r.candidatos[static_cast<std::size_t>(arbol.dueno())];
                if (texto != dueno.nombre && (dueno.nombre.size() < TOPE_NOMBRE_CRECIDO ||
                                              contarCaracteres(dueno.nombre) < TOPE_NOMBRE_CRECIDO))
                    dueno.nombre = recortar(
                        dueno.nombre.empty() ? texto : dueno.nombre + " " + texto, TOPE_NOMBRE);
                dueno.textoHijos = juntarTexto(dueno.textoHijos, texto);
            }
        } else if (seguro) {
            nuevoCandidato(std::nullopt);
        }

        // Nothing inside a password field is read, numbered or used to name it: an editor or a
        // text in there may hold the secret itself.
        if (!seguro) arbol.bajar(rol, duenoHijos);
        ++r.visitados;
    }
    return r;
}

namespace {

// Moves the record's texts into its reply entry: the records are dropped once the reply is made,
// and the fingerprints have already copied what they keep.
Json comoJSON(Candidato& c) {
    Json o = Json::object();
    o.emplace("o", c.orden);
    o.emplace("rol", std::move(c.rol));
    o.emplace("nombre", std::move(c.nombre));
    o.emplace("caja", cajaJSON(c.caja));
    if (c.subrol) o.emplace("subrol", std::move(*c.subrol));
    if (c.valor && !c.valor->empty()) o.emplace("valor", std::move(*c.valor));
    if (!c.estados.empty()) o.emplace("estados", std::move(c.estados));
    if (c.seguro) o.emplace("seguro", true);
    return o;
}

Huella huellaDe(const Candidato& c) {
    return Huella{c.rol,        c.subrol.value_or(""), c.nombreBase,
                  c.textoHijos, c.compararHijos,       c.caja,
                  c.recorte,    c.profundidad};
}

Json ventanaJSON(Agente& agente, const Elemento& ventana, const Rect& cajaVentana,
                 const Recorrido& r) {
    const std::string subrol = textoDe(agente, ventana, ax::Subrole);
    Json d = {
        {"titulo", recortar(textoDe(agente, ventana, ax::Title), TOPE_TITULO_VENTANA)},
        {"caja", cajaJSON(cajaVentana)},
        {"subrol", subrol},
        {"modal", booleano(atributo(agente, ventana, ax::Modal)) == true},
        {"dialogo", r.dialogoVisto || subrol == ax::Dialog || subrol == ax::SystemDialog},
    };
    Elemento boton;
    if (r.hoja) boton = elementoDe(agente, r.hoja, ax::DefaultButton);
    if (!boton) boton = elementoDe(agente, ventana, ax::DefaultButton);
    if (boton) {
        // An empty title still wins over the description.
        const auto titulo = cadena(atributo(agente, boton, ax::Title));
        const std::string nombre = titulo ? *titulo : textoDe(agente, boton, ax::Description);
        if (!nombre.empty()) d["boton_defecto"] = recortar(nombre, TOPE_BOTON_DEFECTO);
    }
    return d;
}

}  // namespace

Json fotografiar(Agente& agente, Pid pid, const Elemento& app, const Elemento& ventana,
                 std::int64_t max, double topeMs, double inicio) {
    Plataforma& p = agente.plataforma;
    const Rect cajaVentana = caja(agente, ventana).value_or(Rect{});
    const Elemento focoPrograma = elementoDe(agente, app, ax::FocusedUIElement);

    Recorrido r =
        recorrer(agente, pid, ventana, cajaVentana, focoPrograma, inicio, topeMs, "estado");

    // Selection: interactive elements first, then texts in the room left.
    std::vector<Candidato*> interactivos;
    std::vector<Candidato*> textos;
    for (const auto& c : r.candidatos) (c->interactivo ? interactivos : textos).push_back(c.get());
    const auto tope = static_cast<std::size_t>(max);
    std::vector<Candidato*> mostrados(
        interactivos.begin(),
        interactivos.begin() + static_cast<std::ptrdiff_t>(std::min(tope, interactivos.size())));
    const std::size_t hueco = tope - mostrados.size();
    mostrados.insert(mostrados.end(), textos.begin(),
                     textos.begin() + static_cast<std::ptrdiff_t>(std::min(hueco, textos.size())));
    const bool recortado = !r.completo || interactivos.size() > tope || hueco < textos.size();

    // The focused element is always shown, even one past the maximum.
    std::shared_ptr<Candidato> enfocadoExtra;
    const auto enfocado = [](const Candidato* c) { return tiene(c->estados, "enfocado"); };
    if (std::none_of(mostrados.begin(), mostrados.end(), enfocado)) {
        const auto it = std::find_if(interactivos.begin(), interactivos.end(), enfocado);
        if (it != interactivos.end()) {
            mostrados.push_back(*it);
        } else if (focoPrograma && pidDe(agente, focoPrograma) == pid) {
            const auto c = caja(agente, focoPrograma);
            if (c && c->ancho >= 2 && c->alto >= 2 && seCortan(*c, cajaVentana)) {
                enfocadoExtra = candidatoEnfocado(agente, focoPrograma, *c,
                                                  static_cast<std::int64_t>(r.candidatos.size()));
                mostrados.push_back(enfocadoExtra.get());
            }
        }
    }
    std::stable_sort(mostrados.begin(), mostrados.end(),
                     [](const Candidato* a, const Candidato* b) { return a->orden < b->orden; });

    const std::string id = "e" + std::to_string(++agente.contadorEstados);

    std::optional<std::size_t> posEnfocado;
    for (std::size_t i = 0; i < mostrados.size(); ++i)
        if (enfocado(mostrados[i])) posEnfocado = i;
    const bool editable = posEnfocado && esEditable(agente, mostrados[*posEnfocado]->el);

    // The saved snapshot first: the reply entries below take the records' texts.
    EstadoGuardado guardado{id, pid, ventana, {}, {}, r.completo};
    guardado.elementos.reserve(mostrados.size());
    guardado.huellas.reserve(mostrados.size());
    for (const Candidato* c : mostrados) {
        guardado.elementos.push_back(c->el);
        guardado.huellas.push_back(huellaDe(*c));
    }
    agente.ultimoEstado = std::move(guardado);

    Json lista = Json::array();
    std::vector<bool> mostrado(r.candidatos.size() + 1, false);
    for (std::size_t i = 0; i < mostrados.size(); ++i) {
        mostrado[static_cast<std::size_t>(mostrados[i]->orden)] = true;
        Json o = comoJSON(*mostrados[i]);
        o.emplace("n", i + 1);
        if (editable && i == *posEnfocado) o.emplace("editable", true);
        lista.push_back(std::move(o));
    }
    Json resto = Json::array();
    for (const auto& c : r.candidatos)
        if (!mostrado[static_cast<std::size_t>(c->orden)]) resto.push_back(comoJSON(*c));

    Json respuesta = {
        {"estado", id},
        {"programa", programaInfo(agente, pid)},
        {"ventana", ventanaJSON(agente, ventana, cajaVentana, r)},
        {"elementos", std::move(lista)},
        {"resto", std::move(resto)},
        {"recortado", recortado},
        // A node that did not answer leaves a hole that nothing in the reply shows.
        {"completo", r.completo && r.sinLeer == 0},
        {"visitados", r.visitados},
        {"mejorados", Json(agente.pidsMejorados)},
    };
    respuesta["ms"] = static_cast<std::int64_t>(p.relojMs() - inicio);
    if (!r.botonesFuera.empty()) respuesta["botones_fuera"] = r.botonesFuera;
    if (posEnfocado) respuesta["enfocado"] = *posEnfocado + 1;
    if (Json tapan = ventanasEncima(agente, pid, cajaVentana); !tapan.empty())
        respuesta["tapan"] = std::move(tapan);
    return respuesta;
}

}  // namespace tulma
