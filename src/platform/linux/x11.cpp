#include "platform/linux/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/plataforma.h"

namespace tulma::linux_ {

namespace {

// A window may be destroyed between listing it and reading it; Xlib's default handler would
// then end the process. Errors are expected here and every reader checks its own result.
int ignorarError(Display*, XErrorEvent*) {
    return 0;
}

std::atomic<bool> perdidoX{false};

// The connection to the X server is lost (the server ended): Xlib's default handler would end
// the process in the middle of a command, with no reply for it. The exception leaves the Xlib
// call instead, the command in flight is answered, and the agent ends after it.
int perderServidor(Display*) {
    perdidoX = true;
    throw EscritorioPerdido{"se ha perdido la conexión con el servidor X"};
}

struct LibreX {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

template <typename T>
using PropiedadX = std::unique_ptr<T, LibreX>;

}  // namespace

struct ServidorX::Impl {
    Display* d = nullptr;
    Window raiz = 0;
    bool conRecursos = false;  // the X-Resource extension answers which process owns a window
    std::map<std::string, Atom> atomos;
    // Spare key codes (no symbol at all) and the character each holds now (0: none).
    std::vector<int> libres;
    std::vector<std::uint32_t> enLibre;
    std::size_t turno = 0;
    bool libresLeidos = false;

    Atom atomo(const char* nombre) {
        const auto it = atomos.find(nombre);
        if (it != atomos.end()) return it->second;
        const Atom a = XInternAtom(d, nombre, False);
        atomos.emplace(nombre, a);
        return a;
    }

    // A property's items of the given type and format (32 for CARDINAL, WINDOW, ATOM; 8 for
    // strings). Empty when absent or of another type.
    template <typename T>
    std::optional<std::vector<T>> propiedad(Window w, const char* nombre, Atom tipo, int formato,
                                            long maximo = 65536) {
        Atom real = None;
        int formatoReal = 0;
        unsigned long n = 0, quedan = 0;
        unsigned char* datos = nullptr;
        if (XGetWindowProperty(d, w, atomo(nombre), 0, maximo, False, tipo, &real, &formatoReal, &n,
                               &quedan, &datos) != Success)
            return std::nullopt;
        PropiedadX<unsigned char> libre(datos);
        if (!datos || real != tipo || formatoReal != formato) return std::nullopt;
        std::vector<T> r;
        r.reserve(n);
        // Xlib hands 32-bit items as longs, whatever the width of long.
        for (unsigned long i = 0; i < n; ++i) {
            if (formato == 32)
                r.push_back(static_cast<T>(reinterpret_cast<unsigned long*>(datos)[i]));
            else
                r.push_back(static_cast<T>(datos[i]));
        }
        return r;
    }

    std::optional<std::string> texto(Window w, const char* nombre, Atom tipo) {
        const auto bytes = propiedad<unsigned char>(w, nombre, tipo, 8);
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }

    std::optional<std::int64_t> cardinal(Window w, const char* nombre) {
        const auto v = propiedad<unsigned long>(w, nombre, XA_CARDINAL, 32, 1);
        if (!v || v->empty()) return std::nullopt;
        return static_cast<std::int64_t>(v->front() & 0xffffffffUL);
    }

    std::vector<Window> ventanasDe(const char* nombre) {
        auto v = propiedad<Window>(raiz, nombre, XA_WINDOW, 32);
        return v ? std::move(*v) : std::vector<Window>{};
    }

    void mensaje(Window w, const char* tipo, long a, long b = 0, long c = 0) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atomo(tipo);
        e.xclient.format = 32;
        e.xclient.data.l[0] = a;
        e.xclient.data.l[1] = b;
        e.xclient.data.l[2] = c;
        XSendEvent(d, raiz, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
    }

    std::optional<std::int64_t> pidDelServidor(Window w) {
        if (!conRecursos) return std::nullopt;
        XResClientIdSpec pedido{w, XRES_CLIENT_ID_PID_MASK};
        long n = 0;
        XResClientIdValue* ids = nullptr;
        if (XResQueryClientIds(d, 1, &pedido, &n, &ids) != Success) return std::nullopt;
        std::optional<std::int64_t> pid;
        for (long i = 0; i < n; ++i)
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
                const pid_t p = XResGetClientPid(&ids[i]);
                if (p > 0) pid = p;
            }
        XResClientIdsDestroy(n, ids);
        return pid;
    }

    // The client area and the frame of a window at (x, y) of the given size: a toolkit that
    // draws its own shadow marks it as an invisible border (_GTK_FRAME_EXTENTS), which is no
    // part of the window; the window manager's decorations (_NET_FRAME_EXTENTS) are.
    std::pair<Rect, Rect> marcos(Window w, int x, int y, int ancho, int alto) {
        Rect cliente{static_cast<double>(x), static_cast<double>(y), static_cast<double>(ancho),
                     static_cast<double>(alto)};
        if (const auto borde = propiedad<long>(w, "_GTK_FRAME_EXTENTS", XA_CARDINAL, 32, 4);
            borde && borde->size() == 4) {
            const auto izq = static_cast<double>((*borde)[0]),
                       der = static_cast<double>((*borde)[1]),
                       arr = static_cast<double>((*borde)[2]),
                       abj = static_cast<double>((*borde)[3]);
            if (izq >= 0 && der >= 0 && arr >= 0 && abj >= 0 && izq + der < cliente.ancho &&
                arr + abj < cliente.alto)
                cliente = {cliente.x + izq, cliente.y + arr, cliente.ancho - izq - der,
                           cliente.alto - arr - abj};
        }
        Rect marco = cliente;
        if (const auto ext = propiedad<long>(w, "_NET_FRAME_EXTENTS", XA_CARDINAL, 32, 4);
            ext && ext->size() == 4) {
            const auto izq = static_cast<double>((*ext)[0]), der = static_cast<double>((*ext)[1]),
                       arr = static_cast<double>((*ext)[2]), abj = static_cast<double>((*ext)[3]);
            marco = {cliente.x - izq, cliente.y - arr, cliente.ancho + izq + der,
                     cliente.alto + arr + abj};
        }
        return {cliente, marco};
    }

    // The child of the root that holds `w` (its window manager frame, or itself).
    Window superior(Window w) {
        for (int i = 0; i < 16; ++i) {
            Window raizV = 0, padre = 0, *hijos = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d, w, &raizV, &padre, &hijos, &n)) return w;
            if (hijos) XFree(hijos);
            if (padre == raiz || padre == 0) return w;
            w = padre;
        }
        return w;
    }

    std::optional<DatosVentana> leer(Window w, bool emergente) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, w, &a)) return std::nullopt;
        DatosVentana v;
        v.id = w;
        v.emergente = emergente;
        int x = 0, y = 0;
        Window hijo = 0;
        if (!XTranslateCoordinates(d, w, raiz, 0, 0, &x, &y, &hijo)) return std::nullopt;
        std::tie(v.cliente, v.marco) = marcos(w, x, y, a.width, a.height);
        // The process the X server itself knows behind the window's connection; the pid a
        // client writes on its own window (_NET_WM_PID) may be anyone's, and is taken only
        // where the server cannot tell (a client over the network).
        v.pid = pidDelServidor(w);
        if (!v.pid) v.pid = cardinal(w, "_NET_WM_PID");
        v.titulo = texto(w, "_NET_WM_NAME", atomo("UTF8_STRING"));
        if (!v.titulo) v.titulo = texto(w, "WM_NAME", XA_STRING);
        v.idAplicacion = texto(w, "_GTK_APPLICATION_ID", atomo("UTF8_STRING"));
        if (const auto clase = propiedad<char>(w, "WM_CLASS", XA_STRING, 8)) {
            // Two NUL-terminated strings: instance, then class.
            const std::string s(clase->begin(), clase->end());
            const auto corte = s.find('\0');
            if (corte != std::string::npos && corte + 1 < s.size())
                v.clase = std::string(s.c_str() + corte + 1);
        }
        if (const auto op = cardinal(w, "_NET_WM_WINDOW_OPACITY"))
            v.alfa = static_cast<double>(*op) / 4294967295.0;
        bool oculta = false;
        if (emergente) {
            v.capa = CAPA_EMERGENTE;
        } else {
            if (const auto estados = propiedad<Atom>(w, "_NET_WM_STATE", XA_ATOM, 32)) {
                for (Atom e : *estados) {
                    if (e == atomo("_NET_WM_STATE_HIDDEN")) oculta = true;
                    if (e == atomo("_NET_WM_STATE_ABOVE")) v.capa = CAPA_ENCIMA;
                    if (e == atomo("_NET_WM_STATE_BELOW")) v.capa = CAPA_DEBAJO;
                }
            }
            if (const auto tipos = propiedad<Atom>(w, "_NET_WM_WINDOW_TYPE", XA_ATOM, 32)) {
                for (Atom t : *tipos) {
                    if (t == atomo("_NET_WM_WINDOW_TYPE_DESKTOP")) {
                        v.escritorio = true;
                        v.capa = CAPA_DEBAJO;
                    }
                    if (t == atomo("_NET_WM_WINDOW_TYPE_DOCK")) v.capa = CAPA_PANEL;
                    if (t == atomo("_NET_WM_WINDOW_TYPE_NOTIFICATION")) v.capa = CAPA_AVISO;
                }
            }
        }
        // A managed window is mapped inside its frame; the frame's state is what shows.
        XWindowAttributes af{};
        const Window arriba = emergente ? w : superior(w);
        const bool mapeada = arriba == w
                                 ? a.map_state == IsViewable
                                 : XGetWindowAttributes(d, arriba, &af) &&
                                       af.map_state == IsViewable && a.map_state == IsViewable;
        v.minimizada = oculta;
        v.visible = mapeada && !oculta;
        return v;
    }
};

ServidorX::ServidorX(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ServidorX::~ServidorX() {
    if (impl_ && impl_->d) {
        soltarRemapeados(0);
        XCloseDisplay(impl_->d);
    }
}

std::unique_ptr<ServidorX> ServidorX::abrir(std::string& error) {
    const char* nombre = std::getenv("DISPLAY");
    if (!nombre || !*nombre) {
        error = "DISPLAY no está definida";
        return nullptr;
    }
    XSetErrorHandler(&ignorarError);
    XSetIOErrorHandler(&perderServidor);
    Display* d = XOpenDisplay(nombre);
    if (!d) {
        error = std::string("no se puede abrir la pantalla X ") + nombre;
        return nullptr;
    }
    int ev = 0, er = 0, mayor = 0, menor = 0;
    if (!XTestQueryExtension(d, &ev, &er, &mayor, &menor)) {
        XCloseDisplay(d);
        error = "el servidor X no tiene la extensión XTest";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->d = d;
    impl->raiz = DefaultRootWindow(d);
    int evR = 0, erR = 0, mayorR = 0, menorR = 0;
    impl->conRecursos = XResQueryExtension(d, &evR, &erR) &&
                        XResQueryVersion(d, &mayorR, &menorR) &&
                        (mayorR > 1 || (mayorR == 1 && menorR >= 2));
    return std::unique_ptr<ServidorX>(new ServidorX(std::move(impl)));
}

std::optional<std::vector<DatosVentana>> ServidorX::ventanas() {
    Impl& x = *impl_;
    const auto apiladas = x.propiedad<Window>(x.raiz, "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 32);
    if (!apiladas) return std::nullopt;
    // The root's children in stacking order, bottom first, are the truth for what covers what;
    // each managed client is placed where its frame is, and override-redirect windows (menus,
    // pop-ups, tooltips) where they are, so nothing covering a point is missed.
    std::map<Window, Window> clienteDeMarco;
    for (Window c : *apiladas) clienteDeMarco[x.superior(c)] = c;
    Window raizV = 0, padre = 0, *hijos = nullptr;
    unsigned n = 0;
    std::vector<Window> orden;
    if (XQueryTree(x.d, x.raiz, &raizV, &padre, &hijos, &n) && hijos) {
        orden.assign(hijos, hijos + n);
        XFree(hijos);
    }
    std::vector<DatosVentana> r;
    std::vector<Window> vistos;
    for (auto it = orden.rbegin(); it != orden.rend(); ++it) {
        if (const auto c = clienteDeMarco.find(*it); c != clienteDeMarco.end()) {
            if (auto v = x.leer(c->second, false)) r.push_back(std::move(*v));
            vistos.push_back(c->second);
            continue;
        }
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x.d, *it, &a) || !a.override_redirect ||
            a.map_state != IsViewable || a.c_class == InputOnly)
            continue;
        if (auto v = x.leer(*it, true)) r.push_back(std::move(*v));
    }
    // A client the tree walk did not place (it is being reparented) goes after, in the window
    // manager's own order, front first.
    for (auto it = apiladas->rbegin(); it != apiladas->rend(); ++it)
        if (std::find(vistos.begin(), vistos.end(), *it) == vistos.end())
            if (auto v = x.leer(*it, false)) r.push_back(std::move(*v));
    return r;
}

std::optional<DatosVentana> ServidorX::datos(VentanaX v) {
    return impl_->leer(v, false);
}

std::optional<ServidorX::Geometria> ServidorX::geometria(VentanaX w) {
    Impl& x = *impl_;
    XWindowAttributes a{};
    int px = 0, py = 0;
    Window hijo = 0;
    if (!XGetWindowAttributes(x.d, w, &a) ||
        !XTranslateCoordinates(x.d, w, x.raiz, 0, 0, &px, &py, &hijo))
        return std::nullopt;
    const auto [cliente, marco] = x.marcos(w, px, py, a.width, a.height);
    return Geometria{{static_cast<double>(px), static_cast<double>(py),
                      static_cast<double>(a.width), static_cast<double>(a.height)},
                     cliente,
                     marco};
}

VentanaX ServidorX::ventanaActiva() {
    const auto v = impl_->propiedad<Window>(impl_->raiz, "_NET_ACTIVE_WINDOW", XA_WINDOW, 32, 1);
    return v && !v->empty() ? v->front() : 0;
}

void ServidorX::activar(VentanaX v) {
    // Source 2: the request comes from a pager-like tool acting for the user, which window
    // managers honour without focus-stealing prevention.
    impl_->mensaje(v, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
}

void ServidorX::minimizar(VentanaX v, bool si) {
    if (si) {
        XIconifyWindow(impl_->d, v, DefaultScreen(impl_->d));
        XFlush(impl_->d);
    } else {
        XMapWindow(impl_->d, v);
        activar(v);
    }
}

std::optional<std::string> ServidorX::propiedadRaiz(const char* nombre) {
    auto s = impl_->texto(impl_->raiz, nombre, XA_STRING);
    if (!s) s = impl_->texto(impl_->raiz, nombre, impl_->atomo("UTF8_STRING"));
    return s;
}

void ServidorX::moverPuntero(double x, double y) {
    XTestFakeMotionEvent(impl_->d, -1, static_cast<int>(x), static_cast<int>(y), CurrentTime);
    XFlush(impl_->d);
}

void ServidorX::boton(unsigned b, bool abajo) {
    XTestFakeButtonEvent(impl_->d, b, abajo ? True : False, CurrentTime);
    XFlush(impl_->d);
}

void ServidorX::tecla(unsigned codigoX, bool abajo) {
    if (codigoX < 8 || codigoX > 255) return;
    XTestFakeKeyEvent(impl_->d, codigoX, abajo ? True : False, CurrentTime);
    XFlush(impl_->d);
}

unsigned ServidorX::codigoDe(unsigned long simbolo) {
    return XKeysymToKeycode(impl_->d, simbolo);
}

namespace {

// Spare codes used in turn: a press is read by the application some time after it is sent (much
// later on a loaded machine), and a code remapped again before that types the new character.
constexpr std::size_t TOPE_LIBRES = 16;

void ponerSimbolo(Display* d, int codigo, KeySym s) {
    // The character on both levels: with it on the first only, a held or latched Shift would
    // give the lower-case form of a capital.
    KeySym dos[2] = {s, s};
    XChangeKeyboardMapping(d, codigo, 2, dos, 1);
    XSync(d, False);
}

}  // namespace

bool ServidorX::teclearRemapeado(std::uint32_t caracter, int esperaUs) {
    Display* d = impl_->d;
    Impl& x = *impl_;
    if (!x.libresLeidos) {
        x.libresLeidos = true;
        int minimo = 0, maximo = 0;
        XDisplayKeycodes(d, &minimo, &maximo);
        int porCodigo = 0;
        KeySym* mapa =
            XGetKeyboardMapping(d, static_cast<KeyCode>(minimo), maximo - minimo + 1, &porCodigo);
        if (!mapa) return false;
        // The highest key codes with no symbol at all are the spare ones.
        for (int c = maximo; c >= minimo && x.libres.size() < TOPE_LIBRES; --c) {
            bool vacio = true;
            for (int j = 0; j < porCodigo; ++j)
                if (mapa[(c - minimo) * porCodigo + j] != NoSymbol) vacio = false;
            if (vacio) x.libres.push_back(c);
        }
        XFree(mapa);
        x.enLibre.assign(x.libres.size(), 0);
    }
    if (x.libres.empty()) return false;
    std::size_t i = 0;
    while (i < x.libres.size() && x.enLibre[i] != caracter) ++i;
    if (i == x.libres.size()) {
        i = x.turno;
        x.turno = (x.turno + 1) % x.libres.size();
        // Unicode characters have the key symbols 0x1000000 + code point; a Latin-1 one its own.
        const KeySym s = caracter < 0x100 && caracter >= 0x20 ? caracter : 0x1000000 + caracter;
        ponerSimbolo(d, x.libres[i], s);
        x.enLibre[i] = caracter;
        // The target reloads its keymap on the mapping notice; a key pressed before that is
        // read with the old mapping (shorter waits lost characters).
        usleep(static_cast<useconds_t>(esperaUs));
    }
    XTestFakeKeyEvent(d, static_cast<unsigned>(x.libres[i]), True, CurrentTime);
    XTestFakeKeyEvent(d, static_cast<unsigned>(x.libres[i]), False, CurrentTime);
    XSync(d, False);
    usleep(static_cast<useconds_t>(esperaUs));
    return true;
}

void ServidorX::soltarRemapeados(int esperaUs) {
    Impl& x = *impl_;
    bool alguno = false;
    for (const std::uint32_t c : x.enLibre) alguno = alguno || c != 0;
    if (!alguno) return;
    usleep(static_cast<useconds_t>(esperaUs));
    for (std::size_t i = 0; i < x.libres.size(); ++i) {
        if (x.enLibre[i] == 0) continue;
        ponerSimbolo(x.d, x.libres[i], NoSymbol);
        x.enLibre[i] = 0;
    }
    x.turno = 0;
}

void ServidorX::sincronizar() {
    XSync(impl_->d, False);
}

std::vector<Rect> ServidorX::pantallas() {
    std::vector<Rect> r;
    int n = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(impl_->d, impl_->raiz, True, &n)) {
        // The primary monitor first: its top-left is what the core treats as the main screen.
        for (int i = 0; i < n; ++i) {
            const Rect p{static_cast<double>(m[i].x), static_cast<double>(m[i].y),
                         static_cast<double>(m[i].width), static_cast<double>(m[i].height)};
            if (m[i].primary)
                r.insert(r.begin(), p);
            else
                r.push_back(p);
        }
        XRRFreeMonitors(m);
    }
    if (r.empty()) {
        Screen* s = DefaultScreenOfDisplay(impl_->d);
        r.push_back(
            {0, 0, static_cast<double>(WidthOfScreen(s)), static_cast<double>(HeightOfScreen(s))});
    }
    return r;
}

bool ServidorX::capturar(const Rect& region, int& ancho, int& alto,
                         std::vector<std::uint32_t>& pix) {
    Display* d = impl_->d;
    Screen* s = DefaultScreenOfDisplay(d);
    const int x0 = std::max(0, static_cast<int>(region.x));
    const int y0 = std::max(0, static_cast<int>(region.y));
    const int x1 = std::min(WidthOfScreen(s), static_cast<int>(region.x + region.ancho));
    const int y1 = std::min(HeightOfScreen(s), static_cast<int>(region.y + region.alto));
    if (x1 <= x0 || y1 <= y0) return false;
    XImage* img = XGetImage(d, impl_->raiz, x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (!img) return false;
    ancho = x1 - x0;
    alto = y1 - y0;
    pix.resize(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto));
    // Each mask's lowest bit gives its shift; the channel is scaled to 8 bits.
    const auto canal = [](unsigned long p, unsigned long mascara) -> std::uint32_t {
        if (!mascara) return 0;
        int corrimiento = 0;
        while (!((mascara >> corrimiento) & 1UL)) ++corrimiento;
        const unsigned long maximo = mascara >> corrimiento;
        return static_cast<std::uint32_t>(((p & mascara) >> corrimiento) * 255UL / maximo);
    };
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            pix[static_cast<std::size_t>(y) * static_cast<std::size_t>(ancho) +
                static_cast<std::size_t>(x)] = 0xff000000U | (canal(p, img->red_mask) << 16) |
                                               (canal(p, img->green_mask) << 8) |
                                               canal(p, img->blue_mask);
        }
    XDestroyImage(img);
    return true;
}

void ServidorX::vaciar() {
    while (XPending(impl_->d)) {
        XEvent e;
        XNextEvent(impl_->d, &e);
    }
}

bool ServidorX::perdido() {
    return perdidoX;
}

}  // namespace tulma::linux_
