#include "access/lectores.h"

#include <cmath>

#include "platform/vocabulario.h"

namespace tulma {

std::optional<Valor> atributo(Agente& agente, const Elemento& el, const std::string& nombre) {
    if (!el) return std::nullopt;
    Valor v;
    if (agente.plataforma.copiarAtributo(el, nombre, v) != errorax::exito) return std::nullopt;
    return v;
}

bool leerLote(Agente& agente, const Elemento& el, const std::vector<std::string>& nombres,
              std::vector<Valor>& valores) {
    valores.clear();
    return el && agente.plataforma.copiarAtributos(el, nombres, valores) == errorax::exito &&
           valores.size() == nombres.size();
}

bool esErrorAX(const Valor& v) {
    return v.tipo == TipoValor::Empaquetado && v.subtipo == Subtipo::Error;
}

namespace {

std::optional<Valor> hijosPorRango(Agente& agente, const Elemento& el) {
    Valor lista;
    lista.tipo = TipoValor::Lista;
    if (agente.plataforma.copiarValoresAtributo(el, ax::Children, TOPE_HIJOS, lista.lista) !=
        errorax::exito)
        return std::nullopt;
    return lista;
}

}  // namespace

std::optional<Valor> hijosDe(Agente& agente, const Elemento& el) {
    if (!el) return std::nullopt;
    Valor v;
    const ErrorAX error = agente.plataforma.copiarAtributo(el, ax::Children, v);
    if (error == errorax::atributoNoAdmitido) return hijosPorRango(agente, el);
    if (error != errorax::exito) return std::nullopt;
    return v;
}

bool refusoHijos(const Valor& hijos) {
    return esErrorAX(hijos) && hijos.datos[0] == errorax::atributoNoAdmitido;
}

void completarHijos(Agente& agente, const Elemento& el, Valor& hijos) {
    if (!refusoHijos(hijos)) return;
    if (auto lista = hijosPorRango(agente, el)) hijos = std::move(*lista);
}

std::optional<std::string> cadena(const Valor& v) {
    if (v.tipo == TipoValor::Cadena || v.tipo == TipoValor::CadenaAtribuida) return v.texto;
    return std::nullopt;
}

std::optional<double> numero(const Valor& v) {
    if (v.tipo == TipoValor::Booleano) return v.booleano ? 1.0 : 0.0;
    if (v.tipo == TipoValor::Numero) return v.numero;
    return std::nullopt;
}

std::optional<bool> booleano(const Valor& v) {
    if (v.tipo == TipoValor::Booleano) return v.booleano;
    // A number is true when its integer part is not 0; NaN has no integer value and reads false.
    if (v.tipo == TipoValor::Numero) return !std::isnan(v.numero) && std::trunc(v.numero) != 0;
    return std::nullopt;
}

std::optional<Punto> punto(const Valor& v) {
    if (v.tipo != TipoValor::Empaquetado || v.subtipo != Subtipo::Punto) return std::nullopt;
    return Punto{v.datos[0], v.datos[1]};
}

std::optional<Tamano> tamano(const Valor& v) {
    if (v.tipo != TipoValor::Empaquetado || v.subtipo != Subtipo::Tamano) return std::nullopt;
    return Tamano{v.datos[0], v.datos[1]};
}

Elemento elemento(const Valor& v) {
    return v.tipo == TipoValor::Elemento ? v.elemento : Elemento();
}

std::vector<Elemento> elementos(const Valor& v) {
    std::vector<Elemento> r;
    if (v.tipo != TipoValor::Lista) return r;
    r.reserve(v.lista.size());
    for (const Valor& m : v.lista)
        if (m.tipo == TipoValor::Elemento && m.elemento) r.push_back(m.elemento);
    return r;
}

std::optional<std::string> cadena(const std::optional<Valor>& v) {
    return v ? cadena(*v) : std::nullopt;
}
std::optional<double> numero(const std::optional<Valor>& v) {
    return v ? numero(*v) : std::nullopt;
}
std::optional<bool> booleano(const std::optional<Valor>& v) {
    return v ? booleano(*v) : std::nullopt;
}
Elemento elemento(const std::optional<Valor>& v) {
    return v ? elemento(*v) : Elemento();
}
std::vector<Elemento> elementos(const std::optional<Valor>& v) {
    return v ? elementos(*v) : std::vector<Elemento>{};
}

std::optional<std::string> textoLeido(Agente& agente, const Elemento& el,
                                      const std::string& nombre) {
    if (!el) return std::nullopt;
    Valor v;
    const ErrorAX error = agente.plataforma.copiarAtributo(el, nombre, v);
    if (error == errorax::atributoNoAdmitido || error == errorax::sinValor) return "";
    if (error != errorax::exito) return std::nullopt;
    return cadena(v).value_or("");
}

bool seHaIdo(Agente& agente, const Elemento& el) {
    Valor v;
    return el && agente.plataforma.copiarAtributo(el, ax::Role, v) == errorax::elementoInvalido;
}

std::string textoDe(Agente& agente, const Elemento& el, const std::string& nombre) {
    return cadena(atributo(agente, el, nombre)).value_or("");
}

Elemento elementoDe(Agente& agente, const Elemento& el, const std::string& nombre) {
    return elemento(atributo(agente, el, nombre));
}

std::optional<Rect> cajaDe(const Valor& posicion, const Valor& tam) {
    const auto p = punto(posicion);
    if (!p) return std::nullopt;
    const auto t = tamano(tam);
    if (!t) return std::nullopt;
    return Rect{p->x, p->y, t->ancho, t->alto};
}

std::optional<Rect> caja(Agente& agente, const Elemento& el) {
    const auto posicion = atributo(agente, el, ax::Position);
    if (!posicion || !punto(*posicion)) return std::nullopt;
    const auto tam = atributo(agente, el, ax::Size);
    if (!tam) return std::nullopt;
    return cajaDe(*posicion, *tam);
}

Pid pidDe(Agente& agente, const Elemento& el) {
    if (!el) return 0;
    Pid pid = 0;
    if (agente.plataforma.pidDeElemento(el, pid) != errorax::exito) return 0;
    return pid;
}

std::vector<std::string> acciones(Agente& agente, const Elemento& el) {
    if (!el) return {};
    Valor nombres;
    if (agente.plataforma.copiarNombresAcciones(el, nombres) != errorax::exito) return {};
    if (nombres.tipo != TipoValor::Lista) return {};
    std::vector<std::string> r;
    r.reserve(nombres.lista.size());
    for (Valor& m : nombres.lista) {
        if (m.tipo != TipoValor::Cadena) return {};
        r.push_back(std::move(m.texto));
    }
    return r;
}

Json cajaJSON(const Rect& r) {
    const auto decima = [](double v) {
        if (!std::isfinite(v)) return 0.0;
        const double d = std::round(v * 10) / 10;
        // Beyond about 1e307 the product overflows; such a value has no tenths to round anyway.
        // Adding 0.0 turns a rounded -0.0 into 0.0.
        return (std::isfinite(d) ? d : v) + 0.0;
    };
    return Json::array({decima(r.x), decima(r.y), decima(r.ancho), decima(r.alto)});
}

}  // namespace tulma
