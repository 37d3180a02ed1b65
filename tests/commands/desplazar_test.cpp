#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/ayuda.h"
#include "commands/ordenes.h"

namespace tulma {
namespace {

using prueba::Banco;
using prueba::estadoAMano;
using prueba::falloDe;
using prueba::lineas;

// Lector (100) in front: a window at [100, 100, 600, 400] holding a list whose rows are links.
// Visor (200): a window at [800, 100, 200, 200] with no accessible content.
Json escena() {
    return Json::parse(R"({
      "pid_propio": 2, "pid_padre": 1,
      "programas": [
        {"pid": 100, "nombre": "Lector",
         "arbol": {"AXRole": "AXApplication", "AXChildren": [
           {"AXRole": "AXWindow", "id": "ventana", "AXTitle": "Noticias",
            "AXPosition": [100, 100], "AXSize": [600, 400], "AXChildren": [
              {"AXRole": "AXList", "id": "lista", "AXPosition": [100, 100], "AXSize": [300, 400],
               "AXChildren": [
                 {"AXRole": "AXLink", "id": "enlace", "AXTitle": "Portada",
                  "AXPosition": [100, 290], "AXSize": [300, 20]}]}]}]}},
        {"pid": 200, "nombre": "Visor", "arbol": {"AXRole": "AXApplication"}}
      ],
      "ventanas": [
        {"ref": "ventana"},
        {"kCGWindowOwnerPID": 200, "kCGWindowLayer": 0, "kCGWindowAlpha": 1.0,
         "kCGWindowBounds": {"X": 800, "Y": 100, "Width": 200, "Height": 200},
         "kCGWindowName": "Imagen"}
      ]})");
}

std::vector<Json> ruedas(const EscritorioSimulado& d) {
    return lineas(d, "rueda");
}

TEST(Desplazar, SinDestinoDesplazaElCentroDeLaVentanaDelEstado) {
    Banco b(escena());
    estadoAMano(b.agente, *b.d, 100, {"lista"});
    std::vector<std::int64_t> avisos;
    b.agente.progreso = [&](std::string_view, std::int64_t hechos, std::int64_t total) {
        EXPECT_EQ(total, 5);
        avisos.push_back(hechos);
    };
    const Json r = ordenDesplazar(b.agente, Json::object());
    // Between the steps only: none before the first, none after the last.
    EXPECT_EQ(avisos, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(r["punto"], Json::array({400.0, 300.0}));
    EXPECT_EQ(r["programa"]["pid"], 100);
    const auto pasos = ruedas(*b.d);
    ASSERT_EQ(pasos.size(), 5u);
    for (const Json& p : pasos) {
        EXPECT_EQ(p["r1"], -3);
        EXPECT_EQ(p["r2"], 0);
        EXPECT_EQ(p["punto"], Json::array({400.0, 300.0}));
    }
    // One hit-test of the point, then the pointer, 40 ms to settle, and each step preceded by a
    // hit-test of the point again (a window may have come over it) and followed by 25 ms
    // (20 + 5).
    std::vector<std::string> orden;
    for (const Json& l : lineas(*b.d)) {
        if (l["ev"] == "espera") orden.push_back("espera");
        if (l["ev"] == "mover") orden.push_back("mover");
        if (l["ev"] == "rueda") orden.push_back("rueda");
        if (l["ev"] == "dormir") orden.push_back(std::to_string(l["us"].get<int>()));
    }
    std::vector<std::string> esperado = {"espera", "mover", "20000", "20000"};
    for (int i = 0; i < 5; ++i)
        esperado.insert(esperado.end(), {"espera", "rueda", "20000", "5000"});
    EXPECT_EQ(orden, esperado);
}

TEST(Desplazar, CantidadYDireccion) {
    struct Caso {
        Json cantidad;  // null: not given
        Json direccion;
        std::size_t pasos;
        int r1, r2;
    };
    const std::vector<Caso> casos = {
        {100, nullptr, 30, -3, 0}, {0, nullptr, 1, -3, 0},       {-4, nullptr, 1, -3, 0},
        {2.9, nullptr, 2, -3, 0},  {nullptr, nullptr, 5, -3, 0}, {1, "arriba", 1, 3, 0},
        {1, "izquierda", 1, 0, 3}, {1, "derecha", 1, 0, -3},     {1, "lado", 1, -3, 0},
        {1, 7, 1, -3, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cantidad.dump() + " " + c.direccion.dump());
        Banco b(escena());
        estadoAMano(b.agente, *b.d, 100, {"lista"});
        Json pedido = Json::object();
        if (!c.cantidad.is_null()) pedido["cantidad"] = c.cantidad;
        if (!c.direccion.is_null()) pedido["direccion"] = c.direccion;
        ordenDesplazar(b.agente, pedido);
        const auto pasos = ruedas(*b.d);
        ASSERT_EQ(pasos.size(), c.pasos);
        EXPECT_EQ(pasos[0]["r1"], c.r1);
        EXPECT_EQ(pasos[0]["r2"], c.r2);
    }
}

TEST(Desplazar, SinEstadoUtil) {
    {
        Banco b(escena());
        const Fallo f = falloDe([&] { return ordenDesplazar(b.agente, Json::object()); });
        EXPECT_EQ(f.codigo, "estado_viejo");
        EXPECT_EQ(f.mensaje, "Mira la ventana primero.");
    }
    {
        Banco b(escena());
        estadoAMano(b.agente, *b.d, 100, {"lista"});
        const Fallo f = falloDe([&] { return ordenDesplazar(b.agente, {{"estado", "e7"}}); });
        EXPECT_EQ(f.codigo, "estado_viejo");
        EXPECT_EQ(f.mensaje, "Ese estado ya no vale: mira otra vez.");
        EXPECT_TRUE(lineas(*b.d, "mover").empty());
    }
    {
        // A window whose frame is finite but whose centre overflows, and a window-list entry
        // that reaches past the single-precision range: such a point lies outside every screen,
        // so the point check fails with its own refusal, after the snapshot reference passed.
        Banco b(Json::parse(R"({
          "programas": [{"pid": 100, "nombre": "Lector", "arbol": {"AXRole": "AXApplication",
            "AXChildren": [{"AXRole": "AXWindow", "id": "ventana",
                            "AXPosition": [1.7e308, 0], "AXSize": [1.7e308, 100]}]}}],
          "ventanas": [{"kCGWindowOwnerPID": 100, "kCGWindowLayer": 0,
                        "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 1e300, "Height": 100},
                        "elemento": {"ref": "ventana"}}]})"));
        estadoAMano(b.agente, *b.d, 100, {});
        const Fallo f = falloDe([&] { return ordenDesplazar(b.agente, Json::object()); });
        EXPECT_EQ(f.codigo, "sin_programa");
        EXPECT_EQ(f.mensaje, "No sé qué hay en ese punto: mira otra vez.");
        EXPECT_TRUE(lineas(*b.d, "mover").empty());
        EXPECT_TRUE(ruedas(*b.d).empty());
    }
}

// The list's centre shows one of its links: scrolling there is fine (a click would be refused).
TEST(Desplazar, ElementoConUnEnlaceEnSuCentro) {
    Banco b(escena());
    estadoAMano(b.agente, *b.d, 100, {"lista"});
    const Json r = ordenDesplazar(b.agente, {{"n", 1}, {"estado", "e1"}, {"cantidad", 2}});
    EXPECT_EQ(r["punto"], Json::array({250.0, 300.0}));
    const auto pasos = ruedas(*b.d);
    ASSERT_EQ(pasos.size(), 2u);
    EXPECT_EQ(pasos[0]["destino"], "enlace");
}

TEST(Desplazar, PuntoSobreUnaVentanaSinContenidoAccesible) {
    Banco b(escena());
    const Json r =
        ordenDesplazar(b.agente, {{"x", 900}, {"y", 150}, {"pid", 200}, {"cantidad", 1}});
    EXPECT_EQ(r["programa"]["pid"], 200);
    EXPECT_EQ(r["programa"]["nombre"], "Visor");
    EXPECT_EQ(ruedas(*b.d).size(), 1u);
}

TEST(Desplazar, ParadaAMitadConservaLosPasosHechos) {
    prueba::Banco b(escena());
    b.pararTras([](const Evento& e) { return e.clase == Evento::Clase::Rueda; }, 2);
    auto& d = b.d;
    Agente& agente = b.agente;
    estadoAMano(agente, *d, 100, {"lista"});
    const Fallo f = falloDe([&] { return ordenDesplazar(agente, {{"cantidad", 10}}); });
    EXPECT_EQ(f.codigo, "parado");
    EXPECT_EQ(ruedas(*d).size(), 2u);
}

// Lista (300) in front: a window [0, 0, 400, 300] with a scroll area [0, 100, 300, 100] whose
// content moves 10 points a wheel line, holding nine rows of 20 points, each holding a static
// text; with `contrasena`, row 3 holds a password field instead. Visor (200) behind: a window
// [0, 100, 600, 100], over the area once it comes to the front.
Json escenaConFilas(bool contrasena) {
    Json filas = Json::array();
    for (int i = 0; i < 9; ++i) {
        const int y = 100 + 20 * i;
        Json dentro = {{"AXRole", "AXStaticText"},
                       {"AXValue", "Fila " + std::to_string(i)},
                       {"AXPosition", {0, y}},
                       {"AXSize", {300, 20}}};
        if (contrasena && i == 3)
            dentro = {{"AXRole", "AXTextField"},
                      {"AXSubrole", "AXSecureTextField"},
                      {"AXPosition", {0, y}},
                      {"AXSize", {300, 20}}};
        filas.push_back({{"id", "fila" + std::to_string(i)},
                         {"AXRole", "AXRow"},
                         {"AXPosition", {0, y}},
                         {"AXSize", {300, 20}},
                         {"AXChildren", Json::array({dentro})}});
    }
    Json e = Json::parse(R"({
      "pid_propio": 2, "pid_padre": 1,
      "programas": [
        {"pid": 300, "nombre": "Lista", "arbol": {"AXRole": "AXApplication", "AXChildren": [
          {"AXRole": "AXWindow", "id": "ventana", "AXTitle": "Archivos",
           "AXPosition": [0, 0], "AXSize": [400, 300], "AXChildren": [
             {"AXRole": "AXScrollArea", "id": "area", "desplazable": 10,
              "AXPosition": [0, 100], "AXSize": [300, 100]}]}]}},
        {"pid": 200, "nombre": "Visor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
          {"AXRole": "AXWindow", "id": "visor", "AXTitle": "Imagen",
           "AXPosition": [0, 100], "AXSize": [600, 100]}]}}
      ],
      "ventanas": [{"ref": "ventana"}, {"ref": "visor"}]})");
    e["programas"][0]["arbol"]["AXChildren"][0]["AXChildren"][0]["AXChildren"] = filas;
    return e;
}

// A row of a scrolled list: the content moves under the point at every step, so the row hit
// there changes, and every step still goes out.
TEST(Desplazar, UnaFilaDeUnaListaQueSeMueveRecibeTodosLosPasos) {
    Banco b(escenaConFilas(false));
    estadoAMano(b.agente, *b.d, 300, {"fila0"});
    const Json r = ordenDesplazar(b.agente, {{"n", 1}, {"estado", "e1"}, {"cantidad", 3}});
    EXPECT_EQ(r["hecho"], true);
    EXPECT_EQ(r["punto"], Json::array({150.0, 110.0}));
    const auto pasos = ruedas(*b.d);
    ASSERT_EQ(pasos.size(), 3u);
    // The text of row 0, then 30 points further into the content at each step.
    EXPECT_EQ(pasos[0]["destino"], "300/0/0/0/0");
    EXPECT_EQ(pasos[1]["destino"], "300/0/0/2/0");
    EXPECT_EQ(pasos[2]["destino"], "300/0/0/3/0");
}

// A later step is refused for a password field scrolled under the point, or for another
// application's window come over it; the reply says how many steps were done.
TEST(Desplazar, UnPasoPosteriorRechazadoDiceCuantosSeHicieron) {
    const auto comprobar = [](const Fallo& f, const char* codigo, std::int64_t hechos) {
        EXPECT_EQ(f.codigo, codigo);
        EXPECT_EQ(f.datos["pasos_hechos"], hechos);
        EXPECT_EQ(f.mensaje.rfind("He desplazado " + std::to_string(hechos) +
                                      " de 5 pasos y he "
                                      "parado: ",
                                  0),
                  0u)
            << f.mensaje;
    };
    {
        // 30 points a step: after two, row 3's password field lies at the point.
        Banco b(escenaConFilas(true));
        estadoAMano(b.agente, *b.d, 300, {"fila0"});
        const Fallo f = falloDe([&] { return ordenDesplazar(b.agente, {{"n", 1}}); });
        comprobar(f, "campo_seguro", 2);
        EXPECT_EQ(ruedas(*b.d).size(), 2u);
    }
    {
        // After the first step the user clicks the viewer where it shows, so it comes forward.
        Banco b(escenaConFilas(false));
        bool hecho = false;
        b.d->trasPublicarParaPruebas([&](const Evento& e) {
            if (e.clase != Evento::Clase::Rueda || hecho) return;
            hecho = true;
            Evento arriba;
            arriba.clase = Evento::Clase::Raton;
            arriba.raton = TipoRaton::IzquierdoArriba;
            arriba.punto = {500, 150};
            arriba.estadoClic = 1;
            b.d->publicarEvento(arriba);
        });
        estadoAMano(b.agente, *b.d, 300, {"fila0"});
        const Fallo f = falloDe([&] { return ordenDesplazar(b.agente, {{"n", 1}}); });
        comprobar(f, "tapado", 1);
        EXPECT_NE(f.mensaje.find("Visor"), std::string::npos) << f.mensaje;
        EXPECT_EQ(ruedas(*b.d).size(), 1u);
    }
}

}  // namespace
}  // namespace tulma
