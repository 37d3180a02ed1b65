// The window list, the running applications, activation and raising, and the other changes to
// windows (minimizing, removal, moves). "To the front" always honours the window layer: in front
// of every window of the same or a lower layer, behind those of a higher one, so a floating
// panel stays above an activated window.

#include <algorithm>

#include "platform/simulado/modelo.h"

namespace tulma::simulado {
namespace {

std::int64_t capa(const EntradaVentana& e) {
    return e.derivada ? 0 : e.datos.capa.value_or(0);
}

}  // namespace

// The process a window belongs to: that of its accessibility window when it links one (whatever
// the entry says), else the entry's owner.
std::optional<Pid> dueno(const EntradaVentana& e) {
    if (e.ventana) return e.ventana->pid;
    if (e.datos.dueno) return static_cast<Pid>(*e.datos.dueno);
    return std::nullopt;
}

namespace {

VentanaSistema derivada(const Nodo& ventana) {
    VentanaSistema d;
    d.dueno = ventana.pid;
    d.capa = 0;
    d.alfa = 1.0;
    d.limites = ventana.marco().value_or(Rect{});
    d.conTamano = true;
    const Valor* t = ventana.atributo("AXTitle");
    if (t && (t->tipo == TipoValor::Cadena || t->tipo == TipoValor::CadenaAtribuida))
        d.titulo = t->texto;
    d.compartir = 1;
    return d;
}

// Collapses repeated slashes and drops a trailing one, so "/A.app/" and "/A.app" name one place.
std::string normalizarRuta(const std::string& ruta) {
    std::string r;
    for (char c : ruta)
        if (!(c == '/' && !r.empty() && r.back() == '/')) r += c;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

}  // namespace

std::vector<VentanaSistema> Mundo::listaVentanas() {
    pendientes();
    std::vector<VentanaSistema> lista;
    lista.reserve(escena_.ventanas.size());
    for (const auto& e : escena_.ventanas)
        lista.push_back(e.derivada ? derivada(*e.ventana) : e.datos);
    return lista;
}

void Mundo::insertarAlFrente(EntradaVentana e) {
    const std::int64_t c = capa(e);
    auto it = std::find_if(escena_.ventanas.begin(), escena_.ventanas.end(),
                           [&](const EntradaVentana& o) { return capa(o) <= c; });
    escena_.ventanas.insert(it, std::move(e));
}

namespace {
// Takes the entries that `elegir` picks out of a list, keeping their order.
template <class T, class F>
std::vector<T> sacar(std::vector<T>& ventanas, F elegir) {
    std::vector<T> sacadas;
    for (auto it = ventanas.begin(); it != ventanas.end();) {
        if (elegir(*it)) {
            sacadas.push_back(std::move(*it));
            it = ventanas.erase(it);
        } else {
            ++it;
        }
    }
    return sacadas;
}
}  // namespace

void Mundo::alFrente(Nodo* ventana) {
    auto grupo =
        sacar(escena_.ventanas, [&](const EntradaVentana& e) { return e.ventana == ventana; });
    // Last first, so the group keeps its own order in front.
    for (auto it = grupo.rbegin(); it != grupo.rend(); ++it) insertarAlFrente(std::move(*it));
    if (Nodo* app = ventana->aplicacion) {
        for (const char* clave : {"AXFocusedWindow", "AXMainWindow"})
            if (app->atributo(clave)) app->poner(clave, Valor::deElemento(ventana->elemento()));
    }
}

void Mundo::ponerDelante(std::optional<Pid> pid) {
    escena_.delante = pid;
    escena_.focoSistema = pid;
    for (auto& p : escena_.programas)
        if (p.nodo->atributo("AXFrontmost"))
            p.nodo->poner("AXFrontmost", Valor::deBooleano(pid && p.info.pid == *pid));
}

void Mundo::activar(Pid pid) {
    ponerDelante(pid);
    auto grupo = sacar(escena_.ventanas, [&](const EntradaVentana& e) { return dueno(e) == pid; });
    for (auto it = grupo.rbegin(); it != grupo.rend(); ++it) insertarAlFrente(std::move(*it));
}

void Mundo::solicitarActivacion(Pid pid) {
    Programa* p = programa(pid);
    if (!p) return;
    if (p->retrasoMs) {
        const bool yaPedida =
            std::any_of(activacionesPendientes_.begin(), activacionesPendientes_.end(),
                        [&](const auto& a) { return a.first == pid; });
        if (!yaPedida) activacionesPendientes_.emplace_back(pid, ahoraMs() + *p->retrasoMs);
    } else if (p->seActiva) {
        activar(pid);
    }
}

void Mundo::pendientes() {
    if (activacionesPendientes_.empty()) return;
    const double ahora = ahoraMs();
    auto vencidas =
        sacar(activacionesPendientes_, [&](const auto& a) { return a.second <= ahora; });
    for (const auto& [pid, cuando] : vencidas) activar(pid);
}

void Mundo::activarAplicacion(Pid pid, OpcionActivacion opcion) {
    pendientes();
    JsonOrdenado linea;
    linea["ev"] = "activar";
    linea["pid"] = pid;
    // The log keeps the platform's option bits: 2 is "ignoring other applications".
    linea["opciones"] = opcion == OpcionActivacion::IgnorandoOtras ? 2 : 0;
    anotar(linea);
    solicitarActivacion(pid);
    disparar(Disparador::Tipo::Activar, 0, 0, nullptr, {}, pid);
}

void Mundo::minimizar(Nodo* ventana, bool si) {
    const Valor* antes = ventana->atributo("AXMinimized");
    const bool estaba = antes && ((antes->tipo == TipoValor::Booleano && antes->booleano) ||
                                  (antes->tipo == TipoValor::Numero && antes->numero != 0));
    ventana->poner("AXMinimized", Valor::deBooleano(si));
    if (si) {
        auto sacadas =
            sacar(escena_.ventanas, [&](const EntradaVentana& e) { return e.ventana == ventana; });
        auto& guardadas = minimizadas_[ventana];
        for (auto& e : sacadas) guardadas.push_back(std::move(e));
        return;
    }
    auto it = minimizadas_.find(ventana);
    std::vector<EntradaVentana> vuelta;
    if (it != minimizadas_.end()) {
        vuelta = std::move(it->second);
        minimizadas_.erase(it);
    } else if (estaba && ventana->rol() == "AXWindow") {
        // Minimized in the scene itself: it has no entry, unless the scene's own list gave it
        // one, which comes forward instead of a second one.
        vuelta =
            sacar(escena_.ventanas, [&](const EntradaVentana& e) { return e.ventana == ventana; });
        if (vuelta.empty()) {
            EntradaVentana e;
            e.ventana = ventana;
            e.derivada = true;
            vuelta.push_back(std::move(e));
        }
    }
    for (auto r = vuelta.rbegin(); r != vuelta.rend(); ++r) insertarAlFrente(std::move(*r));
}

void Mundo::quitar(Nodo* n) {
    if (n->invalido) return;
    n->nombreQuitado = nombreDe(n);
    std::vector<Nodo*> pila{n};
    while (!pila.empty()) {
        Nodo* m = pila.back();
        pila.pop_back();
        if (m->nombreQuitado.empty()) m->nombreQuitado = nombreDe(m);
        m->invalido = true;
        for (Nodo* h : m->hijos) pila.push_back(h);
    }
    sacar(escena_.ventanas,
          [&](const EntradaVentana& e) { return e.ventana && e.ventana->dentroDe(n); });
    if (Nodo* padre = n->padre) {
        std::erase(padre->hijos, n);
        auto quitarDe = [&](Nodo* de, const char* clave) {
            if (Valor* v = de->atributo(idAtributo(clave)); v && v->tipo == TipoValor::Lista)
                std::erase_if(v->lista, [&](const Valor& x) {
                    return x.tipo == TipoValor::Elemento && x.elemento.nucleo() == n->nucleo.get();
                });
        };
        quitarDe(padre, "AXChildren");
        if (padre->padre == nullptr) quitarDe(padre, "AXWindows");  // when the scene lists them
    }
}

void Mundo::mover(Nodo* n, const Rect& caja) {
    n->poner("AXPosition", Valor::empaquetado(Subtipo::Punto, caja.x, caja.y));
    n->poner("AXSize", Valor::empaquetado(Subtipo::Tamano, caja.ancho, caja.alto));
    for (auto& e : escena_.ventanas)
        if (!e.derivada && e.ventana == n) {
            e.datos.limites = caja;
            e.datos.conTamano = true;
        }
}

std::vector<Aplicacion> Mundo::aplicaciones() {
    pendientes();
    std::vector<Aplicacion> v;
    for (const auto& p : escena_.programas) v.push_back(p.info);
    return v;
}

std::optional<Aplicacion> Mundo::aplicacionDelante() {
    pendientes();
    const std::optional<Pid> delante = escena_.delanteCongelado ? delanteVisto_ : escena_.delante;
    if (!delante) return std::nullopt;
    return aplicacionConPid(*delante);
}

std::optional<Aplicacion> Mundo::aplicacionConPid(Pid pid) {
    pendientes();
    if (Programa* p = programa(pid)) return p->info;
    return std::nullopt;
}

bool Mundo::existeArchivo(const std::string& ruta) {
    const std::string buscada = normalizarRuta(ruta);
    for (const auto& a : escena_.archivos)
        if (normalizarRuta(a) == buscada) return true;
    for (const auto& p : escena_.programas)
        if (p.electron && p.info.ruta &&
            normalizarRuta(*p.info.ruta + "/Contents/Frameworks/Electron Framework.framework") ==
                buscada)
            return true;
    return false;
}

}  // namespace tulma::simulado
