#pragma once
// What the files of the macOS backend share: the owner of CoreFoundation references, the element
// handle, the string conversions, and one function per platform service. Each service lives in
// the file of its framework: accessibility in accesibilidad.cpp, Quartz events and the window
// list in quartz.cpp, the keyboard layout in teclado.cpp, AppKit and Foundation in
// aplicaciones.mm; plataforma_macos.cpp ties them into `Plataforma` with the main run loop.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/macos/sistema.h"
#include "platform/plataforma.h"

namespace tulma::macos {

// Owns one CoreFoundation reference and releases it exactly once. Results of Create and Copy
// calls are adopted (`adoptar`, or written by the call straight into `salida()`); results of Get
// calls belong to someone else and are kept only through `retener`, which takes a reference of
// its own.
template <typename T>
class RefCF {
public:
    RefCF() = default;
    static RefCF adoptar(T ref) {
        RefCF r;
        r.ref_ = ref;
        return r;
    }
    static RefCF retener(T ref) {
        if (ref) CFRetain(ref);
        return adoptar(ref);
    }
    RefCF(RefCF&& otro) noexcept : ref_(std::exchange(otro.ref_, nullptr)) {}
    RefCF& operator=(RefCF&& otro) noexcept {
        if (this != &otro) {
            soltar();
            ref_ = std::exchange(otro.ref_, nullptr);
        }
        return *this;
    }
    RefCF(const RefCF&) = delete;
    RefCF& operator=(const RefCF&) = delete;
    ~RefCF() { soltar(); }

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // The out-parameter of a Copy call: drops what is held; the call writes an owned reference.
    T* salida() {
        soltar();
        return &ref_;
    }
    // Hands the reference over to a caller that adopts it.
    T ceder() { return std::exchange(ref_, nullptr); }

private:
    void soltar() {
        if (ref_) CFRelease(ref_);
        ref_ = nullptr;
    }
    T ref_ = nullptr;
};

// An element handle: one retained accessibility element; two are equal when CFEqual says so.
class NucleoAX final : public NucleoElemento {
public:
    explicit NucleoAX(RefCF<AXUIElementRef> ref) : ref_(std::move(ref)) {}
    AXUIElementRef ref() const { return ref_.get(); }
    bool igual(const NucleoElemento& otro) const override {
        const auto* ax = dynamic_cast<const NucleoAX*>(&otro);
        return ax != nullptr && CFEqual(ref_.get(), ax->ref_.get());
    }

private:
    RefCF<AXUIElementRef> ref_;
};

// The whole string as UTF-8 (embedded NULs kept; unpaired surrogates become '?'), in one pass:
// the string's own bytes when it keeps them as ASCII, else one conversion through a bounded
// buffer.
std::string textoDe(CFStringRef cadena);
// A new string from UTF-8; empty when the bytes are not valid UTF-8.
RefCF<CFStringRef> cadenaCF(const std::string& texto);

// The attribute names and name lists the core asks for, made once each and kept for the life of
// the platform: the walk reads the same batch of names on every node. The core asks a handful of
// fixed lists; past the bounds below a name or list is made for the call alone and owned by the
// caller's `propia`, so a caller with changing names cannot grow the cache without end. Nothing
// cached is dropped before the cache itself, so a result stays valid as long as the platform.
// Safe from any thread.
class NombresCF {
public:
    // Null when the name is not valid UTF-8.
    CFStringRef nombre(const std::string& texto, RefCF<CFStringRef>& propia);
    // Null when a name is not valid UTF-8 or the array cannot be made.
    CFArrayRef lista(const std::vector<std::string>& nombres, RefCF<CFArrayRef>& propia);

    static constexpr std::size_t TOPE_NOMBRES = 256;
    static constexpr std::size_t TOPE_LISTAS = 32;

private:
    template <typename Clave, typename T, typename Crear>
    T buscarOHacer(std::map<Clave, RefCF<T>>& cache, std::size_t tope, const Clave& clave,
                   RefCF<T>& propia, Crear crear);
    static RefCF<CFArrayRef> crearLista(const std::vector<std::string>& nombres);

    std::mutex cerrojo_;  // guards both maps
    std::map<std::string, RefCF<CFStringRef>> nombres_;
    std::map<std::vector<std::string>, RefCF<CFArrayRef>> listas_;
};

// Drains what the system frameworks autorelease while it lives. The agent runs no application
// event loop and the bare run loop drains no pool, so every job on the main thread runs inside
// one of these; without it every autoreleased object of a job would live as long as the process.
class PiscinaAutorrelease {
public:
    PiscinaAutorrelease() : contexto_(objc_autoreleasePoolPush()) {}
    ~PiscinaAutorrelease() { objc_autoreleasePoolPop(contexto_); }
    PiscinaAutorrelease(const PiscinaAutorrelease&) = delete;
    PiscinaAutorrelease& operator=(const PiscinaAutorrelease&) = delete;

private:
    void* contexto_;
};

// --- Accessibility (accesibilidad.cpp) -----------------------------------------------------
bool procesoConfiable();
bool pedirPermiso();
Elemento crearElementoSistema();
Elemento crearElementoAplicacion(Pid pid);
ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos);
ErrorAX copiarAtributo(NombresCF& nombres, const Elemento& el, const std::string& nombre,
                       Valor& valor);
ErrorAX copiarAtributos(NombresCF& nombres, const Elemento& el,
                        const std::vector<std::string>& lista, std::vector<Valor>& valores);
ErrorAX copiarValoresAtributo(NombresCF& nombres, const Elemento& el, const std::string& nombre,
                              std::int64_t maximo, std::vector<Valor>& valores);
ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres);
ErrorAX realizarAccion(NombresCF& nombres, const Elemento& el, const std::string& accion);
ErrorAX ponerAtributo(NombresCF& nombres, const Elemento& el, const std::string& nombre,
                      const Valor& valor);
ErrorAX esAtributoAjustable(NombresCF& nombres, const Elemento& el, const std::string& nombre,
                            bool& ajustable);
ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y, Elemento& encontrado);
ErrorAX pidDeElemento(const Elemento& el, Pid& pid);

// --- Quartz (quartz.cpp) ---------------------------------------------------------------------
// Posts through `fuente`, the one event source of the process, which is made on first use
// (and tried again on the next event while the system refuses it). Main thread only.
void publicarEvento(RefCF<CGEventSourceRef>& fuente, const Evento& evento);
std::optional<std::vector<VentanaSistema>> listaVentanas();
// The active displays' bounds in global coordinates (top-left origin, y downwards), the main
// display first.
std::vector<Rect> pantallas();

// --- Keyboard layout (teclado.cpp) -----------------------------------------------------------
std::shared_ptr<const DisposicionTeclado> disposicionTeclado();

// --- AppKit and Foundation (aplicaciones.mm) -------------------------------------------------
std::vector<Aplicacion> aplicaciones();
std::optional<Aplicacion> aplicacionDelante();
std::optional<Aplicacion> aplicacionConPid(Pid pid);
void activarAplicacion(Pid pid, OpcionActivacion opcion);
bool existeArchivo(const std::string& ruta);
VersionSistema versionSistema();

}  // namespace tulma::macos
