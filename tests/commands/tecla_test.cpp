#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/ayuda.h"
#include "commands/ordenes.h"
#include "commands/tabla.h"

namespace tulma {
namespace {

using prueba::Banco;
using prueba::estadoAMano;
using prueba::falloDe;
using prueba::lineas;
using prueba::pulsaciones;

// Editor (100) in front: a window with campo (focused), otro and clave (password field); a menu
// bar whose item "archivo" may be selected. Navegador (200) behind.
Json escena() {
    return Json::parse(R"({
      "pid_propio": 2, "pid_padre": 1,
      "programas": [
        {"pid": 100, "nombre": "Editor",
         "arbol": {"AXRole": "AXApplication", "id": "app", "AXFocusedUIElement": {"ref": "campo"},
           "AXMenuBar": {"ref": "barra"},
           "AXChildren": [
             {"AXRole": "AXMenuBar", "id": "barra", "AXChildren": [
               {"AXRole": "AXMenuBarItem", "id": "archivo", "AXTitle": "Archivo", "AXSelected": false,
                "AXChildren": [{"AXRole": "AXMenu", "id": "menu", "AXChildren": [
                  {"AXRole": "AXMenuItem", "id": "abrir", "AXTitle": "Abrir"}]}]}]},
             {"AXRole": "AXWindow", "id": "ventana", "AXTitle": "Notas",
              "AXPosition": [0, 30], "AXSize": [800, 600], "AXChildren": [
                {"AXRole": "AXTextField", "id": "campo", "AXValue": "",
                 "AXPosition": [10, 40], "AXSize": [300, 30], "AXChildren": [
                   {"AXRole": "AXGroup", "id": "dentro", "AXPosition": [12, 42], "AXSize": [10, 10]}]},
                {"AXRole": "AXTextField", "id": "otro", "AXValue": "",
                 "AXPosition": [10, 80], "AXSize": [300, 30]},
                {"AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "id": "clave",
                 "AXPosition": [10, 120], "AXSize": [300, 30]}]}]}},
        {"pid": 200, "nombre": "Navegador",
         "arbol": {"AXRole": "AXApplication", "AXChildren": [
           {"AXRole": "AXWindow", "id": "vnav", "AXPosition": [900, 0], "AXSize": [400, 400]}]}}
      ]})");
}

std::vector<int> codigos(const EscritorioSimulado& d) {
    std::vector<int> salida;
    for (const Json& t : pulsaciones(d, "tecla")) salida.push_back(t["codigo"]);
    return salida;
}

TEST(Tecla, MenuAbiertoFrenaIntroYEspacioPeroNoEscape) {
    // Three ways a menu shows itself: a selected menu bar item, the focus on a menu item, a
    // menu hanging from the application.
    const std::vector<Json> escenas = [] {
        std::vector<Json> v;
        Json e = escena();
        e["programas"][0]["arbol"]["AXChildren"][0]["AXChildren"][0]["AXSelected"] = true;
        v.push_back(e);
        e = escena();
        e["programas"][0]["arbol"]["AXFocusedUIElement"] = {{"ref", "abrir"}};
        v.push_back(e);
        e = escena();
        e["programas"][0]["arbol"]["AXChildren"].push_back(
            Json::parse(R"({"AXRole": "AXMenu", "id": "contextual"})"));
        v.push_back(e);
        return v;
    }();
    for (std::size_t i = 0; i < escenas.size(); ++i) {
        SCOPED_TRACE(i);
        for (const char* tecla : {"intro", "intro_numerico", "espacio"}) {
            Banco b(escenas[i]);
            const Fallo f = falloDe([&] { return ordenTecla(b.agente, {{"tecla", tecla}}); });
            EXPECT_EQ(f.codigo, "menu_abierto") << tecla;
            EXPECT_TRUE(codigos(*b.d).empty());
        }
        Banco b(escenas[i]);
        EXPECT_EQ(ordenTecla(b.agente, {{"tecla", "escape"}})["hecho"], true);
        EXPECT_EQ(codigos(*b.d), std::vector<int>{53});
    }
}

TEST(Tecla, Veces) {
    struct Caso {
        const char* tecla;
        Json veces;       // null: not given
        int pulsaciones;  // -1: refused with "datos"
    };
    const std::vector<Caso> casos = {
        {"abajo", 50, 20},  {"abajo", 0, 1},   {"abajo", -3, 1},          {"abajo", 2.9, 2},
        {"espacio", 2, -1}, {"intro", 25, -1}, {"intro_numerico", 3, -1}, {"espacio", 1, 1},
        {"espacio", 0, 1},  {"intro", -3, 1},  {"intro", nullptr, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tecla) + " " + c.veces.dump());
        Banco b(escena());
        Json pedido = {{"tecla", c.tecla}};
        if (!c.veces.is_null()) pedido["veces"] = c.veces;
        if (c.pulsaciones < 0) {
            const Fallo f = falloDe([&] { return ordenTecla(b.agente, pedido); });
            EXPECT_EQ(f.codigo, "datos");
            EXPECT_EQ(f.mensaje,
                      "Intro y Espacio se pulsan de una en una: cada vez se comprueba qué pulsan.");
            EXPECT_TRUE(codigos(*b.d).empty());
            continue;
        }
        const Json r = ordenTecla(b.agente, pedido);
        EXPECT_EQ(r["programa"]["pid"], 100);
        EXPECT_EQ(static_cast<int>(codigos(*b.d).size()), c.pulsaciones);
        // 40 ms between presses, none after the last.
        int esperas = 0;
        for (const Json& l : lineas(*b.d, "dormir"))
            if (l["us"] == 20000) ++esperas;
        EXPECT_EQ(esperas, 2 * (c.pulsaciones - 1));
    }
}

TEST(Tecla, FocoEvaluado) {
    struct Caso {
        Json pedido;
        bool pasa;
    };
    const std::vector<Caso> casos = {
        {{{"tecla", "a"}, {"sin_enfocado", true}}, false},
        {{{"tecla", "a"}, {"sin_enfocado", 1}}, true},  // not the boolean true
        {{{"tecla", "a"}, {"n_enfocado", 1}}, true},
        {{{"tecla", "a"}, {"n_enfocado", 2}}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido.dump());
        Banco b(escena());
        estadoAMano(b.agente, *b.d, 100, {"campo", "otro"});
        if (c.pasa) {
            EXPECT_EQ(ordenTecla(b.agente, c.pedido)["hecho"], true);
            EXPECT_EQ(codigos(*b.d), std::vector<int>{0});
        } else {
            const Fallo f = falloDe([&] { return ordenTecla(b.agente, c.pedido); });
            EXPECT_EQ(f.codigo, "cambiado");
            EXPECT_EQ(f.mensaje,
                      "El foco ha cambiado desde que se miró la ventana: no he pulsado nada. Mira "
                      "otra vez con pc_ver_ventana.");
            EXPECT_TRUE(codigos(*b.d).empty());
        }
    }
}

// Between two presses the application leaves the front, or the focus lands in a password
// field: the next press is not made.
TEST(Tecla, CambioEntrePulsaciones) {
    struct Caso {
        const char* efecto;
        const char* codigo;
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        {R"({"delante": 200})", "sin_foco", "El programa ya no está delante: he parado."},
        {R"({"enfocar": "clave"})", "campo_seguro",
         "El cursor está en un campo de contraseña: Tulma no escribe ahí."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.efecto);
        Json e = escena();
        e["reacciones"] = Json::array({{{"cuando", {{"tecla", 48}, {"n", 1}}},
                                        {"hacer", Json::array({Json::parse(c.efecto)})}}});
        Banco b(e);
        const Fallo f = falloDe([&] {
            return ordenTecla(b.agente, {{"tecla", "tab"}, {"veces", 5}});
        });
        EXPECT_EQ(f.codigo, c.codigo);
        EXPECT_EQ(f.mensaje, c.mensaje);
        EXPECT_EQ(codigos(*b.d), std::vector<int>{48});
        // The key that went out is told, so it is not pressed again.
        EXPECT_EQ(f.datos.value("pulsadas", 0), 1) << f.datos.dump();
    }
}

// The last key moves the focus into a password field: it went out, and the reply says so.
TEST(Tecla, LaUltimaTeclaLlevaAUnCampoSeguroYSeCuenta) {
    Json e = escena();
    e["reacciones"] = Json::array({{{"cuando", {{"tecla", 48}, {"n", 1}}},
                                    {"hacer", Json::array({{{"enfocar", "clave"}}})}}});
    Banco b(e);
    const Fallo f = falloDe([&] { return ordenTecla(b.agente, {{"tecla", "tab"}}); });
    EXPECT_EQ(f.codigo, "campo_seguro");
    EXPECT_EQ(f.datos.value("pulsadas", 0), 1) << f.datos.dump();
    EXPECT_EQ(codigos(*b.d), std::vector<int>{48});
}

TEST(Tecla, ComprobacionesAntesDePulsar) {
    struct Caso {
        Json escena;
        Json pedido;
        const char* codigo;
        const char* mensaje;
    };
    Json sinPermiso = escena();
    sinPermiso["confiable"] = false;
    Json nadieDelante = escena();
    nadieDelante["delante"] = nullptr;
    nadieDelante["foco_sistema"] = nullptr;
    nadieDelante["ventanas"] = Json::array();
    Json enClave = escena();
    enClave["programas"][0]["arbol"]["AXFocusedUIElement"] = {{"ref", "clave"}};
    Json noViene = escena();
    noViene["delante"] = 200;
    noViene["programas"][0]["se_activa"] = false;
    const std::vector<Caso> casos = {
        // Resolution comes before the permission.
        {sinPermiso, {{"tecla", "nada"}}, "tecla_desconocida", "No conozco la tecla «nada»."},
        {sinPermiso, {{"tecla", "a"}}, "sin_permiso", "Falta el permiso de Accesibilidad."},
        {escena(), {{"codigo", 36}}, "datos", "Falta la tecla."},
        {nadieDelante, {{"tecla", "a"}}, "sin_programa", "No hay ningún programa abierto delante."},
        {enClave,
         {{"tecla", "a"}},
         "campo_seguro",
         "El cursor está en un campo de contraseña: Tulma no escribe ahí."},
        {noViene,
         {{"tecla", "a"}, {"estado", "e1"}},
         "sin_foco",
         "No he podido poner delante el programa. Usa pc_enfocar_ventana o haz clic en su "
         "ventana."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido.dump());
        Banco b(c.escena);
        estadoAMano(b.agente, *b.d, 100, {"campo"});
        const Fallo f =
            falloDe([&] { return ejecutarOrden(b.agente, ordenesDelAgente(), "tecla", c.pedido); });
        EXPECT_EQ(f.codigo, c.codigo);
        EXPECT_EQ(f.mensaje, c.mensaje);
        EXPECT_TRUE(codigos(*b.d).empty());
    }
}

TEST(Tecla, ParadaEntrePulsacionesDejaLasHechas) {
    prueba::Banco b(escena());
    b.pararTras([](const Evento& e) { return e.clase == Evento::Clase::Tecla && e.abajo; }, 3);
    auto& d = b.d;
    Agente& agente = b.agente;
    const Fallo f = falloDe([&] {
        return ordenTecla(agente, {{"tecla", "abajo"}, {"veces", 10}});
    });
    EXPECT_EQ(f.codigo, "parado");
    EXPECT_EQ(codigos(*d), (std::vector<int>{125, 125, 125}));
}

}  // namespace
}  // namespace tulma
