#include "snapshot/descripcion.h"

#include "access/lectores.h"
#include "access/texto.h"
#include "checks/huella.h"

namespace tulma {

Json infoElemento(Agente& agente, const Elemento& el) {
    const std::string rol = textoDe(agente, el, "AXRole");
    const auto subrol = cadena(atributo(agente, el, "AXSubrole"));
    const bool seguro = rol == "AXSecureTextField" || subrol == "AXSecureTextField";

    // AXValue is read at most once and serves both the name of a static text and "valor".
    bool valorLeido = false;
    std::optional<std::string> valor;
    const auto leerValor = [&]() -> const std::optional<std::string>& {
        if (!valorLeido) valor = cadena(atributo(agente, el, "AXValue"));
        valorLeido = true;
        return valor;
    };

    std::string nombre = textoDe(agente, el, "AXTitle");
    if (nombre.empty()) nombre = textoDe(agente, el, "AXDescription");
    if (nombre.empty() && rol == "AXStaticText") nombre = leerValor().value_or("");
    if (nombre.empty()) nombre = textoDe(agente, el, "AXPlaceholderValue");
    if (nombre.empty()) {
        if (const Elemento etiqueta = elementoDe(agente, el, "AXTitleUIElement")) {
            const auto v = cadena(atributo(agente, etiqueta, "AXValue"));
            nombre = v ? *v : textoDe(agente, etiqueta, "AXTitle");
        }
    }

    Json d = {{"rol", rol}, {"nombre", recortar(nombre, 120)}};
    if (subrol) d["subrol"] = *subrol;
    if (seguro) d["seguro"] = true;
    if (const auto c = caja(agente, el)) d["caja"] = cajaJSON(*c);
    if (!seguro && rol != "AXStaticText") {
        if (const auto& v = leerValor()) d["valor"] = recortar(*v, 200);
    }
    return d;
}

std::shared_ptr<Candidato> candidatoEnfocado(Agente& agente, const Elemento& el, const Rect& caja,
                                             std::int64_t orden) {
    const Json d = infoElemento(agente, el);
    const bool seguro = d.contains("seguro");
    std::string rol = d["rol"].get<std::string>();
    if (rol.empty()) rol = "AXUnknown";
    std::optional<std::string> subrol;
    if (d.contains("subrol")) subrol = d["subrol"].get<std::string>();
    std::optional<std::string> valor;
    if (!seguro && d.contains("valor")) valor = d["valor"].get<std::string>();
    std::vector<std::string> estados = {"enfocado"};
    if (seguro) estados.push_back("contraseña");
    return std::make_shared<Candidato>(el, orden, std::move(rol), std::move(subrol),
                                       d["nombre"].get<std::string>(), std::move(valor),
                                       std::move(estados), caja, true, seguro,
                                       datosHuella(agente, el).base, Rect::infinito(), 0, false);
}

}  // namespace tulma
