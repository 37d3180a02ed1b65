#pragma once
// The one interface between the agent and the operating system. Everything the agent asks of
// the desktop (accessibility, synthesized input, the window list, running applications, the
// keyboard layout, the clock and the main-thread job queue) goes through `Plataforma`.
//
// Three backends implement it: the simulated desktop (src/platform/simulado/, built everywhere and
// used by every test), the real macOS desktop (src/platform/macos/, built only on Apple) and the
// real Linux desktop over the accessibility bus and X11 (src/platform/linux/).
// The core never sees a platform type: element handles are reference-counted values whose `==`
// is the platform's own equality, attribute values arrive as one typed `Valor`, and each call
// returns the platform's error code so that one reader can turn failures into absence.
//
// Threading: every member except `encolarEnPrincipal` is called on the main thread only, by the
// command being served. `encolarEnPrincipal` may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometria.h"

namespace tulma {

using Pid = std::int32_t;

// The platform's accessibility error codes; 0 is success.
using ErrorAX = std::int32_t;
namespace errorax {
inline constexpr ErrorAX exito = 0;
inline constexpr ErrorAX fallo = -25200;               // kAXErrorFailure
inline constexpr ErrorAX argumentoIlegal = -25201;     // kAXErrorIllegalArgument
inline constexpr ErrorAX elementoInvalido = -25202;    // kAXErrorInvalidUIElement
inline constexpr ErrorAX noCompletado = -25204;        // kAXErrorCannotComplete
inline constexpr ErrorAX atributoNoAdmitido = -25205;  // kAXErrorAttributeUnsupported
inline constexpr ErrorAX accionNoAdmitida = -25206;    // kAXErrorActionUnsupported
inline constexpr ErrorAX sinValor = -25212;            // kAXErrorNoValue
}  // namespace errorax

// What a backend keeps for one accessibility element.
class NucleoElemento {
public:
    virtual ~NucleoElemento() = default;
    // The platform's equality between two elements of the same backend.
    virtual bool igual(const NucleoElemento& otro) const = 0;
};

// A reference-counted handle to one element of one process (or the system-wide element).
// A default-made handle is empty. Two handles are equal when the platform says they denote the
// same element.
class Elemento {
public:
    Elemento() = default;
    explicit Elemento(std::shared_ptr<const NucleoElemento> nucleo) : nucleo_(std::move(nucleo)) {}

    explicit operator bool() const { return nucleo_ != nullptr; }
    const NucleoElemento* nucleo() const { return nucleo_.get(); }

    friend bool operator==(const Elemento& a, const Elemento& b) {
        if (a.nucleo_ == b.nucleo_) return true;
        if (!a.nucleo_ || !b.nucleo_) return false;
        return a.nucleo_->igual(*b.nucleo_);
    }

private:
    std::shared_ptr<const NucleoElemento> nucleo_;
};

// The kinds an attribute value can have, told apart by the platform's type identifier.
enum class TipoValor {
    Nulo,             // no value, or the platform's null
    Cadena,           // string
    CadenaAtribuida,  // attributed string; `texto` holds its plain text
    Numero,
    Booleano,
    Lista,
    Elemento,
    Empaquetado,  // a packed value of one of the subtypes below
    Otro,         // any other kind (dates, URLs, dictionaries...)
};

// Packed value subtypes, numbered as the platform numbers them.
enum class Subtipo : int { Punto = 1, Tamano = 2, Rect = 3, Rango = 4, Error = 5 };

// One attribute value, as read from (or written to) another application.
struct Valor {
    TipoValor tipo = TipoValor::Nulo;
    std::string texto;  // Cadena, CadenaAtribuida (UTF-8)
    double numero = 0;  // Numero
    bool booleano = false;
    std::vector<Valor> lista;
    tulma::Elemento elemento;
    Subtipo subtipo = Subtipo::Error;  // Empaquetado
    // Empaquetado: point (x, y), size (w, h), rect (x, y, w, h), range (location, length), or
    // error (the error code in [0]).
    double datos[4] = {0, 0, 0, 0};

    static Valor deCadena(std::string s) {
        Valor v;
        v.tipo = TipoValor::Cadena;
        v.texto = std::move(s);
        return v;
    }
    static Valor deBooleano(bool b) {
        Valor v;
        v.tipo = TipoValor::Booleano;
        v.booleano = b;
        return v;
    }
    static Valor deNumero(double n) {
        Valor v;
        v.tipo = TipoValor::Numero;
        v.numero = n;
        return v;
    }
    static Valor deElemento(tulma::Elemento e) {
        Valor v;
        v.tipo = TipoValor::Elemento;
        v.elemento = std::move(e);
        return v;
    }
    static Valor empaquetado(Subtipo s, double a, double b = 0, double c = 0, double d = 0) {
        Valor v;
        v.tipo = TipoValor::Empaquetado;
        v.subtipo = s;
        v.datos[0] = a;
        v.datos[1] = b;
        v.datos[2] = c;
        v.datos[3] = d;
        return v;
    }
    static Valor deError(ErrorAX e) { return empaquetado(Subtipo::Error, e); }
};

// What a mouse event does.
enum class TipoRaton {
    Mover,               // the pointer moves, no button held
    IzquierdoAbajo,      // left button pressed
    IzquierdoArriba,     // left button released
    DerechoAbajo,        // right button pressed
    DerechoArriba,       // right button released
    ArrastrarIzquierdo,  // the pointer moves with the left button held
};

// One synthesized input event. The backend makes it with the system's current input state, sets
// the fields given here, and posts it where real input arrives. An event the platform cannot
// make is silently not posted.
struct Evento {
    enum class Clase {
        Raton,  // mouse: move, press, release or drag (`raton`)
        Tecla,  // key down or up with a virtual key code
        Texto,  // literal text: key code 0 carrying UTF-16 units
        Rueda,  // scroll wheel, line units, two wheels
    };
    Clase clase = Clase::Raton;
    Punto punto;                            // Raton, Rueda (the event's location)
    TipoRaton raton = TipoRaton::Mover;     // Raton
    std::int64_t estadoClic = 0;            // Raton: the click count (1, 2, 3); 0 leaves it unset
    std::uint16_t codigo = 0;               // Tecla: the macOS virtual key code
    bool abajo = true;                      // Tecla, Texto
    std::optional<std::uint64_t> banderas;  // modifier flags set on the event, when set at all
    std::u16string texto;                   // Texto: the units attached to the event
    std::int32_t rueda1 = 0;                // Rueda: vertical, lines
    std::int32_t rueda2 = 0;                // Rueda: horizontal, lines
};

// One on-screen window of the system's window list, as the core needs it. A field the platform
// did not give (or gave with the wrong type) is absent, so each reader decides what absence
// means.
struct VentanaSistema {
    std::optional<std::int64_t> dueno;  // the owning process
    std::optional<std::int64_t> capa;   // stacking layer: 0 ordinary, > 0 above, < 0 below
    std::optional<double> alfa;         // opacity, 0 to 1
    // Bounds in screen points, top-left origin; a missing coordinate is 0. `conTamano` tells
    // whether the width and the height were both given as numbers.
    Rect limites;
    bool conTamano = false;
    std::optional<std::string> titulo;
    std::optional<std::int64_t> compartir;  // sharing state: 0 means hidden from other processes
    bool enPantalla = true;
    // The window's own identity, where the platform gives one that outlives title changes.
    std::optional<std::uint64_t> id;
};

// Thrown by a backend from inside any call when the desktop itself has gone (the display
// server's connection is lost): the command in flight is answered with that, and the agent
// ends after it.
struct EscritorioPerdido {
    std::string motivo;
};

// How an application is asked to come to the front.
enum class OpcionActivacion {
    Normal,
    IgnorandoOtras,  // even when another application is active
};

// A picture of part of the screen, 32-bit 0xAARRGGBB pixels, rows top to bottom.
struct Imagen {
    int ancho = 0;
    int alto = 0;
    std::vector<std::uint32_t> pixeles;
};

// A running application, as the platform's workspace describes it.
struct Aplicacion {
    Pid pid = 0;
    std::optional<std::string> nombre;  // localizedName
    std::optional<std::string> bundle;  // bundleIdentifier
    std::optional<std::string> ruta;    // bundleURL path
    std::int64_t politica = 0;          // activationPolicy: 0 = ordinary application
};

struct VersionSistema {
    std::int64_t mayor = 0;
    std::int64_t menor = 0;
    std::int64_t parche = 0;
};

// The keyboard layout in use, with its Unicode key layout data.
class DisposicionTeclado {
public:
    virtual ~DisposicionTeclado() = default;
    // Key translation for a key-down of `codigo` with the given modifier state (0 none,
    // 2 shift), the current keyboard type and no translation options. `estadoMuerto` carries the
    // dead-key state in and out; a dead key gives success and no units. Room for 4 units.
    // False when the translation call fails.
    virtual bool traducir(std::uint16_t codigo, std::uint32_t estadoModificadores,
                          std::uint32_t& estadoMuerto, std::u16string& salida) const = 0;
};

class Plataforma {
public:
    virtual ~Plataforma() = default;

    // --- Accessibility ---------------------------------------------------------------------
    virtual bool procesoConfiable() = 0;
    // Like `procesoConfiable`, and where the platform has one, asks the system to show the user
    // its prompt to grant the permission.
    virtual bool pedirPermiso() = 0;
    virtual Elemento crearElementoSistema() = 0;
    virtual Elemento crearElementoAplicacion(Pid pid) = 0;
    virtual ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos) = 0;
    virtual ErrorAX copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor) = 0;
    // One call for many attributes. On success `valores` is aligned with `nombres`, a failed slot
    // holding an error value (or a null value). When the platform gives no array the call
    // reports an error.
    virtual ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                                    std::vector<Valor>& valores) = 0;
    // The action names, as a list value (whose members need not all be strings).
    // The ranged read of a list attribute: up to `maximo` values from index 0. Some applications
    // answer it where the single and the batch read of the same attribute fail.
    virtual ErrorAX copiarValoresAtributo(const Elemento& el, const std::string& nombre,
                                          std::int64_t maximo, std::vector<Valor>& valores) = 0;
    // The action names, as a list value (whose members need not all be strings).
    virtual ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres) = 0;
    virtual ErrorAX realizarAccion(const Elemento& el, const std::string& accion) = 0;
    virtual ErrorAX ponerAtributo(const Elemento& el, const std::string& nombre,
                                  const Valor& valor) = 0;
    virtual ErrorAX esAtributoAjustable(const Elemento& el, const std::string& nombre,
                                        bool& ajustable) = 0;
    // The deepest element at a global point, asked of the system-wide element.
    virtual ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y,
                                       Elemento& encontrado) = 0;
    virtual ErrorAX pidDeElemento(const Elemento& el, Pid& pid) = 0;
    // A process that let a call of the command being served run out its timeout, where the
    // backend keeps track (it asks such a process nothing more in that command); none by
    // default.
    virtual std::optional<Pid> procesoSinRespuesta() { return std::nullopt; }
    // How many UTF-16 units one literal-text event carries at most, so typing checks the focus
    // between every two such pieces: 20 where the system cuts an event's text there, fewer
    // where each character is its own key event and a smaller piece costs nothing more.
    virtual std::size_t unidadesPorTexto() const { return 20; }

    // --- Events ----------------------------------------------------------------------------
    virtual void publicarEvento(const Evento& evento) = 0;

    // --- Window list and screen pixels ------------------------------------------------------
    // The on-screen windows, desktop elements excluded, front to back. Empty optional when the
    // list cannot be had.
    virtual std::optional<std::vector<VentanaSistema>> listaVentanas() = 0;
    // The screen's pixels in a region given in screen points, where the platform gives them
    // without any further permission; false otherwise (the picture is then drawn from data).
    virtual bool capturarRegion(const Rect& region, Imagen& imagen) = 0;

    // --- Applications, screens, files, process ------------------------------------------
    virtual std::vector<Aplicacion> aplicaciones() = 0;  // in the platform's order
    virtual std::optional<Aplicacion> aplicacionDelante() = 0;
    virtual std::optional<Aplicacion> aplicacionConPid(Pid pid) = 0;
    // Asks the application to come to the front.
    virtual void activarAplicacion(Pid pid, OpcionActivacion opcion) = 0;
    // Each screen's frame, in the coordinates of every other rectangle here (top-left origin
    // at the main screen, y downwards).
    virtual std::vector<Rect> pantallas() = 0;
    virtual bool existeArchivo(const std::string& ruta) = 0;
    virtual VersionSistema versionSistema() = 0;
    virtual Pid pidPropio() = 0;
    virtual Pid pidPadre() = 0;

    // --- Keyboard ----------------------------------------------------------------------
    // The current layout; empty when there is none or it has no Unicode key layout data.
    // Read afresh at every call.
    virtual std::shared_ptr<const DisposicionTeclado> disposicionTeclado() = 0;
    // Whether a key chord (a macOS virtual key code with modifier flags, as events carry them)
    // is one this desktop acts on itself, ending or leaving the session whatever the
    // applications do: such a chord is never posted, so the agent refuses it.
    virtual bool combinacionReservada(std::uint16_t codigo, std::uint64_t banderas) = 0;

    // --- Clock and threads -------------------------------------------------------------
    virtual void dormirMicros(std::int64_t microsegundos) = 0;  // every sleep of the agent
    // A sleep during which the main run loop turns without serving any queued job. Where the
    // platform's workspace learns of activations, launches and quits only at a turn of that loop
    // (and a job is one stretch without a turn), what it learned meanwhile shows in
    // `aplicacionDelante` and `aplicaciones` after this. The agent's stoppable waits sleep so, so
    // that a wait for the desktop to change can see it change. A backend whose workspace answers
    // live only sleeps.
    virtual void dormirGirandoBucle(std::int64_t microsegundos) { dormirMicros(microsegundos); }
    virtual double relojMs() = 0;  // milliseconds, monotonic
    virtual void encolarEnPrincipal(std::function<void()> trabajo) = 0;
    // Serves the queued jobs one at a time, in queue order, for the rest of the process.
    virtual void ejecutarBuclePrincipal() = 0;
    // Ends the process with the given status, once the backend has flushed what it must.
    [[noreturn]] virtual void terminar(int estado) = 0;
};

// The real desktop this build can reach (macOS; Linux when DISPLAY names an X server and the
// accessibility bus answers), or null when there is none; `motivo` then says why, in one line.
std::unique_ptr<Plataforma> crearPlataformaReal(std::string& motivo);

}  // namespace tulma
