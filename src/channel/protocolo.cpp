#include "channel/protocolo.h"

#include <cmath>
#include <vector>

#include "platform/descriptores.h"
#include "platform/utf8.h"

namespace tulma {

namespace {

// The repair of a text already found to hold an ill-formed sequence.
std::string reparado(std::string_view bytes) {
    const std::size_t n = bytes.size();
    std::string salida;
    salida.reserve(n + 8);
    char32_t c;
    for (std::size_t i = 0; i < n;) {
        const int l = secuenciaUtf8(bytes.substr(i), c);
        if (l > 0) {
            salida.append(bytes.substr(i, static_cast<std::size_t>(l)));
            i += static_cast<std::size_t>(l);
        } else {
            salida.append("\xEF\xBF\xBD");
            i += static_cast<std::size_t>(-l);
        }
    }
    return salida;
}

class DemasiadoProfundo {};

}  // namespace

std::string repararUtf8(std::string_view bytes) {
    // Fast path: most lines are already well formed and are returned as they are.
    if (esUtf8Valido(bytes)) return std::string(bytes);
    return reparado(bytes);
}

bool LectorLineas::llenar() {
    if (fin_) return false;
    char trozo[65536];
    const std::size_t leidos = leerDescriptor(fd_, trozo, sizeof trozo);
    if (leidos > 0) {
        bufer_.append(trozo, leidos);
        return true;
    }
    fin_ = true;
    return false;
}

LectorLineas::Resultado LectorLineas::siguiente(std::string& linea) {
    bool demasiado = false;
    std::size_t buscado = inicio_;
    for (;;) {
        const std::size_t lf = bufer_.find('\n', buscado);
        if (lf != std::string::npos) {
            std::size_t fin = lf;
            if (fin > inicio_ && bufer_[fin - 1] == '\r') --fin;
            const bool largo = demasiado || fin - inicio_ > LONGITUD_MAXIMA_LINEA;
            if (!largo) linea.assign(bufer_, inicio_, fin - inicio_);
            inicio_ = lf + 1;
            return largo ? Resultado::Demasiado : Resultado::Linea;
        }
        // No line feed yet. A line already over the limit is dropped as it arrives; only the
        // search for its end goes on.
        if (bufer_.size() - inicio_ > LONGITUD_MAXIMA_LINEA + 1) demasiado = true;
        if (demasiado) {
            bufer_.clear();
            inicio_ = 0;
        } else if (inicio_ > 0) {
            bufer_.erase(0, inicio_);
            inicio_ = 0;
        }
        buscado = bufer_.size();
        if (!llenar()) {
            if (demasiado) return Resultado::Demasiado;
            if (bufer_.empty()) return Resultado::Fin;
            const bool largo = bufer_.size() > LONGITUD_MAXIMA_LINEA;
            if (!largo) linea = bufer_;
            bufer_.clear();
            return largo ? Resultado::Demasiado : Resultado::Linea;
        }
    }
}

void recorrerLineas(int fd, const std::function<void(const std::string* linea)>& servir) {
    LectorLineas lineas(fd);
    std::string linea;
    for (;;) {
        const auto resultado = lineas.siguiente(linea);
        if (resultado == LectorLineas::Resultado::Fin) return;
        servir(resultado == LectorLineas::Resultado::Linea ? &linea : nullptr);
    }
}

std::optional<Json> leerJson(std::string_view linea) {
    // A raw NUL is never valid JSON text, and the parser would take it for the end of the input
    // and accept whatever came before it.
    if (linea.find('\0') != std::string_view::npos) return std::nullopt;
    // A well-formed line, nearly every one, is parsed where it lies rather than copied.
    const bool valido = esUtf8Valido(linea);
    const std::string copia = valido ? std::string() : reparado(linea);
    const std::string_view texto = valido ? linea : std::string_view(copia);
    try {
        return Json::parse(texto, [](int profundidad, Json::parse_event_t, Json&) {
            if (profundidad >= PROFUNDIDAD_MAXIMA) throw DemasiadoProfundo{};
            return true;
        });
    } catch (const Json::exception&) {
        return std::nullopt;
    } catch (const DemasiadoProfundo&) {
        return std::nullopt;
    }
}

std::optional<Pedido> interpretarLinea(std::string_view linea) {
    auto cuerpo = leerJson(linea);
    if (!cuerpo || !cuerpo->is_object()) return std::nullopt;
    Pedido pedido;
    if (const auto it = cuerpo->find("id"); it != cuerpo->end()) pedido.id = *it;
    if (const auto it = cuerpo->find("orden"); it != cuerpo->end() && it->is_string())
        pedido.orden = it->get<std::string>();
    pedido.cuerpo = std::move(*cuerpo);
    return pedido;
}

Json respuestaIlegible() {
    Json r = respuestaFallo(fallo(Motivo::Ilegible));
    r["id"] = nullptr;
    return r;
}

Json respuestaFallo(const Fallo& f) {
    Json r = f.datos.is_object() ? f.datos : Json::object();
    r["ok"] = false;
    r["codigo"] = f.codigo;
    r["error"] = f.mensaje;
    return r;
}

bool esCodificable(const Json& valor) {
    // Iterative, so that no value can exhaust the stack here.
    std::vector<const Json*> pendientes{&valor};
    while (!pendientes.empty()) {
        const Json* v = pendientes.back();
        pendientes.pop_back();
        switch (v->type()) {
            case Json::value_t::number_float:
                if (!std::isfinite(v->get<double>())) return false;
                break;
            case Json::value_t::string:
                if (!esUtf8Valido(v->get_ref<const std::string&>())) return false;
                break;
            case Json::value_t::object:
                for (const auto& [clave, hijo] : v->items()) {
                    if (!esUtf8Valido(clave)) return false;
                    pendientes.push_back(&hijo);
                }
                break;
            case Json::value_t::array:
                for (const auto& hijo : *v) pendientes.push_back(&hijo);
                break;
            case Json::value_t::binary:
            case Json::value_t::discarded:
                return false;
            default:
                break;
        }
    }
    return true;
}

std::string Salida::codificar(const Json& respuesta) {
    std::string linea;
    // An array is a batch's answer (MCP); anything else must be one reply object.
    if ((respuesta.is_object() || respuesta.is_array()) && esCodificable(respuesta)) {
        try {
            linea = respuesta.dump();
        } catch (const Json::exception&) {
            linea.clear();
        }
    }
    if (linea.empty()) {
        Json id = nullptr;
        if (respuesta.is_object()) {
            if (const auto it = respuesta.find("id"); it != respuesta.end()) {
                const Json prueba = {{"id", *it}};
                if (esCodificable(prueba)) id = *it;
            }
        }
        Json reserva = respuestaFallo(fallo(Motivo::RespuestaImposible));
        reserva["id"] = id;
        try {
            linea = reserva.dump();
        } catch (const Json::exception&) {
            linea = R"({"ok":false})";
        }
    }
    linea.push_back('\n');
    return linea;
}

void Salida::enviar(const Json& respuesta) {
    const std::string linea = codificar(respuesta);
    std::lock_guard<std::mutex> guarda(cerrojoSalida);
    escribirDescriptor(fd_, linea);
}

}  // namespace tulma
