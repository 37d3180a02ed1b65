// The stand-in services of falso.h. Objects are never freed: a released one stays in memory,
// marked dead, so that any later use is caught here instead of reading freed memory.

#include "platform/macos/sin_sdk/falso.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/macos/interno.h"

namespace {

enum Tipo : CFTypeID {
    NULO = 1,
    CADENA,
    ATRIBUIDA,
    NUMERO,
    BOOLEANO,
    LISTA,
    DICCIONARIO,
    DATOS,
    ELEMENTO,
    VALOR_AX,
    EVENTO,
    FUENTE_EVENTO,
    FUENTE_TECLADO,
    FUENTE_BUCLE,
    BUCLE,
};

struct Objeto {
    CFTypeID tipo = 0;
    int cuenta = 1;
    bool inmortal = false;
    std::string texto;             // CADENA, DATOS
    bool directo = false;          // CADENA: hands out its own bytes
    CFTypeRef interior = nullptr;  // ATRIBUIDA: its string; FUENTE_TECLADO: its data
    bool flotante = false;         // NUMERO
    double real = 0;
    std::int64_t entero = 0;
    bool booleano = false;                               // BOOLEANO
    std::vector<CFTypeRef> miembros;                     // LISTA
    std::vector<std::pair<CFTypeRef, CFTypeRef>> pares;  // DICCIONARIO
    int id = 0;                                          // ELEMENTO
    pid_t pid = 0;
    AXValueType subtipo = kAXValueTypeIllegal;  // VALOR_AX
    std::vector<unsigned char> contenido;
    falso::Publicado evento{};                                 // EVENTO
    CGEventSourceStateID estado = kCGEventSourceStatePrivate;  // FUENTE_EVENTO
    CFRunLoopSourceContext contexto{};                         // FUENTE_BUCLE
    bool senal = false;
};

std::vector<Objeto*>& todos() {
    static std::vector<Objeto*> lista;
    return lista;
}

[[noreturn]] void fallo(const char* que) {
    std::fprintf(stderr, "falso: %s\n", que);
    std::abort();
}

Objeto* nuevo(CFTypeID tipo) {
    auto* o = new Objeto;
    o->tipo = tipo;
    todos().push_back(o);
    return o;
}

Objeto* constante(CFTypeID tipo) {
    Objeto* o = nuevo(tipo);
    o->inmortal = true;
    return o;
}

Objeto* de(CFTypeRef ref) {
    if (ref == nullptr) fallo("a NULL reference was used");
    auto* o = static_cast<Objeto*>(const_cast<void*>(ref));
    if (!o->inmortal && o->cuenta <= 0) fallo("an object was used after its last release");
    return o;
}

Objeto* de(CFTypeRef ref, CFTypeID tipo) {
    Objeto* o = de(ref);
    if (o->tipo != tipo) fallo("an object of the wrong type was passed");
    return o;
}

template <typename T>
T ref(Objeto* o) {
    return reinterpret_cast<T>(o);
}

// The scene.
std::map<std::pair<int, std::string>, CFTypeRef>& atributos() {
    static std::map<std::pair<int, std::string>, CFTypeRef> m;
    return m;
}
std::map<std::pair<int, std::string>, AXError>& errores() {
    static std::map<std::pair<int, std::string>, AXError> m;
    return m;
}
std::map<int, CFTypeRef>& lotes() {
    static std::map<int, CFTypeRef> m;
    return m;
}
std::vector<falso::Escrito>& escritosMut() {
    static std::vector<falso::Escrito> v;
    return v;
}
std::vector<falso::Publicado>& publicadosMut() {
    static std::vector<falso::Publicado> v;
    return v;
}
bool fallanEventos = false;
bool fallanFuentesEvento = false;
bool fallaFuenteBucle = false;
CFTypeRef listaVentanas = nullptr;
bool hayFuenteTeclado = true;
bool hayDatosTeclado = true;
bool esConfiable = true;
int avisos = 0;
falso::Creados creadosHastaAhora;
falso::Conversiones conversionesHastaAhora;
std::map<std::pair<int, std::string>, CFTypeRef>& rangos() {
    static std::map<std::pair<int, std::string>, CFTypeRef> m;
    return m;
}
std::vector<long>& rangosPedidosMut() {
    static std::vector<long> v;
    return v;
}
// Each thread's open pools, innermost last, with what was handed to each.
thread_local std::vector<std::vector<CFTypeRef>> piscinas;

// The run loop: sources added to the main loop, served one firing at a time.
std::mutex cerrojoBucle;
std::condition_variable despertar;
std::vector<Objeto*> fuentesBucle;
std::thread::id hiloDelBucle;  // the thread that runs the main loop
int vueltasEnModo = 0;         // CFRunLoopRunInMode calls
std::vector<CGRect> pantallasDadas;

std::string cadenaDe(CFTypeRef r) {
    return de(r, CADENA)->texto;
}

// The length in bytes of the UTF-8 character that starts with `c`.
std::size_t largoUtf8(unsigned char c) {
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
}

Objeto* constanteCadena(const char* texto) {
    Objeto* o = constante(CADENA);
    o->texto = texto;
    return o;
}

// Length in UTF-16 units of valid UTF-8; -1 when it is not valid.
long unidadesUtf16(const std::string& s) {
    long unidades = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t largo = c < 0x80         ? 1
                            : (c >> 5) == 6  ? 2
                            : (c >> 4) == 14 ? 3
                            : (c >> 3) == 30 ? 4
                                             : 0;
        if (largo == 0 || i + largo > s.size()) return -1;
        for (std::size_t k = 1; k < largo; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return -1;
        }
        unidades += largo == 4 ? 2 : 1;
        i += largo;
    }
    return unidades;
}

}  // namespace

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFBooleanRef kCFBooleanTrue = ref<CFBooleanRef>([] {
    Objeto* o = constante(BOOLEANO);
    o->booleano = true;
    return o;
}());
const CFBooleanRef kCFBooleanFalse = ref<CFBooleanRef>(constante(BOOLEANO));
const CFNullRef kCFNull = ref<CFNullRef>(constante(NULO));
const CFArrayCallBacks kCFTypeArrayCallBacks = {};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {};
CFStringRef kAXTrustedCheckOptionPrompt =
    ref<CFStringRef>(constanteCadena("AXTrustedCheckOptionPrompt"));
const CFStringRef kCGWindowOwnerPID = ref<CFStringRef>(constanteCadena("kCGWindowOwnerPID"));
const CFStringRef kCGWindowLayer = ref<CFStringRef>(constanteCadena("kCGWindowLayer"));
const CFStringRef kCGWindowAlpha = ref<CFStringRef>(constanteCadena("kCGWindowAlpha"));
const CFStringRef kCGWindowBounds = ref<CFStringRef>(constanteCadena("kCGWindowBounds"));
const CFStringRef kCGWindowName = ref<CFStringRef>(constanteCadena("kCGWindowName"));
const CFStringRef kCGWindowSharingState =
    ref<CFStringRef>(constanteCadena("kCGWindowSharingState"));
const CFStringRef kCGWindowIsOnscreen = ref<CFStringRef>(constanteCadena("kCGWindowIsOnscreen"));
const CFRunLoopMode kCFRunLoopCommonModes = ref<CFStringRef>([] {
    Objeto* o = constante(CADENA);
    o->texto = "kCFRunLoopCommonModes";
    return o;
}());
const CFRunLoopMode kCFRunLoopDefaultMode = ref<CFStringRef>([] {
    Objeto* o = constante(CADENA);
    o->texto = "kCFRunLoopDefaultMode";
    return o;
}());
const CFStringRef kTISPropertyUnicodeKeyLayoutData = ref<CFStringRef>([] {
    Objeto* o = constante(CADENA);
    o->texto = "TISPropertyUnicodeKeyLayoutData";
    return o;
}());

CFTypeRef CFRetain(CFTypeRef cf) {
    Objeto* o = de(cf);
    if (!o->inmortal) ++o->cuenta;
    return cf;
}

void CFRelease(CFTypeRef cf) {
    Objeto* o = de(cf);
    if (o->inmortal) return;
    if (--o->cuenta > 0) return;
    for (CFTypeRef m : o->miembros) CFRelease(m);
    for (auto& [k, v] : o->pares) {
        CFRelease(k);
        CFRelease(v);
    }
    if (o->interior != nullptr) CFRelease(o->interior);
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    Objeto* a = de(cf1);
    Objeto* b = de(cf2);
    if (a->tipo == ELEMENTO && b->tipo == ELEMENTO) return a->id == b->id;
    if (a->tipo == CADENA && b->tipo == CADENA) return a->texto == b->texto;
    return a == b;
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
    return de(cf)->tipo;
}
CFTypeID CFNullGetTypeID(void) {
    return NULO;
}
CFTypeID CFStringGetTypeID(void) {
    return CADENA;
}
CFTypeID CFAttributedStringGetTypeID(void) {
    return ATRIBUIDA;
}
CFTypeID CFNumberGetTypeID(void) {
    return NUMERO;
}
CFTypeID CFBooleanGetTypeID(void) {
    return BOOLEANO;
}
CFTypeID CFArrayGetTypeID(void) {
    return LISTA;
}
CFTypeID CFDictionaryGetTypeID(void) {
    return DICCIONARIO;
}
CFTypeID CFDataGetTypeID(void) {
    return DATOS;
}
CFTypeID AXUIElementGetTypeID(void) {
    return ELEMENTO;
}
CFTypeID AXValueGetTypeID(void) {
    return VALOR_AX;
}

CFIndex CFStringGetLength(CFStringRef theString) {
    return unidadesUtf16(cadenaDe(theString));
}

const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
    Objeto* o = de(theString, CADENA);
    if (encoding != kCFStringEncodingUTF8) fallo("unexpected encoding");
    return o->directo ? o->texto.c_str() : nullptr;
}

// Converts whole characters of the range while they fit in the buffer. The stand-in's strings
// are valid UTF-8, so each character's bytes are its own; a range that splits a surrogate pair
// is a fault of the caller here.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                         UInt8 /*lossByte*/, Boolean isExternalRepresentation, UInt8* buffer,
                         CFIndex maxBufLen, CFIndex* usedBufLen) {
    const std::string& texto = de(theString, CADENA)->texto;
    if (encoding != kCFStringEncodingUTF8 || isExternalRepresentation) fallo("unexpected encoding");
    if (range.location < 0 || range.length < 0 ||
        range.location + range.length > unidadesUtf16(texto)) {
        fallo("a range outside the string");
    }
    const CFIndex fin = range.location + range.length;
    CFIndex unidad = 0;
    std::size_t byte = 0;
    while (unidad < range.location) {
        const std::size_t largo = largoUtf8(static_cast<unsigned char>(texto[byte]));
        unidad += largo == 4 ? 2 : 1;
        byte += largo;
    }
    if (unidad != range.location) fallo("a range that starts inside a surrogate pair");
    CFIndex escritos = 0;
    while (unidad < fin) {
        const std::size_t largo = largoUtf8(static_cast<unsigned char>(texto[byte]));
        const CFIndex unidades = largo == 4 ? 2 : 1;
        if (unidad + unidades > fin) fallo("a range that ends inside a surrogate pair");
        if (buffer != nullptr) {
            if (escritos + static_cast<CFIndex>(largo) > maxBufLen) break;
            std::memcpy(buffer + escritos, texto.data() + byte, largo);
        }
        escritos += static_cast<CFIndex>(largo);
        unidad += unidades;
        byte += largo;
    }
    const CFIndex convertidas = unidad - range.location;
    if (buffer == nullptr) {
        ++conversionesHastaAhora.medidas;
    } else {
        conversionesHastaAhora.unidades += convertidas;
    }
    if (usedBufLen != nullptr) *usedBufLen = escritos;
    return convertidas;
}

CFStringRef __CFStringMakeConstantString(const char* cStr) {
    static std::map<std::string, Objeto*> constantes;
    auto& c = constantes[cStr];
    if (c == nullptr) c = constanteCadena(cStr);
    return ref<CFStringRef>(c);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    if (encoding != kCFStringEncodingUTF8 || isExternalRepresentation) fallo("unexpected encoding");
    std::string texto(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(numBytes));
    if (unidadesUtf16(texto) < 0) return nullptr;
    ++creadosHastaAhora.cadenas;
    return falso::cadena(texto);
}

CFStringRef CFAttributedStringGetString(CFAttributedStringRef aStr) {
    return static_cast<CFStringRef>(de(aStr, ATRIBUIDA)->interior);
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    return de(number, NUMERO)->flotante;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    Objeto* o = de(number, NUMERO);
    if (theType == kCFNumberDoubleType) {
        const double d = o->flotante ? o->real : static_cast<double>(o->entero);
        std::memcpy(valuePtr, &d, sizeof d);
        return true;
    }
    if (theType == kCFNumberSInt64Type) {
        const auto n = o->flotante ? static_cast<std::int64_t>(o->real) : o->entero;
        std::memcpy(valuePtr, &n, sizeof n);
        return !o->flotante || static_cast<double>(n) == o->real;
    }
    fallo("unexpected number type");
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
    if (theType != kCFNumberDoubleType) fallo("unexpected number type");
    double d = 0;
    std::memcpy(&d, valuePtr, sizeof d);
    return falso::real(d);
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    return de(boolean, BOOLEANO)->booleano;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
    if (callBacks != &kCFTypeArrayCallBacks) fallo("an array that does not retain its members");
    ++creadosHastaAhora.listas;
    return falso::lista(std::vector<CFTypeRef>(values, values + numValues));
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
    return static_cast<CFIndex>(de(theArray, LISTA)->miembros.size());
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    Objeto* o = de(theArray, LISTA);
    if (idx < 0 || static_cast<std::size_t>(idx) >= o->miembros.size()) fallo("index out of range");
    return o->miembros[static_cast<std::size_t>(idx)];
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
    if (keyCallBacks != &kCFTypeDictionaryKeyCallBacks ||
        valueCallBacks != &kCFTypeDictionaryValueCallBacks) {
        fallo("a dictionary that does not retain its keys and values");
    }
    std::vector<std::pair<CFTypeRef, CFTypeRef>> pares;
    for (CFIndex i = 0; i < numValues; ++i) pares.emplace_back(keys[i], values[i]);
    return falso::diccionario(pares);
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
    for (auto& [k, v] : de(theDict, DICCIONARIO)->pares) {
        if (CFEqual(k, key)) return v;
    }
    return nullptr;
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) {
    return reinterpret_cast<const UInt8*>(de(theData, DATOS)->texto.data());
}

CFRunLoopRef CFRunLoopGetMain(void) {
    static Objeto* principal = constante(BUCLE);
    return ref<CFRunLoopRef>(principal);
}

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex, CFRunLoopSourceContext* context) {
    if (context->version != 0 || context->perform == nullptr) fallo("unexpected source context");
    if (fallaFuenteBucle) return nullptr;
    Objeto* o = nuevo(FUENTE_BUCLE);
    o->contexto = *context;
    return ref<CFRunLoopSourceRef>(o);
}

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    de(rl, BUCLE);
    if (mode != kCFRunLoopCommonModes) fallo("a source outside the common modes");
    CFRetain(source);
    std::lock_guard<std::mutex> cerrado(cerrojoBucle);
    fuentesBucle.push_back(de(source, FUENTE_BUCLE));
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source) {
    std::lock_guard<std::mutex> cerrado(cerrojoBucle);
    de(source, FUENTE_BUCLE)->senal = true;
}

void CFRunLoopWakeUp(CFRunLoopRef rl) {
    de(rl, BUCLE);
    despertar.notify_all();
}

CFRunLoopRef CFRunLoopGetCurrent(void) {
    static Objeto* otro = constante(BUCLE);
    return std::this_thread::get_id() == hiloDelBucle ? CFRunLoopGetMain()
                                                      : ref<CFRunLoopRef>(otro);
}

namespace {
// Serves one signalled source, clearing its signal before its callback runs; false when none
// was signalled by `hasta`.
bool servirUna(std::chrono::steady_clock::time_point hasta) {
    Objeto* servida = nullptr;
    {
        std::unique_lock<std::mutex> cerrado(cerrojoBucle);
        const bool hay = despertar.wait_until(cerrado, hasta, [&] {
            for (Objeto* f : fuentesBucle) {
                if (f->senal) {
                    servida = f;
                    return true;
                }
            }
            return false;
        });
        if (!hay) return false;
        servida->senal = false;
    }
    servida->contexto.perform(servida->contexto.info);
    return true;
}
}  // namespace

// Serves one signalled source per turn, for ever.
void CFRunLoopRun(void) {
    hiloDelBucle = std::this_thread::get_id();
    for (;;) servirUna(std::chrono::steady_clock::time_point::max());
}

// Serves the signalled sources of the default mode until the time is up.
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled) {
    if (mode != kCFRunLoopDefaultMode || returnAfterSourceHandled) fallo("unexpected loop run");
    ++vueltasEnModo;
    {
        std::lock_guard<std::mutex> cerrado(cerrojoBucle);
        if (fuentesBucle.empty()) return kCFRunLoopRunFinished;
    }
    const auto hasta = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < hasta) servirUna(hasta);
    return kCFRunLoopRunTimedOut;
}

Boolean AXIsProcessTrusted(void) {
    return esConfiable;
}

Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
    if (options != nullptr) {
        const void* pedir = CFDictionaryGetValue(options, kAXTrustedCheckOptionPrompt);
        if (pedir != nullptr && CFBooleanGetValue(static_cast<CFBooleanRef>(pedir))) ++avisos;
    }
    return esConfiable;
}

AXUIElementRef AXUIElementCreateSystemWide(void) {
    return falso::elemento(0);
}
AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
    return falso::elemento(pid, pid);
}

AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds) {
    de(element, ELEMENTO);
    return timeoutInSeconds > 0 ? kAXErrorSuccess : kAXErrorIllegalArgument;
}

AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                      CFTypeRef* value) {
    const std::pair<int, std::string> clave{de(element, ELEMENTO)->id, cadenaDe(attribute)};
    if (auto e = errores().find(clave); e != errores().end()) return e->second;
    auto v = atributos().find(clave);
    if (v == atributos().end()) return kAXErrorNoValue;
    *value = CFRetain(v->second);
    return kAXErrorSuccess;
}

// A failed slot holds an error value; an attribute the scene lacks holds kCFNull.
AXError AXUIElementCopyMultipleAttributeValues(AXUIElementRef element, CFArrayRef attributes,
                                               AXCopyMultipleAttributeOptions options,
                                               CFArrayRef* values) {
    const int id = de(element, ELEMENTO)->id;
    if (options != 0) fallo("unexpected batch options");
    if (auto l = lotes().find(id); l != lotes().end()) {
        *values = l->second != nullptr ? static_cast<CFArrayRef>(CFRetain(l->second)) : nullptr;
        return kAXErrorSuccess;
    }
    std::vector<CFTypeRef> miembros;
    std::vector<CFTypeRef> temporales;
    for (CFTypeRef nombre : de(attributes, LISTA)->miembros) {
        const std::pair<int, std::string> clave{id, cadenaDe(nombre)};
        if (auto e = errores().find(clave); e != errores().end()) {
            const AXError error = e->second;
            temporales.push_back(falso::empaquetado(kAXValueTypeAXError, &error, sizeof error));
            miembros.push_back(temporales.back());
        } else if (auto v = atributos().find(clave); v != atributos().end()) {
            miembros.push_back(v->second);
        } else {
            miembros.push_back(kCFNull);
        }
    }
    *values = falso::lista(miembros);
    for (CFTypeRef t : temporales) CFRelease(t);
    return kAXErrorSuccess;
}

// The ranged read answers from `rango`, else from the attribute itself when it is a list.
namespace {
AXError valoresDeRango(AXUIElementRef element, CFStringRef attribute, CFTypeRef& valores) {
    const std::pair<int, std::string> clave{de(element, ELEMENTO)->id, cadenaDe(attribute)};
    if (auto r = rangos().find(clave); r != rangos().end()) {
        valores = r->second;
        return kAXErrorSuccess;
    }
    if (auto e = errores().find(clave); e != errores().end()) return e->second;
    auto v = atributos().find(clave);
    if (v == atributos().end()) return kAXErrorNoValue;
    if (de(v->second)->tipo != LISTA) return kAXErrorIllegalArgument;
    valores = v->second;
    return kAXErrorSuccess;
}
}  // namespace

AXError AXUIElementGetAttributeValueCount(AXUIElementRef element, CFStringRef attribute,
                                          CFIndex* count) {
    CFTypeRef valores = nullptr;
    const AXError e = valoresDeRango(element, attribute, valores);
    if (e != kAXErrorSuccess) return e;
    *count = static_cast<CFIndex>(de(valores, LISTA)->miembros.size());
    return kAXErrorSuccess;
}

AXError AXUIElementCopyAttributeValues(AXUIElementRef element, CFStringRef attribute, CFIndex index,
                                       CFIndex maxValues, CFArrayRef* values) {
    CFTypeRef valores = nullptr;
    const AXError e = valoresDeRango(element, attribute, valores);
    if (e != kAXErrorSuccess) return e;
    const auto& miembros = de(valores, LISTA)->miembros;
    rangosPedidosMut().push_back(maxValues);
    if (index < 0 || maxValues <= 0 || static_cast<std::size_t>(index) > miembros.size()) {
        return kAXErrorIllegalArgument;
    }
    const std::size_t desde = static_cast<std::size_t>(index);
    const std::size_t hasta =
        std::min(miembros.size(), desde + static_cast<std::size_t>(maxValues));
    *values =
        falso::lista(std::vector<CFTypeRef>(miembros.begin() + desde, miembros.begin() + hasta));
    return kAXErrorSuccess;
}

// The scene's attribute "acciones" of the element is its list of action names.
AXError AXUIElementCopyActionNames(AXUIElementRef element, CFArrayRef* names) {
    const std::pair<int, std::string> clave{de(element, ELEMENTO)->id, "acciones"};
    if (auto e = errores().find(clave); e != errores().end()) return e->second;
    auto v = atributos().find(clave);
    if (v == atributos().end()) return kAXErrorNoValue;
    *names = static_cast<CFArrayRef>(CFRetain(v->second));
    return kAXErrorSuccess;
}

AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action) {
    escritosMut().push_back({de(element, ELEMENTO)->id, "accion:" + cadenaDe(action), nullptr});
    return kAXErrorSuccess;
}

AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                     CFTypeRef value) {
    escritosMut().push_back({de(element, ELEMENTO)->id, cadenaDe(attribute), CFRetain(value)});
    return kAXErrorSuccess;
}

AXError AXUIElementIsAttributeSettable(AXUIElementRef element, CFStringRef attribute,
                                       Boolean* settable) {
    const std::pair<int, std::string> clave{de(element, ELEMENTO)->id, cadenaDe(attribute)};
    if (auto e = errores().find(clave); e != errores().end()) return e->second;
    *settable = atributos().count(clave) != 0;
    return kAXErrorSuccess;
}

// The scene's attribute "en_punto" of the element asked is the element found.
AXError AXUIElementCopyElementAtPosition(AXUIElementRef application, float, float,
                                         AXUIElementRef* element) {
    const std::pair<int, std::string> clave{de(application, ELEMENTO)->id, "en_punto"};
    if (auto e = errores().find(clave); e != errores().end()) return e->second;
    auto v = atributos().find(clave);
    if (v == atributos().end()) return kAXErrorNoValue;
    *element = static_cast<AXUIElementRef>(CFRetain(v->second));
    return kAXErrorSuccess;
}

AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid) {
    *pid = de(element, ELEMENTO)->pid;
    return kAXErrorSuccess;
}

AXValueType AXValueGetType(AXValueRef value) {
    return de(value, VALOR_AX)->subtipo;
}

Boolean AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr) {
    Objeto* o = de(value, VALOR_AX);
    if (theType != o->subtipo || o->contenido.empty()) return false;
    std::memcpy(valuePtr, o->contenido.data(), o->contenido.size());
    return true;
}

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID) {
    if (fallanFuentesEvento) return nullptr;
    ++creadosHastaAhora.fuentesEvento;
    Objeto* o = nuevo(FUENTE_EVENTO);
    o->estado = stateID;
    return ref<CGEventSourceRef>(o);
}

namespace {
CGEventRef nuevoEvento(CGEventSourceRef source, falso::Publicado evento) {
    if (fallanEventos) return nullptr;
    evento.estadoFuente = de(source, FUENTE_EVENTO)->estado;
    Objeto* o = nuevo(EVENTO);
    o->evento = evento;
    return ref<CGEventRef>(o);
}
}  // namespace

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source, CGEventType mouseType,
                                   CGPoint mouseCursorPosition, CGMouseButton mouseButton) {
    falso::Publicado e{};
    e.clase = falso::Publicado::Raton;
    e.tipo = mouseType;
    e.boton = mouseButton;
    e.punto = mouseCursorPosition;
    return nuevoEvento(source, e);
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown) {
    falso::Publicado e{};
    e.clase = falso::Publicado::Tecla;
    e.codigo = virtualKey;
    e.abajo = keyDown;
    return nuevoEvento(source, e);
}

CGEventRef CGEventCreateScrollWheelEvent2(CGEventSourceRef source, CGScrollEventUnit units,
                                          std::uint32_t wheelCount, std::int32_t wheel1,
                                          std::int32_t wheel2, std::int32_t wheel3) {
    if (units != kCGScrollEventUnitLine || wheelCount != 2 || wheel3 != 0)
        fallo("unexpected wheel");
    falso::Publicado e{};
    e.clase = falso::Publicado::Rueda;
    e.rueda1 = wheel1;
    e.rueda2 = wheel2;
    return nuevoEvento(source, e);
}

void CGEventKeyboardSetUnicodeString(CGEventRef event, UniCharCount stringLength,
                                     const UniChar* unicodeString) {
    de(event, EVENTO)
        ->evento.texto.assign(reinterpret_cast<const char16_t*>(unicodeString), stringLength);
}

void CGEventSetLocation(CGEventRef event, CGPoint location) {
    de(event, EVENTO)->evento.punto = location;
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, std::int64_t value) {
    if (field != kCGMouseEventClickState) fallo("unexpected event field");
    de(event, EVENTO)->evento.clic = value;
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
    de(event, EVENTO)->evento.banderas = flags;
}

void CGEventPost(CGEventTapLocation tap, CGEventRef event) {
    falso::Publicado e = de(event, EVENTO)->evento;
    e.destino = tap;
    publicadosMut().push_back(e);
}

// A rectangle's dictionary form: the four keys, each a number.
bool CGRectMakeWithDictionaryRepresentation(CFDictionaryRef dict, CGRect* rect) {
    double v[4];
    const char* claves[] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const CFStringRef clave = falso::cadena(claves[i]);
        const void* n = CFDictionaryGetValue(dict, clave);
        CFRelease(clave);
        if (n == nullptr || CFGetTypeID(n) != CFNumberGetTypeID()) return false;
        CFNumberGetValue(static_cast<CFNumberRef>(n), kCFNumberDoubleType, &v[i]);
    }
    *rect = CGRect{{v[0], v[1]}, {v[2], v[3]}};
    return true;
}

CGError CGGetActiveDisplayList(std::uint32_t maxDisplays, CGDirectDisplayID* activeDisplays,
                               std::uint32_t* displayCount) {
    if (activeDisplays == nullptr || displayCount == nullptr) fallo("unexpected display list");
    std::uint32_t n = 0;
    for (; n < pantallasDadas.size() && n < maxDisplays; ++n) activeDisplays[n] = 100 + n;
    *displayCount = n;
    return kCGErrorSuccess;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
    if (display < 100 || display - 100 >= pantallasDadas.size()) fallo("unknown display");
    return pantallasDadas[display - 100];
}

CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
    if (option != 0x11 || relativeToWindow != 0) fallo("unexpected window list options");
    if (listaVentanas == nullptr) return nullptr;
    return static_cast<CFArrayRef>(CFRetain(listaVentanas));
}

TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource(void) {
    if (!hayFuenteTeclado) return nullptr;
    Objeto* o = nuevo(FUENTE_TECLADO);
    if (hayDatosTeclado) o->interior = falso::datos("uchr");
    return ref<TISInputSourceRef>(o);
}

void* TISGetInputSourceProperty(TISInputSourceRef inputSource, CFStringRef propertyKey) {
    Objeto* o = de(inputSource, FUENTE_TECLADO);
    if (propertyKey != kTISPropertyUnicodeKeyLayoutData) fallo("unexpected property");
    return const_cast<void*>(o->interior);
}

UInt8 LMGetKbdType(void) {
    return 40;
}

void* objc_autoreleasePoolPush(void) {
    piscinas.emplace_back();
    return reinterpret_cast<void*>(piscinas.size());
}

void objc_autoreleasePoolPop(void* contexto) {
    if (piscinas.empty() || reinterpret_cast<std::size_t>(contexto) != piscinas.size()) {
        fallo("a pool drained out of order");
    }
    const std::vector<CFTypeRef> suyos = std::move(piscinas.back());
    piscinas.pop_back();
    for (CFTypeRef o : suyos) CFRelease(o);
}

// A tiny layout: key 0 types a (A with shift), key 33 is a dead acute accent that the space
// key (49) then types alone; key 99 fails.
OSStatus UCKeyTranslate(const UCKeyboardLayout* keyLayoutPtr, UInt16 virtualKeyCode,
                        UInt16 keyAction, UInt32 modifierKeyState, UInt32 keyboardType,
                        OptionBits keyTranslateOptions, UInt32* deadKeyState,
                        UniCharCount maxStringLength, UniCharCount* actualStringLength,
                        UniChar unicodeString[]) {
    if (std::memcmp(keyLayoutPtr, "uchr", 4) != 0) fallo("not the layout's data");
    if (keyAction != kUCKeyActionDown || keyboardType != 40 || keyTranslateOptions != 0 ||
        maxStringLength != 4) {
        fallo("unexpected translation arguments");
    }
    *actualStringLength = 0;
    if (virtualKeyCode == 99) return -50;
    if (virtualKeyCode == 33 && *deadKeyState == 0) {
        *deadKeyState = 1;
        return noErr;
    }
    if (virtualKeyCode == 49 && *deadKeyState == 1) {
        *deadKeyState = 0;
        unicodeString[0] = u'\u00B4';
        *actualStringLength = 1;
        return noErr;
    }
    if (virtualKeyCode == 0) {
        unicodeString[0] = modifierKeyState == 2 ? u'A' : u'a';
        *actualStringLength = 1;
    }
    return noErr;
}

}  // extern "C"

namespace falso {

int vivos() {
    int n = 0;
    for (const Objeto* o : todos()) {
        if (!o->inmortal && o->cuenta > 0 && o->tipo != FUENTE_BUCLE) ++n;
    }
    return n;
}

void limpiar() {
    for (auto& [clave, valor] : atributos()) CFRelease(valor);
    atributos().clear();
    errores().clear();
    for (auto& [clave, valor] : lotes()) {
        if (valor != nullptr) CFRelease(valor);
    }
    lotes().clear();
    for (auto& [clave, valor] : rangos()) CFRelease(valor);
    rangos().clear();
    rangosPedidosMut().clear();
    for (const Escrito& e : escritosMut()) {
        if (e.valor != nullptr) CFRelease(e.valor);
    }
    escritosMut().clear();
    publicadosMut().clear();
    if (listaVentanas != nullptr) CFRelease(listaVentanas);
    listaVentanas = nullptr;
    pantallasDadas.clear();
    fallanEventos = false;
    fallanFuentesEvento = false;
    fallaFuenteBucle = false;
    hayFuenteTeclado = true;
    hayDatosTeclado = true;
    esConfiable = true;
    avisos = 0;
}

CFStringRef cadena(const std::string& utf8, std::optional<bool> directo) {
    Objeto* o = nuevo(CADENA);
    o->texto = utf8;
    bool ascii = true;
    for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    o->directo = directo.value_or(ascii);
    return ref<CFStringRef>(o);
}

CFAttributedStringRef atribuida(const std::string& utf8) {
    Objeto* o = nuevo(ATRIBUIDA);
    o->interior = cadena(utf8);
    return ref<CFAttributedStringRef>(o);
}

CFNumberRef entero(std::int64_t n) {
    Objeto* o = nuevo(NUMERO);
    o->entero = n;
    return ref<CFNumberRef>(o);
}

CFNumberRef real(double d) {
    Objeto* o = nuevo(NUMERO);
    o->flotante = true;
    o->real = d;
    return ref<CFNumberRef>(o);
}

CFDataRef datos(const std::string& bytes) {
    Objeto* o = nuevo(DATOS);
    o->texto = bytes;
    return ref<CFDataRef>(o);
}

CFArrayRef lista(const std::vector<CFTypeRef>& miembros) {
    Objeto* o = nuevo(LISTA);
    for (CFTypeRef m : miembros) o->miembros.push_back(CFRetain(m));
    return ref<CFArrayRef>(o);
}

CFDictionaryRef diccionario(const std::vector<std::pair<CFTypeRef, CFTypeRef>>& pares) {
    Objeto* o = nuevo(DICCIONARIO);
    for (auto& [k, v] : pares) o->pares.emplace_back(CFRetain(k), CFRetain(v));
    return ref<CFDictionaryRef>(o);
}

AXUIElementRef elemento(int id, pid_t pid) {
    Objeto* o = nuevo(ELEMENTO);
    o->id = id;
    o->pid = pid;
    return ref<AXUIElementRef>(o);
}

AXValueRef empaquetado(AXValueType tipo, const void* contenido, std::size_t tamano) {
    Objeto* o = nuevo(VALOR_AX);
    o->subtipo = tipo;
    const auto* bytes = static_cast<const unsigned char*>(contenido);
    o->contenido.assign(bytes, bytes + tamano);
    return ref<AXValueRef>(o);
}

void atributo(int elemento, const std::string& nombre, CFTypeRef valor) {
    atributos()[{elemento, nombre}] = valor;
}

void errorDe(int elemento, const std::string& nombre, AXError error) {
    errores()[{elemento, nombre}] = error;
}

void lote(int elemento, std::optional<CFArrayRef> respuesta) {
    lotes()[elemento] = respuesta.value_or(nullptr);
}

void rango(int elemento, const std::string& nombre, CFArrayRef valores) {
    rangos()[{elemento, nombre}] = valores;
}
const std::vector<long>& rangosPedidos() {
    return rangosPedidosMut();
}

Creados creados() {
    return creadosHastaAhora;
}
void fuentesEventoFallan(bool fallan) {
    fallanFuentesEvento = fallan;
}
Conversiones conversiones() {
    return conversionesHastaAhora;
}
void confiable(bool si) {
    esConfiable = si;
}
int avisosPedidos() {
    return avisos;
}
int piscinasAbiertas() {
    return static_cast<int>(piscinas.size());
}
void autoliberar(CFTypeRef objeto) {
    if (piscinas.empty()) fallo("an object was autoreleased with no pool in place");
    piscinas.back().push_back(objeto);
}
void fuenteBucleFalla(bool falla) {
    fallaFuenteBucle = falla;
}

const std::vector<Escrito>& escritos() {
    return escritosMut();
}
const std::vector<Publicado>& publicados() {
    return publicadosMut();
}
void eventosFallan(bool fallan) {
    fallanEventos = fallan;
}
void ventanas(CFArrayRef lista) {
    listaVentanas = lista;
}
void pantallas(const std::vector<CGRect>& limites) {
    pantallasDadas = limites;
}
int vueltasDelBucle() {
    return vueltasEnModo;
}
void disposicion(bool hayFuente, bool hayDatos) {
    hayFuenteTeclado = hayFuente;
    hayDatosTeclado = hayDatos;
}

}  // namespace falso

// The AppKit services are Objective-C and not part of this check.
namespace tulma::macos {
std::vector<Aplicacion> aplicaciones() {
    return {};
}
std::optional<Aplicacion> aplicacionDelante() {
    return std::nullopt;
}
std::optional<Aplicacion> aplicacionConPid(Pid) {
    return std::nullopt;
}
void activarAplicacion(Pid, OpcionActivacion) {}
bool existeArchivo(const std::string&) {
    return false;
}
VersionSistema versionSistema() {
    return {};
}
}  // namespace tulma::macos
