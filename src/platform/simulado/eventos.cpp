// Posted input events and what they do: a left button-up activates the application under the
// point and moves its focus, keys and literal text land in the front application's focused
// element, and every event is logged with the element it reached.

#include <algorithm>

#include "platform/simulado/modelo.h"

namespace tulma::simulado {
namespace {

constexpr std::uint64_t CMD = 0x100000, CTRL = 0x40000, ALT = 0x80000, MAYUS = 0x20000;
// One literal-text event carries at most this many UTF-16 units; the platform drops the rest
// without a word.
constexpr std::size_t UNIDADES_POR_EVENTO = 20;

JsonOrdenado puntoJson(Punto p) {
    return JsonOrdenado::array({numeroJson(p.x), numeroJson(p.y)});
}

// The log writes a button event with the platform's own numbers: the event kind (1/2 left
// down/up, 3/4 right down/up) and the button (0 left, 1 right). Moves and drags have lines of
// their own.
int tipoEnRegistro(TipoRaton t) {
    switch (t) {
        case TipoRaton::Mover:
        case TipoRaton::ArrastrarIzquierdo:
            return 0;
        case TipoRaton::IzquierdoAbajo:
            return 1;
        case TipoRaton::IzquierdoArriba:
            return 2;
        case TipoRaton::DerechoAbajo:
            return 3;
        case TipoRaton::DerechoArriba:
            return 4;
    }
    return 0;
}

bool esTexto(const Valor& v) {
    return v.tipo == TipoValor::Cadena || v.tipo == TipoValor::CadenaAtribuida;
}

// Every descendant of `n` that has a frame.
void conMarco(Nodo* n, std::vector<std::pair<Nodo*, Rect>>& v) {
    for (Nodo* h : n->hijos) {
        if (h->invalido) continue;
        if (const auto m = h->marco()) v.emplace_back(h, *m);
        conMarco(h, v);
    }
}

// How far content spanning [desde, hasta] moves in a view spanning [inicio, fin] when asked to
// move by `paso` (positive: towards higher coordinates): never past either end of the content.
double recorrido(double paso, double desde, double hasta, double inicio, double fin) {
    if (paso > 0) return std::min(paso, std::max(0.0, inicio - desde));
    return std::max(paso, -std::max(0.0, hasta - fin));
}

}  // namespace

// The wheel scrolls the nearest scroll area around the element under the pointer: a line up
// (positive) brings earlier content into view, so the content moves down.
void Mundo::desplazar(Nodo* hit, double lineasVertical, double lineasHorizontal) {
    Nodo* area = hit;
    while (area && !(area->desplazable > 0 && area->marco())) area = area->padre;
    if (!area) return;
    const Rect vista = *area->marco();
    std::vector<std::pair<Nodo*, Rect>> contenido;
    conMarco(area, contenido);
    if (contenido.empty()) return;
    double izquierda = contenido[0].second.x, arriba = contenido[0].second.y;
    double derecha = izquierda, abajo = arriba;
    for (const auto& [n, m] : contenido) {
        izquierda = std::min(izquierda, m.x);
        arriba = std::min(arriba, m.y);
        derecha = std::max(derecha, m.x + m.ancho);
        abajo = std::max(abajo, m.y + m.alto);
    }
    const double dy =
        recorrido(lineasVertical * area->desplazable, arriba, abajo, vista.y, vista.y + vista.alto);
    const double dx = recorrido(lineasHorizontal * area->desplazable, izquierda, derecha, vista.x,
                                vista.x + vista.ancho);
    if (dx == 0 && dy == 0) return;
    for (const auto& [n, m] : contenido)
        n->poner("AXPosition", Valor::empaquetado(Subtipo::Punto, m.x + dx, m.y + dy));
}

Nodo* Mundo::focoDelante() {
    if (!escena_.delante) return nullptr;
    Programa* p = programa(*escena_.delante);
    if (!p) return nullptr;
    const Valor* f = p->nodo->atributo("AXFocusedUIElement");
    if (!f || f->tipo != TipoValor::Elemento) return nullptr;
    Nodo* n = nodoDe(f->elemento);
    return n && !n->invalido ? n : nullptr;
}

void Mundo::enfocar(Nodo* n) {
    Nodo* app = n->aplicacion;
    const Valor* antes = app->atributo("AXFocusedUIElement");
    Nodo* viejo = antes && antes->tipo == TipoValor::Elemento ? nodoDe(antes->elemento) : nullptr;
    if (viejo && viejo != n) {
        viejo->poner("AXFocused", Valor::deBooleano(false));
        viejo->todoSeleccionado = false;
    }
    n->poner("AXFocused", Valor::deBooleano(true));
    if (viejo != n) n->todoSeleccionado = false;
    app->poner("AXFocusedUIElement", Valor::deElemento(n->elemento()));
}

void Mundo::escribirTexto(Nodo* n, const std::u16string& texto) {
    if (!n->ajustable("AXValue")) return;
    const Valor* v = n->atributo("AXValue");
    Valor nuevo = v && esTexto(*v) ? *v : Valor::deCadena("");
    if (n->todoSeleccionado) nuevo.texto.clear();
    nuevo.texto += deUtf16(texto);
    n->todoSeleccionado = false;
    n->poner("AXValue", std::move(nuevo));
}

void Mundo::borrar(Nodo* n) {
    if (!n->ajustable("AXValue")) return;
    const Valor* v = n->atributo("AXValue");
    Valor nuevo = v && esTexto(*v) ? *v : Valor::deCadena("");
    if (n->todoSeleccionado) {
        nuevo.texto.clear();
    } else {
        // The last character, not the last byte.
        while (!nuevo.texto.empty() &&
               (static_cast<unsigned char>(nuevo.texto.back()) & 0xC0) == 0x80)
            nuevo.texto.pop_back();
        if (!nuevo.texto.empty()) nuevo.texto.pop_back();
    }
    n->todoSeleccionado = false;
    n->poner("AXValue", std::move(nuevo));
}

std::optional<std::uint16_t> Mundo::teclaDeA() const {
    // Without a layout the keys keep their hardware meaning, where "a" is key 0. A layout on
    // which no key types "a" has no select-all key: ⌘ plus key 0 is whatever key 0 is there.
    if (!escena_.teclado) return 0;
    for (std::uint16_t c = 0; c < 128; ++c) {
        std::uint32_t muerto = 0;
        std::u16string s;
        if (escena_.teclado->traducir(c, 0, muerto, s) && s == u"a") return c;
    }
    return std::nullopt;
}

void Mundo::publicarEvento(const Evento& ev) {
    pendientes();
    JsonOrdenado linea;
    switch (ev.clase) {
        case Evento::Clase::Raton: {
            EntradaVentana* entrada = nullptr;
            Nodo* hit = hitTest(ev.punto.x, ev.punto.y, std::nullopt, &entrada);
            const bool arrastre = ev.raton == TipoRaton::ArrastrarIzquierdo;
            if (ev.raton == TipoRaton::Mover || arrastre) {
                // A drag moves the pointer as a plain move does: both count as pointer moves.
                linea["ev"] = arrastre ? "arrastrar" : "mover";
                linea["punto"] = puntoJson(ev.punto);
                linea["destino"] = destinoJson(hit);
                anotar(linea);
                if (arrastre) arrastrando_ = true;
                disparar(Disparador::Tipo::Puntero, ++punteros_);
                return;
            }
            linea["ev"] = "boton";
            const bool derecho =
                ev.raton == TipoRaton::DerechoAbajo || ev.raton == TipoRaton::DerechoArriba;
            linea["tipo"] = tipoEnRegistro(ev.raton);
            linea["boton"] = derecho ? 1 : 0;
            linea["clics"] = ev.estadoClic;
            linea["banderas"] = ev.banderas.value_or(0);
            linea["punto"] = puntoJson(ev.punto);
            linea["destino"] = destinoJson(hit);
            anotar(linea);
            const bool arriba =
                ev.raton == TipoRaton::IzquierdoArriba || ev.raton == TipoRaton::DerechoArriba;
            if (ev.raton == TipoRaton::IzquierdoArriba && entrada) {
                Nodo* ventana = entrada->ventana;
                const std::optional<Pid> duenoPid = dueno(*entrada);
                // A click activates whatever `se_activa` says: the system lets a user's click
                // through.
                if (duenoPid) activar(*duenoPid);
                if (ventana) alFrente(ventana);
                for (Nodo* m = hit; m; m = m->padre)
                    if (!m->invalido && m->ajustable("AXFocused")) {
                        enfocar(m);
                        break;
                    }
            }
            const bool soltado = ev.raton == TipoRaton::IzquierdoArriba && arrastrando_;
            if (ev.raton == TipoRaton::IzquierdoAbajo || ev.raton == TipoRaton::IzquierdoArriba)
                arrastrando_ = false;
            if (arriba && hit) disparar(Disparador::Tipo::Clic, 0, 0, hit);
            if (soltado && hit) disparar(Disparador::Tipo::Soltar, 0, 0, hit);
            return;
        }
        case Evento::Clase::Rueda: {
            Nodo* hit = hitTest(ev.punto.x, ev.punto.y, std::nullopt, nullptr);
            linea["ev"] = "rueda";
            linea["r1"] = ev.rueda1;
            linea["r2"] = ev.rueda2;
            linea["punto"] = puntoJson(ev.punto);
            linea["destino"] = destinoJson(hit);
            anotar(linea);
            desplazar(hit, ev.rueda1, ev.rueda2);
            return;
        }
        case Evento::Clase::Tecla: {
            Nodo* foco = focoDelante();
            const std::uint64_t banderas = ev.banderas.value_or(0);
            linea["ev"] = "tecla";
            linea["codigo"] = ev.codigo;
            linea["abajo"] = ev.abajo;
            linea["banderas"] = banderas;
            linea["destino"] = destinoJson(foco);
            anotar(linea);
            if (!ev.abajo) return;
            const std::uint64_t mods = banderas & (CMD | CTRL | ALT | MAYUS);
            if (foco) {
                if (mods == CMD && teclaDeA() == ev.codigo)
                    foco->todoSeleccionado = true;
                else if (ev.codigo == 51 && (mods & (CMD | CTRL | ALT)) == 0)
                    borrar(foco);
                else if ((ev.codigo == 36 || ev.codigo == 76) && (mods & (CMD | CTRL | ALT)) == 0 &&
                         foco->rol() == "AXTextArea")
                    escribirTexto(foco, u"\n");
            }
            disparar(Disparador::Tipo::Tecla, ++teclas_[ev.codigo], ev.codigo);
            return;
        }
        case Evento::Clase::Texto: {
            Nodo* foco = focoDelante();
            const std::u16string llevado = ev.texto.substr(0, UNIDADES_POR_EVENTO);
            linea["ev"] = "texto";
            linea["abajo"] = ev.abajo;
            linea["texto"] = deUtf16(llevado);
            linea["unidades"] = llevado.size();
            linea["destino"] = destinoJson(foco);
            anotar(linea);
            if (!ev.abajo) return;
            if (foco) escribirTexto(foco, llevado);
            disparar(Disparador::Tipo::Texto, ++textos_);
            return;
        }
    }
}

}  // namespace tulma::simulado
