#pragma once
// The MCP mode's server: JSON-RPC 2.0 messages in, JSON-RPC 2.0 messages out, over the same
// commands, guards and stop control as the host's protocol. It speaks both generations of the
// protocol at once: the handshake revisions (an `initialize` fixes the revision for the rest of
// the process) and the per-request revision, where every request names its revision and the
// client's capabilities in `_meta` and is served on its own.
//
// A tools/call becomes one numbered command, queued through `Ejecutor` and served on the main
// thread one at a time like any host command; its reply becomes the tool's result. `parar` is
// answered at once on the reader thread. A call the client cancels is stopped alone, at its next
// checkpoint or before it starts, and gets no result.
//
// Threading: `recibir` is called by the reader thread only. The callbacks handed to `Ejecutor`
// run on the main thread. Both send through `Enviar`, which must write each message whole
// (the channel's writer does, under its output lock). The table of calls in flight is guarded by
// `cerrojo_`, which is never held while sending or while calling `Ejecutor`.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tulma::mcp {

using Json = nlohmann::json;

struct Herramienta;

// How far a running command has got, as it reports it.
struct Progreso {
    double hecho = 0;
    std::optional<double> total;
    std::string mensaje;
};

// The agent's side of the MCP mode.
class Ejecutor {
public:
    virtual ~Ejecutor() = default;
    // Queues command number `n`, a host-protocol request (`orden` and its keys), to run on the
    // main thread after every command queued before it. While it runs, `progreso` (empty when
    // the client asked for no progress) may be called on the main thread; when it ends, `fin` is
    // called once on the main thread with the host-protocol reply (`ok` and the results, or
    // `codigo` and `error`).
    virtual void encolar(std::int64_t n, Json pedido, std::function<void(const Progreso&)> progreso,
                         std::function<void(Json)> fin) = 0;
    // Stops every command numbered up to `n`, running or queued (`parar`).
    virtual void pararHasta(std::int64_t n) = 0;
    // Stops command number `n` alone, running or queued.
    virtual void cancelar(std::int64_t n) = 0;
};

// The revisions spoken, newest first. The first is per-request; the others use the handshake.
const std::vector<std::string>& versionesAdmitidas();

// The name and version the server gives of itself.
inline constexpr const char* NOMBRE_SERVIDOR = "tulma-manos";

// JSON-RPC and MCP error codes.
namespace errores {
inline constexpr int ilegible = -32700;
inline constexpr int peticionNoValida = -32600;
inline constexpr int metodoDesconocido = -32601;
inline constexpr int parametrosNoValidos = -32602;
inline constexpr int interno = -32603;
inline constexpr int versionNoAdmitida = -32022;
}  // namespace errores

class Servidor {
public:
    using Enviar = std::function<void(const Json&)>;
    Servidor(Ejecutor& ejecutor, Enviar enviar, std::string versionAgente);
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    // One message from the client: a parsed JSON value, or nullptr for a line that could not be
    // read as JSON (too long, too deep, ill-formed). Reader thread only. Every request gets
    // exactly one answer, now or when its command ends, unless the client cancels it;
    // notifications and the client's responses are never answered.
    void recibir(const Json* mensaje);

    // Calls queued and not yet ended (cancelled ones included until their command returns).
    std::size_t enVuelo() const;

private:
    struct Contexto {
        std::string version;
        bool porPeticion = false;  // the revision came in the request's `_meta`
    };
    // The answers of one batch, sent as one array when its last request is answered.
    struct Lote {
        std::mutex cerrojo;
        Json respuestas = Json::array();
        int pendientes = 1;  // the reading of the batch itself, then every call still running
    };
    struct Vuelo {
        Json id;
        std::string clave;  // the id's canonical text
        const Herramienta* herramienta = nullptr;
        Contexto contexto;
        std::optional<Json> fichaProgreso;
        std::optional<double> ultimoProgreso;
        bool cancelada = false;
        std::shared_ptr<Lote> lote;  // the batch it came in, if any
    };

    void recibirUno(const Json& mensaje);
    void peticion(const Json& id, const std::string& metodo, const Json& params);
    void notificacion(const std::string& metodo, const Json& params);
    void llamarHerramienta(const Json& id, const Json& params, const Contexto& ctx);
    void alProgresar(std::int64_t n, const Progreso& p);
    void alTerminar(std::int64_t n, const Json& respuesta);

    // Answers sent on the reader thread go to the batch being read, if any.
    void responder(const Json& id, Json resultado, const Contexto& ctx);
    void fallar(const Json& id, int codigo, const std::string& mensaje, Json datos = nullptr);
    Json mensajeResultado(const Json& id, Json resultado, const Contexto& ctx) const;
    // Sends a message, or keeps it for its batch's array.
    void entregar(Json mensaje, const std::shared_ptr<Lote>& lote);
    // One part of a batch has its answer (or, cancelled, never will); the last sends the array.
    void cerrarParte(const std::shared_ptr<Lote>& lote);

    Ejecutor& ejecutor_;
    Enviar enviar_;
    std::string versionAgente_;

    // Reader thread only.
    std::optional<std::string> versionSesion_;  // fixed by the one `initialize`
    std::int64_t contador_ = 0;                 // the number of the last command queued
    std::shared_ptr<Lote> loteActual_;          // the batch being read, if any

    mutable std::mutex cerrojo_;
    std::map<std::int64_t, Vuelo> vuelos_;       // by command number
    std::map<std::string, std::int64_t> porId_;  // calls not cancelled, by id
};

// The tool result for a host-protocol reply: `structuredContent` with the reply's keys less `id`
// and `ok`, and the same JSON as a text block; a refusal becomes `isError` with {"codigo",
// "error"} and any further keys of the reply, and the message as text. The string under the
// tool's image key, when the reply has one, goes out as a PNG image block instead, and the text
// does not repeat it. `structuredContent` goes out only where `version` knows it and the tool
// declares an output schema (`herramienta` null: as if it did).
Json resultadoDeHerramienta(const Json& respuesta, const std::string& version,
                            const Herramienta* herramienta = nullptr);

}  // namespace tulma::mcp
