#include "snapshot/descripcion.h"

#include "access/antepasados.h"
#include "access/lectores.h"
#include "access/texto.h"
#include "core/limites.h"
#include "platform/vocabulario.h"
#include "snapshot/arbol.h"
#include "snapshot/nombres.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

// Up to the window, as deep as a snapshot walks: a password field may hold its editor any
// number of levels down.
constexpr Alcance ALCANCE_HASTA_VENTANA{static_cast<int>(TOPE_PROFUNDIDAD), false, false};

}  // namespace

CampoArriba campoDeContrasenaArriba(Agente& agente, const Elemento& el) {
    bool seguro = false;
    bool arriba = false;  // the window or the application was reached
    int vistos = 0;
    Elemento hallado = subirHasta(agente, el, ALCANCE_HASTA_VENTANA, [&](const Elemento& a) {
        ++vistos;
        // An ancestor that will not say what it is (no role, or a subrole or role that cannot
        // be read) may be the password field.
        const auto subrol = textoLeido(agente, a, ax::Subrole);
        if (!subrol || *subrol == ROL_SEGURO) return seguro = true;
        const auto rol = textoLeido(agente, a, ax::Role);
        seguro = !rol || rol->empty() || *rol == ROL_SEGURO;
        arriba = !seguro && (*rol == ax::Window || *rol == ax::Application);
        return seguro || arriba;
    });
    if (seguro) return {true, std::move(hallado)};
    // The reach ran out with ancestors still above: a password field may be one of them.
    return {!arriba && vistos >= ALCANCE_HASTA_VENTANA.elementos, {}};
}

bool dentroDeCampoDeContrasena(Agente& agente, const Elemento& el) {
    return campoDeContrasenaArriba(agente, el).dentro;
}

namespace {

// The string an attribute holds, if any; `fallida` is set when the read itself failed (not when
// the element has no such attribute).
std::optional<std::string> leerTexto(Agente& agente, const Elemento& el, const char* nombre,
                                     bool& fallida) {
    Valor v;
    const ErrorAX e = agente.plataforma.copiarAtributo(el, nombre, v);
    if (e == errorax::exito) return cadena(v);
    fallida |= e != errorax::atributoNoAdmitido && e != errorax::sinValor;
    return std::nullopt;
}

}  // namespace

Json infoElemento(Agente& agente, const Elemento& el) {
    bool ilegible = false;
    const std::string rol = leerTexto(agente, el, ax::Role, ilegible).value_or("");
    const auto subrol = leerTexto(agente, el, ax::Subrole, ilegible);
    // An element that will not say what it is may be the password field itself.
    const bool seguro = ilegible || esCampoDeContrasena(rol, subrol.value_or("")) ||
                        dentroDeCampoDeContrasena(agente, el);

    std::string nombre = textoDe(agente, el, ax::Title);
    if (nombre.empty()) nombre = textoDe(agente, el, ax::Description);
    if (nombre.empty() && rol == ax::StaticText && !seguro) nombre = textoDe(agente, el, ax::Value);
    if (nombre.empty()) nombre = textoDe(agente, el, ax::PlaceholderValue);
    if (nombre.empty()) {
        if (const Elemento etiqueta = elementoDe(agente, el, ax::TitleUIElement)) {
            const auto v = cadena(atributo(agente, etiqueta, ax::Value));
            nombre = v ? *v : textoDe(agente, etiqueta, ax::Title);
        }
    }

    Json d = {{"rol", rol}, {"nombre", recortar(nombre, TOPE_NOMBRE)}};
    if (subrol) d["subrol"] = *subrol;
    if (seguro) d["seguro"] = true;
    if (const auto c = caja(agente, el)) d["caja"] = cajaJSON(*c);
    // A read of its own, after the frame, and made for a static text too although its value is
    // not sent: the value may have changed since the name was read, and the number and order of
    // reads an application sees stay the same whatever the element holds.
    if (!seguro) {
        const auto v = cadena(atributo(agente, el, ax::Value));
        if (v && rol != ax::StaticText) d["valor"] = recortar(*v, TOPE_TEXTO_NODO);
    }
    return d;
}

std::shared_ptr<Candidato> candidatoEnfocado(Agente& agente, const Elemento& el, const Rect& caja,
                                             std::int64_t orden) {
    const Json d = infoElemento(agente, el);
    const bool seguro = d.contains("seguro");
    std::string rol = d["rol"].get<std::string>();
    if (rol.empty()) rol = ax::Unknown;
    std::optional<std::string> subrol;
    if (d.contains("subrol")) subrol = d["subrol"].get<std::string>();
    std::optional<std::string> valor;
    if (!seguro && d.contains("valor")) valor = d["valor"].get<std::string>();
    std::vector<std::string> estados = {"enfocado"};
    if (seguro) estados.push_back("contraseña");
    // A fingerprint's read takes the value with the rest: inside a password field the name
    // is all it keeps, as for the field itself.
    std::string nombre = d["nombre"].get<std::string>();
    std::string base = seguro ? nombre : datosHuella(agente, el).base;
    return std::make_shared<Candidato>(
        el, orden, std::move(rol), std::move(subrol), std::move(nombre), std::move(valor),
        std::move(estados), caja, true, seguro, std::move(base), Rect::infinito(), 0, false);
}

}  // namespace tulma
