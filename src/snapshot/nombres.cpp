#include "snapshot/nombres.h"

#include "access/lectores.h"
#include "access/texto.h"
#include "core/limites.h"
#include "platform/vocabulario.h"
#include "snapshot/registros.h"

namespace tulma {

std::string nombreBase(Agente& agente, const Elemento& el, const std::string& rol,
                       const std::string& titulo, const std::string& descripcion,
                       const std::string& marcador, bool seguro) {
    const std::string& propio = !titulo.empty()        ? titulo
                                : !descripcion.empty() ? descripcion
                                                       : marcador;
    if (!propio.empty() || !(seguro || enConjunto(ROLES_CON_ETIQUETA, rol)))
        return recortar(propio, TOPE_NOMBRE);
    // A field named by a label next to it: the label's value wins even when empty, because a
    // label's title is usually a stale design-time string.
    const Elemento etiqueta = elementoDe(agente, el, ax::TitleUIElement);
    if (!etiqueta) return {};
    if (auto valor = cadena(atributo(agente, etiqueta, ax::Value)))
        return recortar(*valor, TOPE_NOMBRE);
    return recortar(textoDe(agente, etiqueta, ax::Title), TOPE_NOMBRE);
}

std::string textoDeNodo(const std::string& rol, const std::string& titulo,
                        const std::string& descripcion, const std::string& marcador,
                        const Valor& valorCrudo) {
    // Only a static text is named by its value; every other role ignores it, so it is not read.
    if (rol == ax::StaticText) {
        if (const auto s = cadena(valorCrudo))
            return recortarBlancos(recortar(*s, TOPE_TEXTO_NODO));
        if (const auto n = numero(valorCrudo)) return recortarBlancos(formatoG(*n));
    }
    return recortarBlancos(!titulo.empty()        ? titulo
                           : !descripcion.empty() ? descripcion
                                                  : marcador);
}

std::string juntarTexto(const std::string& hasta, const std::string& nuevo) {
    if (hasta.size() >= TOPE_TEXTO_DENTRO && contarCaracteres(hasta) >= TOPE_TEXTO_DENTRO)
        return hasta;
    return recortar(hasta.empty() ? nuevo : hasta + " " + nuevo, TOPE_TEXTO_DENTRO);
}

bool esEditable(Agente& agente, const Elemento& el) {
    if (enConjunto(ROLES_EDITABLES, textoDe(agente, el, ax::Role))) return true;
    if (textoDe(agente, el, ax::Subrole) == ax::SearchField) return true;
    bool ajustable = false;
    return agente.plataforma.esAtributoAjustable(el, ax::Value, ajustable) == errorax::exito &&
           ajustable;
}

std::string baseDeElemento(Agente& agente, const Elemento& el, const std::string& rol,
                           const std::string& titulo, const std::string& descripcion,
                           const std::string& marcador, const Valor& valorCrudo, bool seguro) {
    if (enConjunto(ROLES_TEXTO, rol) && !enConjunto(ROLES_INTERACTIVOS, rol) && !seguro)
        return textoDeNodo(rol, titulo, descripcion, marcador, valorCrudo);
    return nombreBase(agente, el, rol, titulo, descripcion, marcador, seguro);
}

DatosHuella datosHuella(Agente& agente, const Elemento& el) {
    std::vector<Valor> v;
    if (!leerLote(agente, el, ATRIBUTOS_HUELLA, v)) return {};
    DatosHuella d;
    d.rol = cadena(v[H_ROL]).value_or("");
    d.subrol = cadena(v[H_SUBROL]).value_or("");
    const bool seguro = esCampoDeContrasena(d.rol, d.subrol);
    d.base = baseDeElemento(agente, el, d.rol, cadena(v[H_TITULO]).value_or(""),
                            cadena(v[H_DESCRIPCION]).value_or(""),
                            cadena(v[H_MARCADOR]).value_or(""), v[H_VALOR], seguro);
    d.caja = cajaDe(v[H_POSICION], v[H_TAMANO]);
    return d;
}

}  // namespace tulma
