#include "platform/linux/bus.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tulma::linux_ {

Llamada::Llamada(const Objeto& destino, const char* interfaz, const char* metodo)
    : m_(dbus_message_new_method_call(destino.bus.c_str(), destino.ruta.c_str(), interfaz,
                                      metodo)) {
    if (m_) dbus_message_iter_init_append(m_.get(), &it_);
}

Llamada& Llamada::cadena(const std::string& s) {
    // libdbus aborts the process on a string that is not valid UTF-8; such text is not sent.
    if (m_ && !dbus_validate_utf8(s.c_str(), nullptr)) m_.reset();
    const char* p = s.c_str();
    if (m_) dbus_message_iter_append_basic(&it_, DBUS_TYPE_STRING, &p);
    return *this;
}

Llamada& Llamada::entero(std::int32_t i) {
    if (m_) dbus_message_iter_append_basic(&it_, DBUS_TYPE_INT32, &i);
    return *this;
}

Llamada& Llamada::natural(std::uint32_t u) {
    if (m_) dbus_message_iter_append_basic(&it_, DBUS_TYPE_UINT32, &u);
    return *this;
}

Llamada& Llamada::variante(double d) {
    if (!m_) return *this;
    DBusMessageIter v;
    dbus_message_iter_open_container(&it_, DBUS_TYPE_VARIANT, "d", &v);
    dbus_message_iter_append_basic(&v, DBUS_TYPE_DOUBLE, &d);
    dbus_message_iter_close_container(&it_, &v);
    return *this;
}

Llamada& Llamada::varianteBooleana(bool b) {
    if (!m_) return *this;
    DBusMessageIter v;
    const dbus_bool_t valor = b ? TRUE : FALSE;
    dbus_message_iter_open_container(&it_, DBUS_TYPE_VARIANT, "b", &v);
    dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &valor);
    dbus_message_iter_close_container(&it_, &v);
    return *this;
}

namespace leer {

std::optional<std::string> cadena(DBusMessageIter& it) {
    const int t = dbus_message_iter_get_arg_type(&it);
    if (t != DBUS_TYPE_STRING && t != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    dbus_message_iter_next(&it);
    if (!s) return std::string();
    std::size_t n = ::strnlen(s, TOPE_CADENA + 1);
    if (n > TOPE_CADENA) {
        // Cut at a character boundary: the bus carries only valid UTF-8.
        n = TOPE_CADENA;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xc0) == 0x80) --n;
    }
    return std::string(s, n);
}

std::optional<std::int64_t> entero(DBusMessageIter& it) {
    DBusBasicValue v{};
    std::int64_t r = 0;
    switch (dbus_message_iter_get_arg_type(&it)) {
        case DBUS_TYPE_INT32:
            dbus_message_iter_get_basic(&it, &v);
            r = v.i32;
            break;
        case DBUS_TYPE_UINT32:
            dbus_message_iter_get_basic(&it, &v);
            r = v.u32;
            break;
        case DBUS_TYPE_INT16:
            dbus_message_iter_get_basic(&it, &v);
            r = v.i16;
            break;
        case DBUS_TYPE_UINT16:
            dbus_message_iter_get_basic(&it, &v);
            r = v.u16;
            break;
        case DBUS_TYPE_INT64:
            dbus_message_iter_get_basic(&it, &v);
            r = v.i64;
            break;
        case DBUS_TYPE_BYTE:
            dbus_message_iter_get_basic(&it, &v);
            r = v.byt;
            break;
        default:
            return std::nullopt;
    }
    dbus_message_iter_next(&it);
    return r;
}

std::optional<double> real(DBusMessageIter& it) {
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_DOUBLE) {
        double d = 0;
        dbus_message_iter_get_basic(&it, &d);
        dbus_message_iter_next(&it);
        return d;
    }
    if (const auto e = entero(it)) return static_cast<double>(*e);
    return std::nullopt;
}

std::optional<bool> booleano(DBusMessageIter& it) {
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN) return std::nullopt;
    dbus_bool_t b = 0;
    dbus_message_iter_get_basic(&it, &b);
    dbus_message_iter_next(&it);
    return b != 0;
}

// An object reference is the struct (so): a connection name and a path. An empty name means
// the sender's own connection.
std::optional<Objeto> objeto(DBusMessageIter& it, const std::string& busPorDefecto) {
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRUCT) return std::nullopt;
    DBusMessageIter s;
    dbus_message_iter_recurse(&it, &s);
    auto bus = cadena(s);
    auto ruta = cadena(s);
    if (!bus || !ruta) return std::nullopt;
    dbus_message_iter_next(&it);
    if (bus->empty()) *bus = busPorDefecto;
    return Objeto{std::move(*bus), std::move(*ruta)};
}

bool abrirVariante(DBusMessageIter& it, DBusMessageIter& dentro) {
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) return false;
    dbus_message_iter_recurse(&it, &dentro);
    dbus_message_iter_next(&it);
    return true;
}

}  // namespace leer

bool primerArgumento(DBusMessage* respuesta, DBusMessageIter& it) {
    if (!respuesta || dbus_message_get_type(respuesta) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
        return false;
    return dbus_message_iter_init(respuesta, &it);
}

std::unique_ptr<Bus> Bus::conectar(const std::string& direccion, std::string& error) {
    DBusError e;
    dbus_error_init(&e);
    DBusConnection* c = dbus_connection_open_private(direccion.c_str(), &e);
    if (c && !dbus_bus_register(c, &e)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    if (!c) {
        error = dbus_error_is_set(&e) ? e.message : "sin conexión";
        dbus_error_free(&e);
        return nullptr;
    }
    // A lost bus must not end the agent: the calls fail from then on instead.
    dbus_connection_set_exit_on_disconnect(c, false);
    return std::unique_ptr<Bus>(new Bus(c));
}

std::unique_ptr<Bus> Bus::sesion(std::string& error) {
    const char* dir = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!dir || !*dir) {
        error = "DBUS_SESSION_BUS_ADDRESS no está definida";
        return nullptr;
    }
    return conectar(dir, error);
}

Bus::~Bus() {
    dbus_connection_close(c_);
    dbus_connection_unref(c_);
}

namespace {

std::string destinoDe(DBusMessage* m) {
    const char* d = m ? dbus_message_get_destination(m) : nullptr;
    return d ? d : "";
}

double ahoraMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool Bus::mudo(const std::string& nombre) const {
    return std::find(mudos_.begin(), mudos_.end(), nombre) != mudos_.end();
}

void Bus::callar(const std::string& nombre) {
    if (!nombre.empty() && !mudo(nombre)) mudos_.push_back(nombre);
}

Mensaje Bus::llamar(Llamada&& llamada, int esperaMs) {
    Mensaje m = llamada.soltar();
    if (!m || !dbus_connection_get_is_connected(c_)) return {};
    const std::string destino = destinoDe(m.get());
    if (mudo(destino)) return {};
    DBusError e;
    dbus_error_init(&e);
    DBusMessage* r = dbus_connection_send_with_reply_and_block(c_, m.get(), esperaMs, &e);
    if (!r && dbus_error_is_set(&e) &&
        (dbus_error_has_name(&e, DBUS_ERROR_NO_REPLY) ||
         dbus_error_has_name(&e, DBUS_ERROR_TIMEOUT)))
        callar(destino);
    dbus_error_free(&e);
    return Mensaje(r);
}

Mensaje Bus::tantear(Llamada&& llamada, int esperaMs) {
    Mensaje m = llamada.soltar();
    if (!m || !dbus_connection_get_is_connected(c_) || mudo(destinoDe(m.get()))) return {};
    DBusError e;
    dbus_error_init(&e);
    DBusMessage* r = dbus_connection_send_with_reply_and_block(c_, m.get(), esperaMs, &e);
    dbus_error_free(&e);
    return Mensaje(r);
}

Bus::Lote::~Lote() {
    for (DBusPendingCall* p : pendientes_) {
        if (!p) continue;
        dbus_pending_call_cancel(p);
        dbus_pending_call_unref(p);
    }
}

std::size_t Bus::Lote::enviar(Llamada&& llamada, int esperaMs) {
    Mensaje m = llamada.soltar();
    std::string destino = destinoDe(m.get());
    DBusPendingCall* p = nullptr;
    if (m && !bus_.mudo(destino) &&
        !dbus_connection_send_with_reply(bus_.c_, m.get(), &p, esperaMs))
        p = nullptr;
    pendientes_.push_back(p);
    destinos_.push_back(std::move(destino));
    fin_ = std::max(fin_, ahoraMs() + esperaMs);
    return pendientes_.size() - 1;
}

bool Bus::Lote::completo() const {
    return std::all_of(pendientes_.begin(), pendientes_.end(),
                       [](DBusPendingCall* p) { return !p || dbus_pending_call_get_completed(p); });
}

void Bus::recoger() {
    if (!dbus_connection_read_write(c_, 0)) return;
    while (dbus_connection_get_dispatch_status(c_) == DBUS_DISPATCH_DATA_REMAINS)
        dbus_connection_dispatch(c_);
}

void Bus::Lote::esperar() {
    dbus_connection_flush(bus_.c_);
    respuestas_.resize(pendientes_.size());
    // One wait for the whole batch: replies are read as they come, whichever call they answer.
    // Replies mostly come in order: the first call still unanswered moves only forward.
    const double fin = fin_;
    std::size_t primera = 0;
    for (;;) {
        while (primera < pendientes_.size() &&
               (!pendientes_[primera] || dbus_pending_call_get_completed(pendientes_[primera])))
            ++primera;
        const double resta = fin - ahoraMs();
        if (primera == pendientes_.size() || resta <= 0) break;
        if (!dbus_connection_read_write_dispatch(bus_.c_, std::max(1, static_cast<int>(resta))))
            break;  // the bus is gone
    }
    for (std::size_t i = 0; i < pendientes_.size(); ++i) {
        DBusPendingCall* p = pendientes_[i];
        if (!p) continue;
        if (dbus_pending_call_get_completed(p)) {
            respuestas_[i] = Mensaje(dbus_pending_call_steal_reply(p));
            // libdbus completes a call whose own timeout ran out with an error reply.
            if (callar_ && respuestas_[i] &&
                dbus_message_is_error(respuestas_[i].get(), DBUS_ERROR_NO_REPLY))
                bus_.callar(destinos_[i]);
        } else {
            dbus_pending_call_cancel(p);
            if (callar_) bus_.callar(destinos_[i]);
        }
        dbus_pending_call_unref(p);
        pendientes_[i] = nullptr;
    }
    if (!callar_) {
        const auto contesta = [](const Mensaje& r) {
            return r && !dbus_message_is_error(r.get(), DBUS_ERROR_NO_REPLY);
        };
        if (!respuestas_.empty() && std::none_of(respuestas_.begin(), respuestas_.end(), contesta))
            for (const std::string& d : destinos_) bus_.callar(d);
    }
}

std::optional<std::int64_t> Bus::pidDeNombre(const std::string& nombre) {
    if (const auto it = pids_.find(nombre); it != pids_.end()) return it->second;
    Llamada l({DBUS_SERVICE_DBUS, DBUS_PATH_DBUS}, DBUS_INTERFACE_DBUS,
              "GetConnectionUnixProcessID");
    l.cadena(nombre);
    Mensaje r = llamar(std::move(l), ESPERA_BUS_MS);
    DBusMessageIter it;
    if (!primerArgumento(r.get(), it)) return std::nullopt;
    const auto pid = leer::entero(it);
    if (pid && *pid > 0) pids_[nombre] = *pid;
    return pid;
}

void Bus::vaciar() {
    dbus_connection_read_write(c_, 0);
    while (DBusMessage* m = dbus_connection_pop_message(c_)) dbus_message_unref(m);
}

}  // namespace tulma::linux_
