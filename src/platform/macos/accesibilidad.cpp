// Accessibility services over the AXUIElement calls, and the conversion of attribute values
// between CoreFoundation and `Valor`. Every call is made as given; platform errors are returned
// as they are, for the readers to turn into absence.

#include "platform/macos/interno.h"

namespace tulma::macos {

namespace {

// Arrays nest only a level or two in practice; the bound keeps a hostile application from
// driving the conversion into a stack overflow.
constexpr int PROFUNDIDAD_MAXIMA = 32;

ErrorAX codigo(AXError e) { return static_cast<ErrorAX>(e); }

AXUIElementRef refDe(const Elemento& el) {
    const auto* ax = dynamic_cast<const NucleoAX*>(el.nucleo());
    return ax != nullptr ? ax->ref() : nullptr;
}

Elemento envolver(RefCF<AXUIElementRef> ref) {
    if (!ref) return {};
    return Elemento(std::make_shared<const NucleoAX>(std::move(ref)));
}

Valor otro() {
    Valor v;
    v.tipo = TipoValor::Otro;
    return v;
}

// A value of one of the packed subtypes. One whose contents cannot be read is of no use as a
// point, size, rectangle or range, but an error value stays an error value.
Valor empaquetado(AXValueRef valor) {
    switch (AXValueGetType(valor)) {
        case kAXValueTypeCGPoint: {
            CGPoint p{};
            if (!AXValueGetValue(valor, kAXValueTypeCGPoint, &p)) return otro();
            return Valor::empaquetado(Subtipo::Punto, p.x, p.y);
        }
        case kAXValueTypeCGSize: {
            CGSize s{};
            if (!AXValueGetValue(valor, kAXValueTypeCGSize, &s)) return otro();
            return Valor::empaquetado(Subtipo::Tamano, s.width, s.height);
        }
        case kAXValueTypeCGRect: {
            CGRect r{};
            if (!AXValueGetValue(valor, kAXValueTypeCGRect, &r)) return otro();
            return Valor::empaquetado(Subtipo::Rect, r.origin.x, r.origin.y, r.size.width,
                                      r.size.height);
        }
        case kAXValueTypeCFRange: {
            CFRange r{};
            if (!AXValueGetValue(valor, kAXValueTypeCFRange, &r)) return otro();
            return Valor::empaquetado(Subtipo::Rango, static_cast<double>(r.location),
                                      static_cast<double>(r.length));
        }
        case kAXValueTypeAXError: {
            AXError e = kAXErrorFailure;
            if (!AXValueGetValue(valor, kAXValueTypeAXError, &e)) e = kAXErrorFailure;
            return Valor::deError(codigo(e));
        }
        default:
            return otro();
    }
}

// Any attribute value, told apart by its type identifier. Null and the platform's kCFNull are
// both "no value".
Valor valorDe(CFTypeRef crudo, int profundidad = 0) {
    if (crudo == nullptr) return {};
    const CFTypeID tipo = CFGetTypeID(crudo);
    if (tipo == CFNullGetTypeID()) return {};
    if (tipo == CFStringGetTypeID()) return Valor::deCadena(textoDe(static_cast<CFStringRef>(crudo)));
    if (tipo == CFAttributedStringGetTypeID()) {
        Valor v;
        v.tipo = TipoValor::CadenaAtribuida;
        const CFStringRef llano =
            CFAttributedStringGetString(static_cast<CFAttributedStringRef>(crudo));
        if (llano != nullptr) v.texto = textoDe(llano);
        return v;
    }
    if (tipo == CFBooleanGetTypeID()) {
        return Valor::deBooleano(CFBooleanGetValue(static_cast<CFBooleanRef>(crudo)) != 0);
    }
    if (tipo == CFNumberGetTypeID()) {
        double d = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(crudo), kCFNumberDoubleType, &d);
        return Valor::deNumero(d);
    }
    if (tipo == CFArrayGetTypeID()) {
        if (profundidad >= PROFUNDIDAD_MAXIMA) return otro();
        const auto lista = static_cast<CFArrayRef>(crudo);
        Valor v;
        v.tipo = TipoValor::Lista;
        const CFIndex n = CFArrayGetCount(lista);
        v.lista.reserve(static_cast<std::size_t>(n));
        for (CFIndex i = 0; i < n; ++i) {
            v.lista.push_back(valorDe(CFArrayGetValueAtIndex(lista, i), profundidad + 1));
        }
        return v;
    }
    if (tipo == AXUIElementGetTypeID()) {
        return Valor::deElemento(
            envolver(RefCF<AXUIElementRef>::retener(static_cast<AXUIElementRef>(crudo))));
    }
    if (tipo == AXValueGetTypeID()) return empaquetado(static_cast<AXValueRef>(crudo));
    return otro();
}

// The value to write: booleans, numbers and strings as the platform's own kinds, and elements as
// themselves. Nothing else is written.
RefCF<CFTypeRef> valorCF(const Valor& v) {
    switch (v.tipo) {
        case TipoValor::Booleano:
            return RefCF<CFTypeRef>::retener(v.booleano ? kCFBooleanTrue : kCFBooleanFalse);
        case TipoValor::Numero: {
            const double d = v.numero;
            return RefCF<CFTypeRef>::adoptar(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &d));
        }
        case TipoValor::Cadena:
        case TipoValor::CadenaAtribuida:
            return RefCF<CFTypeRef>::adoptar(cadenaCF(v.texto).ceder());
        case TipoValor::Elemento:
            return RefCF<CFTypeRef>::retener(refDe(v.elemento));
        default:
            return {};
    }
}

}  // namespace

std::string textoDe(CFStringRef cadena) {
    const CFRange todo{0, CFStringGetLength(cadena)};
    CFIndex bytes = 0;
    CFStringGetBytes(cadena, todo, kCFStringEncodingUTF8, '?', false, nullptr, 0, &bytes);
    std::string texto(static_cast<std::size_t>(bytes), '\0');
    CFStringGetBytes(cadena, todo, kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(texto.data()), bytes, &bytes);
    texto.resize(static_cast<std::size_t>(bytes));
    return texto;
}

RefCF<CFStringRef> cadenaCF(const std::string& texto) {
    return RefCF<CFStringRef>::adoptar(CFStringCreateWithBytes(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(texto.data()),
        static_cast<CFIndex>(texto.size()), kCFStringEncodingUTF8, false));
}

bool procesoConfiable() { return AXIsProcessTrusted() != 0; }

Elemento crearElementoSistema() {
    return envolver(RefCF<AXUIElementRef>::adoptar(AXUIElementCreateSystemWide()));
}

Elemento crearElementoAplicacion(Pid pid) {
    return envolver(RefCF<AXUIElementRef>::adoptar(AXUIElementCreateApplication(pid)));
}

ErrorAX ponerEsperaMensajes(const Elemento& el, float segundos) {
    const AXUIElementRef ref = refDe(el);
    if (ref == nullptr) return errorax::argumentoIlegal;
    return codigo(AXUIElementSetMessagingTimeout(ref, segundos));
}

ErrorAX copiarAtributo(const Elemento& el, const std::string& nombre, Valor& valor) {
    valor = Valor{};
    const AXUIElementRef ref = refDe(el);
    const RefCF<CFStringRef> atributo = cadenaCF(nombre);
    if (ref == nullptr || !atributo) return errorax::argumentoIlegal;
    RefCF<CFTypeRef> crudo;
    const AXError e = AXUIElementCopyAttributeValue(ref, atributo.get(), crudo.salida());
    if (e != kAXErrorSuccess) return codigo(e);
    valor = valorDe(crudo.get());
    return errorax::exito;
}

ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& nombres,
                        std::vector<Valor>& valores) {
    valores.clear();
    const AXUIElementRef ref = refDe(el);
    if (ref == nullptr) return errorax::argumentoIlegal;
    std::vector<RefCF<CFStringRef>> propias;
    std::vector<const void*> punteros;
    propias.reserve(nombres.size());
    punteros.reserve(nombres.size());
    for (const std::string& nombre : nombres) {
        RefCF<CFStringRef> atributo = cadenaCF(nombre);
        if (!atributo) return errorax::argumentoIlegal;
        punteros.push_back(atributo.get());
        propias.push_back(std::move(atributo));
    }
    const auto lista = RefCF<CFArrayRef>::adoptar(
        CFArrayCreate(kCFAllocatorDefault, punteros.data(), static_cast<CFIndex>(punteros.size()),
                      &kCFTypeArrayCallBacks));
    if (!lista) return errorax::fallo;
    RefCF<CFArrayRef> crudos;
    const AXError e = AXUIElementCopyMultipleAttributeValues(ref, lista.get(), 0, crudos.salida());
    if (e != kAXErrorSuccess) return codigo(e);
    // Success without an array is reported as a failure, so that success always means aligned
    // values. A failed slot holds an error value or kCFNull; both convert to absence.
    if (!crudos || CFGetTypeID(crudos.get()) != CFArrayGetTypeID()) return errorax::fallo;
    const CFIndex n = CFArrayGetCount(crudos.get());
    valores.reserve(static_cast<std::size_t>(n));
    for (CFIndex i = 0; i < n; ++i) valores.push_back(valorDe(CFArrayGetValueAtIndex(crudos.get(), i)));
    return errorax::exito;
}

ErrorAX copiarNombresAcciones(const Elemento& el, Valor& nombres) {
    nombres = Valor{};
    const AXUIElementRef ref = refDe(el);
    if (ref == nullptr) return errorax::argumentoIlegal;
    RefCF<CFArrayRef> crudos;
    const AXError e = AXUIElementCopyActionNames(ref, crudos.salida());
    if (e != kAXErrorSuccess) return codigo(e);
    nombres = valorDe(crudos.get());
    return errorax::exito;
}

ErrorAX realizarAccion(const Elemento& el, const std::string& accion) {
    const AXUIElementRef ref = refDe(el);
    const RefCF<CFStringRef> nombre = cadenaCF(accion);
    if (ref == nullptr || !nombre) return errorax::argumentoIlegal;
    return codigo(AXUIElementPerformAction(ref, nombre.get()));
}

ErrorAX ponerAtributo(const Elemento& el, const std::string& nombre, const Valor& valor) {
    const AXUIElementRef ref = refDe(el);
    const RefCF<CFStringRef> atributo = cadenaCF(nombre);
    const RefCF<CFTypeRef> nuevo = valorCF(valor);
    if (ref == nullptr || !atributo || !nuevo) return errorax::argumentoIlegal;
    return codigo(AXUIElementSetAttributeValue(ref, atributo.get(), nuevo.get()));
}

ErrorAX esAtributoAjustable(const Elemento& el, const std::string& nombre, bool& ajustable) {
    ajustable = false;
    const AXUIElementRef ref = refDe(el);
    const RefCF<CFStringRef> atributo = cadenaCF(nombre);
    if (ref == nullptr || !atributo) return errorax::argumentoIlegal;
    Boolean respuesta = false;
    const AXError e = AXUIElementIsAttributeSettable(ref, atributo.get(), &respuesta);
    if (e != kAXErrorSuccess) return codigo(e);
    ajustable = respuesta != 0;
    return errorax::exito;
}

ErrorAX elementoEnPosicion(const Elemento& sistema, float x, float y, Elemento& encontrado) {
    encontrado = Elemento{};
    const AXUIElementRef ref = refDe(sistema);
    if (ref == nullptr) return errorax::argumentoIlegal;
    RefCF<AXUIElementRef> hallado;
    const AXError e = AXUIElementCopyElementAtPosition(ref, x, y, hallado.salida());
    if (e != kAXErrorSuccess) return codigo(e);
    if (!hallado) return errorax::sinValor;
    encontrado = envolver(std::move(hallado));
    return errorax::exito;
}

ErrorAX pidDeElemento(const Elemento& el, Pid& pid) {
    pid = 0;
    const AXUIElementRef ref = refDe(el);
    if (ref == nullptr) return errorax::argumentoIlegal;
    pid_t propio = 0;
    const AXError e = AXUIElementGetPid(ref, &propio);
    if (e != kAXErrorSuccess) return codigo(e);
    pid = propio;
    return errorax::exito;
}

}  // namespace tulma::macos
