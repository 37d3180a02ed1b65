#pragma once
// What the files of the macOS backend share: the owner of CoreFoundation references, the element
// handle, the string conversions, and one function per platform service. Each service lives in
// the file of its framework: accessibility in accesibilidad.cpp, Quartz events and the window
// list in quartz.cpp, the keyboard layout in teclado.cpp, AppKit and Foundation in
// aplicaciones.mm; plataforma_macos.cpp ties them into `Plataforma` with the main run loop.

#include <cstdint>
#include <memory>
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

// The whole string as UTF-8 (embedded NULs kept; unpaired surrogates become '?').
std::string textoDe(CFStringRef cadena);
// A new string from UTF-8; empty when the bytes are not valid UTF-8.
RefCF<CFStringRef> cadenaCF(const std::string& texto);

// --- Accessibility (accesibilidad.cpp) -----------------------------------------------------
bool procesoConfiable();
Elemento crearElementoSistema();
Elemento crearElementoAplicacion(Pid pid);
ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos);
ErrorAX copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor);
ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                        std::vector<Valor>& valores);
ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres);
ErrorAX realizarAccion(const Elemento& el, const std::string& accion);
ErrorAX ponerAtributo(const Elemento& el, const std::string& nombre, const Valor& valor);
ErrorAX esAtributoAjustable(const Elemento& el, const std::string& nombre, bool& ajustable);
ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y, Elemento& encontrado);
ErrorAX pidDeElemento(const Elemento& el, Pid& pid);

// --- Quartz (quartz.cpp) ---------------------------------------------------------------------
void publicarEvento(const Evento& evento);
Json listaVentanas();

// --- Keyboard layout (teclado.cpp) -----------------------------------------------------------
std::shared_ptr<const DisposicionTeclado> disposicionTeclado();

// --- AppKit and Foundation (aplicaciones.mm) -------------------------------------------------
std::vector<Aplicacion> aplicaciones();
std::optional<Aplicacion> aplicacionDelante();
std::optional<Aplicacion> aplicacionConPid(Pid pid);
void activarAplicacion(Pid pid, unsigned opciones);
std::vector<Rect> pantallas();
bool existeArchivo(const std::string& ruta);
VersionSistema versionSistema();

}  // namespace tulma::macos
