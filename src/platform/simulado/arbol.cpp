// The element tree and the accessibility services answered from it: reads (single and batch),
// action names, actions, writes, the settable query, the hit-test and the owning process, with
// the messaging timeout and `lento_ms` applied the same way to every call that messages the
// application.

#include <algorithm>

#include "platform/simulado/modelo.h"

namespace tulma::simulado {

bool NucleoSim::igual(const NucleoElemento& otro) const {
    const auto* o = dynamic_cast<const NucleoSim*>(&otro);
    return o && o->mundo == mundo && o->nodo == nodo;
}

const Valor* Nodo::atributo(std::string_view nombre) const {
    for (const auto& [clave, valor] : atributos)
        if (clave == nombre) return &valor;
    return nullptr;
}

void Nodo::poner(std::string_view nombre, Valor valor) {
    for (auto& [clave, v] : atributos)
        if (clave == nombre) {
            v = std::move(valor);
            return;
        }
    atributos.emplace_back(std::string(nombre), std::move(valor));
}

void Nodo::quitarAtributo(std::string_view nombre) {
    std::erase_if(atributos, [&](const auto& a) { return a.first == nombre; });
}

bool Nodo::ajustable(std::string_view nombre) const {
    return std::find(ajustables.begin(), ajustables.end(), nombre) != ajustables.end();
}

std::string Nodo::rol() const {
    const Valor* v = atributo("AXRole");
    return v && v->tipo == TipoValor::Cadena ? v->texto : std::string();
}

std::optional<Rect> Nodo::marco() const {
    const Valor* p = atributo("AXPosition");
    const Valor* t = atributo("AXSize");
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
    const auto* n = dynamic_cast<const NucleoSim*>(el.nucleo());
    return n && n->mundo == this ? n->nodo : nullptr;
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
    if (n && n->espera > 0) return n->espera;
    if (n && n->aplicacion && n->aplicacion->espera > 0) return n->aplicacion->espera;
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
    return leer(app, "AXFocusedUIElement", valor);
}

ErrorAX Mundo::leer(Nodo* n, std::string_view nombre, Valor& valor) {
    for (const auto& [atributo, codigo] : n->errores)
        if (atributo == nombre) return codigo;
    const Valor* v = n->atributo(nombre);
    if (!v) return errorax::atributoNoAdmitido;
    valor = *v;
    return errorax::exito;
}

ErrorAX Mundo::copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    if (e == errorax::exito) e = n ? leer(n, nombre, valor) : leerSistema(nombre, valor);
    ++lecturas_;
    if (hayLecturas_) disparar(Disparador::Tipo::Lecturas, lecturas_);
    return e;
}

ErrorAX Mundo::copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                               std::vector<Valor>& valores) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    if (e == errorax::exito) {
        valores.resize(nombres.size());
        for (std::size_t i = 0; i < nombres.size(); ++i) {
            const ErrorAX slot = n ? leer(n, nombres[i], valores[i]) : leerSistema(nombres[i], valores[i]);
            if (slot != errorax::exito) valores[i] = Valor::deError(slot);
        }
    } else {
        valores.clear();
    }
    ++lecturas_;
    if (hayLecturas_) disparar(Disparador::Tipo::Lecturas, lecturas_);
    return e;
}

ErrorAX Mundo::copiarNombresAcciones(const Elemento& el, Valor& nombres) {
    Nodo* n = nullptr;
    if (ErrorAX e = entrar(el, n)) return e;
    if (!n) {
        nombres = Valor{};
        nombres.tipo = TipoValor::Lista;
        return errorax::exito;
    }
    nombres = n->acciones;
    return errorax::exito;
}

ErrorAX Mundo::realizarAccion(const Elemento& el, const std::string& accion) {
    Nodo* n = nullptr;
    ErrorAX e = entrar(el, n);
    if (e == errorax::exito && !n) e = errorax::accionNoAdmitida;
    if (e == errorax::exito &&
        std::none_of(n->acciones.lista.begin(), n->acciones.lista.end(), [&](const Valor& v) {
            return v.tipo == TipoValor::Cadena && v.texto == accion;
        }))
        e = errorax::accionNoAdmitida;
    if (e == errorax::exito && n->fallaAccion) e = errorax::fallo;
    if (e == errorax::exito) {
        const std::string rol = n->rol();
        if (accion == "AXPress" && rol == "AXCheckBox") {
            const Valor* v = n->atributo("AXValue");
            const bool marcado = v && v->tipo == TipoValor::Numero && v->numero >= 1;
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
    const bool verdad = valor.tipo == TipoValor::Booleano ? valor.booleano
                                                          : static_cast<std::int64_t>(valor.numero) != 0;
    const bool deEstado = nombre == "AXFocused" || nombre == "AXMinimized" || nombre == "AXMain" ||
                          nombre == "AXFrontmost";
    if (e == errorax::exito && deEstado && !esBooleano) e = errorax::argumentoIlegal;
    if (e == errorax::exito) {
        if (nombre == "AXFocused") {
            if (verdad) enfocar(n);
            else n->poner("AXFocused", Valor::deBooleano(false));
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
    if (ErrorAX e = entrar(el, n, false)) return e;
    if (!n) return errorax::argumentoIlegal;
    pid = n->pid;
    return errorax::exito;
}

// Later children lie on top; an element without a frame is not hit, its children still are.
Nodo* Mundo::hitTestEn(Nodo* n, Punto p) {
    for (auto it = n->hijos.rbegin(); it != n->hijos.rend(); ++it)
        if (Nodo* h = hitTestEn(*it, p)) return h;
    const auto marco = n->marco();
    return marco && contiene(*marco, p) ? n : nullptr;
}

namespace {
double numeroDe(const Json& dic, const char* clave) {
    auto it = dic.find(clave);
    return it != dic.end() && it->is_number() ? it->get<double>() : 0.0;
}
}  // namespace

Nodo* Mundo::hitTest(double x, double y, std::optional<Pid> soloPid, EntradaVentana** ventana) {
    const Json lista = listaVentanas();
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Json& dic = lista[i];
        if (soloPid) {
            auto it = dic.find("kCGWindowOwnerPID");
            if (it == dic.end() || !it->is_number_integer() || it->get<Pid>() != *soloPid) continue;
        }
        auto b = dic.find("kCGWindowBounds");
        if (b == dic.end() || !b->is_object()) continue;
        const Rect r{numeroDe(*b, "X"), numeroDe(*b, "Y"), numeroDe(*b, "Width"), numeroDe(*b, "Height")};
        if (!contiene(r, {x, y})) continue;
        EntradaVentana& e = escena_.ventanas[i];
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
    if (ErrorAX e = entrar(sistema, n)) return e;
    Nodo* hit = hitTest(x, y, n ? std::optional<Pid>(n->pid) : std::nullopt, nullptr);
    if (!hit) return errorax::fallo;
    encontrado = hit->elemento();
    return errorax::exito;
}

}  // namespace tulma::simulado
