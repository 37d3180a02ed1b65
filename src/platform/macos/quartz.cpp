// Quartz services: synthesized input events posted to the HID event tap, and the on-screen
// window list converted to JSON.

#include <optional>

#include "platform/macos/interno.h"

namespace tulma::macos {

namespace {

// The window list is two levels deep (the list, each window, its bounds); the bound only keeps
// an unexpected value from recursing without end.
constexpr int PROFUNDIDAD_MAXIMA = 8;

RefCF<CGEventRef> crearEvento(CGEventSourceRef fuente, const Evento& evento) {
    const CGPoint punto{evento.punto.x, evento.punto.y};
    switch (evento.clase) {
        case Evento::Clase::Raton:
            return RefCF<CGEventRef>::adoptar(CGEventCreateMouseEvent(
                fuente, static_cast<CGEventType>(evento.tipo), punto,
                static_cast<CGMouseButton>(evento.boton)));
        case Evento::Clase::Tecla:
            return RefCF<CGEventRef>::adoptar(
                CGEventCreateKeyboardEvent(fuente, evento.codigo, evento.abajo));
        case Evento::Clase::Texto: {
            // The units ride on a key event with code 0. The platform silently keeps only the
            // first 20 UTF-16 units of such a string; the typing command never sends more.
            auto creado = RefCF<CGEventRef>::adoptar(CGEventCreateKeyboardEvent(fuente, 0, evento.abajo));
            if (creado) {
                CGEventKeyboardSetUnicodeString(creado.get(), evento.texto.size(),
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

// CFNumber integer types become JSON integers and float types JSON reals, since readers of the
// list tell "present as an integer" from "present as a number".
std::optional<Json> jsonDe(CFTypeRef crudo, int profundidad) {
    if (crudo == nullptr || profundidad > PROFUNDIDAD_MAXIMA) return std::nullopt;
    const CFTypeID tipo = CFGetTypeID(crudo);
    if (tipo == CFStringGetTypeID()) return Json(textoDe(static_cast<CFStringRef>(crudo)));
    if (tipo == CFBooleanGetTypeID()) {
        return Json(CFBooleanGetValue(static_cast<CFBooleanRef>(crudo)) != 0);
    }
    if (tipo == CFNumberGetTypeID()) {
        const auto numero = static_cast<CFNumberRef>(crudo);
        if (!CFNumberIsFloatType(numero)) {
            SInt64 entero = 0;
            if (CFNumberGetValue(numero, kCFNumberSInt64Type, &entero)) {
                return Json(static_cast<std::int64_t>(entero));
            }
        }
        // Float types, and integers beyond the signed 64-bit range.
        double real = 0;
        CFNumberGetValue(numero, kCFNumberDoubleType, &real);
        return Json(real);
    }
    if (tipo == CFDictionaryGetTypeID()) {
        const auto dic = static_cast<CFDictionaryRef>(crudo);
        Json objeto = Json::object();
        const CFIndex n = CFDictionaryGetCount(dic);
        if (n <= 0) return objeto;
        std::vector<const void*> claves(static_cast<std::size_t>(n));
        std::vector<const void*> valores(static_cast<std::size_t>(n));
        CFDictionaryGetKeysAndValues(dic, claves.data(), valores.data());
        for (std::size_t i = 0; i < claves.size(); ++i) {
            if (claves[i] == nullptr || CFGetTypeID(claves[i]) != CFStringGetTypeID()) continue;
            if (auto valor = jsonDe(valores[i], profundidad + 1)) {
                objeto[textoDe(static_cast<CFStringRef>(claves[i]))] = std::move(*valor);
            }
        }
        return objeto;
    }
    if (tipo == CFArrayGetTypeID()) {
        const auto lista = static_cast<CFArrayRef>(crudo);
        Json arreglo = Json::array();
        const CFIndex n = CFArrayGetCount(lista);
        for (CFIndex i = 0; i < n; ++i) {
            if (auto valor = jsonDe(CFArrayGetValueAtIndex(lista, i), profundidad + 1)) {
                arreglo.push_back(std::move(*valor));
            }
        }
        return arreglo;
    }
    return std::nullopt;
}

}  // namespace

void publicarEvento(const Evento& evento) {
    RefCF<CGEventSourceRef> fuente =
        RefCF<CGEventSourceRef>::adoptar(CGEventSourceCreate(kCGEventSourceStateHIDSystemState));
    const RefCF<CGEventRef> creado = crearEvento(fuente.get(), evento);
    fuente = {};  // the event holds what it needs of its source
    if (!creado) return;
    if (evento.clase == Evento::Clase::Raton && evento.estadoClic > 0) {
        CGEventSetIntegerValueField(creado.get(), kCGMouseEventClickState, evento.estadoClic);
    }
    if (evento.banderas) CGEventSetFlags(creado.get(), static_cast<CGEventFlags>(*evento.banderas));
    CGEventPost(kCGHIDEventTap, creado.get());
}

Json listaVentanas() {
    // Without the Screen Recording permission (macOS 10.15 on) the list still comes, but the
    // windows of other processes carry empty names.
    const auto lista = RefCF<CFArrayRef>::adoptar(CGWindowListCopyWindowInfo(
        kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID));
    if (!lista || CFGetTypeID(lista.get()) != CFArrayGetTypeID()) return nullptr;
    return jsonDe(lista.get(), 0).value_or(Json());
}

}  // namespace tulma::macos
