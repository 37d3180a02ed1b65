// ver on a private X desktop: the picture of real GTK 3 windows (gtk3-widget-factory and the
// test window with its password entry) over the X server's own pixels. The private screen must
// hold gtk3-widget-factory's whole window (1366 x 741 here): a window partly off the screen is
// drawn as the wireframe, which the first test would report.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "dibujo/lienzo.h"
#include "escritorio.h"
#include "suite_escritorio.h"
#include "vista_prueba.h"

namespace tulma {
namespace {

using nlohmann::json;
using pruebas::desdeBase64;
using pruebas::Vista;

class VerLinuxTest : public pruebas::SuiteEnEscritorio<VerLinuxTest> {
protected:
    static void SetUpTestSuite() { arrancarSuite({TULMA_VENTANA_PRUEBA, "gtk3-widget-factory"}); }

    // The snapshot of the application brought to the front, and its picture.
    std::pair<json, Vista> mirar(const std::string& programa) {
        EXPECT_TRUE(pedir({{"orden", "enfocar"}, {"programa", programa}}).value("ok", false));
        const json e = pedir({{"orden", "estado"}, {"programa", programa}, {"max_elementos", 300}});
        EXPECT_TRUE(e.value("ok", false)) << e.dump();
        const json r = pedir({{"orden", "ver"}, {"estado", e.value("estado", "")}});
        EXPECT_TRUE(r.value("ok", false)) << r.dump().substr(0, 300);
        Vista v;
        const auto png = desdeBase64(r.value("png", ""));
        if (auto im = leerPng(png.data(), png.size())) v.im = std::move(*im);
        EXPECT_EQ(v.im.ancho, r["tamano"][0].get<int>());
        v.x0 = r["caja"][0].get<double>();
        v.y0 = r["caja"][1].get<double>();
        v.escala = r["escala"].get<double>();
        return {e, v};
    }
};

// The picture shows the X server's pixels, and each numbered button's box sits on its widget:
// inside the box's outline there are pixels other than the window's background.
TEST_F(VerLinuxTest, LasCajasDeLosBotonesCaenSobreSusBotones) {
    const auto [e, v] = mirar("gtk3-widget-factory");
    ASSERT_GT(v.im.ancho, 0);
    const json& ventana = e["ventana"]["caja"];
    const double vx = ventana[0], vy = ventana[1], vw = ventana[2], vh = ventana[3];
    // The window's background: the commonest colour of its area.
    std::map<Color, int> cuenta;
    for (double y = vy + 1; y < vy + vh - 1; y += 3)
        for (double x = vx + 1; x < vx + vw - 1; x += 3) ++cuenta[v.en(x, y)];
    Color fondo = 0;
    int mas = 0;
    for (const auto& [c, n] : cuenta)
        if (n > mas) fondo = c, mas = n;
    // The wireframe's own background would mean the picture had no pixels.
    ASSERT_NE(fondo, 0xFFF5F5F5u) << "the wireframe, not the server's pixels";

    int botones = 0;
    for (const json& el : e["elementos"]) {
        if (el.value("rol", "") != "AXButton" || el.value("nombre", "").empty()) continue;
        const json& c = el["caja"];
        const double x = c[0], y = c[1], w = c[2], h = c[3];
        if (w < 16 || h < 12) continue;
        int distintos = 0;  // inside the 2-pixel outline and the label's corner
        for (double py = y + 4; py < y + h - 4; py += 1)
            for (double px = x + 4; px < x + w - 4; px += 1) distintos += v.en(px, py) != fondo;
        EXPECT_GT(distintos, 0) << el.dump();
        if (++botones == 6) break;
    }
    EXPECT_GE(botones, 3) << e.dump().substr(0, 500);
}

TEST_F(VerLinuxTest, LaContrasenaEsUnBloqueMacizo) {
    const auto [e, v] = mirar("ventana-prueba");
    ASSERT_GT(v.im.ancho, 0);
    std::optional<json> clave;
    for (const json& el : e["elementos"])
        if (el.value("seguro", false)) clave = el;
    ASSERT_TRUE(clave) << e.dump();
    const json& c = (*clave)["caja"];
    const Color bloque = v.en(c[0].get<double>() + c[2].get<double>() / 2,
                              c[1].get<double>() + c[3].get<double>() / 2);
    EXPECT_EQ(bloque, 0xFF263238u);
    for (double y = c[1].get<double>() + 1; y < c[1].get<double>() + c[3].get<double>() - 1; ++y)
        for (double x = c[0].get<double>() + 30; x < c[0].get<double>() + c[2].get<double>() - 1;
             ++x)
            ASSERT_EQ(v.en(x, y), bloque) << x << "," << y;
}

}  // namespace
}  // namespace tulma
