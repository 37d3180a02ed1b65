#include "dibujo/vista.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "dibujo/base64.h"
#include "dibujo/lienzo.h"
#include "platform/vocabulario.h"

namespace tulma {

namespace {

using nlohmann::json;

constexpr int FRANJA = 24;  // height of the title strip, in picture pixels

constexpr Color FONDO = 0xFFFFFFFF;
constexpr Color FONDO_VENTANA = 0xFFF5F5F5;
constexpr Color BORDE_VENTANA = 0xFF9E9E9E;
constexpr Color FONDO_FRANJA = 0xFF37474F;
constexpr Color TEXTO_FRANJA = 0xFFFFFFFF;
constexpr Color TEXTO_ESTADO = 0xFFB0BEC5;
constexpr Color TEXTO_NOMBRE = 0xFF546E7A;
constexpr Color COLOR_BOTON = 0xFF1565C0;
constexpr Color COLOR_CAMPO = 0xFF2E7D32;
constexpr Color COLOR_TEXTO = 0xFFEF6C00;
constexpr Color COLOR_OTRO = 0xFF8E24AA;
constexpr Color COLOR_FOCO = 0xFFE53935;
constexpr Color COLOR_CONTRASENA = 0xFF263238;
constexpr Color COLOR_TAPADO = 0xC0C62828;
constexpr Color FONDO_TAPADO = 0xFFE0E0E0;
constexpr Color ETIQUETA_TEXTO = 0xFFFFFFFF;

constexpr double GROSOR = 2;
constexpr double GROSOR_RESTO = 1;
constexpr double GROSOR_FOCO = 3;
constexpr double PASO_RAYADO = 8;

const Fuente FUENTE_ETIQUETA{11, true};
const Fuente FUENTE_FRANJA{13, true};
const Fuente FUENTE_ESTADO{11, false};
const Fuente FUENTE_NOMBRE{10, false};

enum class Clase { Boton, Campo, Texto, Otro };

Clase claseDe(std::string_view rol) {
    static constexpr std::array<std::string_view, 14> BOTONES = {ax::Button,
                                                                 ax::MenuButton,
                                                                 ax::PopUpButton,
                                                                 ax::CheckBox,
                                                                 ax::RadioButton,
                                                                 ax::Link,
                                                                 ax::MenuItem,
                                                                 ax::MenuBarItem,
                                                                 ax::Tab,
                                                                 ax::Incrementor,
                                                                 ax::Stepper,
                                                                 ax::ColorWell,
                                                                 ax::DisclosureTriangle,
                                                                 ax::SegmentedControl};
    static constexpr std::array<std::string_view, 5> CAMPOS = {
        ax::TextField, ax::TextArea, ax::ComboBox, ax::SearchField, ax::DateField};
    static constexpr std::array<std::string_view, 3> TEXTOS = {ax::StaticText, ax::Heading,
                                                               ax::Image};
    const auto en = [&](const auto& tabla) {
        return std::find(tabla.begin(), tabla.end(), rol) != tabla.end();
    };
    if (en(BOTONES)) return Clase::Boton;
    if (en(CAMPOS)) return Clase::Campo;
    if (en(TEXTOS)) return Clase::Texto;
    return Clase::Otro;
}

Color colorDe(std::string_view rol) {
    switch (claseDe(rol)) {
        case Clase::Boton:
            return COLOR_BOTON;
        case Clase::Campo:
            return COLOR_CAMPO;
        case Clase::Texto:
            return COLOR_TEXTO;
        case Clase::Otro:
            break;
    }
    return COLOR_OTRO;
}

Color aclarado(Color c) {
    return (c & 0x00FFFFFFu) | 0x80000000u;
}

// --- Reading the reply ----------------------------------------------------------------------

const json* campo(const json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    const auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

std::string cadenaEn(const json& o, const char* clave) {
    const json* v = campo(o, clave);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::optional<Rect> rectDe(const json* v) {
    if (!v || !v->is_array() || v->size() != 4) return std::nullopt;
    double d[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!(*v)[i].is_number()) return std::nullopt;
        d[i] = (*v)[i].get<double>();
        if (!std::isfinite(d[i])) return std::nullopt;
    }
    return Rect{d[0], d[1], d[2], d[3]}.estandar();
}

bool contieneCadena(const json* lista, std::string_view s) {
    if (!lista || !lista->is_array()) return false;
    for (const json& e : *lista)
        if (e.is_string() && e.get_ref<const std::string&>() == s) return true;
    return false;
}

void leerLista(const json* lista, bool numerados, std::optional<std::int64_t> enfocado,
               std::vector<ElementoVista>& salida) {
    if (!lista || !lista->is_array()) return;
    salida.reserve(salida.size() + lista->size());
    for (const json& e : *lista) {
        if (!e.is_object()) continue;
        ElementoVista v;
        std::optional<Rect> caja;
        bool conN = false;
        // One pass over the entry's keys: a reply lists up to 2500 of them.
        for (const auto& [clave, valor] : e.items()) {
            if (clave == "caja") {
                caja = rectDe(&valor);
            } else if (clave == "n") {
                conN = valor.is_number_integer();
                if (conN) v.n = valor.get<std::int64_t>();
            } else if (clave == "rol" && valor.is_string()) {
                v.rol = valor.get_ref<const std::string&>();
            } else if (clave == "nombre" && valor.is_string()) {
                v.nombre = valor.get_ref<const std::string&>();
            } else if (clave == "subrol" && valor.is_string()) {
                // Any sign counts: the flag, the state word, or the role itself.
                v.seguro |= valor.get_ref<const std::string&>() == ax::SecureTextField;
            } else if (clave == "seguro") {
                v.seguro |= valor.is_boolean() && valor.get<bool>();
            } else if (clave == "estados") {
                v.seguro |= contieneCadena(&valor, "contraseña");
                v.enfocado |= contieneCadena(&valor, "enfocado");
            }
        }
        if (!caja || (numerados && !conN)) continue;
        v.caja = *caja;
        if (!numerados) v.n = 0;
        v.seguro |= v.rol == ax::SecureTextField;
        v.enfocado |= numerados && enfocado == v.n;
        salida.push_back(std::move(v));
    }
}

// --- Geometry of the picture -------------------------------------------------------------------

struct Mapa {
    Rect ventana;   // screen points
    double factor;  // picture pixels per point
    Rect zona;      // the window's area in the picture

    Rect aPixeles(const Rect& r) const {
        return {(r.x - ventana.x) * factor, FRANJA + (r.y - ventana.y) * factor, r.ancho * factor,
                r.alto * factor};
    }
};

// The part of `r` inside `zona`, with whole-pixel edges so that outlines fall on the grid; empty
// when nothing of it is left.
std::optional<Rect> enZona(const Rect& r, const Rect& zona) {
    const Rect i = interseccion(r, zona);
    if (i.esNulo() || i.ancho <= 0 || i.alto <= 0) return std::nullopt;
    const double x0 = std::round(i.x), y0 = std::round(i.y);
    const double x1 = std::max(x0 + 1, std::round(i.x + i.ancho));
    const double y1 = std::max(y0 + 1, std::round(i.y + i.alto));
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Whole pixels covering all of `r`, edges taken outward.
Rect haciaFuera(const Rect& r) {
    const double x0 = std::floor(r.x), y0 = std::floor(r.y);
    return {x0, y0, std::ceil(r.x + r.ancho) - x0, std::ceil(r.y + r.alto) - y0};
}

// Sets an area of the captured image, given in screen points, to one colour, in the image's own
// pixels and one pixel more on every side (a scaled capture's pixel may straddle the edge), so
// that not even a filtered edge of what was there reaches the picture.
void borrarEnCaptura(Imagen& im, const Rect& ventana, const Rect& area, Color color) {
    const double sx = im.ancho / ventana.ancho;
    const double sy = im.alto / ventana.alto;
    const auto borde = [](double v, int tope) {
        return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(tope)));
    };
    const std::size_t x0 = borde(std::floor((area.x - ventana.x) * sx) - 1, im.ancho);
    const std::size_t y0 = borde(std::floor((area.y - ventana.y) * sy) - 1, im.alto);
    const std::size_t x1 = borde(std::ceil((area.x + area.ancho - ventana.x) * sx) + 1, im.ancho);
    const std::size_t y1 = borde(std::ceil((area.y + area.alto - ventana.y) * sy) + 1, im.alto);
    const auto ancho = static_cast<std::size_t>(im.ancho);
    for (std::size_t y = y0; y < y1; ++y)
        std::fill(im.pixeles.begin() + static_cast<std::ptrdiff_t>(y * ancho + x0),
                  im.pixeles.begin() + static_cast<std::ptrdiff_t>(y * ancho + x1), color);
}

// What the capture must not show: a password field's pixels (even dots tell a length), and
// whatever another window puts over the target window, which is not the target's to show (it
// may be a protected application's or the host's).
void limpiarCaptura(Imagen& im, const DatosVista& d) {
    if (!(d.ventana.ancho > 0) || !(d.ventana.alto > 0)) return;
    for (const ElementoVista& e : d.elementos)
        if (e.seguro) borrarEnCaptura(im, d.ventana, e.caja, COLOR_CONTRASENA);
    for (const Rect& t : d.tapan) borrarEnCaptura(im, d.ventana, t, FONDO_TAPADO);
}

// --- Labels -------------------------------------------------------------------------------------

double solape(const Rect& a, const Rect& b) {
    const double w = std::min(a.x + a.ancho, b.x + b.ancho) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.alto, b.y + b.alto) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Places labels one by one, each at the first spot around its box that covers no label placed
// before, or else at the spot that covers the least. Placed labels are kept in a coarse grid of
// cells so that a spot is compared only with its neighbours.
class Etiquetas {
public:
    explicit Etiquetas(const Rect& zona) : zona_(zona) {
        columnas_ = std::max(1, static_cast<int>(std::ceil(zona.ancho / CELDA)));
        filas_ = std::max(1, static_cast<int>(std::ceil(zona.alto / CELDA)));
        celdas_.resize(static_cast<std::size_t>(columnas_) * static_cast<std::size_t>(filas_));
    }

    Rect colocar(const Rect& caja, double ancho, double alto) {
        const double x0 = caja.x, y0 = caja.y, x1 = caja.x + caja.ancho, y1 = caja.y + caja.alto;
        const std::array<Punto, 8> sitios = {{
            {x0, y0 - alto},          // above, at the left
            {x0, y0},                 // inside, top left
            {x0 - ancho, y0},         // at the left
            {x1 - ancho, y0 - alto},  // above, at the right
            {x1, y0},                 // at the right
            {x0, y1},                 // below
            {x1 - ancho, y1 - alto},  // inside, bottom right
            {x0 - ancho, y0 - alto},  // above the top left corner
        }};
        Rect mejor;
        double menor = -1;
        for (const Punto& s : sitios) {
            const Rect r = dentro({s.x, s.y, ancho, alto});
            const double c = cubierto(r);
            if (menor < 0 || c < menor) {
                mejor = r;
                menor = c;
                if (c == 0) break;
            }
        }
        anotar(mejor);
        return mejor;
    }

private:
    static constexpr double CELDA = 64;

    Rect dentro(Rect r) const {
        r.x = std::clamp(r.x, zona_.x, std::max(zona_.x, zona_.x + zona_.ancho - r.ancho));
        r.y = std::clamp(r.y, zona_.y, std::max(zona_.y, zona_.y + zona_.alto - r.alto));
        return r;
    }

    template <typename F>
    void porCeldas(const Rect& r, F&& f) {
        const auto celda = [](double v, double base, int n) {
            return std::clamp(static_cast<int>(std::floor((v - base) / CELDA)), 0, n - 1);
        };
        const int c0 = celda(r.x, zona_.x, columnas_),
                  c1 = celda(r.x + r.ancho, zona_.x, columnas_);
        const int f0 = celda(r.y, zona_.y, filas_), f1 = celda(r.y + r.alto, zona_.y, filas_);
        for (int fi = f0; fi <= f1; ++fi)
            for (int co = c0; co <= c1; ++co)
                f(celdas_[static_cast<std::size_t>(fi) * static_cast<std::size_t>(columnas_) +
                          static_cast<std::size_t>(co)]);
    }

    double cubierto(const Rect& r) {
        double total = 0;
        // A label spanning two cells is met twice; the sum only ranks spots, so that is fine.
        porCeldas(r, [&](const std::vector<Rect>& celda) {
            for (const Rect& o : celda) total += solape(r, o);
        });
        return total;
    }

    void anotar(const Rect& r) {
        porCeldas(r, [&](std::vector<Rect>& celda) { celda.push_back(r); });
    }

    Rect zona_;
    int columnas_ = 1;
    int filas_ = 1;
    std::vector<std::vector<Rect>> celdas_;
};

// The text cut at a code point boundary, with "…", so that it fits `ancho` pixels.
std::string cortarA(Lienzo& l, const std::string& texto, const Fuente& f, double ancho) {
    if (l.medir(texto, f).avance <= ancho) return texto;
    std::size_t fin = texto.size();
    while (fin > 0) {
        do --fin;
        while (fin > 0 && (static_cast<unsigned char>(texto[fin]) & 0xC0) == 0x80);
        std::string corto = texto.substr(0, fin) + "…";
        if (l.medir(corto, f).avance <= ancho) return corto;
    }
    return "";
}

void dibujarFranja(Lienzo& l, const DatosVista& d) {
    l.bloque({0, 0, double(l.ancho()), double(FRANJA)}, FONDO_FRANJA);
    const double base = FRANJA / 2.0 + 4.5;
    double derecha = l.ancho() - 6.0;
    if (!d.estado.empty()) {
        const double w = l.medir(d.estado, FUENTE_ESTADO).avance;
        if (w + 12 < l.ancho() / 3.0) {
            l.texto({derecha - w, base}, d.estado, FUENTE_ESTADO, TEXTO_ESTADO);
            derecha -= w + 12;
        }
    }
    std::string titulo = d.programa;
    if (!d.titulo.empty()) titulo += titulo.empty() ? d.titulo : " — " + d.titulo;
    titulo = cortarA(l, titulo, FUENTE_FRANJA, derecha - 6);
    if (!titulo.empty()) l.texto({6, base}, titulo, FUENTE_FRANJA, TEXTO_FRANJA);
}

Mapa mapaDe(const DatosVista& d, int& ancho, int& alto) {
    Mapa m;
    m.ventana = d.ventana;
    m.ventana.ancho = std::max(m.ventana.ancho, 1.0);
    m.ventana.alto = std::max(m.ventana.alto, 1.0);
    m.factor = std::min(
        {1.0, LADO_MAXIMO_VISTA / m.ventana.ancho, (LADO_MAXIMO_VISTA - FRANJA) / m.ventana.alto});
    ancho =
        std::clamp(static_cast<int>(std::lround(m.ventana.ancho * m.factor)), 1, LADO_MAXIMO_VISTA);
    const int altoVentana = std::clamp(static_cast<int>(std::lround(m.ventana.alto * m.factor)), 1,
                                       LADO_MAXIMO_VISTA - FRANJA);
    alto = FRANJA + altoVentana;
    m.zona = {0, double(FRANJA), double(ancho), double(altoVentana)};
    return m;
}

}  // namespace

std::vector<Rect> colocarEtiquetas(const std::vector<Rect>& cajas,
                                   const std::vector<Tamano>& tamanos, const Rect& zona) {
    Etiquetas etiquetas(zona);
    std::vector<Rect> r;
    r.reserve(cajas.size());
    for (std::size_t i = 0; i < cajas.size() && i < tamanos.size(); ++i)
        r.push_back(etiquetas.colocar(cajas[i], tamanos[i].ancho, tamanos[i].alto));
    return r;
}

DatosVista datosDeEstado(const json& respuesta) {
    DatosVista d;
    d.estado = cadenaEn(respuesta, "estado");
    if (const json* p = campo(respuesta, "programa")) d.programa = cadenaEn(*p, "nombre");
    if (const json* v = campo(respuesta, "ventana")) {
        d.titulo = cadenaEn(*v, "titulo");
        d.ventana = rectDe(campo(*v, "caja")).value_or(Rect{});
    }
    std::optional<std::int64_t> enfocado;
    if (const json* e = campo(respuesta, "enfocado"); e && e->is_number_integer())
        enfocado = e->get<std::int64_t>();
    leerLista(campo(respuesta, "elementos"), true, enfocado, d.elementos);
    leerLista(campo(respuesta, "resto"), false, std::nullopt, d.elementos);
    if (const json* t = campo(respuesta, "tapan"); t && t->is_array())
        for (const json& r : *t)
            if (const auto c = rectDe(&r)) d.tapan.push_back(*c);
    return d;
}

Dibujo dibujarEstado(const DatosVista& d, std::optional<Imagen> pixeles) {
    Dibujo dibujo;
    const Mapa m = mapaDe(d, dibujo.ancho, dibujo.alto);
    dibujo.escala = 1 / m.factor;
    dibujo.caja = {m.ventana.x, m.ventana.y - FRANJA * dibujo.escala, dibujo.ancho * dibujo.escala,
                   dibujo.alto * dibujo.escala};
    const auto lienzo = crearLienzo(dibujo.ancho, dibujo.alto, FONDO);
    if (!lienzo) return dibujo;
    Lienzo& l = *lienzo;

    // The window: its pixels, or a plain wireframe with each element's name in its box.
    const bool conPixeles = pixeles && imagenValida(*pixeles);
    dibujo.pixeles = conPixeles;
    if (conPixeles) {
        limpiarCaptura(*pixeles, d);
        l.imagen(*pixeles, m.zona);
    } else {
        l.bloque(m.zona, FONDO_VENTANA);
        l.contorno(m.zona, BORDE_VENTANA, 1);
    }

    std::vector<std::optional<Rect>> cajas;
    cajas.reserve(d.elementos.size());
    for (const ElementoVista& e : d.elementos) cajas.push_back(enZona(m.aPixeles(e.caja), m.zona));

    // Numbers, in number order, each placed clear of the ones before where it can be; placed
    // first so that a name in the wireframe can start after a label that lies over it.
    Etiquetas etiquetas(m.zona);
    const double altoEtiqueta = 14;
    std::vector<std::optional<Rect>> lugares(d.elementos.size());
    for (std::size_t i = 0; i < d.elementos.size(); ++i) {
        if (!cajas[i] || d.elementos[i].n == 0) continue;
        const double ancho =
            std::ceil(l.medir(std::to_string(d.elementos[i].n), FUENTE_ETIQUETA).avance) + 6;
        lugares[i] = etiquetas.colocar(*cajas[i], ancho, altoEtiqueta);
    }

    if (!conPixeles) {
        for (std::size_t i = 0; i < d.elementos.size(); ++i) {
            const ElementoVista& e = d.elementos[i];
            const auto& c = cajas[i];
            if (!c || e.seguro || e.nombre.empty() || c->alto < 9 || c->ancho < 12) continue;
            const double base = c->alto < 20 ? c->y + (c->alto + 7) / 2 : c->y + 13;
            // The name starts after any label over its first letters.
            double x = c->x + 3;
            for (const auto& r : lugares)
                if (r && seCortan(*r, {x, base - 9, 8, 10})) x = std::max(x, r->x + r->ancho + 3);
            l.texto({x, base}, e.nombre, FUENTE_NOMBRE, TEXTO_NOMBRE, *c);
        }
    }

    // The rest first and lighter, then the numbered boxes, then the focus around its box.
    for (std::size_t i = 0; i < d.elementos.size(); ++i)
        if (cajas[i] && d.elementos[i].n == 0)
            l.contorno(*cajas[i], aclarado(colorDe(d.elementos[i].rol)), GROSOR_RESTO);
    for (std::size_t i = 0; i < d.elementos.size(); ++i)
        if (cajas[i] && d.elementos[i].n != 0)
            l.contorno(*cajas[i], colorDe(d.elementos[i].rol), GROSOR);
    for (std::size_t i = 0; i < d.elementos.size(); ++i)
        if (cajas[i] && d.elementos[i].enfocado)
            l.contorno(inset(*cajas[i], -GROSOR_FOCO, -GROSOR_FOCO), COLOR_FOCO, GROSOR_FOCO);

    for (const Rect& t : d.tapan) {
        if (const auto c = enZona(m.aPixeles(t), m.zona)) {
            l.rayado(*c, COLOR_TAPADO, PASO_RAYADO, 1.5);
            l.contorno(*c, COLOR_TAPADO, 1);
        }
    }

    // Password fields last of the boxes: nothing drawn before shows through them.
    for (std::size_t i = 0; i < d.elementos.size(); ++i) {
        if (!d.elementos[i].seguro) continue;
        const Rect i2 = interseccion(haciaFuera(m.aPixeles(d.elementos[i].caja)), m.zona);
        if (!i2.esNulo()) l.bloque(i2, COLOR_CONTRASENA);
    }

    for (std::size_t i = 0; i < d.elementos.size(); ++i) {
        if (!lugares[i]) continue;
        const ElementoVista& e = d.elementos[i];
        const Rect& r = *lugares[i];
        l.bloque(r, e.enfocado ? COLOR_FOCO : colorDe(e.rol));
        l.texto({r.x + 3, r.y + 11}, std::to_string(e.n), FUENTE_ETIQUETA, ETIQUETA_TEXTO);
    }

    dibujarFranja(l, d);
    dibujo.png = l.png();
    return dibujo;
}

json respuestaVer(const Dibujo& d) {
    const auto decimas = [](double v) { return std::round(v * 10) / 10; };
    json r = {
        {"png", base64(d.png.data(), d.png.size())},
        {"tamano", {d.ancho, d.alto}},
        {"escala", std::round(d.escala * 1e6) / 1e6},
        {"caja",
         {decimas(d.caja.x), decimas(d.caja.y), decimas(d.caja.ancho), decimas(d.caja.alto)}},
        {"pixeles", d.pixeles},
    };
    if (!d.pixeles && !d.motivo.empty()) r["motivo"] = d.motivo;
    return r;
}

}  // namespace tulma
