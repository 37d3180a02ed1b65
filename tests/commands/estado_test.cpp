#include <gtest/gtest.h>

#include "commands/ordenes.h"
#include "core/fallo.h"
#include "snapshot/escena.h"

namespace tulma {
namespace {

using namespace prueba;
using Nombres = std::vector<std::string>;

Json conHijos(Json n, Json hijos) {
    n["AXChildren"] = std::move(hijos);
    return n;
}

// ventana
// ├── AXButton ""            ── AXStaticText "Guardar"        (the button takes the text)
// ├── AXButton "Oculto" 0×0  ── AXStaticText "Suelto"         (no owner: a text of its own)
// ├── AXButton "Fuera"       ── AXButton 0×0 ── AXStaticText "Dentro"
// └── AXLink "Enlace"        ── AXStaticText "Enlace"         (its own name, not said twice)
TEST(Recorrido, LosDuenosRecibenElTextoDeDentro) {
    Mesa m(escenaEditor(Json::array({
        conHijos(nodo("AXButton", "", 10, 10), {texto("Guardar", 12, 12)}),
        conHijos(nodo("AXButton", "Oculto", 10, 40, 0, 0), {texto("Suelto", 10, 40)}),
        conHijos(nodo("AXButton", "Fuera", 10, 70, 200, 40),
                 {conHijos(nodo("AXButton", "", 10, 70, 0, 0), {texto("Dentro", 12, 72)})}),
        conHijos(nodo("AXLink", "Enlace", 10, 120, 100, 20), {texto("Enlace", 10, 120)}),
    })));
    const Json r = m.estado();
    EXPECT_EQ(nombres(r["elementos"]), (Nombres{"Guardar", "Suelto", "Fuera Dentro", "Enlace"}));
    EXPECT_EQ(r["elementos"][1]["rol"], "AXStaticText");
    const auto& h = m.agente.ultimoEstado->huellas;
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].nombreBase, "");
    EXPECT_EQ(h[0].textoHijos, "Guardar");
    EXPECT_TRUE(h[0].compararHijos);
    EXPECT_EQ(h[1].nombreBase, "Suelto");
    EXPECT_FALSE(h[1].compararHijos);
    EXPECT_EQ(h[2].nombreBase, "Fuera");
    EXPECT_EQ(h[2].textoHijos, "Dentro");
    EXPECT_EQ(h[2].recorte, (Rect{-2, -2, 804, 604}));
    EXPECT_EQ(h[2].profundidad, 1);
}

// A container that refuses AXChildren in the batch read but gives them by range keeps its
// subtree; a button refusing the same way is not asked again.
TEST(Recorrido, HijosSoloPorRango) {
    Json grupo =
        conHijos(nodo("AXGroup", "", 0, 0, 300, 100),
                 {nodo("AXButton", "Dentro", 10, 10),
                  conHijos(nodo("AXButton", "Boton", 10, 40), {texto("Perdido", 12, 42)})});
    grupo["hijos_solo_por_rango"] = true;
    grupo["AXChildren"][1]["hijos_solo_por_rango"] = true;
    Mesa m(escenaEditor(Json::array({grupo})));
    const Json r = m.estado();
    EXPECT_EQ(nombres(r["elementos"]), (Nombres{"Dentro", "Boton"}));
}

// What lies inside a password field (an editor holding the secret, a text showing it) is never
// read into the reply: the field is listed, nothing below it is.
TEST(Recorrido, NadaDeDentroDeUnCampoDeContrasena) {
    Json campo = nodo("AXTextField", "Clave", 10, 10, 200, 30);
    campo["AXSubrole"] = "AXSecureTextField";
    Json editor = nodo("AXTextField", "", 12, 12, 190, 26);
    editor["AXValue"] = "hunter2";
    campo["AXChildren"] = Json::array({editor, texto("hunter2", 14, 14)});
    Mesa m(escenaEditor(Json::array({campo})));
    const Json r = m.estado();
    EXPECT_EQ(nombres(r["elementos"]), (Nombres{"Clave"}));
    EXPECT_EQ(r.dump().find("hunter2"), std::string::npos) << r.dump();
}

TEST(Recorrido, AreaDeDesplazamientoRecortaYNombraLosBotonesFuera) {
    Json area = nodo("AXScrollArea", "", 0, 0, 300, 100);
    area["AXChildren"] = Json::array({
        nodo("AXButton", "Visible", 10, 10),
        conHijos(nodo("AXButton", "Lejos", 10, 300), {texto("Nunca", 10, 300)}),
        nodo("AXLink", "  Enlace lejano\n", 10, 400),
        [] {
            Json n = nodo("AXButton", "", 10, 500);
            n["AXDescription"] = "Por descripción";
            return n;
        }(),
        texto("Texto lejano", 10, 600),
        nodo("AXButton", "Sin tamaño", 10, 700, 0, 0),
    });
    Mesa m(escenaEditor(Json::array({area})));
    const Json r = m.estado();
    EXPECT_EQ(nombres(r["elementos"]), Nombres{"Visible"});
    EXPECT_EQ(r["botones_fuera"], (Json{"Lejos", "Enlace lejano", "Por descripción"}));
    EXPECT_EQ(r["visitados"], 8);  // window, area, its six children; nothing below "Lejos"
    EXPECT_TRUE(r["completo"]);
}

// A menu bar held in a scroll area of its own height, one menu open: the menu's items are drawn
// in a popup below the area and are listed; a button below the area stays out of view.
TEST(Recorrido, ElMenuAbiertoNoLoRecortaLaBarra) {
    Json menu = nodo("AXMenuBarItem", "Archivo", 0, 0, 60, 25);
    menu["AXChildren"] = Json::array({conHijos(nodo("AXMenu", "", 0, 25, 200, 50),
                                               {nodo("AXMenuItem", "Abrir", 0, 25, 200, 25),
                                                nodo("AXMenuItem", "Cerrar", 0, 50, 200, 25)})});
    Json area = nodo("AXScrollArea", "", 0, 0, 800, 25);
    area["AXChildren"] = Json::array({conHijos(nodo("AXMenuBar", "", 0, 0, 800, 25), {menu}),
                                      nodo("AXButton", "Debajo", 10, 300)});
    Mesa m(escenaEditor(Json::array({area})));
    const Json r = m.estado();
    EXPECT_EQ(nombres(r["elementos"]), (Nombres{"Archivo", "Abrir", "Cerrar"}));
    EXPECT_EQ(r["botones_fuera"], (Json{"Debajo"}));
}

TEST(Recorrido, NoDesciendeMasAlladeLaProfundidad60) {
    Json hondo = conHijos(texto("Hondo"), {texto("Más hondo")});  // depth 60 and 61
    for (int i = 0; i < 59; ++i) hondo = {{"AXRole", "AXGroup"}, {"AXChildren", {hondo}}};
    Mesa m(escenaEditor(Json::array({hondo})));
    const Json r = m.estado();
    EXPECT_EQ(nombres(r["elementos"]), Nombres{"Hondo"});
    EXPECT_EQ(m.agente.ultimoEstado->huellas[0].profundidad, 60);
    EXPECT_TRUE(r["completo"]);
}

TEST(Recorrido, LosTopesParanConCompletoFalso) {
    Json botones = Json::array();
    for (int i = 0; i < 2600; ++i) botones.push_back(nodo("AXButton", "B" + std::to_string(i)));
    Json grupos = Json::array();
    for (int i = 0; i < 8100; ++i) grupos.push_back({{"AXRole", "AXGroup"}});
    const struct {
        const char* que;
        Json hijos;
        Json pedido;
        std::int64_t visitados;
        std::size_t candidatos;
    } casos[] = {
        {"candidatos", botones, {}, 2501, 2500},
        {"nodos", grupos, {}, 8000, 0},
    };
    for (const auto& c : casos) {
        Mesa m(escenaEditor(c.hijos));
        const Json r = m.estado(c.pedido);
        EXPECT_FALSE(r["completo"]) << c.que;
        EXPECT_TRUE(r["recortado"]) << c.que;
        EXPECT_FALSE(m.agente.ultimoEstado->completo) << c.que;
        EXPECT_EQ(r["visitados"], c.visitados) << c.que;
        EXPECT_EQ(r["elementos"].size() + r["resto"].size(), c.candidatos) << c.que;
    }
}

// Twenty buttons that take 150 ms each to read, on the virtual clock: the budget is tested
// before each node, so the walk stops at the first node popped after the budget ran out.
TEST(Recorrido, PresupuestoDeTiempo) {
    Json lentos = Json::array();
    for (int i = 0; i < 20; ++i) {
        Json b = nodo("AXButton", "L" + std::to_string(i));
        b["lento_ms"] = 150;
        lentos.push_back(b);
    }
    const struct {
        Json pedido;
        std::int64_t visitados;
        bool completo;
    } casos[] = {
        {{{"tope_ms", 50}}, 3, false},     // raised to 200 ms: two slow reads
        {Json::object(), 12, false},       // 1500 ms: eleven
        {{{"tope_ms", 99999}}, 21, true},  // lowered to 5000 ms: all twenty fit
        {{{"tope_ms", "9"}}, 12, false},   // a string is no number: the default
    };
    for (const auto& c : casos) {
        Mesa m(escenaEditor(lentos));
        const Json r = m.estado(c.pedido);
        EXPECT_EQ(r["visitados"], c.visitados) << c.pedido;
        EXPECT_EQ(r["completo"], c.completo) << c.pedido;
        EXPECT_EQ(r["recortado"], !c.completo) << c.pedido;
    }
}

// Texts and buttons in walk order t0 b0 t1 b1 t2 b2 t3 … t9.
Json mezcla() {
    Json h = Json::array();
    for (int i = 0; i < 10; ++i) {
        h.push_back(texto("t" + std::to_string(i)));
        if (i < 3) h.push_back(nodo("AXButton", "b" + std::to_string(i)));
    }
    return h;
}

Json botones(int n) {
    Json h = Json::array();
    for (int i = 0; i < n; ++i) h.push_back(nodo("AXButton", "b" + std::to_string(i)));
    return h;
}

TEST(Seleccion, InteractivosPrimeroYNumeradosEnOrdenDeRecorrido) {
    const struct {
        const char* que;
        Json hijos;
        Json pedido;
        Nombres numerados;  // empty: only count
        std::size_t cuantos;
        std::size_t resto;
        bool recortado;
    } casos[] = {
        {"3 + 10, max 5",
         mezcla(),
         {{"max_elementos", 5}},
         {"t0", "b0", "t1", "b1", "b2"},
         5,
         8,
         true},
        {"90 interactivos", botones(90), {}, {}, 80, 10, true},
        {"4 en un recorrido completo", botones(4), {}, {"b0", "b1", "b2", "b3"}, 4, 0, false},
        {"max 2 es 5", botones(10), {{"max_elementos", 2}}, {}, 5, 5, true},
        {"max en texto es 80", botones(90), {{"max_elementos", "9"}}, {}, 80, 10, true},
        {"max 1000 es 300", botones(301), {{"max_elementos", 1000}}, {}, 300, 1, true},
    };
    for (const auto& c : casos) {
        Mesa m(escenaEditor(c.hijos));
        const Json r = m.estado(c.pedido);
        ASSERT_EQ(r["elementos"].size(), c.cuantos) << c.que;
        if (!c.numerados.empty()) {
            EXPECT_EQ(nombres(r["elementos"]), c.numerados) << c.que;
        }
        EXPECT_EQ(r["resto"].size(), c.resto) << c.que;
        EXPECT_EQ(r["recortado"], c.recortado) << c.que;
        std::int64_t anterior = -1;
        for (std::size_t i = 0; i < r["elementos"].size(); ++i) {
            EXPECT_EQ(r["elementos"][i]["n"], i + 1) << c.que;
            EXPECT_GT(r["elementos"][i]["o"].get<std::int64_t>(), anterior) << c.que;
            anterior = r["elementos"][i]["o"];
        }
        EXPECT_EQ(m.agente.ultimoEstado->elementos.size(), c.cuantos) << c.que;
    }
    // "resto" keeps walk order: the texts left over of the mixed case.
    Mesa m(escenaEditor(mezcla()));
    EXPECT_EQ(nombres(m.estado({{"max_elementos", 5}})["resto"]),
              (Nombres{"t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
}

TEST(Seleccion, ElCampoEnfocadoPasaDelMaximo) {
    Json h = botones(80);
    Json campo = nodo("AXTextField", "Buscar", 10, 100, 200, 24);
    campo["AXFocused"] = true;
    h.push_back(campo);
    Mesa m(escenaEditor(h));
    const Json r = m.estado();
    ASSERT_EQ(r["elementos"].size(), 81u);
    const Json& ultimo = r["elementos"][80];
    EXPECT_EQ(ultimo["nombre"], "Buscar");
    EXPECT_EQ(ultimo["o"], 80);
    EXPECT_EQ(ultimo["estados"], (Json{"enfocado"}));
    EXPECT_EQ(ultimo["editable"], true);
    EXPECT_EQ(r["enfocado"], 81);
    EXPECT_TRUE(r["resto"].empty());
}

// The application's focused element, when the walk did not record it, is numbered last; unless
// it belongs to another process, is smaller than 2 × 2 or lies outside the window.
TEST(Seleccion, ElFocoDelProgramaSinRegistro) {
    const struct {
        const char* que;
        const char* foco;
        Json marcoFoco;
        bool anadido;
    } casos[] = {
        {"visible en otra ventana", "campo", marco(100, 100, 200, 24), true},
        {"de otro proceso", "ajeno", marco(100, 100, 200, 24), false},
        {"diminuto", "campo", marco(100, 100, 1, 24), false},
        {"fuera de la ventana", "campo", marco(900, 100, 200, 24), false},
    };
    for (const auto& c : casos) {
        Json campo = nodo("AXTextField", "Nota");
        campo.update(c.marcoFoco);
        campo["id"] = "campo";
        campo["AXValue"] = "hola";
        Json otra = {{"AXRole", "AXWindow"}, {"AXChildren", {campo}}};
        Json escena = escenaEditor(botones(2), {}, {{"AXFocusedUIElement", {{"ref", c.foco}}}});
        escena["programas"][0]["arbol"]["AXChildren"].push_back(otra);
        Json ajeno = nodo("AXTextField", "Ajeno", 100, 100, 200, 24);
        ajeno["id"] = "ajeno";
        escena["programas"].push_back(
            {{"pid", 200},
             {"arbol",
              {{"AXRole", "AXApplication"},
               {"AXChildren", {{{"AXRole", "AXWindow"}, {"AXChildren", {ajeno}}}}}}}});
        Mesa m(escena);
        const Json r = m.estado();
        if (!c.anadido) {
            EXPECT_EQ(r["elementos"].size(), 2u) << c.que;
            EXPECT_FALSE(r.contains("enfocado")) << c.que;
            continue;
        }
        ASSERT_EQ(r["elementos"].size(), 3u) << c.que;
        const Json& e = r["elementos"][2];
        EXPECT_EQ(e["o"], 2);
        EXPECT_EQ(e["nombre"], "Nota");
        EXPECT_EQ(e["valor"], "hola");
        EXPECT_EQ(e["estados"], (Json{"enfocado"}));
        EXPECT_EQ(e["editable"], true);
        EXPECT_EQ(r["enfocado"], 3);
        const Huella& h = m.agente.ultimoEstado->huellas[2];
        EXPECT_EQ(h.nombreBase, "Nota");
        EXPECT_FALSE(h.compararHijos);
        EXPECT_EQ(h.profundidad, 0);
    }
}

TEST(Seleccion, ElFocoDelProgramaMarcaAlRecorrido) {
    Json b = nodo("AXButton", "Aceptar");
    b["id"] = "aceptar";
    Mesa m(escenaEditor({nodo("AXButton", "Otro"), b}, {},
                        {{"AXFocusedUIElement", {{"ref", "aceptar"}}}}));
    const Json r = m.estado();
    ASSERT_EQ(r["elementos"].size(), 2u);
    EXPECT_EQ(r["elementos"][1]["estados"], (Json{"enfocado"}));
    EXPECT_FALSE(r["elementos"][1].contains("editable"));
    EXPECT_EQ(r["enfocado"], 2);
}

TEST(Recorrido, ValoresYEstados) {
    Json casilla = nodo("AXCheckBox", "Recordar");
    casilla["AXValue"] = 1;
    Json deslizador = nodo("AXSlider", "Volumen");
    deslizador["AXValue"] = 0.5;
    Json clave = nodo("AXTextField", "", 10, 10, 200, 24);
    clave["AXSubrole"] = "AXSecureTextField";
    clave["AXValue"] = "secreto";
    clave["AXTitleUIElement"] = {{"ref", "etiqueta"}};
    Json etiqueta = texto("Contraseña:");
    etiqueta["id"] = "etiqueta";
    Json area = nodo("AXTextArea", "Notas", 10, 10, 300, 200);
    area["AXValue"] = std::string(450, 'x');
    Json apagado = nodo("AXButton", "Apagado");
    apagado["AXEnabled"] = false;
    apagado["AXSelected"] = true;
    apagado["AXExpanded"] = true;
    apagado["AXSubrole"] = "";
    Mesa m(escenaEditor({casilla, deslizador, etiqueta, clave, area, apagado}));
    const Json e = m.estado()["elementos"];
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0]["estados"], (Json{"marcado"}));
    EXPECT_FALSE(e[0].contains("valor"));
    EXPECT_EQ(e[1]["valor"], "0.5");
    EXPECT_EQ(e[2]["rol"], "AXStaticText");
    EXPECT_EQ(e[3]["nombre"], "Contraseña:");
    EXPECT_EQ(e[3]["estados"], (Json{"contraseña"}));
    EXPECT_EQ(e[3]["seguro"], true);
    EXPECT_FALSE(e[3].contains("valor"));
    EXPECT_EQ(e[3]["subrol"], "AXSecureTextField");
    EXPECT_EQ(e[4]["valor"], std::string(400, 'x') + "\u2026");
    EXPECT_EQ(e[5]["estados"], (Json{"desactivado", "seleccionado", "expandido"}));
    EXPECT_EQ(e[5]["subrol"], "");
    EXPECT_FALSE(e[0].contains("subrol"));
}

TEST(Respuesta, VentanaYBotonPorDefecto) {
    Json guardar = nodo("AXButton", "Guardar");
    guardar["id"] = "guardar";
    Json vacio = nodo("AXButton", "");
    vacio["id"] = "vacio";
    vacio["AXTitle"] = "";
    vacio["AXDescription"] = "Aceptar";
    Json descrito = nodo("AXButton", "");
    descrito["id"] = "descrito";
    descrito["AXDescription"] = std::string(90, 'd');
    const struct {
        const char* que;
        Json hoja;  // null: none
        Json ventana;
        Json esperado;
    } casos[] = {
        {"hoja con botón",
         {{"AXRole", "AXSheet"}, {"AXDefaultButton", {{"ref", "guardar"}}}},
         {{"AXDefaultButton", {{"ref", "vacio"}}}},
         {{"titulo", "Documento"},
          {"caja", {0, 0, 800, 600}},
          {"subrol", ""},
          {"modal", false},
          {"dialogo", true},
          {"boton_defecto", "Guardar"}}},
        {"hoja sin botón: el de la ventana, título vacío gana",
         {{"AXRole", "AXSheet"}},
         {{"AXDefaultButton", {{"ref", "vacio"}}}, {"AXSubrole", "AXStandardWindow"}},
         {{"titulo", "Documento"},
          {"caja", {0, 0, 800, 600}},
          {"subrol", "AXStandardWindow"},
          {"modal", false},
          {"dialogo", true}}},
        {"diálogo modal, descripción recortada",
         nullptr,
         {{"AXDefaultButton", {{"ref", "descrito"}}},
          {"AXSubrole", "AXDialog"},
          {"AXModal", true},
          {"AXTitle", std::string(210, 't')}},
         {{"titulo", std::string(200, 't') + "\u2026"},
          {"caja", {0, 0, 800, 600}},
          {"subrol", "AXDialog"},
          {"modal", true},
          {"dialogo", true},
          {"boton_defecto", std::string(80, 'd') + "\u2026"}}},
    };
    for (const auto& c : casos) {
        Json hijos = {guardar, vacio, descrito};
        if (!c.hoja.is_null()) hijos.push_back(c.hoja);
        Mesa m(escenaEditor(hijos, c.ventana));
        EXPECT_EQ(m.estado()["ventana"], c.esperado) << c.que;
    }
}

TEST(Respuesta, ClavesSiempreYNumeracionDeEstados) {
    Json escena = escenaEditor(botones(1));
    escena["programas"].push_back(
        {{"pid", 200}, {"nombre", "Llaves"}, {"bundle", "com.apple.keychainaccess"}});
    Mesa m(escena);
    const Json r = m.estado();
    EXPECT_EQ(r["estado"], "e1");
    EXPECT_EQ(r["programa"],
              (Json{{"pid", 100}, {"nombre", "Editor"}, {"bundle", "com.ejemplo.editor"}}));
    EXPECT_EQ(r["mejorados"], Json::array());
    EXPECT_TRUE(r["ms"].is_number_integer());
    EXPECT_EQ(r["visitados"], 2);
    EXPECT_FALSE(r.contains("botones_fuera"));
    EXPECT_FALSE(r.contains("tapan"));
    EXPECT_FALSE(r.contains("enfocado"));
    EXPECT_THROW(m.estado({{"pid", 200}}), Fallo);
    EXPECT_EQ(m.estado()["estado"], "e2");
    EXPECT_EQ(m.agente.ultimoEstado->id, "e2");
    EXPECT_EQ(m.agente.ultimoEstado->pid, 100);
    EXPECT_EQ(m.agente.ultimoEstado->ventana, m.d->elementoParaPruebas("ventana"));
}

TEST(Respuesta, SinNadaQueMostrarTambienGuarda) {
    Mesa m(escenaEditor(Json::array()));
    const Json r = m.estado();
    EXPECT_TRUE(r["elementos"].empty());
    EXPECT_TRUE(m.agente.ultimoEstado->elementos.empty());
    EXPECT_EQ(r["estado"], "e1");
}

// Windows in front of the target: only the overlapping part of another application's window
// counts; the host's, transparent, unshared, screen-wide overlay and the target's own windows
// do not, nor anything behind the target.
TEST(Respuesta, TapanSoloLasVentanasAjenasDelante) {
    const auto ventana = [](Pid pid, double x, double y, double w, double h,
                            const Json& extra = Json::object()) {
        Json v = {{"kCGWindowOwnerPID", pid},
                  {"kCGWindowLayer", 0},
                  {"kCGWindowAlpha", 1.0},
                  {"kCGWindowSharingState", 1},
                  {"kCGWindowBounds", {{"X", x}, {"Y", y}, {"Width", w}, {"Height", h}}}};
        v.update(extra);
        return v;
    };
    Json lista = Json::array({
        ventana(200, -50, -50, 100, 80),  // over the top-left corner
        ventana(400, 0, 0, 300, 300),     // the host
        ventana(500, 0, 0, 300, 300),     // the agent
        ventana(201, 0, 0, 300, 300, {{"kCGWindowAlpha", 0.05}}),
        ventana(202, 0, 0, 300, 300, {{"kCGWindowSharingState", 0}}),
        ventana(203, 0, 0, 1440, 900, {{"kCGWindowLayer", 25}}),  // screen-wide overlay
        ventana(204, 0, 0, 300, 300, {{"kCGWindowLayer", -1}}),
        ventana(205, 700, 500, 300, 300, {{"kCGWindowLayer", 3}}),  // raised, not screen-wide
        ventana(100, 10, 10, 200, 200),                             // another window of the target
        ventana(100, 1, 2, 801, 598),                               // the target, within 3 points
        ventana(206, 0, 0, 300, 300),                               // behind it
    });
    Mesa m(escenaEditor(botones(1), {}, {}, {{"ventanas", lista}}));
    EXPECT_EQ(m.estado()["tapan"], (Json{{0, 0, 50, 30}, {700, 500, 100, 100}}));
}

TEST(Preparacion, CadaFalloConSuMensaje) {
    Json muchos = Json::array();
    std::string lista;
    for (int i = 0; i < 30; ++i) {
        muchos.push_back({{"pid", 600 + i}, {"nombre", "P" + std::to_string(i)}});
        if (i < 25) lista += (i ? ", P" : "P") + std::to_string(i);
    }
    const auto conProgramas = [](Json programas, const Json& arriba = Json::object()) {
        Json e = {{"pid_padre", 400}, {"pid_propio", 500}, {"programas", std::move(programas)}};
        e.update(arriba);
        return e;
    };
    const std::string largo(70, 'n');
    const struct {
        const char* que;
        Json escena;
        Json pedido;
        const char* codigo;
        std::string mensaje;
    } casos[] = {
        {"sin permiso",
         escenaEditor(botones(1), {}, {}, {{"confiable", false}}),
         {},
         "sin_permiso",
         "Falta el permiso de Accesibilidad."},
        {"nombre desconocido",
         conProgramas({{{"pid", 1}, {"nombre", "Editor"}},
                       {{"pid", 2}},
                       {{"pid", 400}, {"nombre", "Anfitrión"}},
                       {{"pid", 3}, {"nombre", "Navegador"}}}),
         {{"programa", "Nada"}},
         "sin_programa",
         "No encuentro «Nada» abierto. Programas abiertos: Editor, Navegador."},
        {"nombre largo y 30 programas",
         conProgramas(muchos),
         {{"programa", largo}},
         "sin_programa",
         "No encuentro «" + std::string(60, 'n') + "\u2026» abierto. Programas abiertos: " + lista +
             "."},
        {"ningún programa",
         conProgramas(Json::array()),
         {{"programa", "X"}},
         "sin_programa",
         "No encuentro «X» abierto. Programas abiertos: ."},
        {"nada delante",
         conProgramas(
             {{{"pid", 1}, {"nombre", "Editor"}}},
             {{"delante", nullptr}, {"foco_sistema", nullptr}, {"ventanas", Json::array()}}),
         {{"pid", 0}, {"programa", ""}},
         "sin_programa",
         "No hay ningún programa abierto delante."},
        {"protegido",
         conProgramas({{{"pid", 7}, {"bundle", "com.apple.systempreferences"}}}),
         {{"pid", 7}},
         "programa_bloqueado",
         "Es una ventana de seguridad o de ajustes del sistema: Tulma no la toca."},
        {"el anfitrión",
         escenaEditor(botones(1)),
         {{"pid", 400}},
         "ventana_tulma",
         "Eso es una ventana de Tulma: Tulma no se maneja a sí mismo."},
        {"sin ventana",
         conProgramas({{{"pid", 8}, {"nombre", "Vacío"}}}),
         {{"pid", 8}},
         "sin_ventana",
         "«Vacío» no tiene ninguna ventana abierta."},
        {"sin ventana ni nombre",
         conProgramas({{{"pid", 9}}}),
         {{"pid", 9}},
         "sin_ventana",
         "«El programa» no tiene ninguna ventana abierta."},
    };
    for (const auto& c : casos) {
        Mesa m(c.escena);
        try {
            m.estado(c.pedido);
            ADD_FAILURE() << c.que << ": no falló";
        } catch (const Fallo& f) {
            EXPECT_EQ(f.codigo, c.codigo) << c.que;
            EXPECT_EQ(f.mensaje, c.mensaje) << c.que;
        }
        EXPECT_EQ(m.agente.contadorEstados, 0) << c.que;
        EXPECT_FALSE(m.agente.ultimoEstado) << c.que;
    }
}

TEST(Preparacion, PidNuloCaeAlNombreYLuegoAlDeDelante) {
    Json escena = escenaEditor(botones(1));
    escena["programas"].push_back(
        {{"pid", 200},
         {"nombre", "Visor"},
         {"arbol",
          {{"AXRole", "AXApplication"},
           {"AXChildren",
            {conHijos(nodo("AXWindow", "V", 0, 0, 400, 400), {nodo("AXButton", "Ver")})}}}}});
    Mesa m(escena);
    EXPECT_EQ(m.estado({{"pid", -3}, {"programa", "visor"}})["programa"]["pid"], 200);
    EXPECT_EQ(m.estado({{"pid", 0}})["programa"]["pid"], 100);
    EXPECT_EQ(m.estado({{"pid", 200}, {"programa", "editor"}})["programa"]["pid"], 200);
}

}  // namespace
}  // namespace tulma
