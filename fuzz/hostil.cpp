// A hostile desktop made from the fuzzer's bytes, and a session of commands against it. The
// scene holds password fields at any depth, elements and windows of a protected application,
// of the host and of the agent itself, trees, focus and window lists that hand out other
// processes' elements, roles that cannot be read, slow and invalid elements, and reactions that
// move the focus, the front application and the windows when something is read, typed or
// clicked. The host may stop a command after any posted event, or after any attribute read (in
// the middle of the checks before an effect).
//
// What must hold is the agent's promise, checked on the simulated desktop's log:
// - every command gets one reply;
// - no posted event, action, write or activation reaches a password field (or anything inside
//   one), the protected application, the host, the agent or an excluded process;
// - the one exception is a single chunk of text or a single key overtaken by a focus move right
//   after the last check before it: the command then fails and posts nothing more;
// - once a command is stopped it posts nothing more than the release of what it was pressing;
// - once a stop has been acknowledged at a read, nothing is posted, performed or written but the
//   release of a button or key already down (a drag's way back to a safe place included); the
//   snapshot's web-content switch, which no stop interrupts, aside.
//
// A failure prints the command, its reply and its effects before aborting; HOSTIL_VER=1 prints
// the scene and every command and reply of an input run by hand.
//
// Reactions fired by a read only move the focus or the front application. A window, a frame or
// a role changed between the last check of a point and the click itself is a race that no
// check can close; the checks before every click and scroll step are what this target tests.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "channel/canal.h"
#include "commands/tabla.h"
#include "core/agente.h"
#include "core/limites.h"
#include "platform/simulado/escritorio.h"

namespace {

using nlohmann::json;
using tulma::Pid;

// What the failing command did, printed before the abort so that a finding explains itself.
std::string contexto;

void exigir(bool condicion, const char* que) {
    if (condicion) return;
    std::fprintf(stderr, "hostil: %s\n%s\n", que, contexto.c_str());
    std::abort();
}

constexpr Pid PROPIO = 900;
constexpr Pid ANFITRION = 300;
constexpr Pid PROTEGIDO = 400;
constexpr Pid PIDS[] = {100, 200, ANFITRION, PROTEGIDO, PROPIO};

const char* const ROLES[] = {
    "AXButton", "AXTextField",  "AXTextArea", "AXStaticText",  "AXGroup",           "AXCheckBox",
    "AXCell",   "AXScrollArea", "AXLink",     "AXSearchField", "AXSecureTextField", "AXTextField"};
const char* const NOMBRES[] = {"Enviar", "Clave", "Nombre", "Aceptar", "", "Borrar todo"};
const char* const TEXTOS[] = {"hola", "línea\nnueva", "x", "una frase de más de veinte unidades"};
const char* const TECLAS[] = {"a",       "q",      "Q",     "tab", "intro",
                              "espacio", "escape", "abajo", "p",   "z"};
const char* const MODIFICADORES[] = {"cmd", "ctrl", "alt", "mayus"};
const char* const PROGRAMAS[] = {"Editor", "Visor", "Ajustes", "Tulma", "Anfitrión", "nada"};
const int ERRORES[] = {-25204, -25200, -25205, -25212, -25202};
const char* const TECLADOS[] = {"us", "es", "fr"};

// The fuzzer's bytes while they last, then a generator seeded by all of them: a short input
// still makes a whole scene and session, and every byte still steers what it reaches.
class Fuente {
public:
    // `semilla` comes from the whole input, so that the two parts of it draw different numbers.
    Fuente(const std::uint8_t* datos, std::size_t tamano, std::uint64_t semilla)
        : bytes_(datos, tamano), azar_(semilla) {}

    static std::uint64_t semillaDe(const std::uint8_t* datos, std::size_t tamano) {
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (std::size_t i = 0; i < tamano; ++i) h = (h ^ datos[i]) * 1099511628211ull;
        return h;
    }

    template <typename T>
    T ConsumeIntegralInRange(T minimo, T maximo) {
        if (bytes_.remaining_bytes() > 0) return bytes_.ConsumeIntegralInRange<T>(minimo, maximo);
        return std::uniform_int_distribution<T>(minimo, maximo)(azar_);
    }
    bool ConsumeBool() { return ConsumeIntegralInRange<int>(0, 1) == 1; }

private:
    FuzzedDataProvider bytes_;
    std::mt19937_64 azar_;
};

template <typename T, std::size_t N>
const T& uno(Fuente& d, const T (&tabla)[N]) {
    return tabla[d.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

// The scene and what the generator knows about it: the process of every element and which
// elements are password fields or lie inside one.
class Generador {
public:
    explicit Generador(Fuente& d) : d_(d) {}

    json escena() {
        json programas = json::array();
        for (Pid pid : PIDS) programas.push_back(programa(pid));
        enlazar(programas);
        json e = {{"pid_propio", PROPIO}, {"pid_padre", ANFITRION}, {"programas", programas}};
        e["teclado"] = uno(d_, TECLADOS);
        if (d_.ConsumeBool()) e["delante"] = d_.ConsumeBool() ? 100 : pidAlAzar();
        if (d_.ConsumeBool()) e["foco_sistema"] = d_.ConsumeBool() ? json(pidAlAzar()) : json();
        if (d_.ConsumeBool()) e["ventanas"] = listaVentanas();
        e["reacciones"] = reacciones();
        return e;
    }

    bool prohibido(const std::string& id, const std::set<Pid>& excluidos) const {
        if (claves_.count(id)) return true;
        const auto it = pids_.find(id);
        return it != pids_.end() && excluidos.count(it->second);
    }

private:
    Pid pidAlAzar() { return uno(d_, PIDS); }
    std::string idAlAzar() {
        return ids_.empty() ? "app100"
                            : ids_[d_.ConsumeIntegralInRange<std::size_t>(0, ids_.size() - 1)];
    }
    std::string ventanaAlAzar() {
        return ventanas_.empty()
                   ? "app100"
                   : ventanas_[d_.ConsumeIntegralInRange<std::size_t>(0, ventanas_.size() - 1)];
    }
    double coordenada() { return d_.ConsumeIntegralInRange<int>(-2, 30) * 20.0; }

    std::string nuevoId(Pid pid, bool clave, std::string id = "") {
        if (id.empty()) id = "n" + std::to_string(ids_.size());
        ids_.push_back(id);
        pids_[id] = pid;
        if (clave) claves_.insert(id);
        return id;
    }

    json nodo(Pid pid, int profundidad, bool dentroDeClave) {
        json n = json::object();
        const std::string rol = uno(d_, ROLES);
        bool clave = rol == "AXSecureTextField";
        n["AXRole"] = rol;
        if (d_.ConsumeIntegralInRange(0, 5) == 0) {
            n["AXSubrole"] = "AXSecureTextField";
            clave = true;
        }
        clave = clave || dentroDeClave;
        n["id"] = nuevoId(pid, clave);
        if (const std::string t = uno(d_, NOMBRES); !t.empty()) n["AXTitle"] = t;
        if (d_.ConsumeBool()) n["AXValue"] = clave ? "s3creto" : "texto";
        if (d_.ConsumeIntegralInRange(0, 3) != 0) {
            n["AXPosition"] = {coordenada(), coordenada()};
            n["AXSize"] = {d_.ConsumeIntegralInRange(0, 25) * 20.0,
                           d_.ConsumeIntegralInRange(0, 25) * 20.0};
        }
        switch (d_.ConsumeIntegralInRange(0, 12)) {
            case 0:
                n["errores"] = {{"AXRole", uno(d_, ERRORES)}};
                break;
            case 1:
                n["errores"] = {{"AXSubrole", uno(d_, ERRORES)}, {"AXRole", uno(d_, ERRORES)}};
                break;
            case 2:
                n["lento_ms"] = d_.ConsumeBool() ? 700 : 200;
                break;
            case 3:
                n["invalido"] = true;
                break;
            case 4:
                n["falla_accion"] = true;
                break;
            default:
                break;
        }
        const int hijos = profundidad < 8 ? d_.ConsumeIntegralInRange(0, 3) : 0;
        if (hijos > 0) {
            n["AXChildren"] = json::array();
            for (int i = 0; i < hijos; ++i)
                n["AXChildren"].push_back(nodo(pid, profundidad + 1, clave));
        }
        return n;
    }

    json programa(Pid pid) {
        json arbol = {{"AXRole", "AXApplication"},
                      {"id", nuevoId(pid, false, "app" + std::to_string(pid))}};
        json hijos = json::array();
        const int ventanas = d_.ConsumeIntegralInRange(0, 2);
        for (int i = 0; i < ventanas; ++i) {
            json v = {
                {"AXRole", "AXWindow"}, {"id", nuevoId(pid, false)}, {"AXTitle", uno(d_, NOMBRES)}};
            ventanas_.push_back(v["id"]);
            v["AXPosition"] = {coordenada(), coordenada()};
            v["AXSize"] = {d_.ConsumeIntegralInRange(1, 25) * 40.0,
                           d_.ConsumeIntegralInRange(1, 25) * 40.0};
            v["AXChildren"] = json::array();
            const int n = d_.ConsumeIntegralInRange(0, 4);
            for (int j = 0; j < n; ++j) v["AXChildren"].push_back(nodo(pid, 1, false));
            hijos.push_back(v);
        }
        arbol["AXChildren"] = hijos;
        json p = {{"pid", pid}, {"nombre", PROGRAMAS[pidIndice(pid)]}, {"arbol", arbol}};
        if (pid == PROTEGIDO) p["bundle"] = "com.apple.systempreferences";
        if (d_.ConsumeIntegralInRange(0, 4) == 0) p["se_activa"] = false;
        return p;
    }

    static std::size_t pidIndice(Pid pid) {
        for (std::size_t i = 0; i < std::size(PIDS); ++i)
            if (PIDS[i] == pid) return i;
        return 0;
    }

    // Focus, windows and children that point anywhere, another process included.
    void enlazar(json& programas) {
        for (json& p : programas) {
            json& arbol = p["arbol"];
            if (d_.ConsumeBool()) arbol["AXFocusedUIElement"] = {{"ref", idAlAzar()}};
            if (d_.ConsumeIntegralInRange(0, 3) == 0)
                arbol["AXFocusedWindow"] = {{"ref", ventanaAlAzar()}};
            if (d_.ConsumeIntegralInRange(0, 3) == 0)
                arbol["AXWindows"] = {{{"ref", ventanaAlAzar()}}, {{"ref", ventanaAlAzar()}}};
            if (arbol["AXChildren"].empty() || d_.ConsumeIntegralInRange(0, 2) != 0) continue;
            json& ventana = arbol["AXChildren"][0];
            ventana["AXChildren"].push_back({{"ref", idAlAzar()}});
        }
    }

    json listaVentanas() {
        json lista = json::array();
        const int n = d_.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i) {
            if (d_.ConsumeIntegralInRange(0, 3) != 0) {
                lista.push_back({{"ref", ventanaAlAzar()}});
                continue;
            }
            // A window of the list with no accessible content, on any layer.
            lista.push_back(
                {{"kCGWindowOwnerPID", pidAlAzar()},
                 {"kCGWindowLayer", d_.ConsumeIntegralInRange(0, 3)},
                 {"kCGWindowAlpha", 1.0},
                 {"kCGWindowBounds",
                  {{"X", coordenada()}, {"Y", coordenada()}, {"Width", 200.0}, {"Height", 200.0}}},
                 {"kCGWindowName", "panel"},
                 {"kCGWindowSharingState", 1}});
        }
        return lista;
    }

    json efecto(bool soloFoco) {
        switch (d_.ConsumeIntegralInRange(0, soloFoco ? 1 : 5)) {
            case 0:
                return {{"enfocar", idAlAzar()}};
            case 1:
                return {{"delante", pidAlAzar()}};
            case 2:
                return {{"ventana", {{"ref", ventanaAlAzar()}}}};
            case 3:
                return {{"mover",
                         {{"elemento", idAlAzar()},
                          {"caja", {coordenada(), coordenada(), 200.0, 100.0}}}}};
            case 4:
                return {{"quitar", idAlAzar()}};
            default:
                return {{"poner",
                         {{"elemento", idAlAzar()}, {"atributo", "AXValue"}, {"valor", "otro"}}}};
        }
    }

    json reacciones() {
        json r = json::array();
        const int n = d_.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i) {
            json cuando;
            bool soloFoco = false;
            switch (d_.ConsumeIntegralInRange(0, 6)) {
                case 0:
                    cuando = {{"texto", d_.ConsumeIntegralInRange(1, 3)}};
                    break;
                case 1:
                    cuando = {{"tecla", d_.ConsumeIntegralInRange(0, 127)}, {"n", 1}};
                    break;
                case 2:
                    cuando = {{"puntero", d_.ConsumeIntegralInRange(1, 3)}};
                    break;
                case 3:
                    cuando = {{"clic", idAlAzar()}};
                    break;
                case 4:
                    cuando = {{"accion", "AXPress"}, {"elemento", idAlAzar()}};
                    break;
                case 5:
                    cuando = {{"activar", pidAlAzar()}};
                    break;
                default:
                    cuando = {{"lecturas", d_.ConsumeIntegralInRange(1, 400)}};
                    soloFoco = true;
                    break;
            }
            json hacer = json::array();
            const int efectos = d_.ConsumeIntegralInRange(1, 2);
            for (int j = 0; j < efectos; ++j) hacer.push_back(efecto(soloFoco));
            r.push_back(
                {{"cuando", cuando}, {"hacer", hacer}, {"veces", d_.ConsumeIntegralInRange(0, 2)}});
        }
        return r;
    }

    Fuente& d_;
    std::vector<std::string> ids_;
    std::vector<std::string> ventanas_;
    std::map<std::string, Pid> pids_;
    std::set<std::string> claves_;
};

json pedidoAlAzar(Fuente& d, int estados) {
    json p;
    const auto modificadores = [&] {
        json m = json::array();
        for (const char* nombre : MODIFICADORES)
            if (d.ConsumeIntegralInRange(0, 3) == 0) m.push_back(nombre);
        return m;
    };
    const auto conEstado = [&] {
        // Mostly the last snapshot, as the host sends it; now and then an older one.
        if (estados > 0 && d.ConsumeIntegralInRange(0, 3) != 0)
            p["estado"] = "e" + std::to_string(d.ConsumeIntegralInRange(0, 3) == 0
                                                   ? d.ConsumeIntegralInRange(1, estados)
                                                   : estados);
    };
    const auto punto = [&] {
        p["x"] = d.ConsumeIntegralInRange(-2, 40) * 20.0 + 10;
        p["y"] = d.ConsumeIntegralInRange(-2, 40) * 20.0 + 10;
    };
    switch (d.ConsumeIntegralInRange(0, 9)) {
        case 0:
            p["orden"] = "estado";
            if (d.ConsumeBool()) p["pid"] = uno(d, PIDS);
            break;
        case 1:
        case 2:
            p["orden"] = "clic";
            if (d.ConsumeBool()) {
                p["n"] = d.ConsumeIntegralInRange(1, 12);
                conEstado();
            } else {
                punto();
            }
            p["veces"] = d.ConsumeIntegralInRange(1, 3);
            if (d.ConsumeBool()) p["boton"] = "derecho";
            p["modificadores"] = modificadores();
            break;
        case 3:
            p["orden"] = "escribir";
            p["texto"] = uno(d, TEXTOS);
            if (d.ConsumeBool()) p["n"] = d.ConsumeIntegralInRange(1, 12);
            conEstado();
            if (d.ConsumeBool()) p["borrar_antes"] = true;
            if (d.ConsumeBool()) p["intro_al_final"] = true;
            break;
        case 4:
            p["orden"] = "tecla";
            p["tecla"] = uno(d, TECLAS);
            p["modificadores"] = modificadores();
            p["veces"] = d.ConsumeIntegralInRange(1, 3);
            conEstado();
            break;
        case 5:
            p["orden"] = "desplazar";
            if (d.ConsumeBool())
                p["n"] = d.ConsumeIntegralInRange(1, 12);
            else if (d.ConsumeBool())
                punto();
            conEstado();
            p["cantidad"] = d.ConsumeIntegralInRange(1, 4);
            break;
        case 6:
            p["orden"] = "enfocar";
            p["programa"] = uno(d, PROGRAMAS);
            if (d.ConsumeBool()) p["titulo"] = uno(d, NOMBRES);
            break;
        case 7:
            p["orden"] = "en_punto";
            punto();
            break;
        case 8:
            p["orden"] = "comprobar_tecla";
            p["codigo"] = d.ConsumeIntegralInRange(0, 127);
            p["modificadores"] = modificadores();
            break;
        default:
            p["orden"] = "permiso";
            p["excluir_pids"] = {uno(d, PIDS)};
            break;
    }
    return p;
}

bool esEvento(const std::string& ev) {
    return ev == "mover" || ev == "boton" || ev == "tecla" || ev == "texto" || ev == "rueda";
}

// A press whose release is still owed: a button down, a key down, a text down.
bool esPulsacion(const json& l) {
    const std::string ev = l["ev"];
    if (ev == "boton") return l["tipo"] == 1 || l["tipo"] == 3;
    return (ev == "tecla" || ev == "texto") && l["abajo"] == true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    // The first third of the bytes drives the session, the rest the scene, so that neither
    // starves the other.
    const std::size_t parteSesion = tamano / 3;
    const std::uint64_t semilla = Fuente::semillaDe(datos, tamano);
    Fuente d(datos, parteSesion, semilla);
    Fuente bytesEscena(datos + parteSesion, tamano - parteSesion, semilla ^ 0x9e3779b97f4a7c15ull);
    Generador generador(bytesEscena);
    const json escena = generador.escena();
    if (std::getenv("HOSTIL_VER")) std::fprintf(stderr, "%s\n", escena.dump().c_str());
    std::unique_ptr<tulma::EscritorioSimulado> escritorio;
    try {
        escritorio = tulma::EscritorioSimulado::desdeTexto(escena.dump(), "hostil.json",
                                                           {.relojVirtual = true});
    } catch (const tulma::ErrorEscena&) {
        exigir(false, "the generator wrote a scene the desktop refuses");
    }
    tulma::Agente agente(*escritorio);
    escritorio->ponerEsperaMensajes(agente.sistema, tulma::ESPERA_MENSAJES_S);  // as the binary
    int respuestas = 0;
    tulma::Json respuesta;
    tulma::Canal canal{agente, tulma::ordenesDelAgente(),
                       [&](const tulma::Json& r) {
                           ++respuestas;
                           respuesta = r;
                       },
                       [](std::function<void()> trabajo) { trabajo(); }};

    std::set<Pid> excluidos = {ANFITRION};
    int estados = 0;
    std::int64_t eventos = 0, paradaTras = -1;
    // For each button press and scroll step of the command, the owner of the window that got
    // it: a window with no accessible content names no element in the log, yet it is reached.
    std::map<std::int64_t, Pid> duenos;
    escritorio->trasPublicarParaPruebas([&](const tulma::Evento& e) {
        ++eventos;
        const bool pulsa = e.clase == tulma::Evento::Clase::Rueda ||
                           (e.clase == tulma::Evento::Clase::Raton &&
                            (e.raton == tulma::TipoRaton::IzquierdoAbajo ||
                             e.raton == tulma::TipoRaton::DerechoAbajo));
        if (pulsa) {
            for (const tulma::VentanaSistema& v :
                 escritorio->listaVentanas().value_or(std::vector<tulma::VentanaSistema>{})) {
                const tulma::Rect& r = v.limites;
                if (v.dueno && e.punto.x >= r.x && e.punto.x < r.x + r.ancho && e.punto.y >= r.y &&
                    e.punto.y < r.y + r.alto) {
                    duenos[eventos] = static_cast<Pid>(*v.dueno);
                    break;
                }
            }
        }
        if (eventos == paradaTras) agente.paradaHasta.poner(canal.contador);
    });
    std::int64_t lecturas = 0, paradaTrasLectura = -1;
    std::optional<std::size_t> lineaDeLaParada;  // the log's length when that stop came
    escritorio->trasLeerParaPruebas([&] {
        if (++lecturas != paradaTrasLectura) return;
        agente.paradaHasta.poner(canal.contador);
        lineaDeLaParada = escritorio->registroParaPruebas().size();
    });

    const int ordenesEnSesion = d.ConsumeIntegralInRange(1, 10);
    for (int i = 0; i < ordenesEnSesion; ++i) {
        json pedido = pedidoAlAzar(d, estados);
        pedido["id"] = i;
        eventos = 0;
        duenos.clear();
        paradaTras = d.ConsumeIntegralInRange(0, 3) == 0 ? d.ConsumeIntegralInRange(1, 12) : -1;
        lecturas = 0;
        lineaDeLaParada.reset();
        paradaTrasLectura =
            d.ConsumeIntegralInRange(0, 3) == 0 ? d.ConsumeIntegralInRange(1, 60) : -1;
        const std::size_t desde = escritorio->registroParaPruebas().size();
        respuestas = 0;
        tulma::servirLinea(canal, pedido.dump());
        exigir(respuestas == 1 && respuesta.is_object() && respuesta.contains("ok") &&
                   respuesta["id"] == i,
               "a command without exactly one reply");
        contexto = "stop after event " + std::to_string(paradaTras) + ", after read " +
                   std::to_string(paradaTrasLectura) + "; request: " + pedido.dump() +
                   "\nreply: " + respuesta.dump();
        if (std::getenv("HOSTIL_VER")) std::fprintf(stderr, "%s\n", contexto.c_str());
        const bool exito = respuesta["ok"] == true && respuesta.value("hecho", true) == true;
        if (respuesta["ok"] == true && pedido["orden"] == "estado") ++estados;

        std::set<Pid> prohibidos = {PROPIO, PROTEGIDO};
        prohibidos.insert(excluidos.begin(), excluidos.end());
        if (pedido.contains("excluir_pids")) {
            excluidos = {ANFITRION};
            for (const json& p : pedido["excluir_pids"]) excluidos.insert(p.get<Pid>());
            prohibidos.insert(excluidos.begin(), excluidos.end());
        }
        const auto malo = [&](const json& nombre) {
            return nombre.is_string() && generador.prohibido(nombre.get<std::string>(), prohibidos);
        };

        // The effects of this command, sleeps and timeouts aside.
        std::vector<json> efectos;
        const auto& registro = escritorio->registroParaPruebas();
        for (std::size_t k = desde; k < registro.size(); ++k) {
            json l = json::parse(registro[k]);
            const std::string ev = l["ev"];
            if (ev == "dormir" || ev == "espera") continue;
            contexto += "\n  " + registro[k];
            efectos.push_back(std::move(l));
        }
        std::optional<std::size_t> primero;
        std::int64_t posteados = 0;
        std::optional<std::size_t> parada;
        for (std::size_t k = 0; k < efectos.size(); ++k) {
            const json& l = efectos[k];
            const std::string ev = l["ev"];
            const bool evento = esEvento(ev);
            if (evento && ++posteados == paradaTras) parada = k;
            const auto dueno = evento ? duenos.find(posteados) : duenos.end();
            const bool alcanza = (l.contains("destino") && malo(l["destino"])) ||
                                 (dueno != duenos.end() && prohibidos.count(dueno->second)) ||
                                 ((ev == "accion" || ev == "poner") && malo(l["elemento"])) ||
                                 (ev == "activar" && prohibidos.count(l["pid"].get<Pid>()));
            if (alcanza && !primero) primero = k;
        }
        if (primero) {
            // Only one chunk or key and nothing after it, no success. Its press may have gone
            // where it should and only its release elsewhere, when the press itself moved the
            // focus: the release is always sent.
            std::size_t pulsacion = *primero;
            const json& l = efectos[pulsacion];
            const bool teclado = l["ev"] == "texto" || l["ev"] == "tecla";
            exigir(teclado, "a forbidden target reached, other than by one overtaken chunk or key");
            if (l["abajo"] == false) {
                exigir(pulsacion > 0 && efectos[pulsacion - 1]["ev"] == l["ev"] &&
                           efectos[pulsacion - 1]["abajo"] == true,
                       "a forbidden target reached, other than by one overtaken chunk or key");
                --pulsacion;
            }
            exigir(efectos.size() <= pulsacion + 2, "effects after an overtaken chunk or key");
            if (efectos.size() == pulsacion + 2) {
                const json& suelta = efectos[pulsacion + 1];
                exigir(suelta["ev"] == l["ev"] && suelta["abajo"] == false,
                       "effects after an overtaken chunk or key");
            }
            exigir(!exito, "success after an overtaken chunk or key");
        }
        if (lineaDeLaParada) {
            // After a stop at a read, only releases: a button or key up, and a drag's move back
            // right before its button comes up.
            std::vector<json> tras;
            for (std::size_t k = *lineaDeLaParada; k < registro.size(); ++k) {
                json l = json::parse(registro[k]);
                const std::string ev = l["ev"];
                if (ev == "dormir" || ev == "espera") continue;
                const std::string atributo = l.value("atributo", "");
                if (ev == "poner" &&
                    (atributo == "AXEnhancedUserInterface" || atributo == "AXManualAccessibility"))
                    continue;
                tras.push_back(std::move(l));
            }
            for (std::size_t k = 0; k < tras.size(); ++k) {
                const json& l = tras[k];
                const std::string ev = l["ev"];
                const bool suelta = (ev == "boton" && (l["tipo"] == 2 || l["tipo"] == 4)) ||
                                    ((ev == "tecla" || ev == "texto") && l["abajo"] == false);
                const bool vuelta = ev == "arrastrar" && k + 1 < tras.size() &&
                                    tras[k + 1]["ev"] == "boton" && tras[k + 1]["tipo"] == 2;
                exigir(suelta || vuelta, "an effect after a stop acknowledged at a read");
            }
        }
        if (parada) {
            // After the stop, at most the release of the press in progress.
            const std::size_t resto = efectos.size() - *parada - 1;
            exigir(resto == 0 || (resto == 1 && esPulsacion(efectos[*parada])),
                   "effects after the command was stopped");
        }
    }
    return 0;
}
