#include "mcp/servidor.h"

#include <algorithm>
#include <utility>

#include "mcp/herramientas.h"

namespace tulma::mcp {

namespace {

constexpr const char* VERSION_POR_PETICION = "2026-07-28";
// The revision that added titles, output schemas and structured results to tools, and dropped
// batches.
constexpr const char* VERSION_CON_ESTRUCTURA = "2025-06-18";
// The revision that added tool annotations and the message of a progress report.
constexpr const char* VERSION_CON_ANOTACIONES = "2025-03-26";

constexpr const char* CLAVE_VERSION = "io.modelcontextprotocol/protocolVersion";
constexpr const char* CLAVE_CAPACIDADES = "io.modelcontextprotocol/clientCapabilities";
constexpr const char* CLAVE_SERVIDOR = "io.modelcontextprotocol/serverInfo";

// The tool list never changes while the process lives; a client may keep it this long.
constexpr std::int64_t VIGENCIA_LISTA_MS = 3600000;

bool esAdmitida(const std::string& v) {
    const auto& todas = versionesAdmitidas();
    return std::find(todas.begin(), todas.end(), v) != todas.end();
}

// Revision names are dates, so they order as text.
bool conEstructura(const std::string& version) {
    return version >= VERSION_CON_ESTRUCTURA;
}
bool esPorPeticion(const std::string& version) {
    return version >= VERSION_POR_PETICION;
}
bool conAnotaciones(const std::string& version) {
    return version >= VERSION_CON_ANOTACIONES;
}
// A batch is a JSON-RPC array of messages: the revisions before structured results take them.
bool admiteLotes(const std::string& version) {
    return version < VERSION_CON_ESTRUCTURA;
}

bool esIdValido(const Json& id) {
    return id.is_string() || id.is_number();
}

// Compact JSON text that never throws: ill-formed UTF-8 is written as U+FFFD.
std::string comoTexto(const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The canonical text of a request id, so that 7 and "7" stay different calls.
std::string claveDe(const Json& id) {
    return comoTexto(id);
}

Json bloqueDeTexto(std::string texto) {
    return {{"type", "text"}, {"text", std::move(texto)}};
}

Json rechazoDeArgumentos(const std::string& motivo) {
    return {{"ok", false}, {"codigo", "datos"}, {"error", motivo}};
}

// The Tool objects of tools/list, built once for each shape: each revision gets only the fields
// it knows (titles and output schemas from 2025-06-18, annotations from 2025-03-26).
const Json& listaDeHerramientas(const std::string& version) {
    static const auto construir = [](bool estructura, bool anotaciones) {
        Json lista = Json::array();
        for (const Herramienta& h : herramientas()) {
            Json d = h.definicion;
            if (!estructura) {
                d.erase("title");
                d.erase("outputSchema");
            }
            if (!anotaciones) d.erase("annotations");
            lista.push_back(std::move(d));
        }
        return lista;
    };
    static const Json completa = construir(true, true);
    static const Json conSoloAnotaciones = construir(false, true);
    static const Json primera = construir(false, false);
    if (conEstructura(version)) return completa;
    return conAnotaciones(version) ? conSoloAnotaciones : primera;
}

}  // namespace

const std::vector<std::string>& versionesAdmitidas() {
    static const std::vector<std::string> v = {VERSION_POR_PETICION, "2025-11-25", "2025-06-18",
                                               "2025-03-26", "2024-11-05"};
    return v;
}

Json resultadoDeHerramienta(const Json& respuesta, const std::string& version,
                            const Herramienta* herramienta) {
    // A structured result only where the revision knows it and the tool declares its shape: a
    // client that prefers it to the content blocks would otherwise drop a picture.
    const bool estructura = conEstructura(version) &&
                            (!herramienta || herramienta->definicion.contains("outputSchema"));
    const std::string claveImagen = herramienta ? herramienta->imagen : std::string();
    // The reply's keys less `id` and `ok`, whichever way it ended: a refusal may carry more than
    // its code and message (what a drag undid on its way out).
    Json contenido = Json::object();
    for (const auto& [clave, valor] : respuesta.items())
        if (clave != "id" && clave != "ok") contenido[clave] = valor;
    const auto ok = respuesta.find("ok");
    if (ok != respuesta.end() && ok->is_boolean() && ok->get<bool>()) {
        Json bloques = Json::array();
        // A picture goes out once, as an image block: as base64 text it would cost a model
        // far more than it tells it.
        if (const auto png = claveImagen.empty() ? contenido.end() : contenido.find(claveImagen);
            png != contenido.end() && png->is_string()) {
            bloques.push_back(
                {{"type", "image"}, {"data", std::move(*png)}, {"mimeType", "image/png"}});
            contenido.erase(claveImagen);
        }
        bloques.push_back(bloqueDeTexto(comoTexto(contenido)));
        Json r = {{"content", std::move(bloques)}};
        if (estructura) r["structuredContent"] = std::move(contenido);
        return r;
    }
    const auto codigo = contenido.find("codigo");
    if (codigo == contenido.end() || !codigo->is_string()) contenido["codigo"] = "interno";
    const auto error = contenido.find("error");
    if (error == contenido.end() || !error->is_string())
        contenido["error"] = "Ha fallado algo inesperado.";
    Json r = {{"content", Json::array({bloqueDeTexto(contenido["error"].get<std::string>())})},
              {"isError", true}};
    if (estructura) r["structuredContent"] = std::move(contenido);
    return r;
}

Servidor::Servidor(Ejecutor& ejecutor, Enviar enviar, std::string versionAgente)
    : ejecutor_(ejecutor), enviar_(std::move(enviar)), versionAgente_(std::move(versionAgente)) {}

std::size_t Servidor::enVuelo() const {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    return vuelos_.size();
}

void Servidor::entregar(Json mensaje, const std::shared_ptr<Lote>& lote) {
    if (!lote) return enviar_(mensaje);
    std::lock_guard<std::mutex> guarda(lote->cerrojo);
    lote->respuestas.push_back(std::move(mensaje));
}

void Servidor::cerrarParte(const std::shared_ptr<Lote>& lote) {
    if (!lote) return;
    Json respuestas;
    {
        std::lock_guard<std::mutex> guarda(lote->cerrojo);
        if (--lote->pendientes > 0) return;
        respuestas = std::move(lote->respuestas);
    }
    // A batch of notifications alone is answered with nothing at all.
    if (!respuestas.empty()) enviar_(respuestas);
}

void Servidor::fallar(const Json& id, int codigo, const std::string& mensaje, Json datos) {
    Json error = {{"code", codigo}, {"message", mensaje}};
    if (!datos.is_null()) error["data"] = std::move(datos);
    entregar({{"jsonrpc", "2.0"}, {"id", esIdValido(id) ? id : Json(nullptr)}, {"error", error}},
             loteActual_);
}

Json Servidor::mensajeResultado(const Json& id, Json resultado, const Contexto& ctx) const {
    if (esPorPeticion(ctx.version)) {
        resultado["resultType"] = "complete";
        resultado["_meta"][CLAVE_SERVIDOR] = {{"name", NOMBRE_SERVIDOR},
                                              {"version", versionAgente_}};
    }
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(resultado)}};
}

void Servidor::responder(const Json& id, Json resultado, const Contexto& ctx) {
    entregar(mensajeResultado(id, std::move(resultado), ctx), loteActual_);
}

void Servidor::recibir(const Json* mensaje) {
    if (!mensaje) return fallar(nullptr, errores::ilegible, "Mensaje ilegible: no es JSON.");
    const Json& m = *mensaje;
    if (!m.is_array()) return recibirUno(m);
    // A batch: taken only in a session of a revision that has them, and answered with one
    // array once every request in it has its answer.
    if (!versionSesion_ || !admiteLotes(*versionSesion_)) {
        return fallar(nullptr, errores::peticionNoValida,
                      "No se admiten lotes de mensajes en esta versión del protocolo.");
    }
    if (m.empty()) return fallar(nullptr, errores::peticionNoValida, "El lote está vacío.");
    auto lote = std::make_shared<Lote>();
    loteActual_ = lote;
    for (const Json& parte : m) recibirUno(parte);
    loteActual_.reset();
    cerrarParte(lote);
}

void Servidor::recibirUno(const Json& m) {
    // A batch inside a batch is no request either.
    if (!m.is_object())
        return fallar(nullptr, errores::peticionNoValida, "El mensaje no es un objeto.");

    const auto id = m.find("id");
    const bool conId = id != m.end();
    const Json idRespuesta = conId && esIdValido(*id) ? *id : Json(nullptr);
    const auto jsonrpc = m.find("jsonrpc");
    const auto metodo = m.find("method");
    if (metodo == m.end()) {
        // A response from the client: the server sends no requests, so there is nothing to match.
        if (conId && (m.contains("result") || m.contains("error"))) return;
        return fallar(idRespuesta, errores::peticionNoValida, "Falta el método.");
    }
    if (jsonrpc == m.end() || *jsonrpc != "2.0")
        return fallar(idRespuesta, errores::peticionNoValida, "jsonrpc debe ser \"2.0\".");
    if (!metodo->is_string())
        return fallar(idRespuesta, errores::peticionNoValida, "El método no es una cadena.");
    if (conId && !esIdValido(*id)) {
        return fallar(nullptr, errores::peticionNoValida, "El id debe ser una cadena o un número.");
    }
    static const Json SIN_PARAMETROS = Json::object();
    const auto params = m.find("params");
    const Json& p = params == m.end() || params->is_null() ? SIN_PARAMETROS : *params;
    const std::string& nombre = metodo->get_ref<const std::string&>();
    if (!conId) return notificacion(nombre, p);
    if (!p.is_object())
        return fallar(*id, errores::parametrosNoValidos, "params debe ser un objeto.");
    peticion(*id, nombre, p);
}

void Servidor::notificacion(const std::string& metodo, const Json& params) {
    if (metodo != "notifications/cancelled" || !params.is_object()) return;
    const auto idPedido = params.find("requestId");
    if (idPedido == params.end() || !esIdValido(*idPedido)) return;
    std::int64_t n = 0;
    {
        std::lock_guard<std::mutex> guarda(cerrojo_);
        const auto it = porId_.find(claveDe(*idPedido));
        if (it == porId_.end()) return;  // unknown, or already answered: nothing to stop
        n = it->second;
        vuelos_.at(n).cancelada = true;
        porId_.erase(it);
    }
    ejecutor_.cancelar(n);
}

void Servidor::peticion(const Json& id, const std::string& metodo, const Json& params) {
    if (metodo == "initialize") {
        // The revision is the session's for good: a second handshake would change what every
        // later reply carries under the client's feet.
        if (versionSesion_) {
            return fallar(id, errores::peticionNoValida,
                          "La sesión ya está iniciada con la versión " + *versionSesion_ +
                              ": initialize va una sola vez.");
        }
        const auto pedida = params.find("protocolVersion");
        if (pedida == params.end() || !pedida->is_string())
            return fallar(id, errores::parametrosNoValidos, "Falta protocolVersion.");
        // The client's revision when it is one of the handshake revisions spoken here,
        // otherwise the newest of them; the client decides whether it can go on.
        const std::string v = pedida->get<std::string>();
        versionSesion_ = esAdmitida(v) && !esPorPeticion(v) ? v : versionesAdmitidas()[1];
        return responder(id,
                         {{"protocolVersion", *versionSesion_},
                          {"capabilities", {{"tools", {{"listChanged", false}}}}},
                          {"serverInfo", {{"name", NOMBRE_SERVIDOR}, {"version", versionAgente_}}},
                          {"instructions", instrucciones()}},
                         {*versionSesion_, false});
    }

    // The revision that governs this request: the one its `_meta` names, else the session's.
    Contexto ctx;
    const auto meta = params.find("_meta");
    const Json* versionPedida = nullptr;
    if (meta != params.end() && meta->is_object()) {
        if (const auto v = meta->find(CLAVE_VERSION); v != meta->end()) versionPedida = &*v;
    }
    if (versionPedida) {
        if (!versionPedida->is_string())
            return fallar(id, errores::parametrosNoValidos,
                          "La versión del protocolo no es una cadena.");
        const std::string v = versionPedida->get<std::string>();
        if (!esAdmitida(v)) {
            return fallar(id, errores::versionNoAdmitida, "Versión del protocolo no admitida.",
                          {{"supported", versionesAdmitidas()}, {"requested", v}});
        }
        const auto capacidades = meta->find(CLAVE_CAPACIDADES);
        if (capacidades == meta->end() || !capacidades->is_object()) {
            return fallar(id, errores::parametrosNoValidos,
                          std::string("Falta _meta[\"") + CLAVE_CAPACIDADES + "\"].");
        }
        ctx = {v, true};
    } else if (versionSesion_) {
        ctx = {*versionSesion_, false};
    } else if (metodo == "ping") {
        ctx = {versionesAdmitidas()[1], false};
    } else {
        return fallar(id, errores::parametrosNoValidos,
                      std::string("Sin initialize, cada petición debe llevar _meta[\"") +
                          CLAVE_VERSION + "\"] y _meta[\"" + CLAVE_CAPACIDADES + "\"].");
    }

    if (metodo == "ping") return responder(id, Json::object(), ctx);
    if (metodo == "server/discover") {
        return responder(id,
                         {{"supportedVersions", versionesAdmitidas()},
                          {"capabilities", {{"tools", {{"listChanged", false}}}}},
                          {"instructions", instrucciones()},
                          {"ttlMs", VIGENCIA_LISTA_MS},
                          {"cacheScope", "public"}},
                         ctx);
    }
    if (metodo == "tools/list") {
        if (params.contains("cursor"))
            return fallar(id, errores::parametrosNoValidos,
                          "Cursor no válido: la lista cabe entera.");
        Json r = {{"tools", listaDeHerramientas(ctx.version)}};
        if (esPorPeticion(ctx.version)) {
            r["ttlMs"] = VIGENCIA_LISTA_MS;
            r["cacheScope"] = "public";
        }
        return responder(id, std::move(r), ctx);
    }
    if (metodo == "tools/call") return llamarHerramienta(id, params, ctx);
    fallar(id, errores::metodoDesconocido, "Método desconocido: " + metodo);
}

void Servidor::llamarHerramienta(const Json& id, const Json& params, const Contexto& ctx) {
    const auto nombre = params.find("name");
    if (nombre == params.end() || !nombre->is_string())
        return fallar(id, errores::parametrosNoValidos, "Falta el nombre de la herramienta.");
    const Herramienta* h = buscarHerramienta(nombre->get_ref<const std::string&>());
    if (!h) {
        return fallar(id, errores::parametrosNoValidos,
                      "Herramienta desconocida: " + nombre->get<std::string>());
    }
    static const Json SIN_ARGUMENTOS = Json::object();
    const auto args = params.find("arguments");
    const Json& argumentos = args == params.end() || args->is_null() ? SIN_ARGUMENTOS : *args;
    if (!argumentos.is_object())
        return fallar(id, errores::parametrosNoValidos, "arguments debe ser un objeto.");
    // Only the keys the schema declares reach the command, each as the schema describes it: no
    // `orden`, `id` or `excluir_pids` can ride in with the arguments, and nothing runs on a value
    // the host protocol would have read its own lenient way.
    if (const auto motivo = argumentoNoValido(*h, argumentos))
        return responder(id, resultadoDeHerramienta(rechazoDeArgumentos(*motivo), ctx.version, h),
                         ctx);

    if (h->inmediata) {
        // Every command numbered so far stops: running, queued, or about to be dispatched.
        ejecutor_.pararHasta(contador_);
        return responder(
            id, resultadoDeHerramienta({{"ok", true}, {"parado", true}}, ctx.version, h), ctx);
    }

    std::optional<Json> ficha;
    if (const auto meta = params.find("_meta"); meta != params.end() && meta->is_object()) {
        if (const auto t = meta->find("progressToken");
            t != meta->end() && (t->is_string() || t->is_number()))
            ficha = *t;
    }
    const bool conFicha = ficha.has_value();
    const std::string clave = claveDe(id);
    std::int64_t n = 0;
    {
        std::lock_guard<std::mutex> guarda(cerrojo_);
        if (porId_.count(clave)) {
            // Answering it would give the client two results under one id.
            n = -1;
        } else {
            n = ++contador_;
            vuelos_[n] =
                Vuelo{id, clave, h, ctx, std::move(ficha), std::nullopt, false, loteActual_};
            porId_[clave] = n;
        }
    }
    if (n < 0)
        return fallar(id, errores::peticionNoValida, "Ya hay una llamada en curso con ese id.");
    if (loteActual_) {
        // The batch's answer waits for this call too.
        std::lock_guard<std::mutex> guarda(loteActual_->cerrojo);
        ++loteActual_->pendientes;
    }

    Json pedido = argumentos;
    pedido["orden"] = h->nombre;
    std::function<void(const Progreso&)> progreso;
    if (conFicha) progreso = [this, n](const Progreso& p) { alProgresar(n, p); };
    ejecutor_.encolar(n, std::move(pedido), std::move(progreso),
                      [this, n](const Json& respuesta) { alTerminar(n, respuesta); });
}

void Servidor::alProgresar(std::int64_t n, const Progreso& p) {
    Json ficha;
    bool conMensaje = false;
    {
        std::lock_guard<std::mutex> guarda(cerrojo_);
        const auto it = vuelos_.find(n);
        if (it == vuelos_.end() || it->second.cancelada || !it->second.fichaProgreso) return;
        // Progress only ever goes up; a report that does not is dropped.
        if (it->second.ultimoProgreso && p.hecho <= *it->second.ultimoProgreso) return;
        it->second.ultimoProgreso = p.hecho;
        ficha = *it->second.fichaProgreso;
        conMensaje = conAnotaciones(it->second.contexto.version);
    }
    Json params = {{"progressToken", std::move(ficha)}, {"progress", p.hecho}};
    if (p.total) params["total"] = *p.total;
    if (conMensaje && !p.mensaje.empty()) params["message"] = p.mensaje;
    enviar_(
        {{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", std::move(params)}});
}

void Servidor::alTerminar(std::int64_t n, const Json& respuesta) {
    Vuelo v;
    {
        std::lock_guard<std::mutex> guarda(cerrojo_);
        const auto it = vuelos_.find(n);
        if (it == vuelos_.end()) return;
        v = std::move(it->second);
        vuelos_.erase(it);
        if (!v.cancelada) porId_.erase(v.clave);
    }
    // A call the client gave up gets no result at all; in a batch, the others' answer stops
    // waiting for it.
    if (!v.cancelada) {
        entregar(mensajeResultado(
                     v.id, resultadoDeHerramienta(respuesta, v.contexto.version, v.herramienta),
                     v.contexto),
                 v.lote);
    }
    cerrarParte(v.lote);
}

}  // namespace tulma::mcp
