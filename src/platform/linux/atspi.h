#pragma once
// The accessibility bus side of the Linux desktop: elements are AT-SPI objects, and one node's
// reads are sent together and waited for once.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometria.h"
#include "platform/linux/bus.h"
#include "platform/plataforma.h"

namespace tulma::linux_ {

inline constexpr const char* RUTA_RAIZ = "/org/a11y/atspi/accessible/root";
inline constexpr const char* BUS_REGISTRO = "org.a11y.atspi.Registry";

// One element: an object on the accessibility bus, or the system-wide element.
class NucleoAtspi final : public NucleoElemento {
public:
    // `incierto`: where a hit-test stopped short of the bottom; it answers no attribute.
    explicit NucleoAtspi(Objeto objeto, bool sistema = false, bool incierto = false)
        : objeto_(std::move(objeto)), sistema_(sistema), incierto_(incierto) {}
    bool igual(const NucleoElemento& otro) const override {
        const auto* o = dynamic_cast<const NucleoAtspi*>(&otro);
        return o && o->sistema_ == sistema_ && o->incierto_ == incierto_ && o->objeto_ == objeto_;
    }
    const Objeto& objeto() const { return objeto_; }
    bool sistema() const { return sistema_; }
    bool incierto() const { return incierto_; }

private:
    Objeto objeto_;
    bool sistema_;
    bool incierto_;
};

Elemento elementoDe(Objeto o);
const NucleoAtspi* nucleoDe(const Elemento& el);

// The interfaces an object says it has, as bits.
enum Interfaz : std::uint32_t {
    I_ACCION = 1,
    I_COMPONENTE = 2,
    I_TEXTO = 4,
    I_TEXTO_EDITABLE = 8,
    I_VALOR = 16,
    I_APLICACION = 32,
    I_TABLA = 64,
};

// A container with more children than this is never asked for its list: it is read as it
// shows (see `hijosEnumerables`).
inline constexpr std::int64_t TOPE_HIJOS_LISTADOS = 5000;

// Everything one node's batch read may fetch. A part that was not asked for, or did not answer
// with the right type, is empty.
struct Nodo {
    bool vivo = false;  // the object answered at all
    std::optional<std::string> nombre, descripcion;
    std::optional<Objeto> padre;
    std::optional<std::uint32_t> rol;
    std::uint64_t estados = 0;
    bool conEstados = false;
    std::uint32_t interfaces = 0;
    bool conInterfaces = false;  // the interfaces were read (or known), not just absent
    std::optional<std::vector<Objeto>> hijos;
    std::optional<std::int64_t> numHijos;  // ChildCount
    // Its children were asked for and not listed: it manages its descendants or says it has
    // too many. Only the part in view can be read (the backend's own job).
    bool hijosEnVista = false;
    std::optional<Rect> extension;  // none when the object reports no place on screen
    bool extensionLeida = false;
    std::optional<std::string> texto;
    std::optional<double> valor, incremento;
    std::optional<std::string> marcador;  // placeholder-text
    std::optional<Objeto> etiqueta;       // the first LABELLED_BY target
    std::optional<std::uint32_t> rolPadre;
    bool comboEditable = false;
    std::optional<std::string> seleccionado;  // a combo box's selected option, by its name
    std::optional<std::int64_t> cursor;       // caret offset
};

// What to read: one bit per group of calls.
enum Parte : std::uint32_t {
    P_ACCESIBLE = 1,  // name, description, parent
    P_ROL = 2,
    P_ESTADOS = 4,
    P_INTERFACES = 8,
    P_HIJOS = 16,
    P_EXTENSION = 32,
    P_VALOR = 64,      // text or value, as the role and interfaces say (second round)
    P_MARCADOR = 128,  // placeholder (second round)
    P_ETIQUETA = 256,  // LABELLED_BY (second round)
    P_CONTEXTO = 512,  // the parent's role for menu items, the children's for combo boxes
    P_CURSOR = 1024,
    // Not a read: in the parts a cache filled, that the child count (and the states) came from
    // it though the children did not, so their list is asked without asking the count first.
    P_CUENTA = 2048,
};

// The parts that serve a list of the core's attribute names.
std::uint32_t partesPara(const std::vector<std::string>& nombres);

bool tieneEstado(const Nodo& n, unsigned estado);
// Whether the list of a node's children may be asked for: never of a container that manages
// its descendants (a spreadsheet's table makes an object for every cell asked, which is every
// cell of the sheet) or that says it has more than `TOPE_HIJOS_LISTADOS`.
bool hijosEnumerables(const Nodo& n);

// The core's role and subrole for an AT-SPI role with its states and context.
struct RolNucleo {
    std::string_view rol;
    std::string_view subrol;  // empty: none
};
RolNucleo rolNucleo(const Nodo& n);
bool esVentana(std::uint32_t rol);

// Reads nodes over one bus: the first round of every node in `objetos` is sent before any
// reply is awaited, then the second round of those that need one.
void leerNodos(Bus& bus, const std::vector<Objeto>& objetos, std::uint32_t partes, int esperaMs,
               std::vector<Nodo>& nodos);

// The core's value for one attribute of a node read with `partesPara` of its name. Empty when
// the node has no such attribute (the caller reports it unsupported).
// The same read split in two, so that many nodes' first rounds can be on their way before any
// is awaited: `enviarLectura` queues the calls (the caller flushes), `completarLectura` waits
// for them and makes the second round.
// `omitir` names first-round parts already filled in `nodo` (from the application's cache),
// which are not asked again; where it is not 0, `previo` is that node as filled, and the second
// round goes out with the first where the cache gave what it rests on.
std::unique_ptr<Bus::Lote> enviarLectura(Bus& bus, const Objeto& o, std::uint32_t partes,
                                         int esperaMs, std::uint32_t omitir = 0,
                                         const Nodo* previo = nullptr);
void completarLectura(Bus& bus, Bus::Lote& lote, const Objeto& o, std::uint32_t partes,
                      int esperaMs, Nodo& nodo, std::uint32_t omitir = 0);
// A read sent ahead taken in two steps, so that its second round leaves as soon as its first
// has come, before the read is needed: `adelantarSegunda` reads the first round where all of it
// has come and sends the second (the caller flushes), and gives null where there is nothing to
// do yet (then `completarLectura` takes the read as usual); `completarSegunda` ends it.
std::unique_ptr<Bus::Lote> adelantarSegunda(Bus& bus, Bus::Lote& lote, const Objeto& o,
                                            std::uint32_t partes, int esperaMs, Nodo& nodo,
                                            std::uint32_t omitir);
void completarSegunda(Bus& bus, Bus::Lote& lote2, const Objeto& o, std::uint32_t partes,
                      int esperaMs, Nodo& nodo);
// The parts a read really fetches for the parts asked (some need others).
std::uint32_t partesCompletas(std::uint32_t partes);

// An application's own list of its objects (the accessibility cache), read in one call: of
// each object its parent, its place among its parent's children, its child count, interfaces,
// name, role, description and states, as the application gives them at that moment. It serves
// a walk's first round for every object it lists: only the extents, the children of a parent
// and the role of a text object are then asked of each.
class CacheAplicacion {
public:
    // Asks the application on `bus` for its list. Empty when it does not answer, answers in
    // another form, or lists more than `tope` objects (for such an application a walk of one
    // window is cheaper). `daHijos`: whether the children a parent's entries list whole (see
    // `hijosListados`) stand for its children in `rellenar`.
    static std::optional<CacheAplicacion> leer(Bus& bus, const std::string& nombreBus, int esperaMs,
                                               std::size_t tope, bool daHijos = false);
    // The same from a reply already there.
    static std::optional<CacheAplicacion> deRespuesta(DBusMessage* respuesta,
                                                      const std::string& nombreBus,
                                                      std::size_t tope, bool daHijos = false);
    // Fills into `nodo` the first-round parts of `partes` that the list holds for `o`, and
    // returns them: 0 when `o` is not listed.
    std::uint32_t rellenar(const Objeto& o, std::uint32_t partes, Nodo& nodo) const;
    // The children of `o` as the list holds them, when it holds them all in place: as many
    // entries name `o` their parent as `o` says it has children, each at its own place from the
    // first on. Never of the application itself or of a container that manages its
    // descendants. Null otherwise.
    const std::vector<Objeto>* hijosListados(const Objeto& o) const;
    // What a walk is likely to meet below `o`: the children listed whole, else the entries that
    // name `o` their parent with a place, once each, in that order.
    const std::vector<Objeto>* hijosPrevistos(const Objeto& o) const;
    std::size_t tamano() const { return fichas_.size(); }
    bool contiene(const Objeto& o) const { return o.bus == bus_ && fichas_.count(o.ruta); }

private:
    struct Ficha {
        std::optional<Objeto> padre;
        std::int64_t hijos = -1;
        std::uint32_t interfaces = 0;
        std::string nombre, descripcion;
        std::optional<std::uint32_t> rol;
        std::uint64_t estados = 0;
    };
    std::string bus_;
    bool daHijos_ = false;
    std::map<std::string, Ficha> fichas_;                   // by path
    std::map<std::string, std::vector<Objeto>> listados_;   // by the parent's path
    std::map<std::string, std::vector<Objeto>> previstos_;  // by the parent's path
};

// `desplazamiento`, when given, is added to the node's extents (GTK 4 gives them relative to
// its window).
std::optional<Valor> valorDe(const Nodo& n, std::string_view a, const Punto* desplazamiento);

}  // namespace tulma::linux_
