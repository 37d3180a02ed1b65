// The real desktop: `Plataforma` over the macOS services, and the main run loop that serves the
// reader thread's jobs.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/macos/interno.h"

namespace tulma {

namespace {

using namespace macos;

// Jobs queued from any thread and served by the main run loop, one per turn of the loop and in
// queue order, each inside its own autorelease pool. A turn of the loop between two jobs is what
// lets the workspace see launches and activations; the source also keeps the loop from running
// out of things to wait for. A job may turn the loop itself (`dormirGirandoBucle`): the source
// then fires inside the job and serves nothing, and is signalled again once the job ends.
class ColaPrincipal {
public:
    ColaPrincipal() {
        CFRunLoopSourceContext contexto{};
        contexto.version = 0;
        contexto.info = this;
        contexto.perform = &ColaPrincipal::alDisparar;
        fuente_ = RefCF<CFRunLoopSourceRef>::adoptar(
            CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &contexto));
        if (fuente_) CFRunLoopAddSource(CFRunLoopGetMain(), fuente_.get(), kCFRunLoopCommonModes);
    }

    // Without its source the queue is never served.
    bool lista() const { return static_cast<bool>(fuente_); }

    void encolar(std::function<void()> trabajo) {
        {
            std::lock_guard<std::mutex> cerrado(cerrojo_);
            trabajos_.push_back(std::move(trabajo));
        }
        avisar();
    }

private:
    static void alDisparar(void* info) { static_cast<ColaPrincipal*>(info)->servirUno(); }

    // A signalled source must be followed by a wake-up of its run loop to be served at once.
    void avisar() {
        if (!fuente_) return;
        CFRunLoopSourceSignal(fuente_.get());
        CFRunLoopWakeUp(CFRunLoopGetMain());
    }

    void servirUno() {
        // Jobs run one at a time: not inside another's turn of the loop.
        if (sirviendo_) return;
        std::function<void()> trabajo;
        {
            std::lock_guard<std::mutex> cerrado(cerrojo_);
            if (trabajos_.empty()) return;
            trabajo = std::move(trabajos_.front());
            trabajos_.pop_front();
        }
        sirviendo_ = true;
        {
            // The job and its captures end inside the pool, so all that their calls
            // autorelease is drained with it.
            PiscinaAutorrelease piscina;
            std::function<void()> enCurso = std::move(trabajo);
            // An exception must not unwind through the run loop's C frames; jobs answer their
            // own failures, so nothing should arrive here.
            try {
                enCurso();
            } catch (...) {
            }
        }
        sirviendo_ = false;
        bool quedan = false;
        {
            std::lock_guard<std::mutex> cerrado(cerrojo_);
            quedan = !trabajos_.empty();
        }
        if (quedan) avisar();
    }

    bool sirviendo_ = false;  // main thread only
    std::mutex cerrojo_;      // guards trabajos_
    std::deque<std::function<void()>> trabajos_;
    RefCF<CFRunLoopSourceRef> fuente_;
};

class PlataformaMac final : public Plataforma {
public:
    bool procesoConfiable() override { return macos::procesoConfiable(); }
    bool pedirPermiso() override { return macos::pedirPermiso(); }
    Elemento crearElementoSistema() override { return macos::crearElementoSistema(); }
    Elemento crearElementoAplicacion(Pid pid) override {
        return macos::crearElementoAplicacion(pid);
    }
    ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos) override {
        return macos::ponerEsperaMensajes(el, segundos);
    }
    ErrorAX copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor) override {
        return macos::copiarAtributo(nombres_, el, nombre, valor);
    }
    ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                            std::vector<Valor>& valores) override {
        return macos::copiarAtributos(nombres_, el, nombres, valores);
    }
    ErrorAX copiarValoresAtributo(const Elemento& el, const std::string& nombre,
                                  std::int64_t maximo, std::vector<Valor>& valores) override {
        return macos::copiarValoresAtributo(nombres_, el, nombre, maximo, valores);
    }
    ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres) override {
        return macos::copiarNombresAcciones(el, nombres);
    }
    ErrorAX realizarAccion(const Elemento& el, const std::string& accion) override {
        return macos::realizarAccion(nombres_, el, accion);
    }
    ErrorAX ponerAtributo(const Elemento& el, const std::string& nombre,
                          const Valor& valor) override {
        return macos::ponerAtributo(nombres_, el, nombre, valor);
    }
    ErrorAX esAtributoAjustable(const Elemento& el, const std::string& nombre,
                                bool& ajustable) override {
        return macos::esAtributoAjustable(nombres_, el, nombre, ajustable);
    }
    ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y,
                               Elemento& encontrado) override {
        return macos::elementoEnPosicion(sistema, x, y, encontrado);
    }
    ErrorAX pidDeElemento(const Elemento& el, Pid& pid) override {
        return macos::pidDeElemento(el, pid);
    }

    void publicarEvento(const Evento& evento) override {
        macos::publicarEvento(fuenteEventos_, evento);
    }
    std::optional<std::vector<VentanaSistema>> listaVentanas() override {
        return macos::listaVentanas();
    }
    // The screen's pixels need the Screen Recording permission, which the agent never asks for:
    // the picture is drawn from data.
    bool capturarRegion(const Rect& /*region*/, Imagen& imagen) override {
        imagen = Imagen{};
        return false;
    }

    std::vector<Aplicacion> aplicaciones() override { return macos::aplicaciones(); }
    std::optional<Aplicacion> aplicacionDelante() override { return macos::aplicacionDelante(); }
    std::optional<Aplicacion> aplicacionConPid(Pid pid) override {
        return macos::aplicacionConPid(pid);
    }
    void activarAplicacion(Pid pid, OpcionActivacion opcion) override {
        macos::activarAplicacion(pid, opcion);
    }
    std::vector<Rect> pantallas() override { return macos::pantallas(); }
    bool existeArchivo(const std::string& ruta) override { return macos::existeArchivo(ruta); }
    VersionSistema versionSistema() override { return macos::versionSistema(); }
    Pid pidPropio() override { return getpid(); }
    Pid pidPadre() override { return getppid(); }

    std::shared_ptr<const DisposicionTeclado> disposicionTeclado() override {
        return macos::disposicionTeclado();
    }
    // The session chords of macOS are the core's own rule; the system reserves no other.
    bool combinacionReservada(std::uint16_t, std::uint64_t) override { return false; }

    void dormirMicros(std::int64_t microsegundos) override {
        // usleep may refuse a whole second or more, so long waits go in slices below it.
        while (microsegundos > 0) {
            const std::int64_t tramo = std::min<std::int64_t>(microsegundos, 999999);
            usleep(static_cast<useconds_t>(tramo));
            microsegundos -= tramo;
        }
    }
    // The workspace learns of activations, launches and quits through the main run loop in a
    // common mode: the loop runs in the default mode, one of them, for the time asked. Off the
    // main thread, or with nothing in the mode to wait on, it is a plain sleep.
    void dormirGirandoBucle(std::int64_t microsegundos) override {
        if (CFRunLoopGetCurrent() != CFRunLoopGetMain()) {
            dormirMicros(microsegundos);
            return;
        }
        const double fin = relojMs() + static_cast<double>(microsegundos) / 1000.0;
        double quedaMs = static_cast<double>(microsegundos) / 1000.0;
        do {
            if (CFRunLoopRunInMode(kCFRunLoopDefaultMode, std::max(quedaMs, 0.0) / 1000.0, false) ==
                kCFRunLoopRunFinished) {
                dormirMicros(static_cast<std::int64_t>(std::max(fin - relojMs(), 0.0) * 1000.0));
                return;
            }
            quedaMs = fin - relojMs();
        } while (quedaMs > 0);
    }
    double relojMs() override {
        const auto ahora = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double, std::milli>(ahora).count();
    }
    void encolarEnPrincipal(std::function<void()> trabajo) override {
        cola_.encolar(std::move(trabajo));
    }
    void ejecutarBuclePrincipal() override {
        // Without the queue's source the loop would find nothing to wait for and return at
        // once, turning at full speed for ever with no job served.
        if (!cola_.lista()) {
            std::fputs(
                "tulma-manos: no se pudo crear la fuente de trabajos del bucle principal; "
                "el agente termina\n",
                stderr);
            terminar(1);
        }
        // The run loop returns only when it has nothing left to wait for; the queue's source
        // stays registered, so this turns for the life of the process.
        for (;;) CFRunLoopRun();
    }
    // The reader thread may still be using the agent's objects: ending without running static
    // destructors keeps it from touching them half destroyed. Nothing else is left to flush.
    [[noreturn]] void terminar(int estado) override {
        std::fflush(nullptr);
        std::_Exit(estado);
    }

private:
    NombresCF nombres_;
    RefCF<CGEventSourceRef> fuenteEventos_;  // main thread only
    ColaPrincipal cola_;
};

}  // namespace

// The real desktop is always there on a Mac; whether the agent may use it is the Accessibility
// permission's question, which each command asks.
std::unique_ptr<Plataforma> crearPlataformaReal(std::string& motivo) {
    motivo.clear();
    return std::make_unique<PlataformaMac>();
}

}  // namespace tulma
