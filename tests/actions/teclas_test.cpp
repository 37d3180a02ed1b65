#include "actions/teclas.h"

#include <gtest/gtest.h>

#include "actions/eventos.h"
#include "commands/ordenes.h"
#include "comun/banco.h"
#include "core/fallo.h"
#include "platform/simulado/escritorio.h"

namespace tulma {
namespace {

constexpr std::uint64_t CMD = BANDERA_CMD, CTRL = BANDERA_CTRL, ALT = BANDERA_ALT,
                        MAYUS = BANDERA_MAYUS;

const char* const INVISIBLE =
    "Esa tecla es un carácter de control o invisible: usa su nombre (intro, retroceso…).";
const char* const PROHIBIDA = "Esa combinación de teclas no se puede usar.";
const char* const ATAJO =
    "Los atajos con ⌘, ⌃ u ⌥ solo se aceptan con letras y cifras del teclado inglés (a–z, 0–9).";

// A layout given key by key: code 3 types z only with shift, code 5 a decomposed é (two units).
const char* const POR_TECLAS =
    R"({"teclas": {"3": ["", "z"], "9": ["z", "Z"], "5": ["e\u0301", "E"], "8": ["c", "é"]}})";

struct Caso {
    const char* teclado;  // the scene's "teclado" value, as JSON
    const char* pedido;
    bool conCodigos;  // as comprobar_tecla resolves
    // Either the resolution...
    int codigo;
    std::uint64_t flags;
    // ...or the failure.
    const char* falloCodigo = nullptr;
    const char* falloMensaje = nullptr;
};

const Caso CASOS[] = {
    // Named keys: exact, lower case, modifiers kept as given.
    {"\"us\"", R"({"tecla": "intro"})", false, 36, 0},
    {"\"us\"", R"({"tecla": "f12", "modificadores": ["mayus"]})", false, 111, MAYUS},
    {"\"us\"", R"({"tecla": "tab"})", false, 48, 0},
    {"\"us\"", R"({"tecla": "escape", "modificadores": ["cmd"]})", false, 53, CMD},
    {"\"us\"", R"({"tecla": "Intro"})", false, 0, 0, "tecla_desconocida",
     "No conozco la tecla «Intro»."},
    {"\"us\"", R"({"tecla": "abcdefghijklmnopqrstuvwxy"})", false, 0, 0, "tecla_desconocida",
     "No conozco la tecla «abcdefghijklmnopqrst…»."},
    // Characters through the U.S. layout; resolution adds shift where the layout needs it.
    {"\"us\"", R"({"tecla": "a", "modificadores": ["cmd"]})", false, 0, CMD},
    {"\"us\"", R"({"tecla": "A"})", false, 0, MAYUS},
    {"\"us\"", R"({"tecla": "!"})", false, 18, MAYUS},
    {"\"us\"", R"({"tecla": "-", "modificadores": ["cmd"]})", false, 27, CMD},
    {"\"us\"", R"({"tecla": "ñ"})", false, 0, 0, "tecla_desconocida", "No conozco la tecla «ñ»."},
    // The forbidden combinations, by text and, once shift is added, by code.
    {"\"us\"", R"({"tecla": "escape", "modificadores": ["cmd", "alt", "mayus"]})", false, 0, 0,
     "tecla_prohibida", PROHIBIDA},
    {"\"us\"", R"({"tecla": "q", "modificadores": ["cmd", "ctrl"]})", false, 0, 0,
     "tecla_prohibida", PROHIBIDA},
    {"\"us\"", R"({"tecla": "Q", "modificadores": ["cmd"]})", false, 0, 0, "tecla_prohibida",
     PROHIBIDA},
    {"\"us\"", R"({"tecla": "p", "modificadores": ["ctrl", "alt"]})", false, 0, 0,
     "tecla_prohibida", PROHIBIDA},
    {"\"us\"", R"({"tecla": "p", "modificadores": ["cmd"]})", false, 35, CMD},
    // Shortcuts only on ASCII; invisible characters only by name.
    {"\"us\"", R"({"tecla": "ñ", "modificadores": ["cmd"]})", false, 0, 0, "tecla_prohibida",
     ATAJO},
    {"\"us\"", R"({"tecla": "\t"})", false, 0, 0, "tecla_desconocida", INVISIBLE},
    {"\"us\"", R"({"tecla": "\n", "modificadores": ["cmd"]})", false, 0, 0, "tecla_desconocida",
     INVISIBLE},
    {"\"us\"", R"({"tecla": "\uF700"})", false, 0, 0, "tecla_desconocida", INVISIBLE},
    {"\"us\"", R"({"modificadores": ["cmd"]})", false, 0, 0, "datos", "Falta la tecla."},
    {"\"us\"", R"({"tecla": ""})", false, 0, 0, "datos", "Falta la tecla."},
    {"\"us\"", R"({"tecla": 5})", false, 0, 0, "datos", "Falta la tecla."},
    // Raw codes only where they are allowed.
    {"\"us\"", R"({"codigo": 53, "modificadores": ["cmd", "alt"]})", true, 0, 0, "tecla_prohibida",
     PROHIBIDA},
    {"\"us\"", R"({"codigo": 12, "modificadores": ["cmd", "ctrl"]})", true, 0, 0, "tecla_prohibida",
     PROHIBIDA},
    {"\"us\"", R"({"codigo": 128})", true, 0, 0, "tecla_desconocida",
     "Ese código de tecla no existe."},
    {"\"us\"", R"({"codigo": -1, "tecla": "a"})", true, 0, 0, "tecla_desconocida",
     "Ese código de tecla no existe."},
    {"\"us\"", R"({"codigo": 7.9})", true, 7, 0},
    {"\"us\"", R"({"codigo": "12", "tecla": "a"})", true, 0, 0},
    {"\"us\"", R"({"codigo": 53, "tecla": "a"})", false, 0, 0},
    // Spanish: ñ has its own key; the hyphen sits where the U.S. slash is.
    {"\"es\"", R"({"tecla": "ñ"})", false, 41, 0},
    {"\"es\"", R"({"tecla": "-", "modificadores": ["cmd"]})", false, 44, CMD},
    // French: the key that types "a" is the U.S. Q, so ⌘⇧A is the forbidden ⌘⇧Q.
    {"\"fr\"", R"({"tecla": "a", "modificadores": ["cmd"]})", false, 12, CMD},
    {"\"fr\"", R"({"tecla": "a", "modificadores": ["cmd", "mayus"]})", false, 0, 0,
     "tecla_prohibida", PROHIBIDA},
    // The digit row needs shift there, so the unshifted search finds the keypad's 1 first.
    {"\"fr\"", R"({"tecla": "1"})", false, 83, 0},
    {"\"fr\"", R"({"tecla": "&"})", false, 18, 0},
    {"\"fr\"", R"({"tecla": "é"})", false, 19, 0},
    {"\"fr\"", R"({"tecla": "e\u0301"})", false, 19, 0},
    // No layout: the unshifted ANSI table, capitals through their lower case.
    {"null", R"({"tecla": "z"})", false, 6, 0},
    {"null", R"({"tecla": "Z", "modificadores": ["alt"]})", false, 6, ALT | MAYUS},
    {"null", R"({"tecla": "!"})", false, 0, 0, "tecla_desconocida", "No conozco la tecla «!»."},
    // A layout given key by key: the unshifted search runs over every code before the shifted
    // one, and a key counts only when it gives one UTF-16 unit, even if its two units read as
    // the same text.
    {POR_TECLAS, R"({"tecla": "z"})", false, 9, 0},
    {POR_TECLAS, R"({"tecla": "é"})", false, 8, MAYUS},
    {POR_TECLAS, R"({"tecla": "x"})", false, 7, 0},
};

TEST(ResolverTecla, TablaDeCasos) {
    for (const Caso& c : CASOS) {
        SCOPED_TRACE(std::string(c.teclado) + " " + c.pedido);
        prueba::Banco b(std::string(R"({"teclado": )") + c.teclado + "}", "teclas");
        Agente& agente = b.agente;
        const Json pedido = Json::parse(c.pedido);
        try {
            const TeclaResuelta r = resolverTecla(
                agente, teclaPedida(pedido, comun::tecla,
                                    c.conCodigos ? &comprobar_tecla::codigo : nullptr));
            EXPECT_EQ(c.falloCodigo, nullptr) << "resolved to " << r.codigo;
            EXPECT_EQ(r.codigo, c.codigo);
            EXPECT_EQ(r.flags, c.flags);
        } catch (const Fallo& f) {
            ASSERT_NE(c.falloCodigo, nullptr) << f.codigo << ": " << f.mensaje;
            EXPECT_EQ(f.codigo, c.falloCodigo);
            EXPECT_EQ(f.mensaje, c.falloMensaje);
        }
    }
}

TEST(ResolverTecla, ComprobarTeclaRespondeElCodigoYNoPulsaNada) {
    prueba::Banco b("{}", "teclas");
    auto& d = b.d;
    Agente& agente = b.agente;
    EXPECT_EQ(
        ordenComprobarTecla(agente, Json::parse(R"({"tecla": "A", "modificadores": ["cmd"]})")),
        Json::parse(R"({"codigo": 0})"));
    EXPECT_EQ(ordenComprobarTecla(agente, Json::parse(R"({"codigo": 36})")),
              Json::parse(R"({"codigo": 36})"));
    for (const std::string& linea : d->registroParaPruebas())
        EXPECT_EQ(linea.find("\"tecla\""), std::string::npos) << linea;
}

TEST(ResolverTecla, ReglasProhibidasPorTextoYPorCodigo) {
    struct Regla {
        const char* texto;
        std::uint16_t codigo;
        std::uint64_t flags;
        bool prohibida;
    };
    const Regla reglas[] = {
        {"escape", 53, CMD | ALT, true},
        {"escape", 53, CMD, false},
        {"q", 12, CMD | MAYUS, true},
        {"q", 12, CMD | CTRL | ALT, true},
        {"q", 12, CMD | ALT, false},
        {"q", 12, CTRL | MAYUS, false},
        {"p", 35, CTRL | ALT | CMD, true},
        {"p", 35, CTRL, false},
        {"a", 0, CMD | CTRL | ALT | MAYUS, false},
    };
    for (const Regla& r : reglas) {
        SCOPED_TRACE(r.texto);
        EXPECT_EQ(teclaProhibida(r.texto, r.flags), r.prohibida);
        EXPECT_EQ(teclaFisicaProhibida(r.codigo, r.flags), r.prohibida);
    }
    EXPECT_FALSE(teclaProhibida("Q", CMD | MAYUS));  // the text rule is exact
}

}  // namespace
}  // namespace tulma
