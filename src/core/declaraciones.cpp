#include "core/declaraciones.h"

#include <cmath>
#include <map>
#include <set>

#include "core/parametros.h"

namespace tulma {

namespace {

const std::map<std::string_view, Parametros>& registro() {
    static const std::map<std::string_view, Parametros> r = {
        {"estado", {&estado::maxElementos, &estado::topeMs, &comun::pidPrograma, &comun::programa}},
        {"ver", {&ver::estado}},
        {"en_punto", {&en_punto::x, &en_punto::y}},
        {"ventanas", {}},
        {"clic",
         {&clic::n, &comun::estado, &comun::x, &comun::y, &comun::pidEsperado, &comun::esperado,
          &clic::boton, &clic::veces, &comun::modificadores}},
        {"escribir",
         {&escribir::texto, &escribir::n, &comun::estado, &comun::nEnfocado, &escribir::borrarAntes,
          &escribir::saltoSuave, &escribir::introAlFinal}},
        {"tecla",
         {&tecla::tecla, &comun::modificadores, &comun::estado, &comun::nEnfocado,
          &tecla::sinEnfocado, &tecla::veces}},
        {"desplazar",
         {&desplazar::n, &comun::estado, &comun::x, &comun::y, &comun::pidEsperado,
          &desplazar::cantidad, &desplazar::direccion}},
        {"arrastrar",
         {&arrastrar::n, &comun::estado, &comun::x, &comun::y, &comun::pidEsperado,
          &comun::esperado, &arrastrar::hastaN, &arrastrar::hastaX, &arrastrar::hastaY,
          &arrastrar::hastaPid, &arrastrar::hastaEsperado}},
        {"enfocar", {&comun::pidPrograma, &comun::programa, &enfocar::titulo, &enfocar::ventana}},
        {"esperar",
         {&esperar::hasta, &esperar::texto, &esperar::rol, &esperar::ms, &comun::pidPrograma,
          &comun::programa}},
        {"comprobar_tecla",
         {&comprobar_tecla::tecla, &comun::modificadores, &comprobar_tecla::codigo}},
        {"pausa", {&pausa::ms}},
        {"permiso", {}},
        {"version", {}},
        {"parar", {}},
    };
    return r;
}

std::string lista(std::span<const std::string_view> opciones) {
    std::string r;
    for (const std::string_view o : opciones) {
        if (!r.empty()) r += ", ";
        r += o;
    }
    return r;
}

bool esNumeroEstricto(const Json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

bool esEnteroEstricto(const Json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && std::trunc(d) == d;
}

bool esEsperado(const Json& v) {
    if (!v.is_object()) return false;
    if (const auto hay = v.find("hay"); hay != v.end() && !hay->is_boolean()) return false;
    for (const char* clave : {"rol", "nombre"})
        if (const auto s = v.find(clave); s != v.end() && !s->is_string()) return false;
    if (const auto caja = v.find("caja"); caja != v.end()) {
        if (!caja->is_array() || caja->size() != 4) return false;
        for (const Json& n : *caja)
            if (!esNumeroEstricto(n)) return false;
    }
    return true;
}

}  // namespace

const Parametros* parametrosDe(std::string_view orden) {
    const auto& r = registro();
    const auto it = r.find(orden);
    return it == r.end() ? nullptr : &it->second;
}

std::int64_t entero(const Json& pedido, const Parametro& p) {
    return entero(pedido, p.nombre, p.defecto.value_or(0), p.minimo, p.maximo);
}

std::optional<std::string> incumplimiento(const Parametro& p, const Json& v) {
    const std::string quien = "«" + std::string(p.nombre) + "» ";
    switch (p.tipo) {
        case TipoParametro::Entero: {
            // Compared in double: an integer beyond 64 bits is out of range, not another number.
            const bool bien = esEnteroEstricto(v) &&
                              v.get<double>() >= static_cast<double>(p.minimo) &&
                              v.get<double>() <= static_cast<double>(p.maximo) &&
                              (!v.is_number_unsigned() ||
                               v.get<std::uint64_t>() <= static_cast<std::uint64_t>(p.maximo));
            if (bien) return std::nullopt;
            return quien + "debe ser un número entero entre " + std::to_string(p.minimo) + " y " +
                   std::to_string(p.maximo) + ".";
        }
        case TipoParametro::Numero:
            if (esNumeroEstricto(v)) return std::nullopt;
            return quien + "debe ser un número, en puntos de pantalla.";
        case TipoParametro::Cadena:
            if (v.is_string()) return std::nullopt;
            return quien + "debe ser un texto.";
        case TipoParametro::Booleano:
            if (v.is_boolean()) return std::nullopt;
            return quien + "debe ser true o false.";
        case TipoParametro::Opcion:
            if (v.is_string())
                for (const std::string_view o : p.opciones)
                    if (v.get_ref<const std::string&>() == o) return std::nullopt;
            return quien + "debe ser uno de: " + lista(p.opciones) + ".";
        case TipoParametro::Modificadores: {
            bool bien = v.is_array();
            std::set<std::string> vistos;
            if (bien) {
                for (const Json& m : v) {
                    bool conocido = false;
                    if (m.is_string())
                        for (const std::string_view o : p.opciones)
                            conocido = conocido || m.get_ref<const std::string&>() == o;
                    bien = bien && conocido && vistos.insert(m.get<std::string>()).second;
                }
            }
            if (bien) return std::nullopt;
            return quien + "debe ser una lista, sin repetir, de: " + lista(p.opciones) + ".";
        }
        case TipoParametro::Esperado:
            if (esEsperado(v)) return std::nullopt;
            return quien +
                   "debe ser un objeto como el que da en_punto: hay (true o false), rol y "
                   "nombre (textos), caja ([x, y, ancho, alto]).";
    }
    return std::nullopt;
}

}  // namespace tulma
