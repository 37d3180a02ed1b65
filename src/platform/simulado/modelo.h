#pragma once
// Inner model of the simulated desktop, shared by the files of src/platform/simulado/ and by no
// one else: the element tree, the applications, the window list, the reactions, the clock and the
// log. `Mundo` holds all of it; the public `EscritorioSimulado` (escritorio.cpp) forwards the
// platform calls to it.
//
// Element handles: every node owns one `NucleoSim` made at load time, so a handle is a refcount
// copy and `==` between handles of the same node is a pointer comparison. Nodes are never freed
// while the desktop lives (a removed node is only marked invalid), so a handle's raw node pointer
// stays good for the desktop's life.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/plataforma.h"
#include "platform/simulado/escritorio.h"
#include "platform/utf8.h"

namespace tulma::simulado {

using Json = nlohmann::json;
using JsonOrdenado = nlohmann::ordered_json;

class Mundo;
struct Nodo;

struct NucleoSim final : NucleoElemento {
    NucleoSim(const Mundo* m, Nodo* n) : mundo(m), nodo(n) {}
    const Mundo* mundo;
    Nodo* nodo;  // null: the system-wide element
    bool igual(const NucleoElemento& otro) const override;
};

// Attribute names are interned to small numbers once, so the batch read of the snapshot compares
// integers instead of strings. Process-wide and guarded: several desktops may load at once.
int idAtributo(std::string_view nombre);  // interns a new name
int idConocido(std::string_view nombre);  // -1 for a name never interned

struct Nodo {
    std::string id;  // scene id, or empty
    Pid pid = 0;
    Nodo* padre = nullptr;       // enclosing node; null for an application element
    Nodo* aplicacion = nullptr;  // its application element (itself for one)
    std::vector<Nodo*> hijos;    // the element nodes of its AXChildren, in order
    // Attribute values by interned name, built at load time so that a read is a copy. Few per
    // node: a linear search over small integers beats any map. The names sit apart from the
    // values so that a search touches one cache line, not one per value.
    std::vector<int> claves;
    std::vector<Valor> valores;
    std::vector<std::string> acciones;
    std::vector<std::string> ajustables;
    std::vector<std::pair<int, ErrorAX>> errores;
    bool invalido = false;
    bool huerfano = false;
    bool pidIlegible = false;  // its pid read fails, while everything else answers  // application
                               // element of a process the scene does not run
    bool fallaAccion = false;
    bool hijosSoloPorRango = false;  // AXChildren answers only the ranged read
    // A scroll area: each wheel line moves its descendants' frames by this many points (0: it
    // does not scroll), and they are hit only inside its own frame.
    double desplazable = 0;
    double lentoMs = 0;
    float espera = 0;  // messaging timeout set on it; 0: none
    bool todoSeleccionado = false;
    std::string nombreQuitado;  // its log name when it was removed (the path no longer leads to it)
    std::shared_ptr<const NucleoSim> nucleo;

    Elemento elemento() const { return Elemento(nucleo); }
    const Valor* atributo(int id) const;
    Valor* atributo(int id);
    const Valor* atributo(std::string_view nombre) const { return atributo(idConocido(nombre)); }
    void poner(std::string_view nombre, Valor valor);
    bool ajustable(std::string_view nombre) const;
    std::string rol() const;
    std::optional<Rect> marco() const;
    bool dentroDe(const Nodo* otro) const;  // itself or a descendant of `otro`
};

struct Programa {
    Aplicacion info;
    bool electron = false;
    // se_activa: true, false, or a delay in ms.
    bool seActiva = true;
    std::optional<double> retrasoMs;
    Nodo* nodo = nullptr;
};

// One entry of the window list. `derivada`: filled from its window at every read (the short
// form and the list made from the scene's windows), so moves and titles show.
struct EntradaVentana {
    VentanaSistema datos;
    Nodo* ventana = nullptr;
    bool derivada = false;
};

struct Disparador {
    enum class Tipo { Texto, Tecla, Puntero, Lecturas, Clic, Soltar, Accion, Poner, Activar };
    Tipo tipo = Tipo::Texto;
    std::int64_t k = 1;
    int codigo = 0;
    Nodo* elemento = nullptr;
    std::string nombre;  // action or attribute
    Pid pid = 0;
};

struct Efecto {
    enum class Tipo { Enfocar, Delante, Poner, Quitar, Mover, Ventana };
    Tipo tipo = Tipo::Enfocar;
    Nodo* elemento = nullptr;
    std::optional<Pid> pid;
    std::string atributo;
    Valor valor;
    Rect caja;
    EntradaVentana ventana;
};

struct Reaccion {
    Disparador cuando;
    std::vector<Efecto> hacer;
    std::int64_t veces = 1;  // 0: without limit
    std::int64_t disparos = 0;
};

// What the scene loader builds: the whole initial desktop.
struct Escena {
    bool confiable = true;
    VersionSistema version{14, 0, 0};
    std::optional<Pid> pidPropio;
    std::optional<Pid> pidPadre;
    std::vector<Rect> pantallas{{0, 0, 1440, 900}};
    std::shared_ptr<const DisposicionTeclado> teclado;
    std::vector<Programa> programas;
    std::optional<Pid> delante;
    std::optional<Pid> focoSistema;
    // The workspace's front application shows `delante` as of the last turn of the main loop.
    bool delanteCongelado = false;
    std::vector<EntradaVentana> ventanas;
    std::set<std::string> archivos;
    std::vector<Reaccion> reacciones;
    std::vector<std::unique_ptr<Nodo>> nodos;
    std::unordered_map<std::string, Nodo*> porId;
};

// The process a window-list entry belongs to, if any.
std::optional<Pid> dueno(const EntradaVentana& e);

// Loads and checks a scene for `mundo` (whose address the element handles keep). Throws
// ErrorEscena naming `nombre` and the key path or line of the fault.
Escena cargarEscena(const std::string& texto, const std::string& nombre, const Mundo* mundo);
// Parses a window-list entry (scene form) for a reaction or the scene's list.
EntradaVentana entradaVentana(const Json& j, const std::string& ruta, const Escena& escena);

// Keyboard layouts: "us", "es", "fr", or a table {"CODE": [unshifted, shifted]}.
std::shared_ptr<const DisposicionTeclado> disposicionIncorporada(std::string_view nombre);
struct TeclaTabla {
    std::u16string texto[2];
    bool muerta[2] = {false, false};
};
std::shared_ptr<const DisposicionTeclado> disposicionDeTabla(std::map<int, TeclaTabla> teclas);

// A number as JSON: integral values as integers, so logs read [100,200] and not [100.0,200.0].
Json numeroJson(double d);

class Mundo {
public:
    // Runs after every attribute read (single, batch or ranged) has answered.
    std::function<void()> trasLeer;

    Mundo(const std::string& texto, const std::string& nombre, OpcionesEscritorio opciones);
    ~Mundo();
    Mundo(const Mundo&) = delete;
    Mundo& operator=(const Mundo&) = delete;

    // --- accessibility (arbol.cpp) ---
    Elemento crearElementoSistema() const { return Elemento(nucleoSistema_); }
    Elemento crearElementoAplicacion(Pid pid);
    ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos);
    ErrorAX copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor);
    ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                            std::vector<Valor>& valores);
    ErrorAX copiarValoresAtributo(const Elemento& el, const std::string& nombre,
                                  std::int64_t maximo, std::vector<Valor>& valores);
    ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres);
    ErrorAX realizarAccion(const Elemento& el, const std::string& accion);
    ErrorAX ponerAtributo(const Elemento& el, const std::string& nombre, const Valor& valor);
    ErrorAX esAtributoAjustable(const Elemento& el, const std::string& nombre, bool& ajustable);
    ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y, Elemento& encontrado);
    ErrorAX pidDeElemento(const Elemento& el, Pid& pid);
    Elemento elementoConId(const std::string& id) const;

    // --- windows and applications (ventanas.cpp) ---
    std::vector<VentanaSistema> listaVentanas();
    std::vector<Aplicacion> aplicaciones();
    std::optional<Aplicacion> aplicacionDelante();
    std::optional<Aplicacion> aplicacionConPid(Pid pid);
    void activarAplicacion(Pid pid, OpcionActivacion opcion);
    bool existeArchivo(const std::string& ruta);

    // --- events (eventos.cpp) ---
    void publicarEvento(const Evento& evento);

    // --- process, keyboard, clock ---
    bool confiable() const { return escena_.confiable; }
    VersionSistema version() const { return escena_.version; }
    std::vector<Rect> pantallas() const { return escena_.pantallas; }
    Pid pidPropio() const { return pidPropio_; }
    Pid pidPadre() const { return pidPadre_; }
    std::shared_ptr<const DisposicionTeclado> teclado() const { return escena_.teclado; }
    void dormirMicros(std::int64_t us);
    // A turn of the main loop: between two jobs, and during a sleep that turns it. The
    // workspace's front application catches up with the desktop there.
    void vueltaDelBucle();
    void dormirGirandoBucle(std::int64_t us);
    double relojMs();
    void terminarRegistro();

    const std::vector<std::string>& registro() const { return lineas_; }

private:
    // A call on an element: finds the node and pays its `lento_ms`. Returns the error the call
    // ends with (0 to go on); `nodo` is null for the system-wide element.
    ErrorAX entrar(const Elemento& el, Nodo*& nodo, bool mensaje = true);
    Nodo* nodoDe(const Elemento& el) const;
    double esperaEnVigor(const Nodo* n) const;
    // A single or batch read; `porRango` for the ranged read, which also reaches the children
    // of a node that answers them only that way.
    ErrorAX leer(const Nodo* n, int id, Valor& valor, bool porRango = false) const;
    void contarLectura();
    ErrorAX leerSistema(std::string_view nombre, Valor& valor);
    Nodo* nodoAplicacion(Pid pid);
    Programa* programa(Pid pid);
    Nodo* hitTest(double x, double y, std::optional<Pid> soloPid, EntradaVentana** ventana);
    Nodo* hitTestEn(Nodo* n, Punto p);

    // Changes to the desktop (windows and activation in ventanas.cpp, focus and text in
    // eventos.cpp).
    void enfocar(Nodo* n);
    void ponerDelante(std::optional<Pid> pid);
    void activar(Pid pid);              // now: front, focus and windows forward
    void solicitarActivacion(Pid pid);  // as the application's `se_activa` allows
    void pendientes();                  // activations whose delay has passed
    void alFrente(Nodo* ventana);
    void insertarAlFrente(EntradaVentana e);
    void minimizar(Nodo* ventana, bool si);
    void quitar(Nodo* n);
    void mover(Nodo* n, const Rect& caja);
    void desplazar(Nodo* hit, double lineasVertical, double lineasHorizontal);
    Nodo* focoDelante();  // the front application's focused element
    void escribirTexto(Nodo* n, const std::u16string& texto);
    void borrar(Nodo* n);
    std::optional<std::uint16_t> teclaDeA() const;  // the key that types "a", if any

    // Reactions (reacciones.cpp).
    void disparar(Disparador::Tipo tipo, std::int64_t cuenta, int codigo = 0, Nodo* nodo = nullptr,
                  std::string_view nombre = {}, Pid pid = 0);
    void aplicar(const Efecto& e);

    // The log (registro.cpp).
    void anotar(const JsonOrdenado& linea);
    std::string nombreDe(const Nodo* n) const;      // "sistema" for null
    JsonOrdenado destinoJson(const Nodo* n) const;  // null for none
    JsonOrdenado valorJson(const Valor& v) const;

    // The clock: real sleeps, or instant advances on the virtual clock.
    void pasar(double ms);
    double ahoraMs() const;

    OpcionesEscritorio opciones_;
    std::shared_ptr<const NucleoSim> nucleoSistema_;
    Escena escena_;
    Pid pidPropio_ = 0;
    Pid pidPadre_ = 0;
    float esperaSistema_ = 0;
    std::map<Pid, std::unique_ptr<Nodo>> huerfanos_;
    // Minimized windows keep their list entries here until they come back.
    std::map<Nodo*, std::vector<EntradaVentana>> minimizadas_;
    std::vector<std::pair<Pid, double>> activacionesPendientes_;
    // What the workspace's front application shows with `delante_congelado`: `delante` as of
    // the last turn of the main loop.
    std::optional<Pid> delanteVisto_;
    bool hayLecturas_ = false;
    // The names of the last batch read and their ids: the snapshot asks for the same 13 names
    // at every node.
    std::vector<std::string> nombresLote_;
    std::vector<int> idsLote_;

    // Counters of the counted triggers.
    std::int64_t textos_ = 0;
    std::int64_t punteros_ = 0;
    // A dragged-mouse event came after the last left button-down: the next left button-up is a
    // drop.
    bool arrastrando_ = false;
    std::int64_t lecturas_ = 0;
    std::map<int, std::int64_t> teclas_;

    double relojVirtualMs_ = 0;
    double inicioReal_ = 0;

    std::vector<std::string> lineas_;
    std::FILE* archivo_ = nullptr;
};

}  // namespace tulma::simulado
