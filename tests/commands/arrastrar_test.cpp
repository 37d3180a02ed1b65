// arrastrar on the virtual clock: the start checked again once the pointer has settled, before
// the button goes down, and a stop with the button down answered by a release at the start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/ayuda.h"
#include "commands/ordenes.h"

namespace tulma {
namespace {

using prueba::lineas;

// Tablero (100): window [0,0,600,400] > card [20,20,160,40], column [300,20,200,200]. The host
// (300) runs without a window.
Json escena(const std::string& reacciones = "[]") {
    return Json::parse(R"({"pid_padre": 300, "programas": [
      {"pid": 100, "nombre": "Tablero", "arbol": {"AXRole": "AXApplication", "AXChildren": [
        {"id": "ventana", "AXRole": "AXWindow", "AXPosition": [0, 0], "AXSize": [600, 400], "AXChildren": [
          {"id": "ficha", "AXRole": "AXCell", "AXTitle": "Comprar pan", "AXPosition": [20, 20], "AXSize": [160, 40]},
          {"id": "hecho", "AXRole": "AXCell", "AXTitle": "Hecho", "AXPosition": [300, 20], "AXSize": [200, 200]}]}]}},
      {"pid": 300, "nombre": "Anfitrión"}],
      "reacciones": )" +
                       reacciones + "}");
}

const Json PEDIDO = {{"x", 100}, {"y", 40}, {"hasta_x", 400}, {"hasta_y", 120}};

// The pointer and button lines as "ev destino", buttons with their kind.
std::vector<std::string> raton(const EscritorioSimulado& d) {
    std::vector<std::string> r;
    for (const Json& l : lineas(d)) {
        const std::string ev = l["ev"];
        if (ev != "mover" && ev != "arrastrar" && ev != "boton") continue;
        const std::string tipo = ev == "boton" ? std::to_string(l["tipo"].get<int>()) : "";
        r.push_back(ev + tipo + " " +
                    (l["destino"].is_null() ? "-" : l["destino"].get<std::string>()));
    }
    return r;
}

TEST(Arrastrar, UnaVentanaQueLlegaAlOrigenAntesDeBajarElBotonNoDejaPulsar) {
    // At the first pointer move, the host's window comes over the card.
    prueba::Banco b(escena(R"([{"cuando": {"puntero": 1}, "hacer": [{"ventana": {
        "kCGWindowOwnerPID": 300, "kCGWindowLayer": 3,
        "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 200, "Height": 100}}}]}])"));
    const Fallo f = prueba::falloDe([&] { return ordenArrastrar(b.agente, PEDIDO); });
    EXPECT_EQ(f.codigo, "ventana_tulma") << f.mensaje;
    EXPECT_TRUE(f.datos.is_null()) << f.datos.dump();
    EXPECT_EQ(raton(*b.d), std::vector<std::string>{"mover ficha"});
}

TEST(Arrastrar, UnaParadaConElBotonAbajoSueltaEnElOrigen) {
    prueba::Banco b(escena());
    b.pararTras(
        [](const Evento& e) {
            return e.clase == Evento::Clase::Raton && e.raton == TipoRaton::ArrastrarIzquierdo;
        },
        3);
    const Fallo f = prueba::falloDe([&] { return ordenArrastrar(b.agente, PEDIDO); });
    EXPECT_EQ(f.codigo, "parado");
    EXPECT_EQ(f.datos, (Json{{"soltado_en_origen", true}, {"soltado_en", Json::array({100, 40})}}));
    const auto r = raton(*b.d);
    ASSERT_EQ(r.size(), 7u);  // move, press, three dragged moves, back, release
    EXPECT_EQ(r[1], "boton1 ficha");
    EXPECT_EQ(r[5], "arrastrar ficha");
    EXPECT_EQ(r[6], "boton2 ficha");
    const auto todas = lineas(*b.d);
    std::vector<Json> puntos;
    for (const Json& l : todas)
        if (l["ev"] == "arrastrar" || l["ev"] == "boton") puntos.push_back(l["punto"]);
    EXPECT_EQ(puntos.back(), Json::array({100, 40}));
    EXPECT_EQ(puntos[puntos.size() - 2], Json::array({100, 40}));
}

// At the 4th pointer move (the 3rd dragged one) the host's window comes over the rest of the way,
// and in the second case over the start too: the button goes up at the start while nothing
// forbidden lies there, else where the pointer is.
TEST(Arrastrar, UnaVentanaDeTulmaEnElCaminoCortaElArrastre) {
    const double t = 3.0 / 13;  // the third of the thirteen steps
    const struct {
        const char* caja;
        bool enOrigen;
        Json suelta;
        std::size_t arrastres;
    } casos[] = {
        // Steps 4 to 6 still pass; the 7th (x 261) is under the window; back to the start.
        {"[250, 0, 400, 400]", true, Json::array({100, 40}), 7},
        {"[0, 0, 600, 400]", false, Json::array({100 + 300 * t, 40 + 80 * t}), 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caja);
        const Json caja = Json::parse(c.caja);
        prueba::Banco b(escena(R"([{"cuando": {"puntero": 4}, "hacer": [{"ventana": {
            "kCGWindowOwnerPID": 300, "kCGWindowLayer": 3, "kCGWindowBounds": {"X": )" +
                               caja[0].dump() + R"(, "Y": 0, "Width": )" + caja[2].dump() +
                               R"(, "Height": 400}}}]}])"));
        const Fallo f = prueba::falloDe([&] { return ordenArrastrar(b.agente, PEDIDO); });
        EXPECT_EQ(f.codigo, "ventana_tulma") << f.mensaje;
        EXPECT_EQ(f.datos, (Json{{"soltado_en_origen", c.enOrigen}, {"soltado_en", c.suelta}}));
        const auto botones = lineas(*b.d, "boton");
        ASSERT_EQ(botones.size(), 2u);
        EXPECT_EQ(botones[1]["punto"], c.suelta);
        EXPECT_EQ(lineas(*b.d, "arrastrar").size(), c.arrastres);
    }
}

}  // namespace
}  // namespace tulma
