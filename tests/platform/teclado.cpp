// Keyboard layouts and key translation, passed in through the scene.

#include <gtest/gtest.h>

#include "cargar.h"

namespace tulma {
namespace {

std::shared_ptr<const DisposicionTeclado> disposicion(const std::string& teclado) {
    auto e = cargar(R"({"teclado": )" + teclado + "}");
    return e->disposicionTeclado();
}

std::u16string traducir(const DisposicionTeclado& d, std::uint16_t codigo, std::uint32_t mods = 0) {
    std::uint32_t muerto = 0;
    std::u16string s;
    EXPECT_TRUE(d.traducir(codigo, mods, muerto, s));
    return s;
}

// The first key that types `c` alone, unshifted before shifted, as key lookup searches.
std::pair<int, bool> buscar(const DisposicionTeclado& d, const std::u16string& c) {
    for (std::uint32_t mods : {0u, 2u})
        for (std::uint16_t k = 0; k < 128; ++k) {
            std::uint32_t muerto = 0;
            std::u16string s;
            if (d.traducir(k, mods, muerto, s) && s == c) return {k, mods == 2};
        }
    return {-1, false};
}

TEST(Teclado, DisposicionesIncorporadas) {
    struct Caso {
        const char* teclado;
        const char16_t* caracter;
        int codigo;
        bool mayus;
    };
    const Caso casos[] = {
        {"us", u"a", 0, false},   {"us", u"z", 6, false},  {"us", u"A", 0, true},
        {"us", u"!", 18, true},   {"us", u"=", 24, false}, {"us", u"'", 39, false},
        {"us", u"\\", 42, false}, {"us", u"`", 50, false}, {"us", u" ", 49, false},
        {"us", u"~", 50, true},   {"us", u"ñ", -1, false}, {"es", u"ñ", 41, false},
        {"es", u"Ñ", 41, true},   {"es", u"ç", 42, false}, {"es", u"-", 44, false},
        {"es", u"'", 27, false},  {"es", u"¡", 24, false}, {"es", u"\"", 19, true},
        {"es", u"´", -1, false},  // only through its dead key
        {"fr", u"a", 12, false},  {"fr", u"q", 0, false},  {"fr", u"z", 13, false},
        {"fr", u"w", 6, false},   {"fr", u"m", 41, false}, {"fr", u"é", 19, false},
        {"fr", u"à", 29, false},  {"fr", u"2", 84, false},  // the keypad types digits unshifted
    };
    for (const auto& c : casos) {
        auto d = disposicion(std::string("\"") + c.teclado + "\"");
        ASSERT_TRUE(d);
        const auto [codigo, mayus] = buscar(*d, c.caracter);
        EXPECT_EQ(codigo, c.codigo) << c.teclado << " " << static_cast<int>(c.caracter[0]);
        if (codigo >= 0) {
            EXPECT_EQ(mayus, c.mayus) << c.teclado << " " << static_cast<int>(c.caracter[0]);
        }
    }
}

TEST(Teclado, TeclasMuertasComponen) {
    auto es = disposicion("\"es\"");
    struct Caso {
        std::uint16_t muerta;
        std::uint32_t modsMuerta;
        std::uint16_t tecla;
        std::uint32_t mods;
        std::u16string salida;
    };
    const Caso casos[] = {
        {39, 0, 14, 0, u"é"}, {39, 0, 14, 2, u"É"}, {39, 2, 32, 0, u"ü"}, {33, 0, 0, 0, u"à"},
        {33, 2, 31, 0, u"ô"}, {39, 0, 49, 0, u"´"}, {39, 0, 7, 0, u"´x"},  // no composition: the
                                                                           // accent, then the key
    };
    for (const auto& c : casos) {
        std::uint32_t muerto = 0;
        std::u16string s;
        ASSERT_TRUE(es->traducir(c.muerta, c.modsMuerta, muerto, s));
        EXPECT_TRUE(s.empty());
        EXPECT_NE(muerto, 0u);
        ASSERT_TRUE(es->traducir(c.tecla, c.mods, muerto, s));
        EXPECT_EQ(s, c.salida);
        EXPECT_EQ(muerto, 0u);
    }
}

TEST(Teclado, TablaExplicitaYSinDisposicion) {
    auto d = disposicion(
        R"({"teclas": {"0": ["q", "Q"], "5": ["", "ab"], "7": [{"muerta": true}, "x"], "9": ["abcde", "y"]}})");
    ASSERT_TRUE(d);
    EXPECT_EQ(traducir(*d, 0), u"q");
    EXPECT_EQ(traducir(*d, 0, 2), u"Q");
    EXPECT_EQ(traducir(*d, 5), u"");
    EXPECT_EQ(traducir(*d, 5, 2), u"ab");
    EXPECT_EQ(traducir(*d, 1), u"");  // a key the table does not list types nothing
    std::uint32_t muerto = 0;
    std::u16string s = u"?";
    EXPECT_TRUE(d->traducir(7, 0, muerto, s));
    EXPECT_EQ(s, u"");
    EXPECT_NE(muerto, 0u);
    // More than the 4 units of room: the translation fails.
    muerto = 0;
    EXPECT_FALSE(d->traducir(9, 0, muerto, s));
    EXPECT_EQ(disposicion("null"), nullptr);
}

}  // namespace
}  // namespace tulma
