#pragma once
// The X server side of the Linux desktop: the window manager's client list and hints, the
// active window and activation, synthesized input through XTest, the screens through XRandR, and
// screen pixels.
//
// Every window property is read with its type and format checked: another client may set any
// property on its own windows, with any type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometria.h"

namespace tulma::linux_ {

using VentanaX = unsigned long;  // an X window id

// Stacking layers given to the core: 0 ordinary, above and below as the window manager hints.
inline constexpr std::int64_t CAPA_NORMAL = 0;
inline constexpr std::int64_t CAPA_ENCIMA = 3;
inline constexpr std::int64_t CAPA_PANEL = 20;
inline constexpr std::int64_t CAPA_AVISO = 23;
inline constexpr std::int64_t CAPA_EMERGENTE = 101;  // override-redirect menus and pop-ups
inline constexpr std::int64_t CAPA_DEBAJO = -1;

struct DatosVentana {
    VentanaX id = 0;
    std::optional<std::int64_t> pid;
    Rect marco;    // root coordinates, with the window manager's frame
    Rect cliente;  // root coordinates of the client area
    std::optional<std::string> titulo;
    std::int64_t capa = CAPA_NORMAL;
    std::optional<double> alfa;
    bool visible = false;  // viewable and not hidden
    bool minimizada = false;
    bool escritorio = false;                  // the desktop window itself
    bool emergente = false;                   // override-redirect
    std::optional<std::string> idAplicacion;  // _GTK_APPLICATION_ID
    std::optional<std::string> clase;         // WM_CLASS class part
};

class ServidorX {
public:
    // Opens the display named by DISPLAY; empty with `error` set when there is none.
    static std::unique_ptr<ServidorX> abrir(std::string& error);
    // Whether the connection to the server was lost. From then on every call that reaches the
    // server throws `EscritorioPerdido`, as the one that met the loss did.
    static bool perdido();
    ~ServidorX();
    ServidorX(const ServidorX&) = delete;
    ServidorX& operator=(const ServidorX&) = delete;

    // The managed windows and the mapped override-redirect ones, front to back.
    std::optional<std::vector<DatosVentana>> ventanas();
    std::optional<DatosVentana> datos(VentanaX v);
    // Only where a window is, in root coordinates (three round trips, where `datos` takes a
    // dozen).
    struct Geometria {
        Rect ventana;  // the X window itself, the invisible margins a toolkit draws its
                       // shadows in (_GTK_FRAME_EXTENTS) included
        Rect cliente;  // the client area, without those margins
        Rect marco;    // with the window manager's frame
    };
    std::optional<Geometria> geometria(VentanaX w);
    VentanaX ventanaActiva();
    // Asks the window manager to activate, raise, minimize or restore a window.
    void activar(VentanaX v);
    void minimizar(VentanaX v, bool si);
    // A root window property holding a string (e.g. AT_SPI_BUS), when there is one.
    std::optional<std::string> propiedadRaiz(const char* nombre);

    // Input through XTest, at once.
    void moverPuntero(double x, double y);
    void boton(unsigned boton, bool abajo);
    void tecla(unsigned codigoX, bool abajo);
    // The X key code of a key symbol in the server's mapping, 0 when none.
    unsigned codigoDe(unsigned long simbolo);
    // Types one Unicode character on a spare key code remapped for it. The spare codes are
    // taken in turn and a code keeps its character until its turn comes again, so no key is
    // remapped while the application may still be reading its press.
    bool teclearRemapeado(std::uint32_t caracter, int esperaUs);
    // Gives the spare codes back their empty mapping, after a wait for the last presses.
    void soltarRemapeados(int esperaUs);
    void sincronizar();

    std::vector<Rect> pantallas();
    bool capturar(const Rect& region, int& ancho, int& alto, std::vector<std::uint32_t>& pix);

    // Reads and drops pending events.
    void vaciar();

private:
    struct Impl;
    explicit ServidorX(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tulma::linux_
