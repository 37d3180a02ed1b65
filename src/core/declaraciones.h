#pragma once
// Every command's parameters, declared once: name, type, range, default and a short description
// for the model that calls it over MCP. From these come the host protocol's readers (with their
// own reading rules: saturation, defaults, no refusal of a wrong type), the MCP tools' input
// schemas and the strict check of an MCP call's arguments against them.
//
// A command reads a declared key through its declaration (`entero(pedido, clic::veces)`), so its
// range and default cannot drift from what the schema publishes.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/limites.h"
#include "platform/plataforma.h"

namespace tulma {

enum class TipoParametro {
    Entero,         // a whole number within [minimo, maximo]
    Numero,         // a finite number
    Cadena,         // a string
    Booleano,       // true or false (false when absent)
    Opcion,         // one of `opciones`
    Modificadores,  // a list of modifier names without repeats
    Esperado,       // what en_punto described at a point
};

// Whether the key must be there for the call to make sense.
enum class Requerido { No, Si };

struct Parametro {
    std::string_view nombre;
    TipoParametro tipo;
    std::string_view descripcion;
    std::int64_t minimo = std::numeric_limits<std::int64_t>::min();
    std::int64_t maximo = std::numeric_limits<std::int64_t>::max();
    std::optional<std::int64_t> defecto = {};
    std::span<const std::string_view> opciones = {};
    std::string_view opcionPorDefecto = {};
    Requerido requerido = Requerido::No;
};

using Parametros = std::vector<const Parametro*>;

// The declared parameters of the command of that name, in the order its tool lists them; null
// for a name that declares none.
const Parametros* parametrosDe(std::string_view orden);

// The host protocol's reading of a declared integer: the number under its key (a boolean counts,
// a string never), saturated, else its default, clamped to its range.
std::int64_t entero(const Json& pedido, const Parametro& p);

// What is wrong with `valor` as that parameter under the strict reading of MCP arguments (its
// JSON type, integer-ness, range, allowed values), as a sentence naming the argument and what it
// must be; nothing when it is fine.
std::optional<std::string> incumplimiento(const Parametro& p, const Json& valor);

inline constexpr std::int64_t PID_MAXIMO = std::numeric_limits<Pid>::max();
inline constexpr std::string_view NOMBRES_MODIFICADORES[] = {"cmd", "ctrl", "alt", "mayus"};

// Keys that several commands read the same way.
namespace comun {
inline constexpr Parametro estado{"estado", TipoParametro::Cadena, "Id de la instantánea de n."};
inline constexpr Parametro x{"x", TipoParametro::Numero, "Sin n: x del punto, en puntos."};
inline constexpr Parametro y{"y", TipoParametro::Numero, "Sin n: y del punto, en puntos."};
inline constexpr Parametro pidEsperado{"pid", TipoParametro::Entero,
                                       "Proceso que debe estar en el punto.", 1, PID_MAXIMO};
inline constexpr Parametro esperado{"esperado", TipoParametro::Esperado,
                                    "Lo que dio en_punto en el punto; si cambió, no actúa."};
inline constexpr Parametro modificadores{"modificadores",
                                         TipoParametro::Modificadores,
                                         "Teclas modificadoras pulsadas a la vez.",
                                         0,
                                         0,
                                         {},
                                         NOMBRES_MODIFICADORES};
inline constexpr Parametro pidPrograma{"pid", TipoParametro::Entero,
                                       "Proceso de la aplicación; sin él, la de delante.", 1,
                                       PID_MAXIMO};
inline constexpr Parametro programa{"programa", TipoParametro::Cadena,
                                    "Nombre de la aplicación, si no se da pid."};
inline constexpr Parametro nEnfocado{"n_enfocado", TipoParametro::Entero,
                                     "El n con el foco al mirar; si cambió, no actúa.", 1,
                                     N_MAXIMO};
inline constexpr Parametro tecla{"tecla", TipoParametro::Cadena, "Tecla con nombre o un carácter."};
}  // namespace comun

namespace estado {
inline constexpr Parametro maxElementos{
    "max_elementos",      TipoParametro::Entero, "Cuántos elementos numerar.",
    MAX_ELEMENTOS_MINIMO, MAX_ELEMENTOS_MAXIMO,  MAX_ELEMENTOS_POR_DEFECTO};
inline constexpr Parametro topeMs{
    "tope_ms",      TipoParametro::Entero, "Tiempo máximo del recorrido, en ms.",
    TOPE_MS_MINIMO, TOPE_MS_MAXIMO,        TOPE_MS_POR_DEFECTO};
}  // namespace estado

namespace ver {
inline constexpr Parametro estado{"estado", TipoParametro::Cadena,
                                  "Id de la instantánea; sin él, la última."};
}  // namespace ver

namespace en_punto {
inline constexpr Parametro x{"x", TipoParametro::Numero, "x en puntos de pantalla.", {}, {}, {}, {},
                             {},  Requerido::Si};
inline constexpr Parametro y{"y", TipoParametro::Numero, "y en puntos de pantalla.", {}, {}, {}, {},
                             {},  Requerido::Si};
}  // namespace en_punto

namespace clic {
inline constexpr std::string_view BOTONES[] = {"izquierdo", "derecho"};
inline constexpr Parametro n{"n", TipoParametro::Entero,
                             "Elemento de la última instantánea (sin x, y).", 1, N_MAXIMO};
inline constexpr Parametro boton{"boton",    TipoParametro::Opcion, "", 0, 0, {}, BOTONES,
                                 "izquierdo"};
inline constexpr Parametro veces{"veces", TipoParametro::Entero, "Número de clics (2: doble).",
                                 1,       VECES_CLIC_MAXIMAS,    1};
}  // namespace clic

namespace escribir {
inline constexpr Parametro texto{
    "texto", TipoParametro::Cadena, "Texto que escribir.", {}, {}, {}, {}, {}, Requerido::Si};
inline constexpr Parametro n{"n", TipoParametro::Entero,
                             "Campo de la última instantánea; sin él, donde esté el cursor.", 1,
                             N_MAXIMO};
inline constexpr Parametro borrarAntes{"borrar_antes", TipoParametro::Booleano,
                                       "Vaciar el campo antes."};
inline constexpr Parametro saltoSuave{"salto_suave", TipoParametro::Booleano,
                                      "Cada salto de línea como Mayús+Intro."};
inline constexpr Parametro introAlFinal{"intro_al_final", TipoParametro::Booleano,
                                        "Pulsar Intro al terminar."};
}  // namespace escribir

namespace tecla {
inline constexpr Parametro tecla{
    "tecla", TipoParametro::Cadena, "Tecla con nombre o un carácter.", {}, {}, {}, {},
    {},      Requerido::Si};
inline constexpr Parametro sinEnfocado{"sin_enfocado", TipoParametro::Booleano,
                                       "Al mirar, nada tenía el foco."};
inline constexpr Parametro veces{
    "veces", TipoParametro::Entero, "Pulsaciones; intro y espacio, solo una.",
    1,       VECES_TECLA_MAXIMAS,   1};
}  // namespace tecla

namespace desplazar {
inline constexpr std::string_view DIRECCIONES[] = {"arriba", "abajo", "izquierda", "derecha"};
inline constexpr Parametro n{"n", TipoParametro::Entero, "Elemento de la última instantánea.", 1,
                             N_MAXIMO};
inline constexpr Parametro cantidad{"cantidad", TipoParametro::Entero, "Pasos de rueda.",
                                    1,          PASOS_MAXIMOS,         PASOS_POR_DEFECTO};
inline constexpr Parametro direccion{"direccion", TipoParametro::Opcion, "",     0, 0,
                                     {},          DIRECCIONES,           "abajo"};
}  // namespace desplazar

namespace arrastrar {
inline constexpr Parametro n{"n", TipoParametro::Entero,
                             "Origen: elemento de la última instantánea (sin x, y).", 1, N_MAXIMO};
inline constexpr Parametro hastaN{"hasta_n", TipoParametro::Entero,
                                  "Final: elemento de la misma instantánea.", 1, N_MAXIMO};
inline constexpr Parametro hastaX{"hasta_x", TipoParametro::Numero,
                                  "Sin hasta_n: x del final, en puntos."};
inline constexpr Parametro hastaY{"hasta_y", TipoParametro::Numero,
                                  "Sin hasta_n: y del final, en puntos."};
inline constexpr Parametro hastaPid{"hasta_pid", TipoParametro::Entero,
                                    "El proceso que debe estar en el final.", 1, PID_MAXIMO};
inline constexpr Parametro hastaEsperado{"hasta_esperado", TipoParametro::Esperado,
                                         "Lo que dio en_punto en el final."};
}  // namespace arrastrar

namespace enfocar {
inline constexpr Parametro titulo{"titulo", TipoParametro::Cadena,
                                  "Un trozo del título de la ventana que traer."};
inline constexpr Parametro ventana{"ventana", TipoParametro::Entero,
                                   "Número en la última lista de ventanas.", 1, N_MAXIMO};
}  // namespace enfocar

namespace esperar {
inline constexpr std::string_view HASTAS[] = {"aparece", "desaparece", "cambia"};
inline constexpr Parametro hasta{"hasta", TipoParametro::Opcion, "", 0, 0, {}, HASTAS,
                                 {},      Requerido::Si};
inline constexpr Parametro texto{"texto", TipoParametro::Cadena,
                                 "Con aparece o desaparece: un trozo del nombre."};
inline constexpr Parametro rol{"rol", TipoParametro::Cadena,
                               "Con aparece o desaparece: el rol, como lo da estado."};
inline constexpr Parametro ms{"ms",
                              TipoParametro::Entero,
                              "Espera máxima, en ms.",
                              ESPERA_MINIMA_MS,
                              ESPERA_MAXIMA_MS,
                              ESPERA_POR_DEFECTO_MS};
}  // namespace esperar

namespace comprobar_tecla {
inline constexpr Parametro tecla{"tecla", TipoParametro::Cadena,
                                 "Nombre de la tecla o un solo carácter."};
inline constexpr Parametro codigo{"codigo", TipoParametro::Entero,
                                  "Código de tecla virtual; con él no se lee tecla.", 0,
                                  CODIGO_TECLA_MAXIMO};
}  // namespace comprobar_tecla

namespace pausa {
inline constexpr Parametro ms{"ms", TipoParametro::Entero, "Milisegundos.",
                              0,    PAUSA_MAXIMA_MS,       PAUSA_POR_DEFECTO_MS};
}  // namespace pausa

}  // namespace tulma
