#pragma once
// A stand-in for the system services the C++ files of the macOS backend call, for machines
// without the SDK. Every object it hands out counts its references and is never freed, so that a
// test can see what is still owned (`vivos`) and any use of an object after its last release
// stops the test at once. Create and Copy results start at one reference, as the platform's do;
// Get results are not retained.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/macos/sistema.h"

namespace falso {

// Objects with references left, the platform's constants aside.
int vivos();
// Forgets the scene (attributes, window list, layout) and releases what it held.
void limpiar();

// `directo`: whether the string hands out its own bytes (CFStringGetCStringPtr); by default
// when it is ASCII, as the platform's strings mostly do.
CFStringRef cadena(const std::string& utf8, std::optional<bool> directo = std::nullopt);
CFAttributedStringRef atribuida(const std::string& utf8);
CFNumberRef entero(std::int64_t n);
CFNumberRef real(double d);
CFDataRef datos(const std::string& bytes);
CFArrayRef lista(const std::vector<CFTypeRef>& miembros);  // retains the members
CFDictionaryRef diccionario(const std::vector<std::pair<CFTypeRef, CFTypeRef>>& pares);
AXUIElementRef elemento(int id, pid_t pid = 0);
AXValueRef empaquetado(AXValueType tipo, const void* contenido, std::size_t tamano);

// The scene the accessibility calls answer from. Values are adopted: the scene takes over the
// caller's reference.
void atributo(int elemento, const std::string& nombre, CFTypeRef valor);
void errorDe(int elemento, const std::string& nombre, AXError error);
void lote(int elemento, std::optional<CFArrayRef> respuesta);  // replaces the batch answer
// What the ranged read (count, then values) of the attribute answers, where the single and the
// batch read may fail; without it the ranged read answers from the attribute itself.
void rango(int elemento, const std::string& nombre, CFArrayRef valores);
// The `maxValues` of each ranged copy asked, in order.
const std::vector<long>& rangosPedidos();
struct Escrito {
    int elemento;
    std::string nombre;
    CFTypeRef valor;  // retained by the record
};
const std::vector<Escrito>& escritos();

struct Publicado {
    enum { Raton, Tecla, Rueda } clase;
    std::uint32_t tipo = 0;
    std::uint32_t boton = 0;
    CGPoint punto{};
    std::optional<std::int64_t> clic;
    std::optional<std::uint64_t> banderas;
    std::uint16_t codigo = 0;
    bool abajo = false;
    std::u16string texto;
    std::int32_t rueda1 = 0;
    std::int32_t rueda2 = 0;
    CGEventTapLocation destino = kCGHIDEventTap;
    CGEventSourceStateID estadoFuente = kCGEventSourceStatePrivate;
};
const std::vector<Publicado>& publicados();
void eventosFallan(bool fallan);

void ventanas(CFArrayRef lista);  // adopted; null: no list
// The active displays, main first, with their bounds.
void pantallas(const std::vector<CGRect>& limites);
// How many times the loop was run in a mode (CFRunLoopRunInMode).
int vueltasDelBucle();
void disposicion(bool hayFuente, bool hayDatos);

// How many objects of a kind were ever made, since the start of the test program.
struct Creados {
    long cadenas = 0;        // CFStringCreateWithBytes
    long listas = 0;         // CFArrayCreate
    long fuentesEvento = 0;  // CGEventSourceCreate
};
Creados creados();
void fuentesEventoFallan(bool fallan);

// String conversions: calls that only measured (no buffer), and UTF-16 units converted.
struct Conversiones {
    long medidas = 0;
    long unidades = 0;
};
Conversiones conversiones();

// The process's trust, and the prompts asked for through the trusted check with options.
void confiable(bool si);
int avisosPedidos();

// Autorelease pools: how many are open now; `autoliberar` hands an object to the innermost
// one, which releases it when it is drained. Pools must be drained innermost first.
int piscinasAbiertas();
void autoliberar(CFTypeRef objeto);

void fuenteBucleFalla(bool falla);

}  // namespace falso
