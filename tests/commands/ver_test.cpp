// ver: the picture of the last snapshot, through the command table on the simulated desktop.
// The simulated desktop has no pixels; a capture hook hands out a screen image where a test
// needs one, all of it in pure cyan so that any of it that reaches the picture shows.

#include "commands/ver.h"

#include <gtest/gtest.h>

#include "core/fallo.h"
#include "core/parada.h"
#include "dibujo/base64.h"
#include "dibujo/leida.h"
#include "snapshot/escena.h"

namespace tulma {
namespace {

using namespace prueba;

constexpr Color CIAN = 0xFF00FFFF;
constexpr Color CONTRASENA = 0xFF263238;
constexpr int FRANJA = 24;

// Editor (100) in front: its window 800 × 600 at the origin with a button, a field and a
// password field; the calculator (200) has a small window over the editor's bottom right
// corner, listed after it (behind) unless `calculadoraDelante`.
Json escena(bool calculadoraDelante = false) {
    Json clave = nodo("AXTextField", "", 100, 300, 200, 24);
    clave["id"] = "clave";
    clave["AXSubrole"] = "AXSecureTextField";
    clave["AXValue"] = "secreto";
    clave["ajustables"] = {"AXPosition"};
    Json e = escenaEditor(Json::array({nodo("AXButton", "Guardar", 100, 100, 80, 30),
                                       nodo("AXTextField", "Nombre", 100, 200, 200, 24), clave}),
                          {{"ajustables", {"AXPosition", "AXMinimized", "AXMain"}}});
    e["programas"].push_back(R"({"pid": 200, "nombre": "Calculadora", "arbol":
        {"AXRole": "AXApplication", "AXChildren": [{"id": "calculo", "AXRole": "AXWindow",
         "AXTitle": "Cálculo", "AXPosition": [700, 500], "AXSize": [300, 300]}]}})"_json);
    Json ventanas = Json::array({{{"ref", "ventana"}}, {{"ref", "calculo"}}});
    if (calculadoraDelante) std::swap(ventanas[0], ventanas[1]);
    e["ventanas"] = ventanas;
    e["delante"] = 100;
    return e;
}

struct MesaVer : Mesa {
    explicit MesaVer(const Json& e = escena()) : Mesa(e) { agente.ordenEnCurso = 1; }

    Json ver(const Json& pedido = Json::object()) {
        return ejecutarOrden(agente, ordenesDelAgente(), "ver", pedido);
    }
    Leida imagen(const Json& pedido = Json::object()) {
        return releerPng(dibujarEstadoPedido(agente, pedido).png);
    }
    // Every capture answers with cyan pixels at two pixels per point (or `altoFijo` rows), after
    // `durante`.
    void conPixeles(const std::function<void()>& durante = {}, int altoFijo = 0) {
        d->capturaParaPruebas([this, durante, altoFijo](const Rect& r, Imagen& im) {
            ++capturas;
            if (durante) durante();
            im.ancho = static_cast<int>(r.ancho) * 2;
            im.alto = altoFijo > 0 ? altoFijo : static_cast<int>(r.alto) * 2;
            im.pixeles.assign(
                static_cast<std::size_t>(im.ancho) * static_cast<std::size_t>(im.alto), CIAN);
            return true;
        });
    }
    int capturas = 0;
};

Fallo falloDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const Fallo& fallo) {
        return fallo;
    }
    return {};
}

int cuantos(const Leida& p, Color c) {
    return static_cast<int>(std::count(p.im.pixeles.begin(), p.im.pixeles.end(), c));
}

TEST(Ver, SinEstadoOConUnoViejoSeNiega) {
    MesaVer m;
    EXPECT_EQ(falloDe([&] { m.ver(); }).codigo, "estado_viejo");
    m.estado();
    m.estado();
    const Fallo viejo = falloDe([&] { m.ver({{"estado", "e1"}}); });
    EXPECT_EQ(viejo.codigo, "estado_viejo");
    EXPECT_NE(viejo.mensaje.find("e2"), std::string::npos);
    EXPECT_NO_THROW(m.ver({{"estado", "e2"}}));
    EXPECT_NO_THROW(m.ver({{"estado", 2}}));  // not a string: the last snapshot
}

TEST(Ver, LaRespuestaLlevaLaImagenYNoTocaNada) {
    MesaVer m;
    m.estado();
    const auto lineasAntes = m.d->registroParaPruebas().size();
    const Json r = m.ver();
    EXPECT_EQ(r.size(), 6u);
    EXPECT_EQ(r["tamano"], Json::array({800, 600 + FRANJA}));
    // This desktop gives no pixels: the picture is the wireframe, and says so.
    EXPECT_EQ(r["pixeles"], false);
    EXPECT_EQ(r["motivo"], "El escritorio no da los píxeles de la pantalla.");
    EXPECT_EQ(r["escala"], 1);
    EXPECT_EQ(r["caja"], Json::array({0, -FRANJA, 800, 600 + FRANJA}));
    EXPECT_EQ(r["png"].get<std::string>().rfind("iVBORw0KGgo", 0), 0u);
    EXPECT_EQ(m.d->registroParaPruebas().size(), lineasAntes);  // no event, no write
    EXPECT_EQ(m.agente.ultimoEstado->id, "e1");
    // The base64 is the picture itself.
    const auto png = dibujarEstadoPedido(m.agente, {}).png;
    EXPECT_EQ(r["png"], base64(png.data(), png.size()));
}

TEST(Ver, ConPixelesSeVenSalvoLaContrasenaYLoQueTapaOtraVentana) {
    MesaVer m(escena(true));
    m.conPixeles();
    m.estado();
    const Leida p = m.imagen();
    EXPECT_EQ(m.capturas, 1);
    EXPECT_EQ(p.en(400, 100 + FRANJA), CIAN);  // the window's own pixels
    const Json r = m.ver();
    EXPECT_EQ(r["pixeles"], true);
    EXPECT_FALSE(r.contains("motivo"));
    for (int y = 300; y < 324; ++y)
        for (int x = 100; x < 300; ++x) ASSERT_EQ(p.en(x, y + FRANJA), CONTRASENA) << x << "," << y;
    for (int y = 500; y < 600; ++y)
        for (int x = 700; x < 800; ++x) ASSERT_NE(p.en(x, y + FRANJA), CIAN) << x << "," << y;
}

// Wherever the picture cannot vouch that the pixels show only what the snapshot knows, it is
// the wireframe: not one captured pixel reaches it, and the reply says why.
TEST(Ver, SinGarantiasNoHayPixelesYLaRespuestaDicePorQue) {
    Json fuera = escena();
    fuera["programas"][0]["arbol"]["AXChildren"][0]["AXPosition"] = {-100, 0};
    Json sinTamano = escena();
    sinTamano["ventanas"].insert(sinTamano["ventanas"].begin(),
                                 Json{{"kCGWindowOwnerPID", 200}, {"kCGWindowLayer", 0}});
    const struct {
        const char* caso;
        std::function<void(MesaVer&)> cambio;
        const char* motivo;  // a fragment of it
        Json escena = ::tulma::escena();
    } casos[] = {
        {"the window lies partly off the screen", [](MesaVer&) {}, "se sale de la pantalla", fuera},
        {"the capture is not the whole region", [](MesaVer& m) { m.conPixeles({}, 300); },
         "no cubre toda la ventana"},
        {"the walk stopped early", [](MesaVer& m) { m.agente.ultimoEstado->completo = false; },
         "faltarle algún campo de contraseña"},
        {"the window moved",
         [](MesaVer& m) {
             m.d->ponerAtributo(m.d->elementoParaPruebas("ventana"), "AXPosition",
                                Valor::empaquetado(Subtipo::Punto, 50, 50));
         },
         "ya no está donde la vio la foto"},
        {"the window left the list",
         [](MesaVer& m) {
             m.d->ponerAtributo(m.d->elementoParaPruebas("ventana"), "AXMinimized",
                                Valor::deBooleano(true));
         },
         "ya no está donde la vio la foto"},
        {"the password field no longer says where it is",
         [](MesaVer& m) {
             m.d->ponerAtributo(m.d->elementoParaPruebas("clave"), "AXPosition",
                                Valor::deCadena("en ninguna parte"));
         },
         "ya no dice dónde está"},
        {"a window in front does not say its size", [](MesaVer&) {}, "No se sabe qué tapa",
         sinTamano},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        MesaVer m(c.escena);
        m.conPixeles();
        m.estado();
        c.cambio(m);
        const Leida p = m.imagen();
        EXPECT_EQ(cuantos(p, CIAN), 0);
        const Json r = m.ver();
        EXPECT_EQ(r["pixeles"], false);
        EXPECT_NE(r.value("motivo", "").find(c.motivo), std::string::npos) << r.value("motivo", "");
    }
}

TEST(Ver, UnCampoDeContrasenaQueSeMovioSeTapaDondeEstaAhora) {
    MesaVer m;
    m.conPixeles();
    m.estado();
    ASSERT_EQ(m.d->ponerAtributo(m.d->elementoParaPruebas("clave"), "AXPosition",
                                 Valor::empaquetado(Subtipo::Punto, 400, 400)),
              0);
    const Leida p = m.imagen();
    for (const Punto& esquina : {Punto{100, 300}, Punto{400, 400}})
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_NE(
                    p.en(static_cast<int>(esquina.x) + x, static_cast<int>(esquina.y) + y + FRANJA),
                    CIAN);
}

TEST(Ver, UnaVentanaQueSePoneDelanteDuranteLaCapturaSeBorra) {
    MesaVer m;
    m.conPixeles([&] { m.d->activarAplicacion(200, OpcionActivacion::Normal); });
    m.estado();
    const Leida p = m.imagen();
    EXPECT_EQ(p.en(400, 100 + FRANJA), CIAN);
    for (int y = 500; y < 600; ++y)
        for (int x = 700; x < 800; ++x) ASSERT_NE(p.en(x, y + FRANJA), CIAN) << x << "," << y;
}

TEST(Ver, UnaParadaDuranteLaCapturaLaAcaba) {
    MesaVer m;
    m.conPixeles([&] { cancelarOrden(m.agente, 1); });
    m.estado();
    EXPECT_EQ(falloDe([&] { m.ver(); }).codigo, "parado");
}

}  // namespace
}  // namespace tulma
