// Quartz services: synthesized input events posted to the HID event tap, and the on-screen
// window list read into `VentanaSistema`.

#include "platform/macos/interno.h"

namespace tulma::macos {

namespace {

struct TipoQuartz {
    CGEventType tipo;
    CGMouseButton boton;
};

TipoQuartz tipoQuartz(TipoRaton raton) {
    switch (raton) {
        case TipoRaton::Mover:
            return {kCGEventMouseMoved, kCGMouseButtonLeft};
        case TipoRaton::IzquierdoAbajo:
            return {kCGEventLeftMouseDown, kCGMouseButtonLeft};
        case TipoRaton::IzquierdoArriba:
            return {kCGEventLeftMouseUp, kCGMouseButtonLeft};
        case TipoRaton::DerechoAbajo:
            return {kCGEventRightMouseDown, kCGMouseButtonRight};
        case TipoRaton::DerechoArriba:
            return {kCGEventRightMouseUp, kCGMouseButtonRight};
        case TipoRaton::ArrastrarIzquierdo:
            return {kCGEventLeftMouseDragged, kCGMouseButtonLeft};
    }
    return {kCGEventMouseMoved, kCGMouseButtonLeft};
}

RefCF<CGEventRef> crearEvento(CGEventSourceRef fuente, const Evento& evento) {
    const CGPoint punto{evento.punto.x, evento.punto.y};
    switch (evento.clase) {
        case Evento::Clase::Raton: {
            const TipoQuartz q = tipoQuartz(evento.raton);
            return RefCF<CGEventRef>::adoptar(
                CGEventCreateMouseEvent(fuente, q.tipo, punto, q.boton));
        }
        case Evento::Clase::Tecla:
            return RefCF<CGEventRef>::adoptar(
                CGEventCreateKeyboardEvent(fuente, evento.codigo, evento.abajo));
        case Evento::Clase::Texto: {
            // The units ride on a key event with code 0. The platform silently keeps only the
            // first 20 UTF-16 units of such a string; the typing command never sends more.
            auto creado =
                RefCF<CGEventRef>::adoptar(CGEventCreateKeyboardEvent(fuente, 0, evento.abajo));
            if (creado) {
                CGEventKeyboardSetUnicodeString(
                    creado.get(), evento.texto.size(),
                    reinterpret_cast<const UniChar*>(evento.texto.data()));
            }
            return creado;
        }
        case Evento::Clase::Rueda: {
            auto creado = RefCF<CGEventRef>::adoptar(CGEventCreateScrollWheelEvent2(
                fuente, kCGScrollEventUnitLine, 2, evento.rueda1, evento.rueda2, 0));
            if (creado) CGEventSetLocation(creado.get(), punto);
            return creado;
        }
    }
    return {};
}

// The value under `clave` when it has the type `tipo`, else null. The dictionary is borrowed.
CFTypeRef valorDeTipo(CFDictionaryRef dic, CFStringRef clave, CFTypeID tipo) {
    const CFTypeRef v = CFDictionaryGetValue(dic, clave);
    return v != nullptr && CFGetTypeID(v) == tipo ? v : nullptr;
}

// A number stored as an integer type that fits in 64 bits; a real does not count, since the
// window server gives process ids, layers and sharing states as integers.
std::optional<std::int64_t> entero(CFDictionaryRef dic, CFStringRef clave) {
    const auto n = static_cast<CFNumberRef>(valorDeTipo(dic, clave, CFNumberGetTypeID()));
    if (n == nullptr || CFNumberIsFloatType(n)) return std::nullopt;
    SInt64 valor = 0;
    if (!CFNumberGetValue(n, kCFNumberSInt64Type, &valor)) return std::nullopt;
    return static_cast<std::int64_t>(valor);
}

// Any number, integer or real.
std::optional<double> numero(CFDictionaryRef dic, CFStringRef clave) {
    const auto n = static_cast<CFNumberRef>(valorDeTipo(dic, clave, CFNumberGetTypeID()));
    if (n == nullptr) return std::nullopt;
    double valor = 0;
    CFNumberGetValue(n, kCFNumberDoubleType, &valor);
    return valor;
}

VentanaSistema ventanaDe(CFDictionaryRef dic) {
    VentanaSistema v;
    v.dueno = entero(dic, kCGWindowOwnerPID);
    v.capa = entero(dic, kCGWindowLayer);
    v.alfa = numero(dic, kCGWindowAlpha);
    v.compartir = entero(dic, kCGWindowSharingState);
    // The bounds are a rectangle's dictionary form, decoded by the platform's own call; bounds
    // it cannot decode stay all 0, with no size.
    if (const auto limites = static_cast<CFDictionaryRef>(
            valorDeTipo(dic, kCGWindowBounds, CFDictionaryGetTypeID()))) {
        CGRect r{};
        if (CGRectMakeWithDictionaryRepresentation(limites, &r)) {
            v.limites = {r.origin.x, r.origin.y, r.size.width, r.size.height};
            v.conTamano = true;
        }
    }
    if (const auto titulo =
            static_cast<CFStringRef>(valorDeTipo(dic, kCGWindowName, CFStringGetTypeID()))) {
        v.titulo = textoDe(titulo);
    }
    if (const auto enPantalla = static_cast<CFBooleanRef>(
            valorDeTipo(dic, kCGWindowIsOnscreen, CFBooleanGetTypeID()))) {
        v.enPantalla = CFBooleanGetValue(enPantalla) != 0;
    }
    return v;
}

}  // namespace

void publicarEvento(RefCF<CGEventSourceRef>& fuente, const Evento& evento) {
    if (!fuente) {
        fuente = RefCF<CGEventSourceRef>::adoptar(
            CGEventSourceCreate(kCGEventSourceStateHIDSystemState));
        if (!fuente) return;
    }
    const RefCF<CGEventRef> creado = crearEvento(fuente.get(), evento);
    if (!creado) return;
    if (evento.clase == Evento::Clase::Raton && evento.estadoClic > 0) {
        CGEventSetIntegerValueField(creado.get(), kCGMouseEventClickState, evento.estadoClic);
    }
    if (evento.banderas) CGEventSetFlags(creado.get(), static_cast<CGEventFlags>(*evento.banderas));
    CGEventPost(kCGHIDEventTap, creado.get());
}

// Only the keys `VentanaSistema` holds are read, each looked up by its key and checked for its
// type; an entry that is not a dictionary tells nothing and is left out.
std::optional<std::vector<VentanaSistema>> listaVentanas() {
    // Without the Screen Recording permission (macOS 10.15 on) the list still comes, but the
    // windows of other processes carry no names.
    const auto lista = RefCF<CFArrayRef>::adoptar(CGWindowListCopyWindowInfo(
        kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID));
    if (!lista || CFGetTypeID(lista.get()) != CFArrayGetTypeID()) return std::nullopt;
    const CFIndex n = CFArrayGetCount(lista.get());
    std::vector<VentanaSistema> ventanas;
    ventanas.reserve(static_cast<std::size_t>(n));
    for (CFIndex i = 0; i < n; ++i) {
        const CFTypeRef entrada = CFArrayGetValueAtIndex(lista.get(), i);
        if (entrada == nullptr || CFGetTypeID(entrada) != CFDictionaryGetTypeID()) continue;
        ventanas.push_back(ventanaDe(static_cast<CFDictionaryRef>(entrada)));
    }
    return ventanas;
}

// No machine drives more displays than this; past it the list is cut.
constexpr std::uint32_t TOPE_PANTALLAS = 32;

std::vector<Rect> pantallas() {
    CGDirectDisplayID ids[TOPE_PANTALLAS];
    std::uint32_t n = 0;
    if (CGGetActiveDisplayList(TOPE_PANTALLAS, ids, &n) != kCGErrorSuccess) return {};
    std::vector<Rect> marcos;
    for (std::uint32_t i = 0; i < n && i < TOPE_PANTALLAS; ++i) {
        const CGRect b = CGDisplayBounds(ids[i]);
        marcos.push_back({b.origin.x, b.origin.y, b.size.width, b.size.height});
    }
    return marcos;
}

}  // namespace tulma::macos
