#include "actions/eventos.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "comun/banco.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "platform/simulado/escritorio.h"

namespace tulma {
namespace {

// The posted events and sleeps, in order, each log line parsed.
std::vector<Json> efectos(const EscritorioSimulado& d) {
    static const std::set<std::string> clases = {"mover", "boton", "tecla", "texto", "dormir"};
    std::vector<Json> r;
    for (const std::string& linea : d.registroParaPruebas()) {
        Json j = Json::parse(linea);
        if (clases.count(j.value("ev", ""))) r.push_back(std::move(j));
    }
    return r;
}

std::vector<Json> lineas(std::initializer_list<const char*> textos) {
    std::vector<Json> r;
    for (const char* t : textos) r.push_back(Json::parse(t));
    return r;
}

struct Fijo : prueba::Banco {
    Fijo() : Banco(std::string("{}"), "eventos") {}
};

TEST(Banderas, NombresExactosEnUnaListaDeCadenas) {
    const struct {
        const char* valor;
        std::uint64_t flags;
    } casos[] = {
        {R"(["cmd", "mayus"])", 0x120000},
        {R"(["ctrl", "alt", "cmd"])", 0x1C0000},
        {R"(["cmd", "cmd"])", 0x100000},
        {R"(["cmd", "shift"])", 0x100000},
        {R"([])", 0},
        {R"(["CMD"])", 0},
        {R"([" cmd"])", 0},
        {R"(["shift"])", 0},
        {R"("cmd")", 0},
        {R"(["cmd", 1])", 0},
        {R"(null)", 0},
        {R"({"cmd": true})", 0},
    };
    for (const auto& c : casos) {
        const Json pedido = {{"modificadores", Json::parse(c.valor)}};
        EXPECT_EQ(banderas(modificadoresPedidos(pedido, comun::modificadores)), c.flags) << c.valor;
    }
}

TEST(ClicRaton, UnClicIzquierdoMueveEsperaVerificaYPulsa) {
    Fijo f;
    int verificaciones = 0;
    clicRaton(f.agente, {10.5, 20}, false, 1, BANDERA_CMD, [&] {
        // The settle has been slept when the verification runs, and no button is down yet.
        EXPECT_EQ(efectos(*f.d).size(), 3u);
        ++verificaciones;
    });
    EXPECT_EQ(verificaciones, 1);
    EXPECT_EQ(
        efectos(*f.d),
        lineas({
            R"({"ev":"mover","punto":[10.5,20],"destino":null})",
            R"({"ev":"dormir","us":20000})",
            R"({"ev":"dormir","us":20000})",
            R"({"ev":"boton","tipo":1,"boton":0,"clics":1,"banderas":1048576,"punto":[10.5,20],"destino":null})",
            R"({"ev":"dormir","us":12000})",
            R"({"ev":"boton","tipo":2,"boton":0,"clics":1,"banderas":1048576,"punto":[10.5,20],"destino":null})",
        }));
}

TEST(ClicRaton, DobleClicDerechoLlevaElEstadoDeCadaClicYUnHuecoEntreEllos) {
    Fijo f;
    clicRaton(f.agente, {5, 6}, true, 2, 0, nullptr);
    EXPECT_EQ(
        efectos(*f.d),
        lineas({
            R"({"ev":"mover","punto":[5,6],"destino":null})",
            R"({"ev":"dormir","us":20000})",
            R"({"ev":"dormir","us":20000})",
            R"({"ev":"boton","tipo":3,"boton":1,"clics":1,"banderas":0,"punto":[5,6],"destino":null})",
            R"({"ev":"dormir","us":12000})",
            R"({"ev":"boton","tipo":4,"boton":1,"clics":1,"banderas":0,"punto":[5,6],"destino":null})",
            R"({"ev":"dormir","us":70000})",
            R"({"ev":"boton","tipo":3,"boton":1,"clics":2,"banderas":0,"punto":[5,6],"destino":null})",
            R"({"ev":"dormir","us":12000})",
            R"({"ev":"boton","tipo":4,"boton":1,"clics":2,"banderas":0,"punto":[5,6],"destino":null})",
        }));
}

TEST(ClicRaton, VecesCeroONegativasDanUnSoloClic) {
    for (std::int64_t veces : {0, -2}) {
        Fijo f;
        pulsarBotones(f.agente, {1, 1}, false, veces, 0);
        EXPECT_EQ(
            efectos(*f.d),
            lineas({
                R"({"ev":"boton","tipo":1,"boton":0,"clics":1,"banderas":0,"punto":[1,1],"destino":null})",
                R"({"ev":"dormir","us":12000})",
                R"({"ev":"boton","tipo":2,"boton":0,"clics":1,"banderas":0,"punto":[1,1],"destino":null})",
            }))
            << veces;
    }
}

TEST(ClicRaton, UnaVerificacionQueFallaDejaElPunteroMovidoYNingunBoton) {
    Fijo f;
    try {
        clicRaton(f.agente, {3, 4}, false, 3, 0, [] { throw Fallo{"tapado", "encima"}; });
        FAIL() << "no failure";
    } catch (const Fallo& fallo) {
        EXPECT_EQ(fallo.codigo, "tapado");
        EXPECT_EQ(fallo.mensaje, "encima");
    }
    ASSERT_EQ(efectos(*f.d).size(), 3u);
    EXPECT_EQ(efectos(*f.d).front()["ev"], "mover");
}

// A stop is honoured right before every event: before the pointer moves, during the settle,
// during the verification, and between the clicks of a double click, but never between a
// button's down and up.
TEST(ClicRaton, UnaParadaImpideElEventoSiguiente) {
    const struct {
        const char* cuando;
        std::size_t eventos;  // posted before the stop took effect
    } casos[] = {{"antes", 0}, {"al verificar", 1}, {"entre clics", 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuando);
        Fijo f;
        const auto parar = [&] { f.agente.paradaHasta.poner(1); };
        const std::string cuando = c.cuando;
        if (cuando == "antes") parar();
        try {
            clicRaton(
                f.agente, {3, 4}, false, 2, 0,
                [&] {
                    if (cuando == "al verificar") parar();
                },
                [&] {
                    if (cuando == "entre clics") parar();
                });
            FAIL() << "no stop";
        } catch (const Fallo& fallo) {
            EXPECT_EQ(fallo.codigo, "parado");
            EXPECT_EQ(fallo.mensaje, "El usuario ha parado a Tulma.");
        }
        std::size_t eventos = 0;
        for (const Json& e : efectos(*f.d)) eventos += e["ev"] != "dormir";
        EXPECT_EQ(eventos, c.eventos);
    }
}

TEST(Teclas, PulsarTeclaLlevaLasBanderasEnLaBajadaYLaSubida) {
    Fijo f;
    pulsarTecla(f.agente, 0, BANDERA_CMD);
    EXPECT_EQ(efectos(*f.d),
              lineas({
                  R"({"ev":"tecla","codigo":0,"abajo":true,"banderas":1048576,"destino":null})",
                  R"({"ev":"dormir","us":8000})",
                  R"({"ev":"tecla","codigo":0,"abajo":false,"banderas":1048576,"destino":null})",
              }));
}

TEST(Teclas, EscribirTrozoLlevaTodasLasUnidadesEnDosEventos) {
    Fijo f;
    escribirTrozo(f.agente, u"abcdefghij0123456789");
    escribirTrozo(f.agente, u"\U0001F600");
    EXPECT_EQ(
        efectos(*f.d),
        lineas({
            R"({"ev":"texto","abajo":true,"texto":"abcdefghij0123456789","unidades":20,"destino":null})",
            R"({"ev":"dormir","us":4000})",
            R"({"ev":"texto","abajo":false,"texto":"abcdefghij0123456789","unidades":20,"destino":null})",
            R"({"ev":"texto","abajo":true,"texto":"😀","unidades":2,"destino":null})",
            R"({"ev":"dormir","us":4000})",
            R"({"ev":"texto","abajo":false,"texto":"😀","unidades":2,"destino":null})",
        }));
}

}  // namespace
}  // namespace tulma
