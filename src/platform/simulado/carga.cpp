// Scene loading and checking. A scene is refused as a whole, with the file and the key path of
// the first fault, so that a typo in a test's scene can never silently change what it tests.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/simulado/modelo.h"

namespace tulma::simulado {
namespace {

constexpr std::string_view FORMAS_VALOR[] = {"atribuida", "punto", "tamano", "rect",
                                             "rango",     "error", "ref"};

// A fault at a key path; `cargarEscena` adds the file name.
struct FalloEscena {
    std::string ruta;
    std::string mensaje;
};

bool esFormaValor(const Json& j) {
    if (!j.is_object() || j.size() != 1) return false;
    const std::string& clave = j.begin().key();
    return std::find(std::begin(FORMAS_VALOR), std::end(FORMAS_VALOR), clave) !=
           std::end(FORMAS_VALOR);
}

std::vector<std::string> accionesPorOmision(const std::string& rol) {
    static const std::set<std::string> PULSABLES = {"AXButton",     "AXCheckBox", "AXRadioButton",
                                                    "AXLink",       "AXMenuItem", "AXMenuButton",
                                                    "AXPopUpButton"};
    if (PULSABLES.count(rol)) return {"AXPress"};
    if (rol == "AXWindow") return {"AXRaise"};
    return {};
}

std::vector<std::string> ajustablesPorOmision(const std::string& rol) {
    static const std::set<std::string> CAMPOS = {"AXTextField", "AXTextArea", "AXComboBox",
                                                 "AXSearchField", "AXDateField"};
    if (CAMPOS.count(rol)) return {"AXFocused", "AXValue"};
    if (rol == "AXWindow") return {"AXMinimized", "AXMain"};
    if (rol == "AXApplication") return {"AXFrontmost"};
    return {};
}

class Cargador {
public:
    explicit Cargador(const Mundo* mundo) : mundo_(mundo) {}

    [[noreturn]] void fallar(const std::string& ruta, const std::string& mensaje) const {
        throw FalloEscena{ruta, mensaje};
    }

    static std::string en(const std::string& ruta, const std::string& clave) {
        return ruta.empty() ? clave : ruta + "." + clave;
    }
    static std::string en(const std::string& ruta, std::size_t i) {
        return ruta + "[" + std::to_string(i) + "]";
    }

    // --- primitive readers -----------------------------------------------------------------
    const Json& objeto(const Json& j, const std::string& ruta) const {
        if (!j.is_object()) fallar(ruta, "se esperaba un objeto");
        return j;
    }
    const Json& lista(const Json& j, const std::string& ruta) const {
        if (!j.is_array()) fallar(ruta, "se esperaba una lista");
        return j;
    }
    bool booleano(const Json& j, const std::string& ruta) const {
        if (!j.is_boolean()) fallar(ruta, "se esperaba true o false");
        return j.get<bool>();
    }
    std::string cadena(const Json& j, const std::string& ruta) const {
        if (!j.is_string()) fallar(ruta, "se esperaba un texto");
        return j.get<std::string>();
    }
    double numero(const Json& j, const std::string& ruta) const {
        if (!j.is_number()) fallar(ruta, "se esperaba un número");
        const double d = j.get<double>();
        if (!std::isfinite(d)) fallar(ruta, "se esperaba un número");
        return d;
    }
    std::int64_t entero(const Json& j, const std::string& ruta, std::int64_t minimo,
                        std::int64_t maximo) const {
        if (!j.is_number_integer()) fallar(ruta, "se esperaba un número entero");
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(maximo))
            fallar(ruta, "número fuera de rango");
        const std::int64_t v = j.get<std::int64_t>();
        if (v < minimo || v > maximo) fallar(ruta, "número fuera de rango");
        return v;
    }
    Pid pid(const Json& j, const std::string& ruta) const {
        return static_cast<Pid>(
            entero(j, ruta, std::numeric_limits<Pid>::min(), std::numeric_limits<Pid>::max()));
    }
    std::optional<Pid> pidONulo(const Json& j, const std::string& ruta) const {
        if (j.is_null()) return std::nullopt;
        return pid(j, ruta);
    }
    std::vector<double> numeros(const Json& j, const std::string& ruta, std::size_t n) const {
        if (!j.is_array() || j.size() != n)
            fallar(ruta, "se esperaba una lista de " + std::to_string(n) + " números");
        std::vector<double> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(numero(j[i], en(ruta, i)));
        return v;
    }
    std::vector<std::string> cadenas(const Json& j, const std::string& ruta) const {
        lista(j, ruta);
        std::vector<std::string> v;
        for (std::size_t i = 0; i < j.size(); ++i) v.push_back(cadena(j[i], en(ruta, i)));
        return v;
    }
    Nodo* referencia(const Json& j, const std::string& ruta) const {
        const std::string id = cadena(j, ruta);
        auto it = escena_.porId.find(id);
        if (it == escena_.porId.end()) fallar(ruta, "no hay ningún elemento con id «" + id + "»");
        return it->second;
    }

    // --- attribute values ------------------------------------------------------------------
    Valor valor(const Json& j, const std::string& ruta) const {
        switch (j.type()) {
            case Json::value_t::null:
                return Valor{};
            case Json::value_t::string:
                return Valor::deCadena(j.get<std::string>());
            case Json::value_t::boolean:
                return Valor::deBooleano(j.get<bool>());
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
            case Json::value_t::number_float:
                return Valor::deNumero(numero(j, ruta));
            case Json::value_t::array: {
                Valor v;
                v.tipo = TipoValor::Lista;
                for (std::size_t i = 0; i < j.size(); ++i)
                    v.lista.push_back(valor(j[i], en(ruta, i)));
                return v;
            }
            case Json::value_t::object:
                break;
            default:
                fallar(ruta, "valor no válido");
        }
        if (!esFormaValor(j)) fallar(ruta, "valor no válido");
        const std::string& forma = j.begin().key();
        const Json& dato = j.begin().value();
        const std::string r = en(ruta, forma);
        if (forma == "atribuida") {
            Valor v = Valor::deCadena(cadena(dato, r));
            v.tipo = TipoValor::CadenaAtribuida;
            return v;
        }
        if (forma == "ref") return Valor::deElemento(referencia(dato, r)->elemento());
        if (forma == "error")
            return Valor::deError(static_cast<ErrorAX>(entero(dato, r, INT32_MIN, INT32_MAX)));
        const Subtipo subtipo = forma == "punto"    ? Subtipo::Punto
                                : forma == "tamano" ? Subtipo::Tamano
                                : forma == "rect"   ? Subtipo::Rect
                                                    : Subtipo::Rango;
        const auto n = numeros(dato, r, subtipo == Subtipo::Rect ? 4 : 2);
        return Valor::empaquetado(subtipo, n[0], n[1], n.size() > 2 ? n[2] : 0,
                                  n.size() > 3 ? n[3] : 0);
    }

    // --- element nodes, first pass: structure, ids and scene keys ----------------------------
    Nodo* nodo(const Json& j, const std::string& ruta, Nodo* padre, Pid pid) {
        objeto(j, ruta);
        escena_.nodos.push_back(std::make_unique<Nodo>());
        Nodo* n = escena_.nodos.back().get();
        n->pid = pid;
        n->padre = padre;
        n->aplicacion = padre ? padre->aplicacion : n;
        n->nucleo = std::make_shared<NucleoSim>(mundo_, n);
        pendientes_.push_back({n, &j, ruta});
        // An application's root without a role still behaves as the application element.
        std::string rol = padre ? "" : "AXApplication";
        if (j.contains("AXRole") && j["AXRole"].is_string()) rol = j["AXRole"].get<std::string>();
        n->acciones = accionesPorOmision(rol);
        n->ajustables = ajustablesPorOmision(rol);
        for (const auto& [clave, v] : j.items()) {
            const std::string r = en(ruta, clave);
            if (clave.rfind("AX", 0) == 0) {
                if (clave == "AXChildren" && v.is_array()) {
                    for (std::size_t i = 0; i < v.size(); ++i)
                        if (!esFormaValor(v[i]) && v[i].is_object())
                            n->hijos.push_back(nodo(v[i], en(r, i), n, pid));
                }
            } else if (clave == "id") {
                n->id = cadena(v, r);
                if (n->id.empty()) fallar(r, "id vacío");
                if (!escena_.porId.emplace(n->id, n).second)
                    fallar(r, "id repetido «" + n->id + "»");
            } else if (clave == "acciones") {
                n->acciones = cadenas(v, r);
            } else if (clave == "ajustables") {
                n->ajustables = cadenas(v, r);
            } else if (clave == "errores") {
                objeto(v, r);
                for (const auto& [atributo, codigo] : v.items()) {
                    const std::string ra = en(r, atributo);
                    const auto e = static_cast<ErrorAX>(entero(codigo, ra, INT32_MIN, INT32_MAX));
                    // 0 is success: a read would succeed without a value to give.
                    if (e == errorax::exito) fallar(ra, "se esperaba un código de error, no 0");
                    n->errores.emplace_back(idAtributo(atributo), e);
                }
            } else if (clave == "invalido") {
                n->invalido = booleano(v, r);
            } else if (clave == "pid_ilegible") {
                n->pidIlegible = booleano(v, r);
            } else if (clave == "lento_ms") {
                n->lentoMs = numero(v, r);
                if (n->lentoMs < 0) fallar(r, "número fuera de rango");
            } else if (clave == "falla_accion") {
                n->fallaAccion = booleano(v, r);
            } else if (clave == "hijos_solo_por_rango") {
                n->hijosSoloPorRango = booleano(v, r);
            } else if (clave == "desplazable") {
                n->desplazable = numero(v, r);
                if (!(n->desplazable > 0)) fallar(r, "número fuera de rango");
            } else {
                fallar(r, "clave desconocida");
            }
        }
        return n;
    }

    // Second pass, once every id is known: attribute values, references included.
    void atributos(Nodo* n, const Json& j, const std::string& ruta) const {
        n->claves.reserve(j.size());
        n->valores.reserve(j.size());
        for (const auto& [clave, v] : j.items()) {
            if (clave.rfind("AX", 0) != 0) continue;
            const std::string r = en(ruta, clave);
            Valor valor_;
            if ((clave == "AXPosition" || clave == "AXSize") && v.is_array()) {
                const auto d = numeros(v, r, 2);
                valor_ = Valor::empaquetado(
                    clave == "AXPosition" ? Subtipo::Punto : Subtipo::Tamano, d[0], d[1]);
            } else if (clave == "AXChildren" && v.is_array()) {
                valor_.tipo = TipoValor::Lista;
                std::size_t siguiente = 0;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (v[i].is_object() && !esFormaValor(v[i]))
                        valor_.lista.push_back(
                            Valor::deElemento(n->hijos[siguiente++]->elemento()));
                    else
                        valor_.lista.push_back(valor(v[i], en(r, i)));
                }
            } else {
                valor_ = valor(v, r);
            }
            n->claves.push_back(idAtributo(clave));
            n->valores.push_back(std::move(valor_));
        }
    }

    // --- the scene ---------------------------------------------------------------------------
    void programa(const Json& j, const std::string& ruta) {
        objeto(j, ruta);
        Programa p;
        if (!j.contains("pid")) fallar(en(ruta, "pid"), "falta la clave");
        static const Json ARBOL = {{"AXRole", "AXApplication"}};
        const Json* arbol = &ARBOL;
        for (const auto& [clave, v] : j.items()) {
            const std::string r = en(ruta, clave);
            if (clave == "pid")
                p.info.pid = pid(v, r);
            else if (clave == "nombre")
                p.info.nombre = cadena(v, r);
            else if (clave == "bundle")
                p.info.bundle = cadena(v, r);
            else if (clave == "ruta")
                p.info.ruta = cadena(v, r);
            else if (clave == "politica")
                p.info.politica = entero(v, r, INT64_MIN, INT64_MAX);
            else if (clave == "electron")
                p.electron = booleano(v, r);
            else if (clave == "se_activa") {
                if (v.is_boolean())
                    p.seActiva = v.get<bool>();
                else if (v.is_number() && numero(v, r) >= 0)
                    p.retrasoMs = numero(v, r);
                else
                    fallar(r, "se esperaba true, false o un número de ms");
            } else if (clave == "arbol")
                arbol = &v;
            else
                fallar(r, "clave desconocida");
        }
        for (const auto& otro : escena_.programas)
            if (otro.info.pid == p.info.pid) fallar(en(ruta, "pid"), "pid repetido");
        p.nodo = nodo(*arbol, en(ruta, "arbol"), nullptr, p.info.pid);
        escena_.programas.push_back(std::move(p));
    }

    void teclado(const Json& j, const std::string& ruta) {
        if (j.is_null()) {
            escena_.teclado = nullptr;
            return;
        }
        if (j.is_string()) {
            escena_.teclado = disposicionIncorporada(j.get<std::string>());
            if (!escena_.teclado) fallar(ruta, "teclado desconocido (us, es, fr)");
            return;
        }
        objeto(j, ruta);
        std::map<int, TeclaTabla> teclas;
        for (const auto& [clave, v] : j.items()) {
            const std::string r = en(ruta, clave);
            if (clave != "teclas") fallar(r, "clave desconocida");
            objeto(v, r);
            for (const auto& [codigo, par] : v.items()) {
                const std::string rc = en(r, codigo);
                int c = -1;
                if (!codigo.empty() && codigo.size() <= 3 &&
                    std::all_of(codigo.begin(), codigo.end(),
                                [](char ch) { return ch >= '0' && ch <= '9'; }))
                    c = std::stoi(codigo);
                if (c < 0 || c > 127) fallar(rc, "código de tecla no válido");
                if (!par.is_array() || par.size() != 2)
                    fallar(rc, "se esperaba [sin mayúscula, con mayúscula]");
                TeclaTabla t;
                for (int i = 0; i < 2; ++i) {
                    const Json& s = par[i];
                    const std::string ri = en(rc, static_cast<std::size_t>(i));
                    if (s.is_string()) {
                        t.texto[i] = aUtf16(s.get<std::string>());
                    } else if (s.is_object() && s.size() == 1 && s.contains("muerta") &&
                               s["muerta"] == true) {
                        t.muerta[i] = true;
                    } else {
                        fallar(ri, "se esperaba un texto o {\"muerta\": true}");
                    }
                }
                teclas[c] = t;
            }
        }
        escena_.teclado = disposicionDeTabla(std::move(teclas));
    }

    Disparador disparador(const Json& j, const std::string& ruta) const {
        objeto(j, ruta);
        Disparador d;
        using T = Disparador::Tipo;
        static const std::map<std::string, T> TIPOS = {
            {"texto", T::Texto},       {"tecla", T::Tecla}, {"puntero", T::Puntero},
            {"lecturas", T::Lecturas}, {"clic", T::Clic},   {"soltar", T::Soltar},
            {"accion", T::Accion},     {"poner", T::Poner}, {"activar", T::Activar}};
        int vistos = 0;
        for (const auto& [clave, v] : j.items()) {
            if (TIPOS.count(clave)) {
                ++vistos;
                d.tipo = TIPOS.at(clave);
            } else if (!(clave == "n" || clave == "elemento")) {
                fallar(en(ruta, clave), "clave desconocida");
            }
        }
        if (vistos != 1)
            fallar(ruta,
                   "se esperaba un disparador (texto, tecla, puntero, lecturas, clic, soltar, "
                   "accion, poner o activar)");
        auto permitidas = [&](std::initializer_list<const char*> extra) {
            for (const auto& [clave, v] : j.items()) {
                if (TIPOS.count(clave)) continue;
                // Named, not captured: older compilers cannot capture a structured binding.
                const std::string& nombre = clave;
                if (std::none_of(extra.begin(), extra.end(),
                                 [&](const char* e) { return nombre == e; }))
                    fallar(en(ruta, clave), "clave desconocida");
            }
        };
        switch (d.tipo) {
            case T::Texto:
            case T::Puntero:
            case T::Lecturas: {
                permitidas({});
                const char* clave = d.tipo == T::Texto     ? "texto"
                                    : d.tipo == T::Puntero ? "puntero"
                                                           : "lecturas";
                d.k = entero(j[clave], en(ruta, clave), 1, INT64_MAX);
                break;
            }
            case T::Tecla:
                permitidas({"n"});
                d.codigo = static_cast<int>(entero(j["tecla"], en(ruta, "tecla"), 0, 65535));
                if (j.contains("n")) d.k = entero(j["n"], en(ruta, "n"), 1, INT64_MAX);
                break;
            case T::Clic:
            case T::Soltar: {
                permitidas({});
                const char* clave = d.tipo == T::Clic ? "clic" : "soltar";
                d.elemento = referencia(j[clave], en(ruta, clave));
                break;
            }
            case T::Accion:
            case T::Poner: {
                permitidas({"elemento"});
                const char* clave = d.tipo == T::Accion ? "accion" : "poner";
                d.nombre = cadena(j[clave], en(ruta, clave));
                if (!j.contains("elemento")) fallar(en(ruta, "elemento"), "falta la clave");
                d.elemento = referencia(j["elemento"], en(ruta, "elemento"));
                break;
            }
            case T::Activar:
                permitidas({});
                d.pid = pid(j["activar"], en(ruta, "activar"));
                break;
        }
        return d;
    }

    Efecto efecto(const Json& j, const std::string& ruta) const {
        if (!j.is_object() || j.size() != 1)
            fallar(ruta,
                   "se esperaba un efecto (enfocar, delante, poner, quitar, mover o ventana)");
        const std::string& clave = j.begin().key();
        const Json& v = j.begin().value();
        const std::string r = en(ruta, clave);
        Efecto e;
        using T = Efecto::Tipo;
        auto campos = [&](std::initializer_list<const char*> nombres) {
            objeto(v, r);
            for (const auto& [c, x] : v.items()) {
                const std::string& nombre = c;
                if (std::none_of(nombres.begin(), nombres.end(),
                                 [&](const char* n) { return nombre == n; }))
                    fallar(en(r, c), "clave desconocida");
            }
            for (const char* n : nombres)
                if (!v.contains(n)) fallar(en(r, n), "falta la clave");
        };
        if (clave == "enfocar" || clave == "quitar") {
            e.tipo = clave == "enfocar" ? T::Enfocar : T::Quitar;
            e.elemento = referencia(v, r);
        } else if (clave == "delante") {
            e.tipo = T::Delante;
            e.pid = pidONulo(v, r);
        } else if (clave == "poner") {
            e.tipo = T::Poner;
            campos({"elemento", "atributo", "valor"});
            e.elemento = referencia(v["elemento"], en(r, "elemento"));
            e.atributo = cadena(v["atributo"], en(r, "atributo"));
            if ((e.atributo == "AXPosition" || e.atributo == "AXSize") && v["valor"].is_array()) {
                const auto d = numeros(v["valor"], en(r, "valor"), 2);
                e.valor = Valor::empaquetado(
                    e.atributo == "AXPosition" ? Subtipo::Punto : Subtipo::Tamano, d[0], d[1]);
            } else {
                e.valor = valor(v["valor"], en(r, "valor"));
            }
        } else if (clave == "mover") {
            e.tipo = T::Mover;
            campos({"elemento", "caja"});
            e.elemento = referencia(v["elemento"], en(r, "elemento"));
            const auto c = numeros(v["caja"], en(r, "caja"), 4);
            e.caja = {c[0], c[1], c[2], c[3]};
        } else if (clave == "ventana") {
            e.tipo = T::Ventana;
            e.ventana = entradaVentana(v, r, escena_);
        } else {
            fallar(r, "efecto desconocido");
        }
        return e;
    }

    void reaccion(const Json& j, const std::string& ruta) {
        objeto(j, ruta);
        Reaccion re;
        if (!j.contains("cuando")) fallar(en(ruta, "cuando"), "falta la clave");
        for (const auto& [clave, v] : j.items()) {
            const std::string r = en(ruta, clave);
            if (clave == "cuando")
                re.cuando = disparador(v, r);
            else if (clave == "hacer") {
                lista(v, r);
                for (std::size_t i = 0; i < v.size(); ++i)
                    re.hacer.push_back(efecto(v[i], en(r, i)));
            } else if (clave == "veces")
                re.veces = entero(v, r, 0, INT64_MAX);
            else
                fallar(r, "clave desconocida");
        }
        escena_.reacciones.push_back(std::move(re));
    }

    Escena cargar(const Json& raiz) {
        if (!raiz.is_object()) fallar("", "la escena debe ser un objeto JSON");
        escena_.teclado = disposicionIncorporada("us");
        // Applications first: every other key may refer to their elements.
        if (raiz.contains("programas")) {
            const Json& ps = lista(raiz["programas"], "programas");
            for (std::size_t i = 0; i < ps.size(); ++i) programa(ps[i], en("programas", i));
        }
        for (const auto& pendiente : pendientes_)
            atributos(pendiente.nodo, *pendiente.json, pendiente.ruta);

        bool hayDelante = false, hayFoco = false;
        for (const auto& [clave, v] : raiz.items()) {
            if (clave == "confiable")
                escena_.confiable = booleano(v, clave);
            else if (clave == "macos") {
                lista(v, clave);
                if (v.size() != 3) fallar(clave, "se esperaba [mayor, menor, parche]");
                escena_.version = {entero(v[0], "macos[0]", 0, INT64_MAX),
                                   entero(v[1], "macos[1]", 0, INT64_MAX),
                                   entero(v[2], "macos[2]", 0, INT64_MAX)};
            } else if (clave == "pid_propio")
                escena_.pidPropio = pid(v, clave);
            else if (clave == "pid_padre")
                escena_.pidPadre = pid(v, clave);
            else if (clave == "pantallas") {
                lista(v, clave);
                escena_.pantallas.clear();
                for (std::size_t i = 0; i < v.size(); ++i) {
                    const auto c = numeros(v[i], en(clave, i), 4);
                    escena_.pantallas.push_back({c[0], c[1], c[2], c[3]});
                }
            } else if (clave == "teclado")
                teclado(v, clave);
            else if (clave == "programas")
                continue;
            else if (clave == "delante") {
                hayDelante = true;
                escena_.delante = pidONulo(v, clave);
                if (escena_.delante &&
                    std::none_of(escena_.programas.begin(), escena_.programas.end(),
                                 [&](const Programa& p) { return p.info.pid == *escena_.delante; }))
                    fallar(clave, "no hay ningún programa con ese pid");
            } else if (clave == "foco_sistema") {
                hayFoco = true;
                escena_.focoSistema = pidONulo(v, clave);
            } else if (clave == "delante_congelado") {
                escena_.delanteCongelado = booleano(v, clave);
            } else if (clave == "ventanas") {
                lista(v, clave);
                for (std::size_t i = 0; i < v.size(); ++i)
                    escena_.ventanas.push_back(entradaVentana(v[i], en(clave, i), escena_));
            } else if (clave == "archivos") {
                for (const auto& a : cadenas(v, clave)) escena_.archivos.insert(a);
            } else if (clave == "reacciones") {
                lista(v, clave);
                for (std::size_t i = 0; i < v.size(); ++i) reaccion(v[i], en(clave, i));
            } else {
                fallar(clave, "clave desconocida");
            }
        }
        if (!hayDelante && !escena_.programas.empty())
            escena_.delante = escena_.programas.front().info.pid;
        if (!hayFoco) escena_.focoSistema = escena_.delante;
        if (!raiz.contains("ventanas")) ventanasDerivadas();
        return std::move(escena_);
    }

    // Every window of every application, the front application's first, in scene order;
    // minimized windows are off screen.
    void ventanasDerivadas() {
        auto agregar = [&](const Programa& p) {
            for (Nodo* h : p.nodo->hijos) {
                if (h->rol() != "AXWindow") continue;
                const Valor* m = h->atributo("AXMinimized");
                if (m &&
                    ((m->tipo == TipoValor::Booleano && m->booleano) ||
                     (m->tipo == TipoValor::Numero && static_cast<std::int64_t>(m->numero) != 0)))
                    continue;
                EntradaVentana e;
                e.ventana = h;
                e.derivada = true;
                escena_.ventanas.push_back(std::move(e));
            }
        };
        for (const auto& p : escena_.programas)
            if (escena_.delante && p.info.pid == *escena_.delante) agregar(p);
        for (const auto& p : escena_.programas)
            if (!escena_.delante || p.info.pid != *escena_.delante) agregar(p);
    }

private:
    struct Pendiente {
        Nodo* nodo;
        const Json* json;
        std::string ruta;
    };
    const Mundo* mundo_;
    Escena escena_;
    std::vector<Pendiente> pendientes_;
};

// The scene gives a window-list entry with the platform's own dictionary keys, any type under
// any of them: a value of the wrong type, like a missing key, leaves its field absent, and a
// key the core does not read is accepted and dropped.
void traducirClaveVentana(const std::string& clave, const Json& v, VentanaSistema& d) {
    const auto entero = [&]() -> std::optional<std::int64_t> {
        if (!v.is_number_integer()) return std::nullopt;
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return INT64_MAX;
        return v.get<std::int64_t>();
    };
    if (clave == "kCGWindowOwnerPID") {
        d.dueno = entero();
    } else if (clave == "kCGWindowLayer") {
        d.capa = entero();
    } else if (clave == "kCGWindowSharingState") {
        d.compartir = entero();
    } else if (clave == "kCGWindowAlpha") {
        // A real on the platform; an integer is read as the same number.
        d.alfa = v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
    } else if (clave == "kCGWindowName") {
        d.titulo = v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
    } else if (clave == "kCGWindowIsOnscreen") {
        d.enPantalla = !v.is_boolean() || v.get<bool>();
    } else if (clave == "kCGWindowBounds") {
        const auto numero = [&](const char* k) -> std::optional<double> {
            if (!v.is_object()) return std::nullopt;
            auto it = v.find(k);
            if (it == v.end() || !it->is_number()) return std::nullopt;
            return it->get<double>();
        };
        const auto ancho = numero("Width"), alto = numero("Height");
        d.limites = {numero("X").value_or(0), numero("Y").value_or(0), ancho.value_or(0),
                     alto.value_or(0)};
        d.conTamano = ancho && alto;
    }
}

}  // namespace

EntradaVentana entradaVentana(const Json& j, const std::string& ruta, const Escena& escena) {
    auto fallar = [](const std::string& r, const std::string& m) { throw FalloEscena{r, m}; };
    auto ref = [&](const Json& v, const std::string& r) -> Nodo* {
        if (!v.is_object() || v.size() != 1 || !v.contains("ref") || !v["ref"].is_string())
            fallar(r, "se esperaba {\"ref\": id}");
        auto it = escena.porId.find(v["ref"].get<std::string>());
        if (it == escena.porId.end())
            fallar(r + ".ref",
                   "no hay ningún elemento con id «" + v["ref"].get<std::string>() + "»");
        return it->second;
    };
    if (!j.is_object()) fallar(ruta, "se esperaba un objeto");
    EntradaVentana e;
    if (j.size() == 1 && j.contains("ref")) {
        e.ventana = ref(j, ruta);
        e.derivada = true;
        return e;
    }
    const std::string prefijo = ruta + ".";
    for (const auto& [clave, v] : j.items()) {
        if (clave == "elemento")
            e.ventana = ref(v, prefijo + clave);
        else if (clave.rfind("kCGWindow", 0) == 0)
            traducirClaveVentana(clave, v, e.datos);
        else
            fallar(prefijo + clave, "clave desconocida");
    }
    return e;
}

namespace {
// Nesting beyond any real tree is refused before anything recurses over it (copies, the loader,
// hit-tests): the parser itself does not recurse, everything after it does.
constexpr std::size_t MAX_PROFUNDIDAD = 1000;

// The line (from 1) of the byte just before `fin`: the parser reports the place after the token
// it stopped on, and that token may end a line.
std::size_t lineaAntesDe(const std::string& texto, std::size_t fin) {
    const std::size_t hasta = std::min<std::size_t>(fin == 0 ? 0 : fin - 1, texto.size());
    return 1 + static_cast<std::size_t>(std::count(
                   texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(hasta), '\n'));
}

// The offset of the first bracket of valid JSON text that opens a level beyond the limit.
std::optional<std::size_t> demasiadoProfunda(const std::string& texto) {
    std::size_t nivel = 0;
    bool enCadena = false, escapado = false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (enCadena) {
            if (escapado)
                escapado = false;
            else if (c == '\\')
                escapado = true;
            else if (c == '"')
                enCadena = false;
        } else if (c == '"') {
            enCadena = true;
        } else if (c == '{' || c == '[') {
            if (++nivel > MAX_PROFUNDIDAD) return i;
        } else if (c == '}' || c == ']') {
            --nivel;
        }
    }
    return std::nullopt;
}

// A number too large for a double: the parser's exception does not say where, its event
// interface does.
struct PosicionDelFallo final : nlohmann::json_sax<Json> {
    std::size_t posicion = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t p, const std::string&,
                     const nlohmann::detail::exception&) override {
        posicion = p;
        return false;
    }
};
}  // namespace

Escena cargarEscena(const std::string& texto, const std::string& nombre, const Mundo* mundo) {
    auto enLinea = [&](std::size_t fin, const char* mensaje) {
        return ErrorEscena(nombre + ": línea " + std::to_string(lineaAntesDe(texto, fin)) + ": " +
                           mensaje);
    };
    Json raiz;
    try {
        raiz = Json::parse(texto);
    } catch (const Json::parse_error& e) {
        throw enLinea(e.byte, "JSON no válido");
    } catch (const Json::exception&) {
        PosicionDelFallo sax;
        Json::sax_parse(texto, &sax);
        throw enLinea(sax.posicion, "número fuera de rango");
    }
    if (const auto donde = demasiadoProfunda(texto))
        throw enLinea(*donde + 1, "anidamiento demasiado profundo");
    Cargador cargador(mundo);
    try {
        return cargador.cargar(raiz);
    } catch (const FalloEscena& f) {
        throw ErrorEscena(f.ruta.empty() ? nombre + ": " + f.mensaje
                                         : nombre + ": " + f.ruta + ": " + f.mensaje);
    } catch (const Json::exception&) {
        // Every value's type is checked before it is read; this only keeps a slip from ending
        // the process.
        throw ErrorEscena(nombre + ": escena no válida");
    }
}

}  // namespace tulma::simulado
