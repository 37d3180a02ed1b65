#pragma once
// The line protocol: how bytes on standard input become requests, and how a reply becomes one
// line on standard output.
//
// Threading: `LectorLineas` and `interpretarLinea` are used by the reader thread only. `Salida`
// is shared by the reader thread and the main thread; its lock `cerrojoSalida` is held only for
// the write of one whole line, and no other lock is taken while it is held.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/fallo.h"
#include "core/json.h"

namespace tulma {

// A request line longer than this is answered "json" without being held whole: it is read and
// dropped up to its line feed, so memory stays bounded whatever arrives.
inline constexpr std::size_t LONGITUD_MAXIMA_LINEA = std::size_t{4} * 1024 * 1024;
// A request nested deeper than this (the request object itself counting as one level) is
// unreadable: echoing such an `id` would recurse deeper than a small thread stack allows, and
// no real request comes near it.
inline constexpr int PROFUNDIDAD_MAXIMA = 100;

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (each maximal ill-formed
// subpart becomes one U+FFFD).
std::string repararUtf8(std::string_view bytes);

// Reads lines from a file descriptor: LF or CRLF terminated, a last line without terminator
// included. Reads interrupted by signals are retried.
class LectorLineas {
public:
    explicit LectorLineas(int fd) : fd_(fd) {}
    enum class Resultado { Linea, Demasiado, Fin };
    // The next line (without terminator) in `linea`; `Demasiado` when the line was longer than
    // LONGITUD_MAXIMA_LINEA (its bytes are dropped); `Fin` at end of input.
    Resultado siguiente(std::string& linea);

private:
    bool llenar();
    int fd_;
    std::string bufer_;
    std::size_t inicio_ = 0;
    bool fin_ = false;
};

// Reads `fd` line by line until end of input, handing `servir` each line without its terminator
// (empty ones included), or nullptr for a line over LONGITUD_MAXIMA_LINEA. The reading loop of
// every transport over a byte stream.
void recorrerLineas(int fd, const std::function<void(const std::string* linea)>& servir);

// One readable request: the whole object, its `id` (null when absent) and its command name
// (empty when `orden` is absent or not a string).
struct Pedido {
    Json cuerpo;
    Json id;
    std::string orden;
};

// Repairs the text and parses it: any JSON value, an object or not. Nothing when the line is
// not JSON (or is too deep, holds a NUL byte or a number out of range).
std::optional<Json> leerJson(std::string_view linea);

// Repairs the text, parses it and takes `id` and `orden`. Nothing when the line is not a
// JSON object (or is too deep, or holds a number out of range). Call only on non-empty lines.
std::optional<Pedido> interpretarLinea(std::string_view linea);

// The reply sent for an unreadable line.
Json respuestaIlegible();
// The reply for a refusal: `ok` false, its code and its message.
Json respuestaFallo(const Fallo& f);

// Whether a value can be written as JSON: finite numbers only, valid UTF-8 text.
bool esCodificable(const Json& valor);

// The reply writer. Encodes outside the lock; writes each line whole under `cerrojoSalida`.
class Salida {
public:
    explicit Salida(int fd) : fd_(fd) {}
    void enviar(const Json& respuesta);
    // The exact bytes `enviar` writes for a reply, line feed included.
    static std::string codificar(const Json& respuesta);

private:
    int fd_;
    std::mutex cerrojoSalida;
};

}  // namespace tulma
