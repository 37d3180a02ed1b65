// The real Linux desktop: `Plataforma` over the accessibility bus (AT-SPI on D-Bus) and the X
// server, and the main loop that serves the reader thread's jobs.

#include <X11/keysym.h>
#include <atspi/atspi-constants.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/linux/atspi.h"
#include "platform/linux/bus.h"
#include "platform/linux/teclado.h"
#include "platform/linux/x11.h"
#include "platform/plataforma.h"

namespace tulma {

namespace {

using namespace linux_;

constexpr int ESPERA_POR_DEFECTO_MS = ESPERA_BUS_MS;
// Waits around a remapped key: shorter ones lost characters on GTK 3 and 4.
constexpr int ESPERA_REMAPEO_US = 20000;
constexpr std::size_t UNIDADES_POR_TEXTO = 4;
// Before the spare codes of a text lose their characters: the application may still be reading
// the last presses.
constexpr int ESPERA_ANTES_DE_SOLTAR_US = 200000;
constexpr int TOPE_LINEAS_RUEDA = 200;
// Deeper than a snapshot walks, so anything a snapshot shows can be hit-tested to the bottom.
constexpr int TOPE_NIVELES_PUNTO = 64;
constexpr int TOPE_ANTEPASADOS = 64;
constexpr std::size_t TOPE_BUSQUEDA_FOCO = 4000;
constexpr int NIVELES_BAJO_EL_FOCO = 8;
// As deep as a snapshot walks.
constexpr int TOPE_NIVELES_PREVISTOS = 60;
// The most children read from the part in view of a container that is not listed whole.
constexpr std::int64_t TOPE_EN_VISTA = 1500;
constexpr int TOPE_SONDEOS_EN_VISTA = 200;
constexpr double PASO_EN_VISTA = 4;
constexpr int NIVELES_RECORTE_EN_VISTA = 6;
constexpr double TOPE_MS_EN_VISTA = 400;
constexpr double VIGENCIA_PROGRAMAS_MS = 250;
constexpr double VIGENCIA_ADELANTO_MS = 250;
constexpr double VIGENCIA_CACHE_MS = 1000;
constexpr std::size_t TOPE_ADELANTOS = 2000;
constexpr std::size_t VENTANA_ADELANTO = 32;
// How far ahead of a walk, in the order the application's cache foresees, reads are sent.
constexpr std::size_t VENTANA_PREVISTA = 256;
constexpr double VIGENCIA_GEOMETRIA_MS = 100;
constexpr double VIGENCIA_LEIDO_MS = 100;
constexpr std::size_t TOPE_LEIDOS = 20000;
// An application listing more objects than this in its cache is walked node by node instead:
// one window's walk is then cheaper than the whole list.
constexpr std::size_t TOPE_CACHE = 5000;
// A cache this small is cheap whatever share of it a walk uses.
constexpr std::size_t TOPE_CACHE_PEQUENA = 300;

// The core's modifier flags.
constexpr std::uint64_t F_MAYUS = 0x20000, F_CTRL = 0x40000, F_ALT = 0x80000, F_CMD = 0x100000;

class ColaPrincipal {
public:
    void encolar(std::function<void()> trabajo) {
        {
            std::lock_guard<std::mutex> cerrado(cerrojo_);
            trabajos_.push_back(std::move(trabajo));
        }
        aviso_.notify_one();
    }
    // The next job, waiting up to `ms` for one.
    std::function<void()> siguiente(int ms) {
        std::unique_lock<std::mutex> cerrado(cerrojo_);
        aviso_.wait_for(cerrado, std::chrono::milliseconds(ms), [&] { return !trabajos_.empty(); });
        if (trabajos_.empty()) return {};
        auto t = std::move(trabajos_.front());
        trabajos_.pop_front();
        return t;
    }

private:
    std::mutex cerrojo_;  // guards trabajos_
    std::condition_variable aviso_;
    std::deque<std::function<void()>> trabajos_;
};

Objeto objetoSistema() {
    return {"", "sistema"};
}

// The same place to a pixel: the toolkits round their extents, the X server does not.
bool mismoRect(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) < 2 && std::abs(a.y - b.y) < 2 && std::abs(a.ancho - b.ancho) < 2 &&
           std::abs(a.alto - b.alto) < 2;
}

std::string leerEnlace(const std::string& ruta) {
    char buf[4096];
    const ssize_t n = readlink(ruta.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

// The desktop file a launcher recorded in the process's environment, as an identifier.
std::optional<std::string> archivoEscritorio(Pid pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entrada;
    while (std::getline(f, entrada, '\0')) {
        constexpr std::string_view clave = "GIO_LAUNCHED_DESKTOP_FILE=";
        if (!entrada.starts_with(clave)) continue;
        std::string ruta = entrada.substr(clave.size());
        const auto barra = ruta.rfind('/');
        if (barra != std::string::npos) ruta = ruta.substr(barra + 1);
        if (ruta.ends_with(".desktop")) ruta.resize(ruta.size() - 8);
        if (!ruta.empty()) return ruta;
    }
    return std::nullopt;
}

// The session's accessibility status. Chromium, Electron and Qt 6 join the accessibility bus
// only when it says enabled as they start (none reacts to a later change), so the agent turns
// it on where it is off, for the applications started after it, and turns it off again as it
// leaves, as it found it.
class EstadoAccesibilidad {
public:
    explicit EstadoAccesibilidad(std::unique_ptr<Bus> sesion) : sesion_(std::move(sesion)) {}
    ~EstadoAccesibilidad() { restaurar(); }
    EstadoAccesibilidad(const EstadoAccesibilidad&) = delete;
    EstadoAccesibilidad& operator=(const EstadoAccesibilidad&) = delete;

    void encender() {
        if (!sesion_ || leido() != std::optional<bool>(false)) return;  // on, or unknown
        encendido_ = poner(true);
    }
    void restaurar() {
        if (!encendido_) return;
        encendido_ = false;
        poner(false);
    }

private:
    static constexpr int ESPERA_MS = 1000;
    static Objeto objeto() { return {"org.a11y.Bus", "/org/a11y/bus"}; }

    std::optional<bool> leido() {
        Llamada l(objeto(), "org.freedesktop.DBus.Properties", "Get");
        l.cadena("org.a11y.Status").cadena("IsEnabled");
        Mensaje r = sesion_->llamar(std::move(l), ESPERA_MS);
        DBusMessageIter it, v;
        if (!primerArgumento(r.get(), it) || !leer::abrirVariante(it, v)) return std::nullopt;
        return leer::booleano(v);
    }
    bool poner(bool si) {
        Llamada l(objeto(), "org.freedesktop.DBus.Properties", "Set");
        l.cadena("org.a11y.Status").cadena("IsEnabled").varianteBooleana(si);
        Mensaje r = sesion_->llamar(std::move(l), ESPERA_MS);
        return r && dbus_message_get_type(r.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    }

    std::unique_ptr<Bus> sesion_;
    bool encendido_ = false;
};

struct Programas {
    double hecho = -1e18;
    std::vector<std::pair<std::string, Pid>> buses;  // registry order
    std::vector<DatosVentana> ventanas;              // front first
    // The applications' names, asked as they are needed and kept with the lists; "" where
    // none came.
    std::map<std::string, std::string> nombres;
};

class PlataformaLinux final : public Plataforma {
public:
    PlataformaLinux(std::unique_ptr<ServidorX> x, std::unique_ptr<Bus> bus,
                    std::unique_ptr<TecladoX> teclado)
        : x_(std::move(x)), bus_(std::move(bus)), teclado_(std::move(teclado)) {}

    // Turns the session's accessibility status on where it is off; `terminar` and the
    // destructor turn it off again.
    void encenderAccesibilidad(std::unique_ptr<Bus> sesion) {
        accesibilidad_ = std::make_unique<EstadoAccesibilidad>(std::move(sesion));
        accesibilidad_->encender();
    }

    // --- Accessibility ---------------------------------------------------------------------
    bool procesoConfiable() override {
        Llamada l({BUS_REGISTRO, RUTA_RAIZ}, "org.freedesktop.DBus.Peer", "Ping");
        Mensaje r = bus_->llamar(std::move(l), ESPERA_BUS_MS);
        return r && dbus_message_get_type(r.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    }
    // X11 has no permission to ask for: reaching the accessibility bus is all there is.
    bool pedirPermiso() override { return procesoConfiable(); }

    Elemento crearElementoSistema() override {
        return Elemento(std::make_shared<NucleoAtspi>(objetoSistema(), true));
    }

    Elemento crearElementoAplicacion(Pid pid) override {
        if (const auto bus = busDePid(pid)) return elementoDe({*bus, RUTA_RAIZ});
        return {};
    }

    ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos) override {
        const NucleoAtspi* n = nucleoDe(el);
        if (!n || !std::isfinite(segundos) || segundos <= 0) return errorax::argumentoIlegal;
        // Never longer than the bus's own bound: a hung application holds no call longer.
        const int ms = static_cast<int>(
            std::clamp(segundos * 1000.0f, 1.0f, static_cast<float>(ESPERA_BUS_MS)));
        if (n->sistema())
            esperaSistema_ = ms;
        else
            esperas_[n->objeto().bus] = ms;
        return errorax::exito;
    }

    ErrorAX copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor) override {
        std::vector<Valor> v;
        const ErrorAX e = copiarAtributos(el, {nombre}, v);
        if (e != errorax::exito) return e;
        if (v.empty()) return errorax::fallo;
        if (v[0].tipo == TipoValor::Empaquetado && v[0].subtipo == Subtipo::Error)
            return static_cast<ErrorAX>(v[0].datos[0]);
        valor = std::move(v[0]);
        return errorax::exito;
    }

    ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                            std::vector<Valor>& valores) override {
        const NucleoAtspi* n = nucleoDe(el);
        if (!n) return errorax::argumentoIlegal;
        if (n->incierto()) return errorax::noCompletado;
        valores.clear();
        valores.reserve(nombres.size());
        if (n->sistema()) {
            for (const std::string& a : nombres) valores.push_back(atributoSistema(a));
            return errorax::exito;
        }
        const Objeto o = vigente(n->objeto());
        Nodo nodo;
        std::uint32_t partes = partesPara(nombres) | P_ACCESIBLE | P_ROL;
        // Whether the element is shown decides its place and its children.
        if (partes & (P_EXTENSION | P_HIJOS)) partes |= P_ESTADOS;
        partes = partesCompletas(partes);
        // The part in view is read only for the children themselves, not for the role's
        // context.
        const bool conHijos =
            std::find(nombres.begin(), nombres.end(), "AXChildren") != nombres.end();
        const bool esAtrasado = leerConAdelanto(o, partes, nodo, conHijos);
        if (!nodo.vivo) return errorax::elementoInvalido;
        // A page still loading, or whose tree the browser is still building, would be read
        // half: the read fails, so a snapshot says it is incomplete rather than whole.
        if (esAtrasado || aMedioConstruir(o, nodo, partes)) return errorax::noCompletado;
        std::optional<Punto> desplazamiento;
        const bool gtk4 = esGtk4(o.bus);
        if (gtk4) sinNombreDeTipo(nodo);
        if ((partes & P_EXTENSION) && nodo.extension && gtk4) {
            if (const auto lugar = lugarEnX(o, nodo)) {
                desplazamiento = Punto{lugar->cliente.x, lugar->cliente.y};
                if (nodo.rol && esVentana(*nodo.rol)) {
                    nodo.extension = lugar->marco;
                    desplazamiento.reset();
                }
            } else {
                nodo.extension.reset();  // no place known: no frame rather than a wrong one
            }
        } else if ((partes & P_EXTENSION) && nodo.extension && nodo.rol && esVentana(*nodo.rol)) {
            // Firefox and Qt give a window's inside as its extents, Chromium its X window with
            // the margins it draws its shadows in, GTK 3 its frame: a window is what the window
            // manager frames, as the window list shows it. Only extents that are exactly the
            // inside or the whole of the application's own X window are taken for it.
            if (const auto lugar = lugarEnX(o, nodo);
                lugar && (mismoRect(*nodo.extension, lugar->cliente) ||
                          mismoRect(*nodo.extension, lugar->ventana)))
                nodo.extension = lugar->marco;
        }
        for (const std::string& a : nombres) {
            if (auto especial = atributoEspecial(o, nodo, a)) {
                valores.push_back(std::move(*especial));
                continue;
            }
            auto v = valorDe(nodo, a, desplazamiento ? &*desplazamiento : nullptr);
            // A role that did not come (an error, a value of the wrong type or out of range) is
            // a failed read, not an element without one: it may be a password field's.
            const bool rolFallido = !nodo.rol && (a == "AXRole" || a == "AXSubrole");
            valores.push_back(v            ? std::move(*v)
                              : rolFallido ? Valor::deError(errorax::noCompletado)
                                           : Valor::deError(errorax::sinValor));
        }
        return errorax::exito;
    }

    ErrorAX copiarValoresAtributo(const Elemento& el, const std::string& nombre,
                                  std::int64_t maximo, std::vector<Valor>& valores) override {
        Valor v;
        const ErrorAX e = copiarAtributo(el, nombre, v);
        if (e != errorax::exito) return e;
        if (v.tipo != TipoValor::Lista) return errorax::argumentoIlegal;
        valores = std::move(v.lista);
        if (maximo >= 0 && valores.size() > static_cast<std::size_t>(maximo))
            valores.resize(static_cast<std::size_t>(maximo));
        return errorax::exito;
    }

    ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres) override {
        const NucleoAtspi* n = nucleoDe(el);
        if (!n || n->sistema()) return errorax::argumentoIlegal;
        Nodo nodo;
        leerUno(vigente(n->objeto()), P_ACCESIBLE | P_ROL | P_INTERFACES, nodo);
        if (!nodo.vivo) return errorax::elementoInvalido;
        nombres = Valor{};
        nombres.tipo = TipoValor::Lista;
        if (accionPulsar(vigente(n->objeto()), nodo))
            nombres.lista.push_back(Valor::deCadena("AXPress"));
        if (nodo.rol && esVentana(*nodo.rol)) nombres.lista.push_back(Valor::deCadena("AXRaise"));
        return errorax::exito;
    }

    ErrorAX realizarAccion(const Elemento& el, const std::string& accion) override {
        olvidarAdelantos();
        const NucleoAtspi* n = nucleoDe(el);
        if (!n || n->sistema()) return errorax::argumentoIlegal;
        const Objeto o = vigente(n->objeto());
        Nodo nodo;
        leerUno(o, P_ACCESIBLE | P_ROL | P_INTERFACES | P_EXTENSION, nodo);
        if (!nodo.vivo) return errorax::elementoInvalido;
        if (accion == "AXPress") {
            // A password entry's action submits what it holds, as Return would.
            if (nodo.rol == ATSPI_ROLE_PASSWORD_TEXT) return errorax::accionNoAdmitida;
            const auto indice = accionPulsar(o, nodo);
            if (!indice) return errorax::accionNoAdmitida;
            Llamada l(o, "org.a11y.atspi.Action", "DoAction");
            l.entero(*indice);
            return respuestaVerdadera(bus_->llamar(std::move(l), esperaDe(o)))
                       ? errorax::exito
                       : errorax::noCompletado;
        }
        if (accion == "AXRaise") {
            if (!nodo.rol || !esVentana(*nodo.rol)) return errorax::accionNoAdmitida;
            const auto v = ventanaXDe(o, nodo);
            if (!v) return errorax::noCompletado;
            x_->activar(*v);
            return errorax::exito;
        }
        return errorax::accionNoAdmitida;
    }

    ErrorAX ponerAtributo(const Elemento& el, const std::string& nombre,
                          const Valor& valor) override {
        olvidarAdelantos();
        const NucleoAtspi* n = nucleoDe(el);
        if (!n || n->sistema()) return errorax::argumentoIlegal;
        const Objeto o = vigente(n->objeto());
        // The switches that make web content accessible on the other desktop have no
        // counterpart here: the toolkits always expose their content.
        if (nombre == "AXEnhancedUserInterface" || nombre == "AXManualAccessibility")
            return errorax::atributoNoAdmitido;
        Nodo nodo;
        leerUno(o, P_ACCESIBLE | P_ROL | P_ESTADOS | P_INTERFACES | P_EXTENSION, nodo);
        if (!nodo.vivo) return errorax::elementoInvalido;
        const bool booleano = valor.tipo == TipoValor::Booleano;
        if (nombre == "AXFocused") {
            if (!booleano || !valor.booleano) return errorax::argumentoIlegal;
            Llamada l(o, "org.a11y.atspi.Component", "GrabFocus");
            return respuestaVerdadera(bus_->llamar(std::move(l), esperaDe(o)))
                       ? errorax::exito
                       : errorax::noCompletado;
        }
        if (nombre == "AXValue") {
            // Nothing is ever written into a password field, by any route.
            if (nodo.rol == ATSPI_ROLE_PASSWORD_TEXT) return errorax::atributoNoAdmitido;
            if (valor.tipo == TipoValor::Cadena && (nodo.interfaces & I_TEXTO_EDITABLE)) {
                Llamada l(o, "org.a11y.atspi.EditableText", "SetTextContents");
                l.cadena(valor.texto);
                return respuestaVerdadera(bus_->llamar(std::move(l), esperaDe(o)))
                           ? errorax::exito
                           : errorax::noCompletado;
            }
            if (valor.tipo == TipoValor::Numero && (nodo.interfaces & I_VALOR) &&
                std::isfinite(valor.numero)) {
                Llamada l(o, "org.freedesktop.DBus.Properties", "Set");
                l.cadena("org.a11y.atspi.Value").cadena("CurrentValue").variante(valor.numero);
                Mensaje r = bus_->llamar(std::move(l), esperaDe(o));
                return r && dbus_message_get_type(r.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN
                           ? errorax::exito
                           : errorax::noCompletado;
            }
            return errorax::atributoNoAdmitido;
        }
        if (nombre == "AXMain" || nombre == "AXMinimized") {
            if (!booleano) return errorax::argumentoIlegal;
            if (!nodo.rol || !esVentana(*nodo.rol)) return errorax::atributoNoAdmitido;
            const auto v = ventanaXDe(o, nodo);
            if (!v) return errorax::noCompletado;
            if (nombre == "AXMinimized")
                x_->minimizar(*v, valor.booleano);
            else if (valor.booleano)
                x_->activar(*v);
            return errorax::exito;
        }
        if (nombre == "AXFrontmost") {
            if (!booleano) return errorax::argumentoIlegal;
            if (nodo.rol != ATSPI_ROLE_APPLICATION) return errorax::atributoNoAdmitido;
            const auto pid = bus_->pidDeNombre(o.bus);
            if (!pid) return errorax::noCompletado;
            if (valor.booleano)
                activarAplicacion(static_cast<Pid>(*pid), OpcionActivacion::IgnorandoOtras);
            return errorax::exito;
        }
        return errorax::atributoNoAdmitido;
    }

    ErrorAX esAtributoAjustable(const Elemento& el, const std::string& nombre,
                                bool& ajustable) override {
        const NucleoAtspi* n = nucleoDe(el);
        if (!n || n->sistema()) return errorax::argumentoIlegal;
        Nodo nodo;
        leerUno(vigente(n->objeto()), P_ACCESIBLE | P_ROL | P_ESTADOS | P_INTERFACES, nodo);
        if (!nodo.vivo) return errorax::elementoInvalido;
        ajustable = false;
        if (nombre == "AXValue")
            ajustable = nodo.rol != ATSPI_ROLE_PASSWORD_TEXT &&
                        (((nodo.interfaces & I_TEXTO_EDITABLE) &&
                          tieneEstado(nodo, ATSPI_STATE_EDITABLE)) ||
                         (nodo.interfaces & I_VALOR));
        else if (nombre == "AXFocused")
            ajustable = tieneEstado(nodo, ATSPI_STATE_FOCUSABLE);
        else if (nombre == "AXMain" || nombre == "AXMinimized")
            ajustable = nodo.rol && esVentana(*nodo.rol);
        return errorax::exito;
    }

    ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y,
                               Elemento& encontrado) override {
        const NucleoAtspi* s = nucleoDe(sistema);
        if (!s || !std::isfinite(x) || !std::isfinite(y)) return errorax::argumentoIlegal;
        const auto lista = x_->ventanas();
        if (!lista) return errorax::noCompletado;
        const Punto p{x, y};
        // The topmost window at the point decides whose element is there.
        const DatosVentana* arriba = nullptr;
        for (const DatosVentana& v : *lista) {
            if (!v.visible || v.escritorio || v.marco.ancho <= 0 || v.marco.alto <= 0) continue;
            if (p.x >= v.marco.x && p.y >= v.marco.y && p.x < v.marco.x + v.marco.ancho &&
                p.y < v.marco.y + v.marco.alto) {
                arriba = &v;
                break;
            }
        }
        if (!arriba || !arriba->pid) return errorax::noCompletado;
        const auto bus = busDePid(static_cast<Pid>(*arriba->pid));
        if (!bus) return errorax::noCompletado;
        const int espera = esperaSistema_;
        auto marco = marcoAtspiDe(*bus, *arriba, p, espera);
        if (!marco) return errorax::noCompletado;
        // Over the window's own decorations there is only the window.
        const bool gtk4 = esGtk4(*bus);
        Objeto actual = *marco;
        const bool enCliente = p.x >= arriba->cliente.x && p.y >= arriba->cliente.y &&
                               p.x < arriba->cliente.x + arriba->cliente.ancho &&
                               p.y < arriba->cliente.y + arriba->cliente.alto;
        bool alFondo = true;
        if (enCliente) {
            // GTK 3 answers one level per call in screen coordinates; GTK 4 the deepest element
            // at once, in window coordinates.
            alFondo = false;
            bool otraVez = true;
            for (int i = 0; i < TOPE_NIVELES_PUNTO && !alFondo; ++i) {
                Llamada l(actual, "org.a11y.atspi.Component", "GetAccessibleAtPoint");
                if (gtk4)
                    l.entero(static_cast<std::int32_t>(p.x - arriba->cliente.x))
                        .entero(static_cast<std::int32_t>(p.y - arriba->cliente.y))
                        .natural(ATSPI_COORD_TYPE_WINDOW);
                else
                    l.entero(static_cast<std::int32_t>(p.x))
                        .entero(static_cast<std::int32_t>(p.y))
                        .natural(ATSPI_COORD_TYPE_SCREEN);
                Mensaje r = bus_->llamar(std::move(l), espera);
                DBusMessageIter it;
                if (!primerArgumento(r.get(), it)) {
                    // An application that did not answer leaves the bottom unknown; one that
                    // answered an error has nothing there.
                    alFondo = !bus_->mudo(actual.bus);
                    break;
                }
                const auto hijo = leer::objeto(it, actual.bus);
                // The answer must be the application's own object: one it names elsewhere says
                // nothing of what lies there.
                if (hijo && hijo->bus != actual.bus) break;
                if (!hijo || hijo->ruta == RUTA_NULA || hijo->ruta.empty() || *hijo == actual) {
                    // Firefox answers the first hit-test of its window with nothing and the
                    // next one, at once, with what lies there: a window with nothing at a point
                    // of its inside is asked once more.
                    if (otraVez && actual == *marco) {
                        otraVez = false;
                        continue;
                    }
                    alFondo = true;
                    break;
                }
                actual = *hijo;
            }
        }
        // A descent cut short by its limit (or a tree that loops) did not find what lies at the
        // point: the element handed back says nothing of itself, so every check refuses it.
        encontrado = alFondo ? elementoDe(comoCelda(actual))
                             : Elemento(std::make_shared<NucleoAtspi>(actual, false, true));
        return encontrado ? errorax::exito : errorax::noCompletado;
    }

    std::optional<Pid> procesoSinRespuesta() override {
        for (const std::string& b : bus_->mudos())
            if (const auto pid = bus_->pidDeNombre(b)) return static_cast<Pid>(*pid);
        return std::nullopt;
    }

    ErrorAX pidDeElemento(const Elemento& el, Pid& pid) override {
        const NucleoAtspi* n = nucleoDe(el);
        if (!n || n->sistema()) return errorax::argumentoIlegal;
        const auto p = bus_->pidDeNombre(n->objeto().bus);
        if (!p) return errorax::elementoInvalido;
        pid = static_cast<Pid>(*p);
        return errorax::exito;
    }

    // --- Events ----------------------------------------------------------------------------
    void publicarEvento(const Evento& e) override {
        olvidarAdelantos();
        switch (e.clase) {
            case Evento::Clase::Raton:
                raton(e);
                break;
            case Evento::Clase::Tecla:
                teclaFisica(e);
                break;
            case Evento::Clase::Texto:
                if (e.abajo) texto(e.texto);
                break;
            case Evento::Clase::Rueda:
                rueda(e);
                break;
        }
    }

    // --- Window list and screen pixels ------------------------------------------------------
    std::optional<std::vector<VentanaSistema>> listaVentanas() override {
        const auto lista = x_->ventanas();
        if (!lista) return std::nullopt;
        std::vector<VentanaSistema> r;
        for (const DatosVentana& v : *lista) {
            if (!v.visible || v.escritorio) continue;
            VentanaSistema s;
            s.dueno = v.pid;
            s.capa = v.capa;
            s.alfa = v.alfa;
            s.limites = v.marco;
            s.conTamano = true;
            s.titulo = v.titulo;
            s.enPantalla = true;
            s.id = v.id;
            r.push_back(std::move(s));
        }
        return r;
    }

    bool capturarRegion(const Rect& region, Imagen& imagen) override {
        return x_->capturar(region, imagen.ancho, imagen.alto, imagen.pixeles);
    }

    // --- Applications, screens, files, process ------------------------------------------
    std::vector<Aplicacion> aplicaciones() override {
        const Programas& p = programas();
        // Every application's name, asked all at once.
        std::vector<std::string> buses;
        for (const auto& [bus, _] : p.buses) buses.push_back(bus);
        nombrar(buses);
        std::vector<Aplicacion> r;
        std::set<Pid> vistos;
        for (const auto& [bus, pid] : p.buses)
            if (pid > 0 && vistos.insert(pid).second) r.push_back(describir(pid, p));
        for (const DatosVentana& v : p.ventanas)
            if (v.pid && *v.pid > 0 && vistos.insert(static_cast<Pid>(*v.pid)).second)
                r.push_back(describir(static_cast<Pid>(*v.pid), p));
        return r;
    }

    std::optional<Aplicacion> aplicacionDelante() override {
        const VentanaX activa = x_->ventanaActiva();
        if (!activa) return std::nullopt;
        const auto d = x_->datos(activa);
        if (!d || !d->pid) return std::nullopt;
        return aplicacionConPid(static_cast<Pid>(*d->pid));
    }

    std::optional<Aplicacion> aplicacionConPid(Pid pid) override {
        if (pid <= 0) return std::nullopt;
        const Programas& p = programas();
        const bool conocido = std::any_of(p.buses.begin(), p.buses.end(),
                                          [&](const auto& b) { return b.second == pid; }) ||
                              std::any_of(p.ventanas.begin(), p.ventanas.end(),
                                          [&](const DatosVentana& v) { return v.pid == pid; });
        if (!conocido) return std::nullopt;
        return describir(pid, p);
    }

    void activarAplicacion(Pid pid, OpcionActivacion /*opcion*/) override {
        olvidarAdelantos();
        // The window manager takes a pager's request from any client; both options ask the same.
        const auto lista = x_->ventanas();
        if (!lista) return;
        const DatosVentana* elegida = nullptr;
        for (const DatosVentana& v : *lista) {
            if (v.emergente || v.escritorio || v.pid != pid) continue;
            if (!elegida || (v.visible && !elegida->visible)) elegida = &v;
            if (v.visible) break;
        }
        if (elegida) x_->activar(elegida->id);
    }

    std::vector<Rect> pantallas() override { return x_->pantallas(); }
    bool existeArchivo(const std::string& ruta) override {
        struct stat st {};
        return !ruta.empty() && ::stat(ruta.c_str(), &st) == 0;
    }
    VersionSistema versionSistema() override {
        utsname u{};
        VersionSistema v;
        if (uname(&u) == 0) {
            long a = 0, b = 0, c = 0;
            if (std::sscanf(u.release, "%ld.%ld.%ld", &a, &b, &c) >= 1) v = {a, b, c};
        }
        return v;
    }
    Pid pidPropio() override { return getpid(); }
    Pid pidPadre() override { return getppid(); }

    std::shared_ptr<const DisposicionTeclado> disposicionTeclado() override {
        return teclado_->disposicion();
    }
    // Each character is its own key event here, so a window that takes the keyboard in the
    // middle of a text gets at most the characters of one piece before the focus check.
    std::size_t unidadesPorTexto() const override { return UNIDADES_POR_TEXTO; }

    bool combinacionReservada(std::uint16_t codigo, std::uint64_t banderas) override {
        const auto evdev = evdevDeMac(codigo);
        return evdev && acordeDelServidor(*evdev, banderas);
    }

    // --- Clock and threads -------------------------------------------------------------
    void dormirMicros(std::int64_t microsegundos) override {
        // Whoever waits wants to see what changed meanwhile.
        leidos_.clear();
        olvidarCaches();
        if (microsegundos <= 0) return;
        timespec t{static_cast<time_t>(microsegundos / 1000000),
                   static_cast<long>((microsegundos % 1000000) * 1000)};
        while (nanosleep(&t, &t) != 0) {
        }
    }
    double relojMs() override {
        const auto ahora = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double, std::milli>(ahora).count();
    }
    void encolarEnPrincipal(std::function<void()> trabajo) override {
        cola_.encolar(std::move(trabajo));
    }
    void ejecutarBuclePrincipal() override {
        for (;;) {
            // Between jobs the connections are drained, so nothing the bus or the X server
            // sends unasked piles up while the agent is idle.
            if (auto trabajo = cola_.siguiente(100)) {
                try {
                    trabajo();
                } catch (...) {
                }
            }
            // Readings sent ahead belong to the job that sent them, and so does the silence of
            // an application that did not answer: the next command asks it again.
            olvidarAdelantos();
            bus_->olvidarMudos();
            bus_->vaciar();
            if (!ServidorX::perdido()) {
                try {
                    x_->vaciar();
                } catch (const EscritorioPerdido&) {
                }
            }
            if (ServidorX::perdido()) {
                std::fputs("tulma-manos: se ha perdido la conexión con el servidor X; salgo.\n",
                           stderr);
                terminar(3);
            }
        }
    }
    // The reader thread may still be using the agent's objects: ending without running static
    // destructors keeps it from touching them half destroyed.
    [[noreturn]] void terminar(int estado) override {
        if (accesibilidad_) accesibilidad_->restaurar();
        std::fflush(nullptr);
        std::_Exit(estado);
    }

private:
    // GTK 4 names a widget without a label by its type (GtkMenuButton, AdwGizmo, HistoryView):
    // that is no name a person sees, so it is dropped. A type name is one word of two or more
    // capitalised parts.
    static void sinNombreDeTipo(Nodo& n) {
        if (!n.nombre || n.nombre->size() < 4) return;
        const std::string& s = *n.nombre;
        int partes = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (!std::isalnum(c)) return;
            if (std::isupper(c)) {
                if (i + 1 >= s.size() || !std::islower(static_cast<unsigned char>(s[i + 1])))
                    return;
                ++partes;
            }
        }
        if (partes >= 2 && std::isupper(static_cast<unsigned char>(s[0]))) n.nombre = "";
    }

    int esperaDe(const Objeto& o) const {
        const auto it = esperas_.find(o.bus);
        return it != esperas_.end() ? it->second : ESPERA_POR_DEFECTO_MS;
    }

    // A read whose children's reads go out at once: a depth-first walk then meets each child's
    // replies already there, and runs at the speed of a whole level asked together. A reading
    // sent ahead is used only by the same read of the same object, only while fresh, and never
    // across an effect (every event, action and write drops them all).
    //
    // A long list is read ahead a window of siblings at a time: each sibling's reading taken
    // sends the next one's, so a walk that stops early (its time or its count is up) leaves
    // the application no thousands of calls to answer for nothing.
    // True when the node is part of a page whose states lag behind its layout (see
    // `atrasado`).
    bool leerConAdelanto(const Objeto& o, std::uint32_t partes, Nodo& nodo,
                         bool conHijosEnVista = false) {
        segundasAdelantadas(o);
        const double ahora = relojMs();
        const auto it = adelantos_.find(o);
        std::shared_ptr<std::deque<Objeto>> hermanos;
        // The application's cache, where the focus search of this job has just read it.
        const CacheAplicacion* cache = cacheLeida(o.bus);
        if (it != adelantos_.end() && it->second.partes == partes &&
            ahora - it->second.enviado <= VIGENCIA_ADELANTO_MS) {
            Adelanto a = std::move(it->second);
            adelantos_.erase(it);
            hermanos = a.hermanos;
            nodo = std::move(a.previo);
            if (a.lote2)
                completarSegunda(*bus_, *a.lote2, o, partes, esperaDe(o), nodo);
            else
                completarLectura(*bus_, *a.lote, o, partes, esperaDe(o), nodo, a.omitidas);
            aprender(o, a.omitidas, nodo);
            recordar(o, partes, nodo);
        } else {
            if (it != adelantos_.end()) adelantos_.erase(it);
            leerUno(o, partes, nodo, cache, true);
        }
        if (cache && cache->contiene(o)) ++servidas_[o.bus];
        const bool esAtrasado = atrasado(nodo);
        if (oculto(o, nodo)) {
            // Not on screen, whatever place it gives: no frame, and nothing of it is walked.
            nodo.extension.reset();
            if (nodo.hijos) nodo.hijos->clear();
        }
        if (conHijosEnVista && nodo.hijosEnVista && !nodo.hijos)
            nodo.hijos = enVistaReciente(o, nodo);
        const double enviado = relojMs();
        const auto adelantar = [&](const Objeto& h,
                                   const std::shared_ptr<std::deque<Objeto>>& resto) {
            if (h.bus != o.bus || adelantos_.count(h) || adelantos_.size() >= TOPE_ADELANTOS)
                return;
            Nodo previo;
            const std::uint32_t omitir = conocido(cache, h, partesCompletas(partes), previo);
            auto lote = enviarLectura(*bus_, h, partes, esperaDe(h), omitir, &previo);
            adelantos_.emplace(
                h, Adelanto{partes, enviado, std::move(lote), resto, omitir, std::move(previo)});
        };
        if (hermanos && !hermanos->empty()) {
            const Objeto siguiente = hermanos->front();
            hermanos->pop_front();
            adelantar(vigente(siguiente), hermanos);
        }
        // The nodes the walk will meet next, as the cache foresees them: their reads leave
        // before the replies of their parents come, so a walk down many levels does not wait
        // one round trip for each.
        if (cache && (partes & P_HIJOS)) {
            Prevision& p = prevision(*cache, o, nodo);
            if (const auto lugar = p.lugar.find(o); lugar != p.lugar.end()) {
                const std::size_t hasta =
                    std::min(p.orden.size(), lugar->second + 1 + VENTANA_PREVISTA);
                for (std::size_t i = std::max(p.enviados, lugar->second + 1); i < hasta; ++i) {
                    Nodo ya;
                    if (!recordado(p.orden[i], partesCompletas(partes), ya))
                        adelantar(p.orden[i], nullptr);
                }
                p.enviados = std::max(p.enviados, hasta);
            }
        }
        // Nothing below a password field is read, not even ahead of a walk that will not go there.
        if ((partes & P_HIJOS) && nodo.hijos && !nodo.hijos->empty() &&
            nodo.rol != ATSPI_ROLE_PASSWORD_TEXT) {
            const std::size_t n = nodo.hijos->size();
            const std::size_t primeros = std::min(n, VENTANA_ADELANTO);
            auto resto = std::make_shared<std::deque<Objeto>>(
                nodo.hijos->begin() + static_cast<long>(primeros), nodo.hijos->end());
            for (std::size_t i = 0; i < primeros; ++i) adelantar(vigente((*nodo.hijos)[i]), resto);
        }
        bus_->enviarYa();
        return esAtrasado;
    }

    // The second rounds of the reads sent ahead of the walk, from `o` on in the order foreseen,
    // leave as soon as their first rounds have come (replies come in order: the first still
    // on its way ends the pass), so a text's or a control's second round costs the walk no
    // round trip of its own.
    void segundasAdelantadas(const Objeto& o) {
        const auto lugar = prevision_.lugar.find(o);
        if (lugar == prevision_.lugar.end()) return;
        bus_->recoger();
        std::size_t i = std::max(prevision_.avanzados, lugar->second + 1);
        bool enviadas = false;
        for (; i < prevision_.enviados; ++i) {
            const auto it = adelantos_.find(prevision_.orden[i]);
            if (it == adelantos_.end() || it->second.lote2) continue;
            Adelanto& a = it->second;
            if (!a.lote->completo()) break;
            a.lote2 = adelantarSegunda(*bus_, *a.lote, it->first, a.partes, esperaDe(it->first),
                                       a.previo, a.omitidas);
            enviadas = enviadas || a.lote2;
        }
        prevision_.avanzados = i;
        if (enviadas) bus_->enviarYa();
    }

    // The order in which a walk from a window meets its nodes, as the application's cache
    // foresees it: depth first through the children the cache lists (`hijosPrevistos`), into
    // none it says are hidden or that manage their descendants, and below no text or editable
    // object (its role is read afresh, and nothing below a password field is ever read). Only
    // reads sent ahead rest on it: what the walk takes is what it reads.
    struct Prevision {
        std::vector<Objeto> orden;
        std::map<Objeto, std::size_t> lugar;
        std::size_t enviados = 0;   // the first place whose read has not been sent ahead
        std::size_t avanzados = 0;  // the first place whose second round may still be sent
    };
    Prevision& prevision(const CacheAplicacion& cache, const Objeto& o, const Nodo& nodo) {
        if (prevision_.lugar.count(o) || !nodo.rol || !esVentana(*nodo.rol) || !cache.contiene(o))
            return prevision_;
        prevision_ = Prevision{};
        std::vector<std::pair<Objeto, int>> pila = {{o, 0}};
        while (!pila.empty() && prevision_.orden.size() < TOPE_CACHE) {
            auto [actual, nivel] = std::move(pila.back());
            pila.pop_back();
            if (prevision_.lugar.count(actual)) continue;  // a list that loops
            prevision_.lugar.emplace(actual, prevision_.orden.size());
            prevision_.orden.push_back(actual);
            Nodo n;
            const std::uint32_t dadas = cache.rellenar(actual, P_ROL | P_ESTADOS | P_INTERFACES, n);
            const auto* hijos = cache.hijosPrevistos(actual);
            if (!hijos || nivel + 1 >= TOPE_NIVELES_PREVISTOS || !(dadas & P_ROL) ||
                (n.interfaces & I_TEXTO_EDITABLE) || !hijosEnumerables(n) ||
                (actual != o && oculto(actual, n)))
                continue;
            for (auto it = hijos->rbegin(); it != hijos->rend(); ++it)
                pila.push_back({*it, nivel + 1});
        }
        return prevision_;
    }

    // --- Containers read as they show ----------------------------------------------------
    // A container that manages its descendants (a spreadsheet, a word processor's document, a
    // long list) makes an object for every child it is asked for: its children are taken from
    // what lies in its extents. With the table interface, the cells from the one at its top
    // left corner to the one at its bottom right, asked by row and column; otherwise the
    // children hit down its middle, all asked at once.
    std::vector<Objeto> hijosEnVista(const Objeto& o, const Nodo& nodo) {
        if (!nodo.extension || nodo.extension->ancho < 1 || nodo.extension->alto < 1) return {};
        // What shows of it: its extents within those of the containers around it (a list
        // inside a scrolled pane is as tall as all its rows).
        Rect e = *nodo.extension;
        std::optional<Objeto> padre = nodo.padre;
        for (int i = 0; i < NIVELES_RECORTE_EN_VISTA && padre && padre->bus == o.bus &&
                        padre->ruta != RUTA_RAIZ;
             ++i) {
            Nodo p;
            leerUno(*padre, P_ACCESIBLE | P_ROL | P_EXTENSION, p);
            if (!p.vivo || (p.rol && esVentana(*p.rol))) break;
            if (p.extension) {
                const double x0 = std::max(e.x, p.extension->x), y0 = std::max(e.y, p.extension->y);
                const double x1 = std::min(e.x + e.ancho, p.extension->x + p.extension->ancho);
                const double y1 = std::min(e.y + e.alto, p.extension->y + p.extension->alto);
                if (x1 - x0 < 1 || y1 - y0 < 1) return {};
                e = Rect{x0, y0, x1 - x0, y1 - y0};
            }
            padre = p.padre;
        }
        const int espera = esperaDe(o);
        // The coordinates the extents came in: the screen's, or GTK 4's window.
        const std::uint32_t coordenadas =
            esGtk4(o.bus) ? ATSPI_COORD_TYPE_WINDOW : ATSPI_COORD_TYPE_SCREEN;
        if (nodo.interfaces & I_TABLA) {
            if (auto celdas = celdasEnVista(o, e, espera, coordenadas)) return *celdas;
        }
        // Every few pixels down its middle, all asked at once: an application that answers
        // slowly, or lies about where its children are, holds the search no longer than
        // `TOPE_MS_EN_VISTA`, and is not taken for silent when it does (the probes found by then
        // are the part in view).
        std::vector<Objeto> vistos;
        const double x = e.x + e.ancho / 2;
        // The probes reach its bottom however tall it is: further apart where it is taller
        // than they cover a few pixels apart.
        const double paso = std::max(PASO_EN_VISTA, e.alto / TOPE_SONDEOS_EN_VISTA);
        Bus::Lote lote(*bus_, false);
        const int esperaSondeos = std::min(espera, static_cast<int>(TOPE_MS_EN_VISTA));
        for (int i = 0; i < TOPE_SONDEOS_EN_VISTA && e.y + 1 + paso * i < e.y + e.alto; ++i) {
            Llamada l(o, "org.a11y.atspi.Component", "GetAccessibleAtPoint");
            l.entero(static_cast<std::int32_t>(x))
                .entero(static_cast<std::int32_t>(e.y + 1 + paso * i))
                .natural(coordenadas);
            lote.enviar(std::move(l), esperaSondeos);
        }
        lote.esperar();
        for (std::size_t i = 0; i < lote.tamano(); ++i) {
            auto h = objetoEnPunto(lote.respuesta(i), o);
            if (h && std::find(vistos.begin(), vistos.end(), *h) == vistos.end())
                vistos.push_back(std::move(*h));
        }
        return vistos;
    }

    // The child a container's hit-test answered: its own object, never itself or another
    // connection's.
    static std::optional<Objeto> objetoEnPunto(DBusMessage* respuesta, const Objeto& o) {
        DBusMessageIter it;
        if (!primerArgumento(respuesta, it)) return std::nullopt;
        auto h = leer::objeto(it, o.bus);
        if (!h || h->bus != o.bus || h->ruta == RUTA_NULA || h->ruta.empty() || *h == o)
            return std::nullopt;
        return h;
    }

    // The part in view read a moment ago in the same job is not read again.
    std::vector<Objeto> enVistaReciente(const Objeto& o, const Nodo& nodo) {
        const double ahora = relojMs();
        if (const auto it = enVista_.find(o);
            it != enVista_.end() && ahora - it->second.first <= VIGENCIA_LEIDO_MS)
            return it->second.second;
        auto hijos = hijosEnVista(o, nodo);
        if (enVista_.size() > 1000) enVista_.clear();
        enVista_[o] = {relojMs(), hijos};
        return hijos;
    }

    // The cells of a table between the one at its top left and the one at its bottom right.
    std::optional<std::vector<Objeto>> celdasEnVista(const Objeto& o, const Rect& e, int espera,
                                                     std::uint32_t coordenadas) {
        constexpr const char* TABLA = "org.a11y.atspi.Table";
        using Celda = std::optional<std::pair<std::int64_t, std::int64_t>>;
        // The row and column of the cell at each point, asked of all the points together: the
        // cells hit, their places among the table's children, and those places' rows and
        // columns, a round each.
        const auto filasYColumnas = [&](const std::vector<Punto>& puntos) {
            std::vector<Celda> r(puntos.size());
            std::vector<std::optional<Objeto>> celdas(puntos.size());
            Bus::Lote golpes(*bus_);
            for (const Punto& p : puntos)
                golpes.enviar(
                    std::move(Llamada(o, "org.a11y.atspi.Component", "GetAccessibleAtPoint")
                                  .entero(static_cast<std::int32_t>(p.x))
                                  .entero(static_cast<std::int32_t>(p.y))
                                  .natural(coordenadas)),
                    espera);
            golpes.esperar();
            for (std::size_t k = 0; k < puntos.size(); ++k)
                celdas[k] = objetoEnPunto(golpes.respuesta(k), o);
            Bus::Lote indices(*bus_);
            std::vector<std::size_t> conCelda;
            for (std::size_t k = 0; k < puntos.size(); ++k)
                if (celdas[k]) {
                    indices.enviar(
                        Llamada(*celdas[k], "org.a11y.atspi.Accessible", "GetIndexInParent"),
                        espera);
                    conCelda.push_back(k);
                }
            if (conCelda.empty()) return r;
            indices.esperar();
            Bus::Lote lugares(*bus_);
            std::vector<std::size_t> conIndice;
            for (std::size_t j = 0; j < conCelda.size(); ++j) {
                DBusMessageIter it;
                if (!primerArgumento(indices.respuesta(j), it)) continue;
                const auto i = leer::entero(it);
                if (!i || *i < 0 || *i > INT32_MAX) continue;
                for (const char* m : {"GetRowAtIndex", "GetColumnAtIndex"})
                    lugares.enviar(
                        std::move(Llamada(o, TABLA, m).entero(static_cast<std::int32_t>(*i))),
                        espera);
                conIndice.push_back(conCelda[j]);
            }
            if (conIndice.empty()) return r;
            lugares.esperar();
            for (std::size_t j = 0; j < conIndice.size(); ++j) {
                DBusMessageIter a, b;
                if (!primerArgumento(lugares.respuesta(2 * j), a) ||
                    !primerArgumento(lugares.respuesta(2 * j + 1), b))
                    continue;
                const auto fila = leer::entero(a), columna = leer::entero(b);
                if (fila && columna && *fila >= 0 && *columna >= 0)
                    r[conIndice[j]] = std::pair{*fila, *columna};
            }
            return r;
        };
        // A header row or column may lie at a corner: a little further in, where the corner
        // itself gave no cell.
        const auto cercaDeArriba = [&](int i) { return Punto{e.x + 2 + 20 * i, e.y + 2 + 20 * i}; };
        const auto cercaDeAbajo = [&](int i) {
            return Punto{e.x + e.ancho - 3 - 20 * i, e.y + e.alto - 3 - 20 * i};
        };
        const auto esquinas = filasYColumnas({cercaDeArriba(0), cercaDeAbajo(0)});
        Celda desde = esquinas[0], hasta = esquinas[1];
        // The first cell found going in from each corner that gave none.
        const auto haciaDentro = [&](Celda& celda, const auto& cerca) {
            if (celda) return;
            std::vector<Punto> puntos;
            for (int i = 1; i < 4; ++i) puntos.push_back(cerca(i));
            for (const Celda& c : filasYColumnas(puntos))
                if (!celda) celda = c;
        };
        haciaDentro(desde, cercaDeArriba);
        haciaDentro(hasta, cercaDeAbajo);
        if (!desde || !hasta || hasta->first < desde->first || hasta->second < desde->second)
            return std::nullopt;
        const std::int64_t columnas = hasta->second - desde->second + 1;
        const std::int64_t filas = std::min(hasta->first - desde->first + 1,
                                            std::max<std::int64_t>(1, TOPE_EN_VISTA / columnas));
        const std::int64_t porFila = std::min(columnas, TOPE_EN_VISTA);
        Bus::Lote lote(*bus_);
        for (std::int64_t f = 0; f < filas; ++f)
            for (std::int64_t c = 0; c < porFila; ++c)
                lote.enviar(std::move(Llamada(o, TABLA, "GetAccessibleAt")
                                          .entero(static_cast<std::int32_t>(desde->first + f))
                                          .entero(static_cast<std::int32_t>(desde->second + c))),
                            espera);
        lote.esperar();
        std::vector<Objeto> celdas;
        celdas.reserve(lote.tamano());
        tablasEnVista_.insert(o);
        for (std::size_t i = 0; i < lote.tamano(); ++i) {
            DBusMessageIter it;
            if (!primerArgumento(lote.respuesta(i), it)) continue;
            auto c = leer::objeto(it, o.bus);
            if (!c || c->bus != o.bus || c->ruta == RUTA_NULA || c->ruta.empty()) continue;
            const auto f = static_cast<std::int64_t>(i) / porFila;
            const auto k = static_cast<std::int64_t>(i) % porFila;
            celdas.push_back(celdaUnica(o, desde->first + f, desde->second + k, *c));
        }
        return celdas;
    }

    // The first object of a cell stands for it; the latest one is the one read, since each
    // holds the cell as it was when it was made.
    Objeto celdaUnica(const Objeto& tabla, std::int64_t fila, std::int64_t columna,
                      const Objeto& celda) {
        if (celdas_.size() > 100000) {
            celdas_.clear();
            vigentes_.clear();
        }
        Objeto unica = celdas_.try_emplace({tabla, fila, columna}, celda).first->second;
        vigentes_[unica] = celda;
        return unica;
    }

    const Objeto& vigente(const Objeto& o) const {
        const auto it = vigentes_.find(o);
        return it != vigentes_.end() ? it->second : o;
    }

    // The object that stands for a cell of a table read as it shows, found elsewhere (under a
    // point, or with the focus); any other object as it is.
    Objeto comoCelda(const Objeto& o) {
        Nodo n;
        leerUno(o, P_ACCESIBLE, n);
        if (!n.padre || !tablasEnVista_.count(*n.padre)) return o;
        const Objeto& tabla = *n.padre;
        const int espera = esperaDe(o);
        Mensaje r =
            bus_->llamar(Llamada(o, "org.a11y.atspi.Accessible", "GetIndexInParent"), espera);
        DBusMessageIter it;
        if (!primerArgumento(r.get(), it)) return o;
        const auto i = leer::entero(it);
        if (!i || *i < 0 || *i > INT32_MAX) return o;
        Bus::Lote lote(*bus_);
        for (const char* m : {"GetRowAtIndex", "GetColumnAtIndex"})
            lote.enviar(std::move(Llamada(tabla, "org.a11y.atspi.Table", m)
                                      .entero(static_cast<std::int32_t>(*i))),
                        espera);
        lote.esperar();
        DBusMessageIter a, b;
        if (!primerArgumento(lote.respuesta(0), a) || !primerArgumento(lote.respuesta(1), b))
            return o;
        const auto fila = leer::entero(a), columna = leer::entero(b);
        if (!fila || !columna || *fila < 0 || *columna < 0) return o;
        return celdaUnica(tabla, *fila, *columna, o);
    }

    // A page whose tree the browser is still building, seen on Firefox right after it starts:
    // its document BUSY or STALE while it loads; then, loaded, showing but with no place on
    // screen yet; and a frame that shows (the tab's content, an iframe) before its document is
    // attached: without children, or with a placeholder of no role. Only what shows counts: a
    // background tab's page may load for as long as it likes.
    bool aMedioConstruir(const Objeto& o, const Nodo& n, std::uint32_t partes) {
        if (!n.rol || !tieneEstado(n, ATSPI_STATE_SHOWING)) return false;
        const bool documento =
            *n.rol == ATSPI_ROLE_DOCUMENT_WEB || *n.rol == ATSPI_ROLE_DOCUMENT_FRAME;
        if (documento && (tieneEstado(n, ATSPI_STATE_BUSY) || tieneEstado(n, ATSPI_STATE_STALE) ||
                          ((partes & P_EXTENSION) && !n.extension)))
            return true;
        return (partes & P_HIJOS) && n.hijos && *n.rol == ATSPI_ROLE_INTERNAL_FRAME &&
               ningunHijo(o, *n.hijos, P_ROL,
                          [](const Nodo& h) { return h.rol && *h.rol != ATSPI_ROLE_INVALID; });
    }

    // A page laid out whose states lag behind (Firefox, a moment after the load): a part of
    // it not showing, though it lies inside the page's frame, which shows. Scrolled out of
    // view it would lie outside. The page is the one just read above it.
    bool atrasado(const Nodo& n) const {
        if (!n.conEstados || tieneEstado(n, ATSPI_STATE_SHOWING) || !n.extension ||
            n.extension->ancho <= 0 || n.extension->alto <= 0 || !n.padre)
            return false;
        const auto it = leidos_.find(*n.padre);
        if (it == leidos_.end()) return false;
        const Nodo& p = it->second.nodo;
        if (!p.rol || (*p.rol != ATSPI_ROLE_DOCUMENT_WEB && *p.rol != ATSPI_ROLE_DOCUMENT_FRAME) ||
            !tieneEstado(p, ATSPI_STATE_SHOWING) || !p.extension)
            return false;
        const Rect& a = *n.extension;
        const Rect& b = *p.extension;
        return a.x < b.x + b.ancho && b.x < a.x + a.ancho && a.y < b.y + b.alto &&
               b.y < a.y + a.alto;
    }

    // Whether no child of `o` passes `prueba`, read with `partes` a few at a time until one
    // does.
    template <typename Prueba>
    bool ningunHijo(const Objeto& o, const std::vector<Objeto>& hijos, std::uint32_t partes,
                    Prueba&& prueba) {
        std::vector<Nodo> nodos;
        for (std::size_t i = 0; i < hijos.size(); i += VENTANA_ADELANTO) {
            const auto desde = hijos.begin() + static_cast<long>(i);
            const std::vector<Objeto> tanda(
                desde, desde + static_cast<long>(std::min(VENTANA_ADELANTO, hijos.size() - i)));
            leerNodos(*bus_, tanda, partes, esperaDe(o), nodos);
            if (std::any_of(nodos.begin(), nodos.end(), prueba)) return false;
        }
        return true;
    }

    // An element the toolkit says is not showing (a hidden menu bar, a background tab's page,
    // a collapsed panel). GTK 4 gives VISIBLE without SHOWING on containers it shows, so there
    // VISIBLE counts too, and GTK 3 drops SHOWING from a viewport scrolled further than its own
    // height while its rows in view still show. Windows and the application are never hidden
    // here: a minimized window is still one to list and bring back.
    bool oculto(const Objeto& o, const Nodo& n) {
        if (!n.conEstados || !n.rol || esVentana(*n.rol) || o.ruta == RUTA_RAIZ ||
            *n.rol == ATSPI_ROLE_VIEWPORT)
            return false;
        if (tieneEstado(n, ATSPI_STATE_SHOWING)) return false;
        return !(tieneEstado(n, ATSPI_STATE_VISIBLE) && esGtk4(o.bus));
    }

    void olvidarAdelantos() {
        adelantos_.clear();
        enVista_.clear();
        geometrias_.clear();
        leidos_.clear();
        olvidarCaches();
    }

    // Drops the caches read. One that served a walk fewer than a third of the objects it
    // listed lists much more than the application's windows show: that application is walked
    // node by node from then on, the whole list costing more than a walk of one window.
    void olvidarCaches() {
        for (const auto& [bus, servidas] : servidas_)
            if (const auto it = caches_.find(bus); it != caches_.end() && it->second.second) {
                const std::size_t tamano = it->second.second->tamano();
                if (tamano > TOPE_CACHE_PEQUENA && servidas * 3 < tamano) sinCache_.insert(bus);
            }
        servidas_.clear();
        caches_.clear();
        prevision_ = Prevision{};
    }

    // A node read a moment ago in the same job, with no effect and no wait since, is not
    // asked again: the naming rules and checks read the nodes the walk has just read. What the
    // application's cache gives of it, when one is passed, is not asked either.
    //
    // A walk's read (`recorrido`) also takes the object's interfaces where an earlier walk
    // read them: an object's interfaces are those of its kind for as long as it lives, and its
    // path is never given to another object of the same connection.
    void leerUno(const Objeto& o, std::uint32_t partes, Nodo& nodo,
                 const CacheAplicacion* cache = nullptr, bool recorrido = false) {
        partes = partesCompletas(partes);
        if (recordado(o, partes, nodo)) return;
        if (cache || recorrido) {
            nodo = Nodo{};
            const std::uint32_t omitir =
                recorrido ? conocido(cache, o, partes, nodo) : cache->rellenar(o, partes, nodo);
            if (omitir) {
                auto lote = enviarLectura(*bus_, o, partes, esperaDe(o), omitir, &nodo);
                completarLectura(*bus_, *lote, o, partes, esperaDe(o), nodo, omitir);
                if (recorrido) aprender(o, omitir, nodo);
                recordar(o, partes, nodo);
                return;
            }
        }
        std::vector<Nodo> nodos;
        leerNodos(*bus_, {o}, partes, esperaDe(o), nodos);
        nodo = std::move(nodos[0]);
        if (recorrido) aprender(o, 0, nodo);
        recordar(o, partes, nodo);
    }

    // What is known of a node before a walk's read of it: what the application's cache gives,
    // the states and children the focus search has just read, and its interfaces where an
    // earlier walk read them. Returns the parts filled in `nodo`.
    std::uint32_t conocido(const CacheAplicacion* cache, const Objeto& o, std::uint32_t partes,
                           Nodo& nodo) {
        std::uint32_t omitir = cache ? cache->rellenar(o, partes, nodo) : 0;
        // The states and children the focus search of this job has read, kept for one walk as
        // the cache is.
        if (const auto it = leidos_.find(o);
            it != leidos_.end() && relojMs() - it->second.cuando <= VIGENCIA_CACHE_MS) {
            const Nodo& l = it->second.nodo;
            std::uint32_t dados = it->second.partes & partes & (P_ESTADOS | P_HIJOS) & ~omitir;
            if (!l.conEstados) dados &= ~P_ESTADOS;
            if (!l.hijos) dados &= ~P_HIJOS;
            if (dados & P_ESTADOS) {
                nodo.estados = l.estados;
                nodo.conEstados = true;
            }
            if (dados & P_HIJOS) nodo.hijos = l.hijos;
            omitir |= dados;
        }
        if ((partes & P_INTERFACES) && !(omitir & P_INTERFACES))
            if (const auto it = interfaces_.find(o); it != interfaces_.end()) {
                nodo.interfaces = it->second;
                nodo.conInterfaces = true;
                omitir |= P_INTERFACES;
            }
        return omitir;
    }

    // Keeps the interfaces a walk's read asked of the application.
    void aprender(const Objeto& o, std::uint32_t omitidas, const Nodo& nodo) {
        if ((omitidas & P_INTERFACES) || !nodo.vivo || !nodo.conInterfaces) return;
        if (interfaces_.size() >= TOPE_LEIDOS) interfaces_.clear();
        interfaces_[o] = nodo.interfaces;
    }

    bool recordado(const Objeto& o, std::uint32_t partes, Nodo& nodo) {
        const auto it = leidos_.find(o);
        if (it == leidos_.end() || (it->second.partes & partes) != partes ||
            relojMs() - it->second.cuando > VIGENCIA_LEIDO_MS)
            return false;
        nodo = it->second.nodo;
        return true;
    }

    void recordar(const Objeto& o, std::uint32_t partes, const Nodo& nodo) {
        if (!nodo.vivo) return;
        if (leidos_.size() >= TOPE_LEIDOS) leidos_.clear();
        leidos_[o] = Leido{partes, relojMs(), nodo};
    }

    // The same where nothing of the node is kept yet (a search's few parts never replace a
    // fuller read).
    void recordarNuevo(const Objeto& o, std::uint32_t partes, const Nodo& nodo) {
        if (!leidos_.count(o)) recordar(o, partes, nodo);
    }

    static bool respuestaVerdadera(const Mensaje& r) {
        DBusMessageIter it;
        if (!primerArgumento(r.get(), it)) return false;
        const auto b = leer::booleano(it);
        return b && *b;
    }

    // The index of the action that presses the element: click, press or activate, in that
    // order of preference. GTK 3 lists its actions under localized names; each action's own
    // name is asked as well, all in one round, when the list names none of them.
    std::optional<std::int32_t> accionPulsar(const Objeto& o, const Nodo& nodo) {
        if (!(nodo.interfaces & I_ACCION)) return std::nullopt;
        Mensaje r = bus_->llamar(Llamada(o, "org.a11y.atspi.Action", "GetActions"), esperaDe(o));
        DBusMessageIter it;
        if (!primerArgumento(r.get(), it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
            return std::nullopt;
        DBusMessageIter a;
        dbus_message_iter_recurse(&it, &a);
        std::vector<std::string> nombres;
        while (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRUCT && nombres.size() < 64) {
            DBusMessageIter s;
            dbus_message_iter_recurse(&a, &s);
            nombres.push_back(leer::cadena(s).value_or(""));
            dbus_message_iter_next(&a);
        }
        const auto elegir =
            [](const std::vector<std::string>& lista) -> std::optional<std::int32_t> {
            std::optional<std::int32_t> mejor;
            int rango = 99;
            for (std::size_t i = 0; i < lista.size(); ++i) {
                std::string n = lista[i];
                std::transform(n.begin(), n.end(), n.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                const int r2 = n == "click" ? 0 : n == "press" ? 1 : n == "activate" ? 2 : 99;
                if (r2 < rango) {
                    rango = r2;
                    mejor = static_cast<std::int32_t>(i);
                }
            }
            return mejor;
        };
        if (const auto i = elegir(nombres)) return i;
        Bus::Lote lote(*bus_);
        for (std::size_t i = 0; i < nombres.size(); ++i)
            lote.enviar(std::move(Llamada(o, "org.a11y.atspi.Action", "GetName")
                                      .entero(static_cast<std::int32_t>(i))),
                        esperaDe(o));
        lote.esperar();
        for (std::size_t i = 0; i < nombres.size(); ++i) {
            DBusMessageIter j;
            nombres[i] = primerArgumento(lote.respuesta(i), j) ? leer::cadena(j).value_or("") : "";
        }
        return elegir(nombres);
    }

    // --- The system-wide element -------------------------------------------------------
    Valor atributoSistema(const std::string& a) {
        if (a == "AXRole") return Valor::deCadena("AXSystemWide");
        if (a == "AXFocusedApplication" || a == "AXFocusedUIElement") {
            const auto delante = aplicacionDelante();
            if (!delante) return Valor::deError(errorax::sinValor);
            const auto bus = busDePid(delante->pid);
            if (!bus) return Valor::deError(errorax::sinValor);
            if (a == "AXFocusedApplication")
                return Valor::deElemento(elementoDe({*bus, RUTA_RAIZ}));
            if (auto foco = focoDe(*bus)) return Valor::deElemento(elementoDe(*foco));
            return Valor::deError(errorax::sinValor);
        }
        return Valor::deError(errorax::atributoNoAdmitido);
    }

    // Attributes that need more than the node itself: its application, its window, the
    // window manager.
    std::optional<Valor> atributoEspecial(const Objeto& o, const Nodo& nodo, const std::string& a) {
        const bool esApp = nodo.rol == ATSPI_ROLE_APPLICATION;
        if (a == "AXWindows" || a == "AXMainWindow" || a == "AXFocusedWindow") {
            if (!esApp) return Valor::deError(errorax::atributoNoAdmitido);
            const auto ventanas = ventanasDeApp(o.bus);
            if (a == "AXWindows") {
                Valor v;
                v.tipo = TipoValor::Lista;
                for (const Objeto& w : ventanas)
                    v.lista.push_back(Valor::deElemento(elementoDe(w)));
                return v;
            }
            if (ventanas.empty()) return Valor::deError(errorax::sinValor);
            return Valor::deElemento(elementoDe(ventanas.front()));
        }
        if (a == "AXFocusedUIElement") {
            if (!esApp) return Valor::deError(errorax::atributoNoAdmitido);
            if (auto foco = focoDe(o.bus)) return Valor::deElemento(elementoDe(*foco));
            return Valor::deError(errorax::sinValor);
        }
        if (a == "AXFrontmost") {
            if (!esApp) return Valor::deError(errorax::atributoNoAdmitido);
            const auto delante = aplicacionDelante();
            const auto pid = bus_->pidDeNombre(o.bus);
            return Valor::deBooleano(delante && pid && delante->pid == *pid);
        }
        if (a == "AXWindow") {
            if (esApp) return Valor::deError(errorax::atributoNoAdmitido);
            if (nodo.rol && esVentana(*nodo.rol)) return Valor::deElemento(elementoDe(o));
            if (auto w = superior(o, nodo)) return Valor::deElemento(elementoDe(*w));
            return Valor::deError(errorax::sinValor);
        }
        if (a == "AXParent" && nodo.rol && esVentana(*nodo.rol)) {
            // A window's parent is its application, as on the other desktops.
            return Valor::deElemento(elementoDe({o.bus, RUTA_RAIZ}));
        }
        if (a == "AXMinimized" && nodo.rol && esVentana(*nodo.rol) &&
            !tieneEstado(nodo, ATSPI_STATE_ICONIFIED)) {
            // GTK 4 does not report ICONIFIED: the window manager knows.
            if (const auto v = ventanaXDe(o, nodo))
                if (const auto d = x_->datos(*v)) return Valor::deBooleano(d->minimizada);
        }
        if (a == "AXEnhancedUserInterface" || a == "AXManualAccessibility" ||
            a == "AXDefaultButton" || a == "AXURL")
            return Valor::deError(errorax::atributoNoAdmitido);
        return std::nullopt;
    }

    // The application's windows, the active one first, then those on screen. The window the
    // X server says has the keyboard comes before them all when it is this application's: GTK 4
    // gives a modal dialog neither the showing nor the active state.
    std::vector<Objeto> ventanasDeApp(const std::string& bus) {
        Nodo raiz;
        const CacheAplicacion* cache = cacheLeida(bus);
        leerUno({bus, RUTA_RAIZ}, P_HIJOS, raiz, cache);
        if (!raiz.hijos) return {};
        std::vector<Nodo> nodos;
        // The extents too: the window with the keyboard is matched by its size.
        const std::uint32_t partes = P_ACCESIBLE | P_ROL | P_ESTADOS | P_EXTENSION;
        if (cache)
            leerNivel(bus, *raiz.hijos, partes, esperaDe({bus, RUTA_RAIZ}), nodos);
        else
            leerNodos(*bus_, *raiz.hijos, partes, esperaDe({bus, RUTA_RAIZ}), nodos);
        const std::optional<std::size_t> conTeclado = ventanaConTeclado(bus, nodos);
        std::vector<std::pair<int, Objeto>> orden;
        for (std::size_t i = 0; i < nodos.size(); ++i) {
            const Nodo& n = nodos[i];
            if (!n.rol || !esVentana(*n.rol)) continue;
            const bool activa = tieneEstado(n, ATSPI_STATE_ACTIVE);
            const bool muestra =
                tieneEstado(n, ATSPI_STATE_SHOWING) || tieneEstado(n, ATSPI_STATE_VISIBLE);
            const bool minimizada = tieneEstado(n, ATSPI_STATE_ICONIFIED);
            if (conTeclado == i) {
                orden.push_back({-1, (*raiz.hijos)[i]});
                continue;
            }
            if (!muestra && !minimizada) continue;
            orden.push_back({activa ? 0 : muestra ? 1 : 2, (*raiz.hijos)[i]});
        }
        std::stable_sort(orden.begin(), orden.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Objeto> r;
        r.reserve(orden.size());
        for (auto& [_, o] : orden) r.push_back(std::move(o));
        return r;
    }

    // Which of an application's accessible windows is the X window that has the keyboard: the
    // one with its title, then its size. None when that window is another process's, or when
    // no accessible window matches it by title or size.
    std::optional<std::size_t> ventanaConTeclado(const std::string& bus,
                                                 const std::vector<Nodo>& nodos) {
        const VentanaX activa = x_->ventanaActiva();
        if (!activa) return std::nullopt;
        const auto pid = bus_->pidDeNombre(bus);
        const auto datos = x_->datos(activa);
        if (!pid || !datos || !datos->pid || *datos->pid != *pid || !datos->visible)
            return std::nullopt;
        const bool gtk4 = esGtk4(bus);
        std::optional<std::size_t> mejor;
        int puntos = 1;
        for (std::size_t i = 0; i < nodos.size(); ++i) {
            const Nodo& n = nodos[i];
            if (!n.rol || !esVentana(*n.rol)) continue;
            int p = 0;
            if (n.nombre && datos->titulo && !n.nombre->empty() && *n.nombre == *datos->titulo)
                p += 4;
            if (n.extension) {
                const Rect& r = gtk4 ? datos->cliente : datos->marco;
                if (std::abs(r.ancho - n.extension->ancho) < 2 &&
                    std::abs(r.alto - n.extension->alto) < 2)
                    p += 2;
            }
            if (p > puntos) {
                puntos = p;
                mejor = i;
            }
        }
        return mejor;
    }

    // The window (top-level object) an object lies in, walking up its parents.
    std::optional<Objeto> superior(const Objeto& o, const Nodo& nodo) {
        if (const auto it = superiores_.find(o); it != superiores_.end()) return it->second;
        Objeto actual = o;
        std::optional<Objeto> padre = nodo.padre;
        std::optional<std::uint32_t> rol = nodo.rol;
        std::vector<Objeto> camino;
        for (int i = 0;; ++i) {
            // Ancestors beyond the reach: which window holds it is not known.
            if (i == TOPE_ANTEPASADOS) return std::nullopt;
            if (rol && esVentana(*rol)) break;
            if (!padre || padre->ruta == RUTA_NULA || padre->bus != o.bus) return std::nullopt;
            if (padre->ruta == RUTA_RAIZ) break;  // the application: `actual` is its window
            camino.push_back(actual);
            if (const auto it = superiores_.find(*padre); it != superiores_.end()) {
                actual = it->second;
                break;
            }
            actual = *padre;
            Nodo n;
            leerUno(actual, P_ACCESIBLE | P_ROL, n);
            if (!n.vivo) return std::nullopt;
            padre = n.padre;
            rol = n.rol;
        }
        if (superiores_.size() > 50000) superiores_.clear();
        for (const Objeto& c : camino) superiores_[c] = actual;
        return actual;
    }

    // The focused element of an application: its active window searched level by level, every
    // node of a level asked at once, into the children of the nodes that show. A focused
    // element may hold another focused one (a word processor reports its document's panel
    // and the paragraph with the caret): the search goes on inside it, and the deepest wins.
    // A container read as it shows is searched through its part in view (a spreadsheet's
    // table is focused, and so is its active cell).
    std::optional<Objeto> focoDe(const std::string& bus) {
        // The cache read here serves this job's walk as well.
        const CacheAplicacion* cache = cacheDe(bus);
        const auto ventanas = ventanasDeApp(bus);
        if (ventanas.empty()) return std::nullopt;
        if (cache) adelantarBusqueda(*cache, ventanas.front());
        std::vector<Objeto> nivel = {ventanas.front()};
        std::size_t vistos = 0;
        const int espera = esperaDe({bus, RUTA_RAIZ});
        std::optional<Objeto> hallado;
        int nivelesDentro = 0;  // searched below the focused element found last
        while (!nivel.empty() && vistos < TOPE_BUSQUEDA_FOCO &&
               nivelesDentro < NIVELES_BAJO_EL_FOCO) {
            if (hallado) ++nivelesDentro;
            std::vector<Nodo> nodos;
            leerNivel(bus, nivel, PARTES_BUSQUEDA_FOCO, espera, nodos);
            vistos += nivel.size();
            const auto hijos = [&](std::size_t i) -> std::vector<Objeto> {
                const Nodo& n = nodos[i];
                if (n.hijosEnVista) {
                    Nodo conExtension;
                    leerUno(nivel[i], P_EXTENSION | P_INTERFACES, conExtension);
                    return enVistaReciente(nivel[i], conExtension);
                }
                if (!n.hijos) return {};
                // A list of thousands of rows is searched no further than its first rows.
                const std::size_t tope = std::min<std::size_t>(n.hijos->size(), 500);
                return {n.hijos->begin(), n.hijos->begin() + static_cast<long>(tope)};
            };
            std::vector<Objeto> siguiente;
            bool enEsteNivel = false;
            for (std::size_t i = 0; i < nodos.size() && !enEsteNivel; ++i) {
                if (!tieneEstado(nodos[i], ATSPI_STATE_FOCUSED) || nivel[i] == ventanas.front())
                    continue;
                hallado = nivel[i];
                nivelesDentro = 0;
                enEsteNivel = true;
                siguiente = hijos(i);
            }
            for (std::size_t i = 0; i < nodos.size() && !enEsteNivel; ++i) {
                const Nodo& n = nodos[i];
                // GTK 4 reports VISIBLE without SHOWING on its containers.
                if (!tieneEstado(n, ATSPI_STATE_SHOWING) && !tieneEstado(n, ATSPI_STATE_VISIBLE))
                    continue;
                auto h = hijos(i);
                siguiente.insert(siguiente.end(), h.begin(), h.end());
            }
            nivel = std::move(siguiente);
        }
        // What was sent ahead for the levels not searched is dropped.
        std::erase_if(adelantos_,
                      [](const auto& a) { return a.second.partes == PARTES_BUSQUEDA_FOCO; });
        if (hallado) return comoCelda(*hallado);
        return hallado;
    }

    // What the focus search reads of each node.
    static constexpr std::uint32_t PARTES_BUSQUEDA_FOCO = P_ESTADOS | P_HIJOS;

    // The reads of every level the focus search may go through, as the application's cache
    // foresees them, all sent at once where the cache does not give them whole (GTK 4's
    // children): the search then waits one round trip, not one per level.
    void adelantarBusqueda(const CacheAplicacion& cache, const Objeto& ventana) {
        Nodo nv;
        cache.rellenar(ventana, P_ROL | P_ESTADOS | P_INTERFACES, nv);
        const Prevision& p = prevision(cache, ventana, nv);
        const double enviado = relojMs();
        for (std::size_t i = 0;
             i < p.orden.size() && i < TOPE_BUSQUEDA_FOCO && adelantos_.size() < TOPE_ADELANTOS;
             ++i) {
            const Objeto& h = p.orden[i];
            Nodo previo;
            const std::uint32_t dadas = cache.rellenar(h, PARTES_BUSQUEDA_FOCO, previo);
            if ((dadas & PARTES_BUSQUEDA_FOCO) == PARTES_BUSQUEDA_FOCO || adelantos_.count(h))
                continue;
            auto lote = enviarLectura(*bus_, h, PARTES_BUSQUEDA_FOCO, esperaDe(h), dadas, &previo);
            adelantos_.emplace(h, Adelanto{PARTES_BUSQUEDA_FOCO, enviado, std::move(lote), nullptr,
                                           dadas, std::move(previo)});
        }
        bus_->enviarYa();
    }

    // The application's cache, read once in a job for a GTK application (whose cache lists
    // what its windows hold, and answers in one call what a walk asks node by node). It is
    // kept for one walk (a walk's first nodes are as old by its end) and dropped with the
    // readings sent ahead at every effect, wait and job's end; read once, it is not read again
    // in the same job. Empty where there is none.
    const CacheAplicacion* cacheDe(const std::string& bus) {
        if (const auto it = caches_.find(bus); it != caches_.end()) return cacheLeida(bus);
        if (sinCache_.count(bus)) return nullptr;
        if (!esGtk(bus)) {
            sinCache_.insert(bus);
            return nullptr;
        }
        // GTK 3's bridge gives each listed object's parent and place from the same lists its
        // parents' children come from, at the moment of the call: where its list holds a
        // parent's children whole and in place, they are that parent's children. GTK 4's list
        // keeps objects no longer shown under their old parent, so there they are asked.
        auto c =
            CacheAplicacion::leer(*bus_, bus, esperaDe({bus, RUTA_RAIZ}), TOPE_CACHE, !esGtk4(bus));
        // An application whose cache is too large, not in the known form or not answered is
        // walked node by node from then on.
        if (!c) sinCache_.insert(bus);
        caches_[bus] = {relojMs(),
                        c ? std::make_shared<const CacheAplicacion>(std::move(*c)) : nullptr};
        return cacheLeida(bus);
    }

    // The cache already read in this job, while fresh.
    const CacheAplicacion* cacheLeida(const std::string& bus) {
        const auto it = caches_.find(bus);
        if (it == caches_.end() || !it->second.second ||
            relojMs() - it->second.first > VIGENCIA_CACHE_MS)
            return nullptr;
        return it->second.second.get();
    }

    // A level of nodes read for first-round parts only: those the application's cache gives
    // whole come from it, the rest are asked together.
    void leerNivel(const std::string& bus, const std::vector<Objeto>& objetos, std::uint32_t partes,
                   int espera, std::vector<Nodo>& nodos) {
        const CacheAplicacion* cache = cacheDe(bus);
        if (!cache) {
            leerNodos(*bus_, objetos, partes, espera, nodos);
            for (std::size_t i = 0; i < objetos.size(); ++i)
                recordarNuevo(objetos[i], partes, nodos[i]);
            return;
        }
        partes = partesCompletas(partes);
        nodos.assign(objetos.size(), Nodo{});
        // What the cache does not give is asked of every node of the level before any reply is
        // awaited; a node the cache does not list is read whole.
        std::vector<std::pair<std::size_t, std::uint32_t>> faltan;  // node, parts given
        std::vector<std::unique_ptr<Bus::Lote>> lotes;
        const double ahora = relojMs();
        for (std::size_t i = 0; i < objetos.size(); ++i) {
            // A read the focus search sent ahead.
            if (const auto it = adelantos_.find(objetos[i]);
                it != adelantos_.end() && it->second.partes == partes && !it->second.lote2 &&
                ahora - it->second.enviado <= VIGENCIA_ADELANTO_MS) {
                nodos[i] = std::move(it->second.previo);
                faltan.emplace_back(i, it->second.omitidas);
                lotes.push_back(std::move(it->second.lote));
                adelantos_.erase(it);
                continue;
            }
            const std::uint32_t dadas = cache->rellenar(objetos[i], partes, nodos[i]);
            if ((dadas & partes) == partes) continue;
            if (!dadas) nodos[i] = Nodo{};
            faltan.emplace_back(i, dadas);
            lotes.push_back(enviarLectura(*bus_, objetos[i], partes, espera, dadas, &nodos[i]));
        }
        bus_->enviarYa();
        for (std::size_t j = 0; j < faltan.size(); ++j) {
            const auto [i, dadas] = faltan[j];
            completarLectura(*bus_, *lotes[j], objetos[i], partes, espera, nodos[i], dadas);
            recordarNuevo(objetos[i], partes, nodos[i]);
        }
    }

    // Whether the application is built with GTK 3 or 4, from its toolkit's name and version;
    // asked once per connection.
    bool esGtk(const std::string& bus) {
        if (const auto it = gtk_.find(bus); it != gtk_.end()) return it->second;
        const bool gtk = toolkitGtk(bus);
        if (gtk_.size() > 1000) gtk_.clear();
        gtk_[bus] = gtk;
        return gtk;
    }

    bool toolkitGtk(const std::string& bus) {
        Bus::Lote lote(*bus_);
        for (const char* propiedad : {"ToolkitName", "Version"})
            lote.enviar(
                std::move(Llamada({bus, RUTA_RAIZ}, "org.freedesktop.DBus.Properties", "Get")
                              .cadena("org.a11y.atspi.Application")
                              .cadena(propiedad)),
                esperaDe({bus, RUTA_RAIZ}));
        lote.esperar();
        std::string valores[2];
        for (std::size_t i = 0; i < 2; ++i) {
            DBusMessageIter it, v;
            if (!primerArgumento(lote.respuesta(i), it) || !leer::abrirVariante(it, v))
                return false;
            valores[i] = leer::cadena(v).value_or("");
        }
        std::transform(valores[0].begin(), valores[0].end(), valores[0].begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return valores[0] == "gtk" &&
               (valores[1].starts_with("3.") || valores[1].starts_with("4."));
    }

    // --- Windows and their X counterparts ----------------------------------------------
    bool esGtk4(const std::string& bus) {
        if (const auto it = gtk4_.find(bus); it != gtk4_.end()) return it->second;
        Llamada l({bus, RUTA_RAIZ}, "org.freedesktop.DBus.Properties", "Get");
        l.cadena("org.a11y.atspi.Application").cadena("Version");
        Mensaje r = bus_->llamar(std::move(l), esperaDe({bus, RUTA_RAIZ}));
        DBusMessageIter it, v;
        bool cuatro = false;
        if (primerArgumento(r.get(), it) && leer::abrirVariante(it, v))
            if (const auto s = leer::cadena(v)) cuatro = s->starts_with("4.");
        gtk4_[bus] = cuatro;
        return cuatro;
    }

    // Where the X window that shows the accessible window an object lies in is, in root
    // coordinates. GTK 4 reports extents relative to its window, and reports the window itself
    // a few pixels smaller than the window manager shows it; other toolkits report a window's
    // inside or its whole X window. The X window of each accessible window is kept; its place
    // is asked afresh.
    using LugarX = ServidorX::Geometria;
    std::optional<LugarX> lugarEnX(const Objeto& o, const Nodo& nodo) {
        const auto w = superior(o, nodo);
        if (!w) return std::nullopt;
        for (int intento = 0; intento < 2; ++intento) {
            auto it = ventanaDeSuperior_.find(*w);
            if (it == ventanaDeSuperior_.end()) {
                Nodo nw;
                leerUno(*w, P_ACCESIBLE | P_ROL | P_EXTENSION, nw);
                const auto v = ventanaXDe(*w, nw);
                if (!v) return std::nullopt;
                if (ventanaDeSuperior_.size() > 1000) ventanaDeSuperior_.clear();
                it = ventanaDeSuperior_.emplace(*w, *v).first;
            }
            // The place is kept for one short burst of reads, never across an effect or a job.
            const double ahora = relojMs();
            if (const auto g = geometrias_.find(it->second);
                g != geometrias_.end() && ahora - g->second.first <= VIGENCIA_GEOMETRIA_MS)
                return g->second.second;
            if (const auto g = x_->geometria(it->second)) {
                geometrias_[it->second] = {ahora, *g};
                return *g;
            }
            ventanaDeSuperior_.erase(it);  // the X window is gone: find it again
        }
        return std::nullopt;
    }

    // The X window that shows an accessible window: the application's only one, or the one
    // whose title and size match best.
    std::optional<VentanaX> ventanaXDe(const Objeto& w, const Nodo& nodo) {
        const auto pid = bus_->pidDeNombre(w.bus);
        if (!pid) return std::nullopt;
        const auto lista = x_->ventanas();
        if (!lista) return std::nullopt;
        std::vector<const DatosVentana*> suyas;
        for (const DatosVentana& v : *lista)
            if (!v.emergente && v.pid == *pid) suyas.push_back(&v);
        if (suyas.empty()) return std::nullopt;
        if (suyas.size() == 1) return suyas.front()->id;
        const bool gtk4 = esGtk4(w.bus);
        const VentanaX activa = x_->ventanaActiva();
        const DatosVentana* mejor = nullptr;
        double puntos = -1;
        for (const DatosVentana* v : suyas) {
            double p = 0;
            if (nodo.nombre && v->titulo == *nodo.nombre) p += 4;
            if (nodo.extension) {
                const Rect& r = gtk4 ? v->cliente : v->marco;
                if (std::abs(r.ancho - nodo.extension->ancho) < 2 &&
                    std::abs(r.alto - nodo.extension->alto) < 2)
                    p += 2;
                if (!gtk4 && std::abs(r.x - nodo.extension->x) < 2 &&
                    std::abs(r.y - nodo.extension->y) < 2)
                    p += 2;
            }
            if (v->id == activa) p += 1;
            if (p > puntos) {
                puntos = p;
                mejor = v;
            }
        }
        return mejor ? std::optional<VentanaX>(mejor->id) : std::nullopt;
    }

    // The accessible window of an application under a point of one of its X windows.
    std::optional<Objeto> marcoAtspiDe(const std::string& bus, const DatosVentana& x, Punto p,
                                       int espera) {
        Nodo raiz;
        leerNodos1(bus, raiz, espera);
        if (!raiz.hijos) return std::nullopt;
        std::vector<Nodo> nodos;
        leerNodos(*bus_, *raiz.hijos, P_ACCESIBLE | P_ROL | P_ESTADOS | P_EXTENSION, espera, nodos);
        const bool gtk4 = esGtk4(bus);
        std::optional<Objeto> mejor;
        double puntos = -1;
        for (std::size_t i = 0; i < nodos.size(); ++i) {
            const Nodo& n = nodos[i];
            if (!n.rol || !esVentana(*n.rol) || !tieneEstado(n, ATSPI_STATE_SHOWING)) continue;
            double q = 0;
            if (n.nombre && x.titulo == *n.nombre) q += 4;
            if (n.extension) {
                Rect e = *n.extension;
                if (gtk4) {
                    e.x += x.cliente.x;
                    e.y += x.cliente.y;
                }
                if (p.x >= e.x && p.y >= e.y && p.x < e.x + e.ancho && p.y < e.y + e.alto) q += 3;
                const Rect& r = gtk4 ? x.cliente : x.marco;
                if (std::abs(r.ancho - e.ancho) < 2 && std::abs(r.alto - e.alto) < 2) q += 2;
            }
            if (x.emergente && *n.rol == ATSPI_ROLE_WINDOW) q += 1;
            if (tieneEstado(n, ATSPI_STATE_ACTIVE)) q += 1;
            if (q > puntos) {
                puntos = q;
                mejor = (*raiz.hijos)[i];
            }
        }
        return mejor;
    }

    void leerNodos1(const std::string& bus, Nodo& raiz, int espera) {
        std::vector<Nodo> n;
        leerNodos(*bus_, {{bus, RUTA_RAIZ}}, P_HIJOS, espera, n);
        raiz = std::move(n[0]);
    }

    // --- Applications ------------------------------------------------------------------
    const Programas& programas() {
        const double ahora = relojMs();
        if (ahora - programas_.hecho < VIGENCIA_PROGRAMAS_MS) return programas_;
        Programas p;
        // The registry is asked while the X server lists the windows, and the applications'
        // names are asked all at once.
        const Objeto raiz{BUS_REGISTRO, RUTA_RAIZ};
        Nodo registro;
        auto lote = enviarLectura(*bus_, raiz, P_HIJOS, esperaDe(raiz));
        bus_->enviarYa();
        if (auto v = x_->ventanas()) p.ventanas = std::move(*v);
        completarLectura(*bus_, *lote, raiz, P_HIJOS, esperaDe(raiz), registro);
        if (registro.hijos)
            for (const Objeto& a : *registro.hijos)
                if (const auto pid = bus_->pidDeNombre(a.bus))
                    p.buses.push_back({a.bus, static_cast<Pid>(*pid)});
        p.hecho = ahora;
        programas_ = std::move(p);
        return programas_;
    }

    // Reads the names not yet known of the applications on these connections, together.
    void nombrar(const std::vector<std::string>& buses) {
        std::vector<Objeto> raices;
        int espera = 1;
        for (const std::string& b : buses)
            if (!programas_.nombres.count(b)) {
                raices.push_back({b, RUTA_RAIZ});
                espera = std::max(espera, esperaDe(raices.back()));
            }
        if (raices.empty()) return;
        std::vector<Nodo> nodos;
        leerNodos(*bus_, raices, P_ACCESIBLE, espera, nodos);
        for (std::size_t i = 0; i < raices.size(); ++i)
            programas_.nombres[raices[i].bus] = nodos[i].nombre.value_or("");
    }

    // The application's connection, from the registry's list as it stands (a name kept from
    // earlier could be a dead application's); the window list is not needed for it.
    std::optional<std::string> busDePid(Pid pid) {
        Nodo registro;
        leerUno({BUS_REGISTRO, RUTA_RAIZ}, P_HIJOS, registro);
        if (!registro.hijos) return std::nullopt;
        for (const Objeto& a : *registro.hijos)
            if (bus_->pidDeNombre(a.bus) == pid) return a.bus;
        return std::nullopt;
    }

    Aplicacion describir(Pid pid, const Programas& p) {
        Aplicacion a;
        a.pid = pid;
        a.politica = 2;  // no window: a background process
        const DatosVentana* ventana = nullptr;
        for (const DatosVentana& v : p.ventanas)
            if (v.pid == pid && !v.emergente) {
                if (!ventana) ventana = &v;
                a.politica = 0;
            }
        for (const auto& [bus, dueno] : p.buses)
            if (dueno == pid) {
                nombrar({bus});
                if (const auto n = p.nombres.find(bus); n != p.nombres.end() && !n->second.empty())
                    a.nombre = n->second;
                break;
            }
        if (!a.nombre && ventana && ventana->clase) a.nombre = *ventana->clase;
        const std::string exe = leerEnlace("/proc/" + std::to_string(pid) + "/exe");
        if (!exe.empty()) a.ruta = exe;
        // The identifier: the toolkit's application id, else the desktop file it was started
        // from, else the program's file name.
        if (ventana && ventana->idAplicacion && !ventana->idAplicacion->empty())
            a.bundle = *ventana->idAplicacion;
        else if (auto d = archivoEscritorio(pid))
            a.bundle = *d;
        else if (!exe.empty())
            a.bundle = exe.substr(exe.rfind('/') + 1);
        return a;
    }

    // --- Input ---------------------------------------------------------------------------
    std::vector<unsigned> modificadores(std::uint64_t f) {
        std::vector<unsigned> r;
        // The other desktop's Command is Control here: its shortcuts (Command-S, Command-A)
        // are the Control shortcuts of Linux applications.
        if (f & (F_CMD | F_CTRL)) r.push_back(x_->codigoDe(XK_Control_L));
        if (f & F_ALT) r.push_back(x_->codigoDe(XK_Alt_L));
        if (f & F_MAYUS) r.push_back(x_->codigoDe(XK_Shift_L));
        std::erase(r, 0U);
        return r;
    }

    void pulsarModificadores(const std::vector<unsigned>& m, bool abajo) {
        if (abajo)
            for (unsigned c : m) x_->tecla(c, true);
        else
            for (auto it = m.rbegin(); it != m.rend(); ++it) x_->tecla(*it, false);
    }

    void raton(const Evento& e) {
        const auto mods = modificadores(e.banderas.value_or(0));
        x_->moverPuntero(e.punto.x, e.punto.y);
        switch (e.raton) {
            case TipoRaton::Mover:
            case TipoRaton::ArrastrarIzquierdo:
                break;
            case TipoRaton::IzquierdoAbajo:
            case TipoRaton::DerechoAbajo:
                pulsarModificadores(mods, true);
                x_->boton(e.raton == TipoRaton::IzquierdoAbajo ? 1 : 3, true);
                break;
            case TipoRaton::IzquierdoArriba:
            case TipoRaton::DerechoArriba:
                x_->boton(e.raton == TipoRaton::IzquierdoArriba ? 1 : 3, false);
                pulsarModificadores(mods, false);
                break;
        }
    }

    // Chords the X server itself acts on, whatever the applications do: Control-Alt-Backspace
    // ends the server and Control-Alt with a function key or Delete leaves the session's
    // terminal. None is ever posted.
    static bool acordeDelServidor(std::uint16_t evdev, std::uint64_t f) {
        if (!(f & (F_CMD | F_CTRL)) || !(f & F_ALT)) return false;
        const bool funcion = (evdev >= 59 && evdev <= 68) || evdev == 87 || evdev == 88;
        return evdev == 14 || evdev == 111 || funcion;
    }

    void teclaFisica(const Evento& e) {
        const auto evdev = evdevDeMac(e.codigo);
        if (!evdev) return;
        const std::uint64_t f = e.banderas.value_or(0);
        if (acordeDelServidor(*evdev, f)) return;
        const auto mods = modificadores(f);
        const unsigned codigo = codigoXDeEvdev(*evdev);
        if (e.abajo) {
            pulsarModificadores(mods, true);
            x_->tecla(codigo, true);
        } else {
            x_->tecla(codigo, false);
            pulsarModificadores(mods, false);
        }
    }

    void texto(const std::u16string& unidades) {
        const unsigned mayus = x_->codigoDe(XK_Shift_L);
        const unsigned nivel3 = x_->codigoDe(XK_ISO_Level3_Shift);
        // The layout is read once for the whole text (each reading costs several round trips).
        const auto disposicion = teclado_->disposicion();
        for (std::size_t i = 0; i < unidades.size(); ++i) {
            std::uint32_t c = unidades[i];
            if (c >= 0xd800 && c < 0xdc00 && i + 1 < unidades.size() && unidades[i + 1] >= 0xdc00 &&
                unidades[i + 1] < 0xe000) {
                c = 0x10000 + ((c - 0xd800) << 10) + (unidades[i + 1] - 0xdc00);
                ++i;
            } else if (c >= 0xd800 && c < 0xe000) {
                continue;  // a lone surrogate is no character
            }
            unsigned directo = 0;
            if (c == '\n' || c == '\r')
                directo = x_->codigoDe(XK_Return);
            else if (c == '\t')
                directo = x_->codigoDe(XK_Tab);
            if (directo) {
                x_->tecla(directo, true);
                x_->tecla(directo, false);
                continue;
            }
            if (c < 0x20 || c == 0x7f) continue;
            const auto t = disposicion ? TecladoX::buscar(*disposicion, c) : std::nullopt;
            if (t && (!t->mayus || mayus) && (!t->nivel3 || nivel3)) {
                if (t->mayus) x_->tecla(mayus, true);
                if (t->nivel3) x_->tecla(nivel3, true);
                x_->tecla(t->codigoX, true);
                x_->tecla(t->codigoX, false);
                if (t->nivel3) x_->tecla(nivel3, false);
                if (t->mayus) x_->tecla(mayus, false);
                continue;
            }
            x_->teclearRemapeado(c, ESPERA_REMAPEO_US);
        }
        // The layout read above for the next text must not see this text's spare codes.
        x_->soltarRemapeados(ESPERA_ANTES_DE_SOLTAR_US);
        x_->sincronizar();
    }

    void rueda(const Evento& e) {
        x_->moverPuntero(e.punto.x, e.punto.y);
        const auto girar = [&](std::int32_t lineas, unsigned positivo, unsigned negativo) {
            const unsigned b = lineas > 0 ? positivo : negativo;
            const int n = std::min(TOPE_LINEAS_RUEDA, std::abs(lineas));
            for (int i = 0; i < n; ++i) {
                x_->boton(b, true);
                x_->boton(b, false);
            }
        };
        // Positive lines scroll up and left, as on the other desktop; X buttons 4 to 7 are
        // up, down, left, right.
        girar(e.rueda1, 4, 5);
        girar(e.rueda2, 6, 7);
        x_->sincronizar();
    }

    std::unique_ptr<ServidorX> x_;
    std::unique_ptr<Bus> bus_;
    std::unique_ptr<TecladoX> teclado_;
    std::unique_ptr<EstadoAccesibilidad> accesibilidad_;
    ColaPrincipal cola_;
    std::map<std::string, int> esperas_;
    int esperaSistema_ = ESPERA_POR_DEFECTO_MS;
    std::map<std::string, bool> gtk4_;
    std::map<Objeto, Objeto> superiores_;
    // The cells of tables read as they show, by table, row and column: such a table makes a
    // new object each time a cell is asked for, so the first one of each cell stands for it.
    std::map<std::tuple<Objeto, std::int64_t, std::int64_t>, Objeto> celdas_;
    std::set<Objeto> tablasEnVista_;
    std::map<Objeto, Objeto> vigentes_;
    std::map<Objeto, std::pair<double, std::vector<Objeto>>>
        enVista_;  // the cell that stands for it → the latest object
    std::map<Objeto, VentanaX> ventanaDeSuperior_;
    std::map<VentanaX, std::pair<double, LugarX>> geometrias_;
    struct Adelanto {
        std::uint32_t partes;
        double enviado;
        std::unique_ptr<Bus::Lote> lote;
        std::shared_ptr<std::deque<Objeto>> hermanos;  // the siblings still to send, in order
        std::uint32_t omitidas;  // the parts the application's cache gave, in `previo`
        Nodo previo;             // once `lote2` is sent, the node as its first round left it
        std::unique_ptr<Bus::Lote> lote2 = nullptr;  // its second round, sent ahead
    };
    std::map<Objeto, Adelanto> adelantos_;
    struct Leido {
        std::uint32_t partes;
        double cuando;
        Nodo nodo;
    };
    std::map<Objeto, Leido> leidos_;
    Programas programas_;
    // Per connection: when its cache was read in this job, and what it gave.
    std::map<std::string, std::pair<double, std::shared_ptr<const CacheAplicacion>>> caches_;
    std::set<std::string> sinCache_;  // connections whose cache is not used
    std::map<std::string, bool> gtk_;
    std::map<Objeto, std::uint32_t> interfaces_;  // per object, as a walk read them              //
                                                  // per connection, whether it is GTK 3 or 4
    std::map<std::string, std::size_t> servidas_;  // per connection, the walk's reads it served
    Prevision prevision_;  // of the window walked last, while its cache is kept
};

// The accessibility bus: named in the environment, on the X root window, or by the session
// bus's launcher.
std::optional<std::string> direccionAccesibilidad(ServidorX& x) {
    if (const char* e = std::getenv("AT_SPI_BUS_ADDRESS"); e && *e) return std::string(e);
    if (auto p = x.propiedadRaiz("AT_SPI_BUS"); p && !p->empty()) return p;
    std::string error;
    auto sesion = Bus::sesion(error);
    if (!sesion) return std::nullopt;
    Mensaje r = sesion->llamar(
        Llamada({"org.a11y.Bus", "/org/a11y/bus"}, "org.a11y.Bus", "GetAddress"), ESPERA_BUS_MS);
    DBusMessageIter it;
    if (!primerArgumento(r.get(), it)) return std::nullopt;
    return leer::cadena(it);
}

}  // namespace

std::unique_ptr<Plataforma> crearPlataformaReal(std::string& motivo) {
    std::string error;
    auto x = ServidorX::abrir(error);
    if (!x) {
        motivo = "no hay servidor X: " + error;
        return nullptr;
    }
    const auto direccion = direccionAccesibilidad(*x);
    if (!direccion) {
        motivo = "no encuentro el bus de accesibilidad (¿está at-spi2-core en marcha?)";
        return nullptr;
    }
    auto bus = Bus::conectar(*direccion, error);
    if (!bus) {
        motivo = "el bus de accesibilidad no contesta: " + error;
        return nullptr;
    }
    auto teclado = TecladoX::abrir(error);
    if (!teclado) {
        motivo = error;
        return nullptr;
    }
    auto p = std::make_unique<PlataformaLinux>(std::move(x), std::move(bus), std::move(teclado));
    if (!p->procesoConfiable()) {
        motivo = "el registro de accesibilidad no contesta";
        return nullptr;
    }
    // Without a session bus there is no status to switch (applications then join only by
    // their own settings).
    auto sesion = Bus::sesion(error);
    if (sesion) p->encenderAccesibilidad(std::move(sesion));
    return p;
}

}  // namespace tulma
