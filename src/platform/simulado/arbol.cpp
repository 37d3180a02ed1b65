// The element tree and the accessibility services answered from it: reads (single and batch),
// action names, actions, writes, the settable query, the hit-test and the owning process, with
// the messaging timeout and `lento_ms` applied the same way to every call that messages the
// application.

#include <algorithm>
#include <map>
#include <mutex>
#include <typeinfo>

#include "platform/simulado/modelo.h"

namespace tulma::simulado {

bool NucleoSim::igual(const NucleoElemento& otro) const {
    const auto* o = dynamic_cast<const NucleoSim*>(&otro);
    return o && o->mundo == mundo && o->nodo == nodo;
}

namespace {
std::mutex cerrojoNombres;
std::map<std::string, int, std::less<>>& nombres() {
    static std::map<std::string, int, std::less<>> tabla;
    return tabla;
}
}  // namespace

int idAtributo(std::string_view nombre) {
    std::lock_guard<std::mutex> cerrojo(cerrojoNombres);
    auto& tabla = nombres();
    auto it = tabla.find(nombre);
    if (it != tabla.end()) return it->second;
    const int id = static_cast<int>(tabla.size());
    tabla.emplace(std::string(nombre), id);
    return id;
}

int idConocido(std::string_view nombre) {
    std::lock_guard<std::mutex> cerrojo(cerrojoNombres);
    auto& tabla = nombres();
    auto it = tabla.find(nombre);
    return it == tabla.end() ? -1 : it->second;
}

namespace {
// Interned before any call: a read asks `idConocido` for its name, and an implicit attribute that
// no scene sets would otherwise be unknown on the first read of the process.
const int PADRE = idAtributo("AXParent");
const int VENTANA = idAtributo("AXWindow");
const int VENTANAS = idAtributo("AXWindows");
const int HIJOS = idAtributo("AXChildren");
}  // namespace

const Valor* Nodo::atributo(int id) const {
    for (std::size_t i = 0; i < claves.size(); ++i)
        if (claves[i] == id) return &valores[i];
    return nullptr;
}

Valor* Nodo::atributo(int id) {
    return const_cast<Valor*>(static_cast<const Nodo*>(this)->atributo(id));
}

void Nodo::poner(std::string_view nombre, Valor valor) {
    const int id = idAtributo(nombre);
    if (Valor* v = atributo(id)) {
        *v = std::move(valor);
        return;
    }
    claves.push_back(id);
    valores.push_back(std::move(valor));
}

bool Nodo::ajustable(std::string_view nombre) const {
    return std::find(ajustables.begin(), ajustables.end(), nombre) != ajustables.end();
}

std::string Nodo::rol() const {
    static const int ROL = idAtributo("AXRole");
    const Valor* v = atributo(ROL);
    return v && v->tipo == TipoValor::Cadena ? v->texto : std::string();
}

std::optional<Rect> Nodo::marco() const {
    static const int POSICION = idAtributo("AXPosition"), TAMANO = idAtributo("AXSize");
    const Valor* p = atributo(POSICION);
    const Valor* t = atributo(TAMANO);
    if (!p || !t || p->tipo != TipoValor::Empaquetado || p->subtipo != Subtipo::Punto ||
        t->tipo != TipoValor::Empaquetado || t->subtipo != Subtipo::Tamano)
        return std::nullopt;
    return Rect{p->datos[0], p->datos[1], t->datos[0], t->datos[1]};
}

bool Nodo::dentroDe(const Nodo* otro) const {
    for (const Nodo* n = this; n; n = n->padre)
        if (n == otro) return true;
    return false;
}

Nodo* Mundo::nodoDe(const Elemento& el) const {
    // typeid is a pointer comparison where dynamic_cast walks the hierarchy, and this runs
    // on every call.
    const NucleoElemento* nucleo = el.nucleo();
    if (!nucleo || typeid(*nucleo) != typeid(NucleoSim)) return nullptr;
    const auto* n = static_cast<const NucleoSim*>(nucleo);
    return n->mundo == this ? n->nodo : nullptr;
}

Nodo* Mundo::nodoAplicacion(Pid pid) {
    if (Programa* p = programa(pid)) return p->nodo;
    auto& huerfano = huerfanos_[pid];
    if (!huerfano) {
        huerfano = std::make_unique<Nodo>();
        huerfano->pid = pid;
        huerfano->aplicacion = huerfano.get();
        huerfano->huerfano = true;
        huerfano->nucleo = std::make_shared<NucleoSim>(this, huerfano.get());
    }
    return huerfano.get();
}

Programa* Mundo::programa(Pid pid) {
    for (auto& p : escena_.programas)
        if (p.info.pid == pid) return &p;
    return nullptr;
}

Elemento Mundo::crearElementoAplicacion(Pid pid) {
    pendientes();
    return nodoAplicacion(pid)->elemento();
}

Elemento Mundo::elementoConId(const std::string& id) const {
    auto it = escena_.porId.find(id);
    return it == escena_.porId.end() ? Elemento() : it->second->elemento();
}

double Mundo::esperaEnVigor(const Nodo* n) const {
    // As on the real platform, a timeout set on an application element does not reach the
    // elements read from it: only the system-wide element sets the process-wide default.
    if (n && n->espera > 0) return n->espera;
    if (esperaSistema_ > 0) return esperaSistema_;
    return 6.0;
}

ErrorAX Mundo::entrar(const Elemento& el, Nodo*& nodo, bool mensaje) {
    pendientes();
    nodo = nullptr;
    if (!el) return errorax::argumentoIlegal;
    if (el.nucleo() == nucleoSistema_.get()) return errorax::exito;
    nodo = nodoDe(el);
    if (!nodo) return errorax::argumentoIlegal;
    if (nodo->invalido) return errorax::elementoInvalido;
    // A process the scene does not run answers nothing.
    if (nodo->huerfano) return mensaje ? errorax::noCompletado : errorax::exito;
    if (mensaje && nodo->lentoMs > 0) {
        const double limiteMs = esperaEnVigor(nodo) * 1000.0;
        if (nodo->lentoMs > limiteMs) {
            pasar(limiteMs);
            return errorax::noCompletado;
        }
        pasar(nodo->lentoMs);
    }
    return errorax::exito;
}

ErrorAX Mundo::ponerEsperaMensajes(const Elemento& el, float segundos) {
    Nodo* n = nullptr;
    if (ErrorAX e = entrar(el, n, false)) return e;
    if (!(segundos >= 0)) return errorax::argumentoIlegal;
    (n ? n->espera : esperaSistema_) = segundos;
    JsonOrdenado linea;
    linea["ev"] = "espera";
    linea["elemento"] = n ? nombreDe(n) : "sistema";
    // The float the agent passed, written as the short decimal it was written as (0.6, not
    // 0.6000000238418579).
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.7g", static_cast<double>(segundos));
    linea["s"] = numeroJson(std::strtod(texto, nullptr));
    anotar(linea);
    return errorax::exito;
}

ErrorAX Mundo::leerSistema(std::string_view nombre, Valor& valor) {
    if (nombre != "AXFocusedApplication" && nombre != "AXFocusedUIElement")
        return errorax::atributoNoAdmitido;
    if (!escena_.focoSistema) return errorax::sinValor;
    Nodo* app = nodoAplicacion(*escena_.focoSistema);
    if (nombre == "AXFocusedApplication") {
        valor = Valor::deElemento(app->elemento());
        return errorax::exito;
    }
    if (app->huerfano) return errorax::noCompletado;
    return leer(app, idConocido("AXFocusedUIElement"), valor);
}

namespace {
// An error value written in place: most slots of a batch read are errors (attributes a node
// does not have), and building a whole temporary value for each is most of the cost.
void ponerError(Valor& v, ErrorAX e) {
    v.tipo = TipoValor::Empaquetado;
    v.subtipo = Subtipo::Error;
    v.datos[0] = e;
    v.datos[1] = v.datos[2] = v.datos[3] = 0;
    v.numero = 0;
    v.booleano = false;
    if (!v.texto.empty()) v.texto.clear();
    if (!v.lista.empty()) v.lista.clear();
    if (v.elemento) v.elemento = Elemento();
}

// A copy that reads only the members the value's kind uses: the full copy reads all of a large
// value, and on a big scene the batch read is bound by memory, not by work.
void copiar(Valor& d, const Valor& o) {
    if (d.tipo != o.tipo || d.tipo == TipoValor::Otro) {
        d = o;
        return;
    }
    switch (o.tipo) {
        case TipoValor::Nulo:
            break;
        case TipoValor::Cadena:
        case TipoValor::CadenaAtribuida:
            d.texto = o.texto;
            break;
        case TipoValor::Numero:
            d.numero = o.numero;
            break;
        case TipoValor::Booleano:
            d.booleano = o.booleano;
            break;
        case TipoValor::Lista:
            d.lista = o.lista;
            break;
        case TipoValor::Elemento:
            d.elemento = o.elemento;
            break;
        case TipoValor::Empaquetado:
            d.subtipo = o.subtipo;
            std::copy(std::begin(o.datos), std::end(o.datos), std::begin(d.datos));
            break;
        case TipoValor::Otro:
            break;
    }
}
}  // namespace

ErrorAX Mundo::leer(const Nodo* n, int id, Valor& valor, bool porRango) const {
    for (const auto& [atributo, codigo] : n->errores)
        if (atributo == id) return codigo;
    if (n->hijosSoloPorRango && !porRango && id == HIJOS) return errorax::atributoNoAdmitido;
    if (const Valor* v = n->atributo(id)) {
        copiar(valor, *v);
        return errorax::exito;
    }
    // Implicit attributes, unless the scene set them: answered from the tree as it is now, so
    // a removed node leaves them too.
    if (id == PADRE && n->padre) {
        valor = Valor::deElemento(n->padre->elemento());
        return errorax::exito;
    }
    if (id == VENTANA) {
        for (const Nodo* a = n->padre; a; a = a->padre)
            if (a->rol() == "AXWindow") {
                valor = Valor::deElemento(a->elemento());
                return errorax::exito;
            }
    }
    if (id == VENTANAS && !n->padre && !n->huerfano) {
        Valor lista;
        lista.tipo = TipoValor::Lista;
        for (const Nodo* h : n->hijos)
            if (h->rol() == "AXWindow") lista.lista.push_back(Valor::deElemento(h->elemento()));
        valor = std::move(lista);
        return errorax::exito;
    }
    return errorax::atributoNoAdmitido;
}

ErrorAX Mundo::copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    if (e == errorax::exito)
        e = n ? leer(n, idConocido(nombre), valor) : leerSistema(nombre, valor);
    contarLectura();
    return e;
}

void Mundo::contarLectura() {
    ++lecturas_;
    if (hayLecturas_) disparar(Disparador::Tipo::Lecturas, lecturas_);
    if (trasLeer) trasLeer();
}

ErrorAX Mundo::copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                               std::vector<Valor>& valores) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    if (e == errorax::exito) {
        if (nombres != nombresLote_) {
            nombresLote_ = nombres;
            idsLote_.clear();
            for (const auto& nombre : nombres) idsLote_.push_back(idAtributo(nombre));
        }
        valores.resize(nombres.size());
        for (std::size_t i = 0; i < nombres.size(); ++i) {
            const ErrorAX slot =
                n ? leer(n, idsLote_[i], valores[i]) : leerSistema(nombres[i], valores[i]);
            if (slot != errorax::exito) ponerError(valores[i], slot);
        }
    } else {
        valores.clear();
    }
    contarLectura();
    return e;
}

ErrorAX Mundo::copiarValoresAtributo(const Elemento& el, const std::string& nombre,
                                     std::int64_t maximo, std::vector<Valor>& valores) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    valores.clear();
    Valor lista;
    if (e == errorax::exito)
        e = n ? leer(n, idConocido(nombre), lista, true) : leerSistema(nombre, lista);
    // The ranged read serves list attributes only, as on the real platform.
    if (e == errorax::exito && (lista.tipo != TipoValor::Lista || maximo < 0))
        e = errorax::argumentoIlegal;
    if (e == errorax::exito) {
        const std::int64_t cuantos =
            std::min(maximo, static_cast<std::int64_t>(lista.lista.size()));
        valores.assign(lista.lista.begin(), lista.lista.begin() + cuantos);
    }
    contarLectura();
    return e;
}

ErrorAX Mundo::copiarNombresAcciones(const Elemento& el, Valor& nombres) {
    Nodo* n = nullptr;
    if (ErrorAX e = entrar(el, n)) return e;
    nombres = Valor{};
    nombres.tipo = TipoValor::Lista;
    if (n)
        for (const auto& a : n->acciones) nombres.lista.push_back(Valor::deCadena(a));
    return errorax::exito;
}

ErrorAX Mundo::realizarAccion(const Elemento& el, const std::string& accion) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    if (e == errorax::exito && !n) e = errorax::accionNoAdmitida;
    // A broken element fails every action, listed or not.
    if (e == errorax::exito && n->fallaAccion) e = errorax::fallo;
    if (e == errorax::exito &&
        std::find(n->acciones.begin(), n->acciones.end(), accion) == n->acciones.end())
        e = errorax::accionNoAdmitida;
    if (e == errorax::exito) {
        const std::string rol = n->rol();
        if (accion == "AXPress" && rol == "AXCheckBox") {
            const Valor* v = n->atributo("AXValue");
            const bool marcado = v && ((v->tipo == TipoValor::Numero && v->numero >= 1) ||
                                       (v->tipo == TipoValor::Booleano && v->booleano));
            n->poner("AXValue", Valor::deNumero(marcado ? 0 : 1));
        } else if (accion == "AXRaise" && rol == "AXWindow") {
            alFrente(n);
        }
    }
    if (n || el.nucleo() == nucleoSistema_.get()) {
        JsonOrdenado linea;
        linea["ev"] = "accion";
        linea["elemento"] = nombreDe(n);
        linea["accion"] = accion;
        linea["error"] = e;
        anotar(linea);
    }
    if (e == errorax::exito) disparar(Disparador::Tipo::Accion, 0, 0, n, accion);
    return e;
}

ErrorAX Mundo::ponerAtributo(const Elemento& el, const std::string& nombre, const Valor& valor) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    if (e == errorax::exito && (!n || !n->ajustable(nombre))) e = errorax::atributoNoAdmitido;
    const bool esBooleano = valor.tipo == TipoValor::Booleano || valor.tipo == TipoValor::Numero;
    const bool verdad = valor.tipo == TipoValor::Booleano
                            ? valor.booleano
                            : static_cast<std::int64_t>(valor.numero) != 0;
    const bool deEstado = nombre == "AXFocused" || nombre == "AXMinimized" || nombre == "AXMain" ||
                          nombre == "AXFrontmost";
    if (e == errorax::exito && deEstado && !esBooleano) e = errorax::argumentoIlegal;
    if (e == errorax::exito) {
        if (nombre == "AXFocused") {
            if (verdad)
                enfocar(n);
            else
                n->poner("AXFocused", Valor::deBooleano(false));
        } else if (nombre == "AXMinimized") {
            minimizar(n, verdad);
        } else if (nombre == "AXMain") {
            n->poner("AXMain", Valor::deBooleano(verdad));
            // The application reports its new main window, when it reports one at all.
            if (verdad && n->aplicacion->atributo("AXMainWindow"))
                n->aplicacion->poner("AXMainWindow", Valor::deElemento(n->elemento()));
        } else if (nombre == "AXFrontmost") {
            if (verdad) solicitarActivacion(n->pid);
        } else {
            if (nombre == "AXValue") n->todoSeleccionado = false;
            n->poner(nombre, valor);
        }
    }
    if (n || el.nucleo() == nucleoSistema_.get()) {
        JsonOrdenado linea;
        linea["ev"] = "poner";
        linea["elemento"] = nombreDe(n);
        linea["atributo"] = nombre;
        linea["valor"] = valorJson(valor);
        linea["error"] = e;
        anotar(linea);
    }
    if (e == errorax::exito) disparar(Disparador::Tipo::Poner, 0, 0, n, nombre);
    return e;
}

ErrorAX Mundo::esAtributoAjustable(const Elemento& el, const std::string& nombre, bool& ajustable) {
    Nodo* n = nullptr;
    if (ErrorAX e = entrar(el, n)) return e;
    ajustable = n && n->ajustable(nombre);
    return errorax::exito;
}

ErrorAX Mundo::pidDeElemento(const Elemento& el, Pid& pid) {
    Nodo* n = nullptr;
    const ErrorAX e = entrar(el, n, false);
    // The pid is a local read of the handle on the real platform: it works on an element that
    // has been removed since, as on a live one.
    if (e == errorax::elementoInvalido && n && !n->nombreQuitado.empty()) {
        pid = n->pid;
        return errorax::exito;
    }
    if (e) return e;
    if (!n) return errorax::argumentoIlegal;
    if (n->pidIlegible) return errorax::fallo;
    pid = n->pid;
    return errorax::exito;
}

// Later children lie on top; an element without a frame is not hit, its children still are.
// Nothing of a scroll area is hit outside its frame: what has scrolled out is out of view.
Nodo* Mundo::hitTestEn(Nodo* n, Punto p) {
    const auto marco = n->marco();
    if (n->desplazable > 0 && marco && !contiene(*marco, p)) return nullptr;
    for (auto it = n->hijos.rbegin(); it != n->hijos.rend(); ++it)
        if (Nodo* h = hitTestEn(*it, p)) return h;
    return marco && contiene(*marco, p) ? n : nullptr;
}

Nodo* Mundo::hitTest(double x, double y, std::optional<Pid> soloPid, EntradaVentana** ventana) {
    pendientes();
    for (EntradaVentana& e : escena_.ventanas) {
        if (soloPid && dueno(e) != soloPid) continue;
        const Rect limites = e.derivada ? e.ventana->marco().value_or(Rect{}) : e.datos.limites;
        if (!contiene(limites, {x, y})) continue;
        if (ventana) *ventana = &e;
        if (!e.ventana) return nullptr;
        Nodo* hit = hitTestEn(e.ventana, {x, y});
        return hit ? hit : e.ventana;
    }
    if (ventana) *ventana = nullptr;
    return nullptr;
}

ErrorAX Mundo::elementoEnPosicion(const Elemento& sistema, float x, float y, Elemento& encontrado) {
    Nodo* n = nullptr;
    // Answered by the window server and the tree as it stands: no element's `lento_ms` applies.
    if (ErrorAX e = entrar(sistema, n, false)) return e;
    if (n && n->huerfano) return errorax::noCompletado;
    Nodo* hit = hitTest(x, y, n ? std::optional<Pid>(n->pid) : std::nullopt, nullptr);
    if (!hit) return errorax::fallo;
    encontrado = hit->elemento();
    return errorax::exito;
}

}  // namespace tulma::simulado
