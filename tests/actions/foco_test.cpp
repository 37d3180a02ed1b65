#include "actions/foco.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/ayuda.h"

namespace tulma {
namespace {

using prueba::Banco;
using prueba::estadoAMano;
using prueba::falloDe;
using prueba::lineas;

// Editor (100), in front:
//   ventana > formulario > grupo > caja > campo > editor      (campo: a text field)
//           > busqueda (search field, subrole)   > clave (password)   > texto (static text)
// Lento (200): comes to the front 300 ms after being asked. Terco (300): never does.
Json escena() {
    return Json::parse(R"({
      "pid_propio": 2, "pid_padre": 1,
      "programas": [
        {"pid": 100, "nombre": "Editor",
         "arbol": {"AXRole": "AXApplication", "AXFocusedUIElement": {"ref": "campo"}, "AXChildren": [
           {"AXRole": "AXWindow", "id": "ventana", "AXPosition": [0, 0], "AXSize": [800, 600],
            "AXChildren": [
              {"AXRole": "AXGroup", "id": "formulario", "AXChildren": [
                {"AXRole": "AXGroup", "id": "grupo", "AXChildren": [
                  {"AXRole": "AXGroup", "id": "caja", "AXChildren": [
                    {"AXRole": "AXTextField", "id": "campo", "AXChildren": [
                      {"AXRole": "AXGroup", "id": "editor", "AXChildren": [
                        {"AXRole": "AXGroup", "id": "n1", "AXChildren": [
                          {"AXRole": "AXGroup", "id": "n2", "AXChildren": [
                            {"AXRole": "AXGroup", "id": "n3", "AXChildren": [
                              {"AXRole": "AXGroup", "id": "n4"}]}]}]}]}]}]}]}]},
              {"AXRole": "AXTextField", "AXSubrole": "AXSearchField", "id": "busqueda"},
              {"AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "id": "clave"},
              {"AXRole": "AXSecureTextField", "id": "clave2"},
              {"AXRole": "AXStaticText", "id": "texto"}]}]}},
        {"pid": 200, "nombre": "Lento", "se_activa": 300},
        {"pid": 300, "nombre": "Terco", "se_activa": false}
      ]})");
}

TEST(Foco, ProgramaDelante) {
    Banco b(escena());
    EXPECT_TRUE(programaDelanteEs(b.agente, 100));
    EXPECT_FALSE(programaDelanteEs(b.agente, 200));
    // Both sources must name it: keys go to the workspace's front application, the checks read
    // the system-wide focused one. Without a focused application nothing is in front.
    for (const Json& foco : {Json(nullptr), Json(100)}) {
        Json e = escena();
        e["foco_sistema"] = foco;
        e["delante"] = 200;
        Banco c(e);
        EXPECT_FALSE(programaDelanteEs(c.agente, 200));
        EXPECT_FALSE(programaDelanteEs(c.agente, 100));
    }
}

TEST(Foco, Activar) {
    {
        Banco b(escena());
        EXPECT_TRUE(activar(b.agente, 100));
        EXPECT_TRUE(lineas(*b.d, "poner").empty());
        EXPECT_TRUE(lineas(*b.d, "activar").empty());
    }
    {
        Banco b(escena());
        EXPECT_TRUE(activar(b.agente, 200));
        EXPECT_TRUE(programaDelanteEs(b.agente, 200));
        const auto activaciones = lineas(*b.d, "activar");
        ASSERT_EQ(activaciones.size(), 1u);
        EXPECT_EQ(activaciones[0]["opciones"], 2);
        // 300 ms: eight waits of 40 ms, in slices of 20.
        EXPECT_EQ(lineas(*b.d, "dormir").size(), 16u);
    }
    // The front is tested once more after the 20th wait: an application that takes exactly the
    // 800 ms of waiting still counts as brought forward.
    for (const auto& [retraso, delante] :
         std::vector<std::pair<int, bool>>{{800, true}, {801, false}}) {
        SCOPED_TRACE(retraso);
        Json e = escena();
        e["programas"][1]["se_activa"] = retraso;
        Banco b(e);
        EXPECT_EQ(activar(b.agente, 200), delante);
        EXPECT_EQ(lineas(*b.d, "dormir").size(), 40u);
    }
    {
        Banco b(escena());
        EXPECT_FALSE(activar(b.agente, 300));
        const auto escrituras = lineas(*b.d, "poner");
        ASSERT_EQ(escrituras.size(), 1u);
        EXPECT_EQ(escrituras[0]["atributo"], "AXFrontmost");
        EXPECT_EQ(lineas(*b.d, "dormir").size(), 40u);
    }
    {
        Banco b(escena());
        b.agente.paradaHasta.poner(1);
        EXPECT_EQ(falloDe([&] { return Json(activar(b.agente, 300)); }).codigo, "parado");
    }
}

// The workspace's front application as AppKit shows it: it catches up with the desktop only at
// a turn of the main loop, while the system-wide focused application answers live. Notas (200)
// is behind Editor (100) when each command starts; each brings it forward, is judged by both
// sources after a turn of the loop, and types into it.
TEST(Foco, DelanteCongeladoEntreTrabajos) {
    const auto banco = [] {
        Json e = escena();
        e["delante_congelado"] = true;
        e["programas"][1] = Json::parse(R"({"pid": 200, "nombre": "Notas",
          "arbol": {"AXRole": "AXApplication", "AXFocusedUIElement": {"ref": "nota"},
            "AXChildren": [{"AXRole": "AXWindow", "id": "vnotas", "AXPosition": [900, 0],
              "AXSize": [400, 300], "AXChildren": [
                {"AXRole": "AXTextArea", "id": "nota", "AXValue": "",
                 "AXPosition": [910, 40], "AXSize": [300, 200]}]}]}})");
        return std::make_unique<Banco>(e);
    };
    // The reply, or the refusal's code.
    const auto orden = [](Banco& b, const char* nombre, const Json& pedido) {
        try {
            return ejecutarOrden(b.agente, ordenesDelAgente(), nombre, pedido);
        } catch (const Fallo& f) {
            return Json::object({{"codigo", f.codigo}});
        }
    };
    {
        auto b = banco();
        const Json r = orden(*b, "enfocar", {{"pid", 200}});
        EXPECT_EQ(r["hecho"], true) << r.dump();
        EXPECT_EQ(b->d->aplicacionDelante()->pid, 200);
    }
    {
        auto b = banco();
        estadoAMano(b->agente, *b->d, 200, {"nota"}, "vnotas");
        const Json r = orden(*b, "tecla", {{"estado", "e1"}, {"tecla", "intro"}});
        EXPECT_EQ(r["hecho"], true) << r.dump();
        EXPECT_EQ(prueba::valorCampo(*b->d, "nota"), "\n");
    }
    {
        auto b = banco();
        estadoAMano(b->agente, *b->d, 200, {"nota"}, "vnotas");
        const Json r = orden(*b, "escribir", {{"estado", "e1"}, {"n", 1}, {"texto", "hola"}});
        EXPECT_EQ(r["hecho"], true) << r.dump();
        EXPECT_EQ(prueba::valorCampo(*b->d, "nota"), "hola");
    }
}

TEST(Foco, PidDestino) {
    struct Caso {
        Json pedido;
        bool conEstados;  // two snapshots taken, the last e2, of Terco (300)
        Pid pid;          // 0: fails with `mensaje`
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        {{{"estado", "e2"}}, true, 300, ""},
        {{{"estado", "e1"}}, true, 0, "Ese estado ya no vale (el último es e2): mira otra vez."},
        {{{"estado", "e1"}},
         false,
         0,
         "Ese estado ya no vale (el último es ninguno): mira otra vez."},
        {{{"estado", 2}}, true, 100, ""},
        {Json::object(), false, 100, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido.dump());
        Banco b(escena());
        if (c.conEstados) {
            estadoAMano(b.agente, *b.d, 100, {"campo"});
            estadoAMano(b.agente, *b.d, 300, {});
        }
        if (c.pid != 0) {
            EXPECT_EQ(pidDestino(b.agente, c.pedido), c.pid);
        } else {
            const Fallo f = falloDe([&] { return Json(pidDestino(b.agente, c.pedido)); });
            EXPECT_EQ(f.codigo, "estado_viejo");
            EXPECT_EQ(f.mensaje, c.mensaje);
        }
    }
    Json e = escena();
    e["delante"] = nullptr;
    e["foco_sistema"] = nullptr;
    e["ventanas"] = Json::array();
    Banco b(e);
    const Fallo f = falloDe([&] { return Json(pidDestino(b.agente, Json::object())); });
    EXPECT_EQ(f.codigo, "sin_programa");
    EXPECT_EQ(f.mensaje, "No hay ningún programa abierto delante.");
}

TEST(Foco, CampoConFoco) {
    struct Caso {
        Json foco;             // the application's AXFocusedUIElement
        const char* esperado;  // "": none; "!": campo_seguro
    };
    const std::vector<Caso> casos = {
        {{{"ref", "busqueda"}}, "busqueda"}, {{{"ref", "clave"}}, "!"},
        {{{"ref", "clave2"}}, "!"},          {nullptr, ""},
        {"no es un elemento", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.foco.dump());
        Json e = escena();
        if (c.foco.is_null()) {
            e["programas"][0]["arbol"].erase("AXFocusedUIElement");
        } else {
            e["programas"][0]["arbol"]["AXFocusedUIElement"] = c.foco;
        }
        Banco b(e);
        if (std::string(c.esperado) == "!") {
            const Fallo f = falloDe([&] { return Json(bool(campoConFoco(b.agente, 100))); });
            EXPECT_EQ(f.codigo, "campo_seguro");
            EXPECT_EQ(f.mensaje, "El cursor está en un campo de contraseña: Tulma no escribe ahí.");
        } else if (std::string(c.esperado).empty()) {
            EXPECT_FALSE(campoConFoco(b.agente, 100));
        } else {
            EXPECT_EQ(campoConFoco(b.agente, 100), b.d->elementoParaPruebas(c.esperado));
        }
    }
}

TEST(Foco, MismoCampo) {
    Banco b(escena());
    auto el = [&](const char* id) { return b.d->elementoParaPruebas(id); };
    EXPECT_TRUE(mismoCampo(b.agente, el("campo"), el("editor")));
    EXPECT_TRUE(mismoCampo(b.agente, el("editor"), el("campo")));
    EXPECT_TRUE(mismoCampo(b.agente, el("n3"), el("campo")));   // fourth ancestor
    EXPECT_FALSE(mismoCampo(b.agente, el("n4"), el("campo")));  // fifth
    EXPECT_FALSE(mismoCampo(b.agente, el("campo"), el("n4")));
    EXPECT_FALSE(mismoCampo(b.agente, el("campo"), el("busqueda")));
}

TEST(Foco, ComprobarFocoEvaluado) {
    struct Caso {
        const char* ahora;  // "": nothing
        const char* antes;
        bool sinFoco;
        bool pasa;
    };
    const std::vector<Caso> casos = {
        {"", "", true, true},
        {"campo", "", true, false},
        {"texto", "", true, true},
        {"campo", "", false, true},
        {"", "campo", false, false},
        {"", "campo", true, false},
        {"campo", "campo", false, true},
        {"editor", "campo", false, false},     // inside, but neither editable nor of its role
        {"campo", "formulario", false, true},  // editable, inside what had the focus
        {"n3", "editor", false, true},         // same role, three levels up
        {"n4", "caja", false, false},          // same role, six levels up
        {"busqueda", "campo", false, false},
    };
    Banco b(escena());
    auto el = [&](const char* id) {
        return std::string(id).empty() ? Elemento() : b.d->elementoParaPruebas(id);
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ahora) + " / " + c.antes);
        if (c.pasa) {
            EXPECT_NO_THROW(comprobarFocoEvaluado(b.agente, el(c.ahora), el(c.antes), c.sinFoco));
        } else {
            const Fallo f = falloDe([&] {
                comprobarFocoEvaluado(b.agente, el(c.ahora), el(c.antes), c.sinFoco);
                return Json();
            });
            EXPECT_EQ(f.codigo, "cambiado");
        }
    }
}

TEST(Foco, ElementoDeN) {
    Banco b(escena());
    EXPECT_FALSE(elementoDeN(b.agente, {{"n", 1}}, "n_enfocado"));
    estadoAMano(b.agente, *b.d, 100, {"campo", "busqueda"});
    EXPECT_EQ(elementoDeN(b.agente, {{"n", 1}, {"n_enfocado", 2}}, "n_enfocado"),
              b.d->elementoParaPruebas("busqueda"));
    const Fallo f = falloDe([&] {
        return Json(bool(elementoDeN(b.agente, {{"n_enfocado", 9}}, "n_enfocado")));
    });
    EXPECT_EQ(f.codigo, "n_no_existe");
    EXPECT_EQ(f.mensaje, "No hay ningún elemento 9 en el último estado.");
}

}  // namespace
}  // namespace tulma
