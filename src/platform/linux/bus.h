#pragma once
// A thin layer over libdbus for the accessibility bus: owned messages, a call builder, typed
// readers that refuse anything of the wrong signature, and a batch of calls sent together and
// waited for once.
//
// An application on the bus may answer late, never, or with values of the wrong type; every
// reader checks the signature before it reads, and a call that does not answer within its
// timeout is a failed call, never a wait without end. A connection that let a call run out its
// timeout is silent from then on until `olvidarMudos`: nothing more is sent to it, every call
// to it failing at once, so one hung application costs one timeout, not one per call.
//
// Every string is cut where it is read (at a character boundary), whatever its sender made it.

#include <dbus/dbus.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tulma::linux_ {

struct MensajeLibre {
    void operator()(DBusMessage* m) const {
        if (m) dbus_message_unref(m);
    }
};
using Mensaje = std::unique_ptr<DBusMessage, MensajeLibre>;

// An object on the bus: the connection's unique name and the object path.
struct Objeto {
    std::string bus;
    std::string ruta;
    friend bool operator==(const Objeto&, const Objeto&) = default;
    friend auto operator<=>(const Objeto&, const Objeto&) = default;
};

// The path AT-SPI gives for "no object".
inline constexpr const char* RUTA_NULA = "/org/a11y/atspi/null";

// One method call being built; arguments are appended in order.
class Llamada {
public:
    Llamada(const Objeto& destino, const char* interfaz, const char* metodo);
    Llamada& cadena(const std::string& s);
    Llamada& entero(std::int32_t i);
    Llamada& natural(std::uint32_t u);
    // A variant holding a double, for Properties.Set.
    Llamada& variante(double d);
    // A variant holding a boolean.
    Llamada& varianteBooleana(bool b);
    DBusMessage* mensaje() const { return m_.get(); }
    Mensaje soltar() { return std::move(m_); }

private:
    Mensaje m_;
    DBusMessageIter it_;
};

// The bound of every call to an application, the registry or the bus itself.
inline constexpr int ESPERA_BUS_MS = 600;

// The longest string taken from any reply, in bytes; the rest is dropped as it is read.
inline constexpr std::size_t TOPE_CADENA = std::size_t{16} * 1024;

// Readers over one reply: each checks the type at the iterator and advances past what it read.
// They return empty when the type is not the one asked for.
namespace leer {
std::optional<std::string> cadena(DBusMessageIter& it);
std::optional<std::int64_t> entero(DBusMessageIter& it);  // any integer type
std::optional<double> real(DBusMessageIter& it);          // double or any integer type
std::optional<bool> booleano(DBusMessageIter& it);
std::optional<Objeto> objeto(DBusMessageIter& it, const std::string& busPorDefecto);
// Unwraps a variant in place; false when the iterator is not at one.
bool abrirVariante(DBusMessageIter& it, DBusMessageIter& dentro);
}  // namespace leer

// The first argument of a reply, or empty when the reply is an error or has none.
bool primerArgumento(DBusMessage* respuesta, DBusMessageIter& it);

// The connection to one bus, private to this process.
class Bus {
public:
    // Connects to the bus at `direccion` and registers with it. Empty on failure, `error`
    // saying why.
    static std::unique_ptr<Bus> conectar(const std::string& direccion, std::string& error);
    static std::unique_ptr<Bus> sesion(std::string& error);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Sends one call and waits for its reply up to `esperaMs`; empty on any failure.
    Mensaje llamar(Llamada&& llamada, int esperaMs);
    // The same for a call the caller can do without, which a busy application may take long to
    // answer: running out its timeout leaves the connection as it was, not silent.
    Mensaje tantear(Llamada&& llamada, int esperaMs);

    // Calls sent together: `enviar` queues each call (nothing is waited for), `esperar` flushes
    // and then collects the replies, waiting for all of them together no longer than the
    // latest call's timeout, counted from when it was queued. A call whose reply has not come by
    // then is a null reply, and its connection is silent.
    // `callar` false: for calls the caller can do without, a connection that runs out the time
    // is taken for silent only when it answered none of them (a stopped application), not when
    // it answered some in time.
    class Lote {
    public:
        explicit Lote(Bus& bus, bool callar = true) : bus_(bus), callar_(callar) {}
        ~Lote();
        Lote(const Lote&) = delete;
        Lote& operator=(const Lote&) = delete;
        std::size_t enviar(Llamada&& llamada, int esperaMs);
        void esperar();
        DBusMessage* respuesta(std::size_t i) const {
            return i < respuestas_.size() ? respuestas_[i].get() : nullptr;
        }
        std::size_t tamano() const { return pendientes_.size(); }
        // Whether every reply has come, from what the connection has read (see `recoger`).
        bool completo() const;

    private:
        Bus& bus_;
        bool callar_;
        std::vector<DBusPendingCall*> pendientes_;
        std::vector<std::string> destinos_;
        std::vector<Mensaje> respuestas_;
        double fin_ = 0;  // when the last call's timeout runs out, in ms of the steady clock
    };

    // The process behind a connection name, asked of the bus itself and kept per name.
    std::optional<std::int64_t> pidDeNombre(const std::string& nombre);
    // Sends what is queued now, without waiting for any reply.
    void enviarYa() { dbus_connection_flush(c_); }
    // Takes in the replies that have come, without waiting for any.
    void recoger();
    // Reads and drops whatever arrived unasked (signals), so nothing piles up between jobs.
    void vaciar();

    // The connections that let a call run out its timeout since the last `olvidarMudos`, in
    // the order they did.
    bool mudo(const std::string& nombre) const;
    const std::vector<std::string>& mudos() const { return mudos_; }
    void olvidarMudos() { mudos_.clear(); }

private:
    explicit Bus(DBusConnection* c) : c_(c) {}
    void callar(const std::string& nombre);
    DBusConnection* c_;
    std::map<std::string, std::int64_t> pids_;
    std::vector<std::string> mudos_;
};

}  // namespace tulma::linux_
