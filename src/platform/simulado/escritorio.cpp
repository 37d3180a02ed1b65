// The public face of the simulated desktop: the `Plataforma` calls forwarded to the model, the
// clock, the main-thread job queue and the end of the process.

#include "platform/simulado/escritorio.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/simulado/modelo.h"

namespace tulma {

// Generated at build time from escenas/demo.json.
extern const char* const TEXTO_ESCENA_DEMO;

namespace simulado {

namespace {
double relojRealMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Mundo::Mundo(const std::string& texto, const std::string& nombre, OpcionesEscritorio opciones)
    : opciones_(std::move(opciones)),
      nucleoSistema_(std::make_shared<NucleoSim>(this, nullptr)),
      escena_(cargarEscena(texto, nombre, this)) {
    pidPropio_ = escena_.pidPropio.value_or(static_cast<Pid>(::getpid()));
    pidPadre_ = escena_.pidPadre.value_or(static_cast<Pid>(::getppid()));
    for (const auto& r : escena_.reacciones)
        if (r.cuando.tipo == Disparador::Tipo::Lecturas) hayLecturas_ = true;
    inicioReal_ = relojRealMs();
    delanteVisto_ = escena_.delante;
    if (!opciones_.rutaRegistro.empty()) {
        archivo_ = std::fopen(opciones_.rutaRegistro.c_str(), "a");
        if (!archivo_)
            throw ErrorEscena(opciones_.rutaRegistro + ": no se puede abrir el registro");
    }
}

Mundo::~Mundo() {
    if (archivo_) std::fclose(archivo_);
}

double Mundo::ahoraMs() const {
    return opciones_.relojVirtual ? relojVirtualMs_ : relojRealMs() - inicioReal_;
}

double Mundo::relojMs() {
    pendientes();
    return ahoraMs();
}

void Mundo::pasar(double ms) {
    if (ms <= 0) return;
    if (opciones_.relojVirtual) {
        relojVirtualMs_ += ms;
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    }
}

void Mundo::dormirMicros(std::int64_t us) {
    JsonOrdenado linea;
    linea["ev"] = "dormir";
    linea["us"] = us;
    anotar(linea);
    pasar(static_cast<double>(us) / 1000.0);
    pendientes();
}

void Mundo::vueltaDelBucle() {
    pendientes();
    delanteVisto_ = escena_.delante;
}

void Mundo::dormirGirandoBucle(std::int64_t us) {
    dormirMicros(us);
    vueltaDelBucle();
}

void Mundo::terminarRegistro() {
    if (archivo_) std::fflush(archivo_);
}

}  // namespace simulado

namespace {

class Escritorio final : public EscritorioSimulado {
public:
    Escritorio(const std::string& texto, const std::string& nombre, OpcionesEscritorio opciones)
        : m_(texto, nombre, std::move(opciones)) {}

    bool procesoConfiable() override { return m_.confiable(); }
    // The simulated desktop has no prompt to show.
    bool pedirPermiso() override { return m_.confiable(); }
    Elemento crearElementoSistema() override { return m_.crearElementoSistema(); }
    Elemento crearElementoAplicacion(Pid pid) override { return m_.crearElementoAplicacion(pid); }
    ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos) override {
        return m_.ponerEsperaMensajes(el, segundos);
    }
    ErrorAX copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor) override {
        return m_.copiarAtributo(el, nombre, valor);
    }
    ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                            std::vector<Valor>& valores) override {
        return m_.copiarAtributos(el, nombres, valores);
    }
    ErrorAX copiarValoresAtributo(const Elemento& el, const std::string& nombre,
                                  std::int64_t maximo, std::vector<Valor>& valores) override {
        return m_.copiarValoresAtributo(el, nombre, maximo, valores);
    }
    ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres) override {
        return m_.copiarNombresAcciones(el, nombres);
    }
    ErrorAX realizarAccion(const Elemento& el, const std::string& accion) override {
        return m_.realizarAccion(el, accion);
    }
    ErrorAX ponerAtributo(const Elemento& el, const std::string& nombre,
                          const Valor& valor) override {
        return m_.ponerAtributo(el, nombre, valor);
    }
    ErrorAX esAtributoAjustable(const Elemento& el, const std::string& nombre,
                                bool& ajustable) override {
        return m_.esAtributoAjustable(el, nombre, ajustable);
    }
    ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y,
                               Elemento& encontrado) override {
        return m_.elementoEnPosicion(sistema, x, y, encontrado);
    }
    ErrorAX pidDeElemento(const Elemento& el, Pid& pid) override {
        return m_.pidDeElemento(el, pid);
    }

    void publicarEvento(const Evento& evento) override {
        m_.publicarEvento(evento);
        if (trasPublicar_) trasPublicar_(evento);
    }
    std::optional<std::vector<VentanaSistema>> listaVentanas() override {
        return m_.listaVentanas();
    }
    // No pixels: a picture of the simulated desktop is drawn from its data.
    // The simulated desktop has no pixels; a test may hand some out.
    bool capturarRegion(const Rect& region, Imagen& imagen) override {
        return captura_ && captura_(region, imagen);
    }

    std::vector<Aplicacion> aplicaciones() override { return m_.aplicaciones(); }
    std::optional<Aplicacion> aplicacionDelante() override { return m_.aplicacionDelante(); }
    std::optional<Aplicacion> aplicacionConPid(Pid pid) override {
        return m_.aplicacionConPid(pid);
    }
    void activarAplicacion(Pid pid, OpcionActivacion opcion) override {
        m_.activarAplicacion(pid, opcion);
    }
    std::vector<Rect> pantallas() override { return m_.pantallas(); }
    bool existeArchivo(const std::string& ruta) override { return m_.existeArchivo(ruta); }
    VersionSistema versionSistema() override { return m_.version(); }
    Pid pidPropio() override { return m_.pidPropio(); }
    Pid pidPadre() override { return m_.pidPadre(); }

    std::shared_ptr<const DisposicionTeclado> disposicionTeclado() override { return m_.teclado(); }
    bool combinacionReservada(std::uint16_t, std::uint64_t) override { return false; }

    void dormirMicros(std::int64_t microsegundos) override { m_.dormirMicros(microsegundos); }
    void dormirGirandoBucle(std::int64_t microsegundos) override {
        m_.dormirGirandoBucle(microsegundos);
    }
    double relojMs() override { return m_.relojMs(); }

    void encolarEnPrincipal(std::function<void()> trabajo) override {
        {
            std::lock_guard<std::mutex> cerrojo(cerrojoCola_);
            cola_.push_back(std::move(trabajo));
        }
        hayTrabajo_.notify_one();
    }

    // The loop turns before each job.
    void ejecutarBuclePrincipal() override {
        for (;;) {
            auto trabajo = siguiente(true);
            m_.vueltaDelBucle();
            trabajo();
        }
    }

    std::size_t ejecutarPendientesParaPruebas() override {
        std::size_t hechos = 0;
        while (auto trabajo = siguiente(false)) {
            m_.vueltaDelBucle();
            trabajo();
            ++hechos;
        }
        return hechos;
    }

    // The reader thread may still be running: a normal exit would run static destructors under
    // its feet, so the process ends at once, with the log already on disk.
    [[noreturn]] void terminar(int estado) override {
        m_.terminarRegistro();
        std::fflush(nullptr);
        std::_Exit(estado);
    }

    const std::vector<std::string>& registroParaPruebas() const override { return m_.registro(); }
    Elemento elementoParaPruebas(const std::string& id) override { return m_.elementoConId(id); }
    void trasPublicarParaPruebas(std::function<void(const Evento&)> tras) override {
        trasPublicar_ = std::move(tras);
    }
    void trasLeerParaPruebas(std::function<void()> tras) override { m_.trasLeer = std::move(tras); }
    void capturaParaPruebas(std::function<bool(const Rect&, Imagen&)> captura) override {
        captura_ = std::move(captura);
    }

private:
    // The next job, waiting for one when `esperar`; an empty function when there is none.
    std::function<void()> siguiente(bool esperar) {
        std::unique_lock<std::mutex> cerrojo(cerrojoCola_);
        if (esperar) hayTrabajo_.wait(cerrojo, [&] { return !cola_.empty(); });
        if (cola_.empty()) return {};
        auto trabajo = std::move(cola_.front());
        cola_.pop_front();
        return trabajo;
    }

    simulado::Mundo m_;
    std::function<void(const Evento&)> trasPublicar_;
    std::function<bool(const Rect&, Imagen&)> captura_;
    // Guards `cola_`, the one member the reader thread touches.
    std::mutex cerrojoCola_;
    std::condition_variable hayTrabajo_;
    std::deque<std::function<void()>> cola_;
};

}  // namespace

std::unique_ptr<EscritorioSimulado> EscritorioSimulado::desdeTexto(const std::string& texto,
                                                                   const std::string& nombre,
                                                                   OpcionesEscritorio opciones) {
    return std::make_unique<Escritorio>(texto, nombre, std::move(opciones));
}

std::unique_ptr<EscritorioSimulado> EscritorioSimulado::desdeArchivo(const std::string& ruta,
                                                                     OpcionesEscritorio opciones) {
    std::ifstream archivo(ruta, std::ios::binary);
    if (!archivo) throw ErrorEscena(ruta + ": no se puede leer el archivo");
    std::ostringstream texto;
    texto << archivo.rdbuf();
    return desdeTexto(texto.str(), ruta, std::move(opciones));
}

std::unique_ptr<EscritorioSimulado> EscritorioSimulado::demo(OpcionesEscritorio opciones) {
    return desdeTexto(escenaDemo(), "demo.json", std::move(opciones));
}

const std::string& escenaDemo() {
    static const std::string texto = TEXTO_ESCENA_DEMO;
    return texto;
}

}  // namespace tulma
