// esperar, arrastrar and ventanas through the binary, on scenes whose reactions change the
// desktop while a command runs, with the simulated desktop's log as the witness of every event.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "e2e/proceso.h"

namespace tulma::pruebas {
namespace {

using nlohmann::json;

struct Sesion {
    explicit Sesion(const std::string& escena)
        : archivo(escena), p({"--escritorio", archivo.ruta(), "--registro", registro.ruta()}) {}
    EscenaTemporal archivo;
    RutaTemporal registro;
    Proceso p;
    int id = 0;

    json pedir(json pedido) {
        pedido["id"] = ++id;
        p.enviar(pedido);
        json r = p.respuesta(10000);
        EXPECT_EQ(r["id"], id);
        r.erase("id");
        return r;
    }
    std::vector<json> lineas() { return leerRegistro(registro.ruta()); }
    // The pointer and button lines, each as "ev destino" (with the button kind for buttons).
    std::vector<std::string> raton() {
        std::vector<std::string> r;
        for (const json& l : lineas()) {
            const std::string ev = l["ev"];
            if (ev != "mover" && ev != "arrastrar" && ev != "boton") continue;
            std::string s = ev;
            if (ev == "boton") s += std::to_string(l["tipo"].get<int>());
            s +=
                " " + (l["destino"].is_null() ? std::string("-") : l["destino"].get<std::string>());
            r.push_back(s);
        }
        return r;
    }
    // Waits until the log holds a line of that kind; false after `ms`.
    bool esperarLinea(const std::string& ev, int ms = 5000) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < limite) {
            for (const json& l : lineas())
                if (l.value("ev", "") == ev) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

int numeroDe(const json& estado, const std::string& nombre) {
    for (const json& e : estado["elementos"])
        if (e.value("nombre", "") == nombre) return e["n"];
    ADD_FAILURE() << nombre << " not in " << estado.dump();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// esperar

// Editor (100) in front: window "Doc" [0,0,400,300] > "Abrir" button, "Cargando…" text, and a
// "Guardar" button scrolled out of the window. At the 40th attribute read (a few checks into a
// wait) a reaction moves "Guardar" into view, removes "Cargando…" and retitles the window.
// Ajustes (200) is protected; the host (300) has a "Guardar" button of its own.
constexpr const char* ESPERA = R"({"pid_padre": 300, "delante": 100, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication",
   "AXFocusedWindow": {"ref": "v1"}, "AXFocusedUIElement": {"ref": "abrir"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "abrir", "AXRole": "AXButton", "AXTitle": "Abrir", "AXPosition": [10, 10], "AXSize": [80, 30]},
      {"id": "cargando", "AXRole": "AXStaticText", "AXValue": "Cargando…", "AXPosition": [10, 60], "AXSize": [200, 20]},
      {"id": "guardar", "AXRole": "AXButton", "AXTitle": "Guardar", "AXPosition": [10, 1000], "AXSize": [80, 30]}]}]}},
  {"pid": 200, "nombre": "Ajustes", "bundle": "com.apple.systempreferences", "arbol": {"AXRole": "AXApplication",
   "AXChildren": [{"id": "v2", "AXRole": "AXWindow", "AXTitle": "Ajustes", "AXPosition": [500, 0], "AXSize": [300, 200],
     "AXChildren": [{"AXRole": "AXButton", "AXTitle": "Guardar", "AXPosition": [510, 10], "AXSize": [80, 30]}]}]}},
  {"pid": 300, "nombre": "Anfitrión", "arbol": {"AXRole": "AXApplication",
   "AXChildren": [{"id": "v3", "AXRole": "AXWindow", "AXTitle": "Tulma", "AXPosition": [900, 0], "AXSize": [200, 200],
     "AXChildren": [{"AXRole": "AXButton", "AXTitle": "Guardar", "AXPosition": [910, 10], "AXSize": [80, 30]}]}]}}],
 "reacciones": [{"cuando": {"lecturas": 40}, "hacer": [
   {"mover": {"elemento": "guardar", "caja": [100, 10, 80, 30]}},
   {"quitar": "cargando"},
   {"poner": {"elemento": "v1", "atributo": "AXTitle", "valor": "Doc guardado"}}]}]})";

// Only reads: the log holds messaging timeouts and sleeps, never an event or a write.
void soloLecturas(Sesion& s) {
    const std::set<std::string> permitidas = {"espera", "dormir"};
    for (const json& l : s.lineas()) EXPECT_TRUE(permitidas.count(l["ev"])) << l.dump();
}

TEST(EsperarE2E, AcabaCuandoLaReaccionCambiaLaVentana) {
    struct Caso {
        json pedido;
        json esperado;  // the reply without "ms"
    };
    const Caso casos[] = {
        {{{"hasta", "aparece"}, {"texto", "GUARDAR"}, {"rol", "AXButton"}},
         {{"ok", true},
          {"hecho", true},
          {"nombre", "Guardar"},
          {"rol", "AXButton"},
          {"caja", {100, 10, 80, 30}}}},
        {{{"hasta", "desaparece"}, {"texto", "cargando"}, {"pid", 100}},
         {{"ok", true}, {"hecho", true}}},
        {{{"hasta", "cambia"}}, {{"ok", true}, {"hecho", true}, {"cambio", "titulo"}}},
    };
    for (const Caso& c : casos) {
        Sesion s(ESPERA);
        json pedido = c.pedido;
        pedido["orden"] = "esperar";
        json r = s.pedir(pedido);
        SCOPED_TRACE(pedido.dump());
        ASSERT_TRUE(r.contains("ms")) << r.dump();
        // Not at the first look: the reaction comes a few checks into the wait.
        EXPECT_GE(r["ms"].get<int>(), 100);
        EXPECT_LT(r["ms"].get<int>(), 5000);
        r.erase("ms");
        EXPECT_EQ(r, c.esperado);
        soloLecturas(s);
    }
}

TEST(EsperarE2E, SeAcabaElTiempoYSePuedeParar) {
    Sesion s(ESPERA);
    // The button that appears is no static text: the role must match too.
    json r = s.pedir({{"orden", "esperar"},
                      {"hasta", "aparece"},
                      {"texto", "Guardar"},
                      {"rol", "AXStaticText"},
                      {"ms", 300}});
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["hecho"], false);
    EXPECT_GE(r["ms"].get<int>(), 300);
    EXPECT_EQ(r["aviso"],
              "No ha aparecido nada así en 300 ms: mira la ventana con pc_ver_ventana.");

    s.p.enviar({{"id", "largo"},
                {"orden", "esperar"},
                {"hasta", "aparece"},
                {"texto", "Nunca"},
                {"ms", 30000}});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto inicio = std::chrono::steady_clock::now();
    s.p.enviar({{"orden", "parar"}});
    const auto [parada, espera] = respuestasDeLaParada(s.p);
    EXPECT_EQ(parada["parado"], true);
    r = espera;
    EXPECT_EQ(r["id"], "largo");
    EXPECT_EQ(r["codigo"], "parado");
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1000));
    soloLecturas(s);
}

TEST(EsperarE2E, RechazaLoQueNoSeToca) {
    Sesion s(ESPERA);
    struct Caso {
        json pedido;
        std::string codigo;
        std::string error;
    };
    const Caso casos[] = {
        {{{"hasta", "aparece"}, {"texto", "Guardar"}, {"pid", 200}},
         "programa_bloqueado",
         "Es una ventana de seguridad o de ajustes del sistema: Tulma no la toca."},
        {{{"hasta", "aparece"}, {"texto", "Guardar"}, {"programa", "anfitrion"}},
         "sin_programa",
         ""},
        {{{"hasta", "aparece"}, {"texto", "Guardar"}, {"pid", 300}},
         "ventana_tulma",
         "Eso es una ventana de Tulma: Tulma no se maneja a sí mismo."},
        {{{"hasta", "pronto"}, {"texto", "Guardar"}},
         "datos",
         "Di hasta cuándo esperar: aparece, desaparece o cambia."},
        {{{"hasta", "aparece"}, {"texto", "  "}},
         "datos",
         "Di qué esperar: un texto, un rol o los dos."},
    };
    for (const Caso& c : casos) {
        json pedido = c.pedido;
        pedido["orden"] = "esperar";
        const json r = s.pedir(pedido);
        EXPECT_EQ(r["codigo"], c.codigo) << pedido.dump() << " " << r.dump();
        if (!c.error.empty()) {
            EXPECT_EQ(r["error"], c.error);
        }
    }
    soloLecturas(s);
}

// ---------------------------------------------------------------------------------------------
// arrastrar

// Tablero (100) in front: window "Tareas" [0,0,600,400] > the card "Comprar pan" [20,20,160,40],
// the column "Hecho" [300,20,200,200], a password field [20,300,160,24] and a status text. The
// host's window (300, on a raised layer) lies over the bottom right corner. A drop on the column
// rewrites the status text. Avisos (400) runs without windows of its own.
std::string escenaTablero(const std::string& reaccionExtra = "") {
    return std::string(R"({"pid_padre": 300, "delante": 100, "programas": [
  {"pid": 100, "nombre": "Tablero", "arbol": {"AXRole": "AXApplication", "AXFocusedWindow": {"ref": "v1"},
   "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Tareas", "AXPosition": [0, 0], "AXSize": [600, 400],
     "AXChildren": [
      {"id": "ficha", "AXRole": "AXCell", "AXTitle": "Comprar pan", "AXPosition": [20, 20], "AXSize": [160, 40]},
      {"id": "hecho", "AXRole": "AXCell", "AXTitle": "Hecho", "AXPosition": [300, 20], "AXSize": [200, 200]},
      {"id": "clave", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "AXTitle": "Clave",
       "AXPosition": [20, 300], "AXSize": [160, 24]},
      {"id": "aviso", "AXRole": "AXStaticText", "AXValue": "Sin cambios", "AXPosition": [20, 350], "AXSize": [200, 20]}]}]}},
  {"pid": 300, "nombre": "Anfitrión", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "vt", "AXRole": "AXWindow", "AXTitle": "Tulma", "AXPosition": [450, 300], "AXSize": [140, 90]}]}},
  {"pid": 400, "nombre": "Avisos", "bundle": "es.ejemplo.avisos"}],
 "ventanas": [
  {"kCGWindowOwnerPID": 300, "kCGWindowLayer": 3, "kCGWindowAlpha": 1.0,
   "kCGWindowBounds": {"X": 450, "Y": 300, "Width": 140, "Height": 90}, "kCGWindowName": "Tulma",
   "kCGWindowSharingState": 1, "elemento": {"ref": "vt"}},
  {"ref": "v1"}],
 "reacciones": [
  {"cuando": {"soltar": "hecho"}, "hacer": [
    {"poner": {"elemento": "aviso", "atributo": "AXValue", "valor": "Comprar pan está hecho"}}]})") +
           reaccionExtra + "]}";
}

TEST(ArrastrarE2E, DeUnElementoAOtroConElBotonAbajoTodoElCamino) {
    Sesion s(escenaTablero());
    const json estado = s.pedir({{"orden", "estado"}});
    ASSERT_EQ(estado["ok"], true) << estado.dump();
    const json r = s.pedir({{"orden", "arrastrar"},
                            {"estado", estado["estado"]},
                            {"n", numeroDe(estado, "Comprar pan")},
                            {"hasta_n", numeroDe(estado, "Hecho")}});
    EXPECT_EQ(r, (json{{"ok", true},
                       {"hecho", true},
                       {"desde", {100, 40}},
                       {"hasta", {400, 120}},
                       {"programa", {{"pid", 100}, {"nombre", "Tablero"}}}}));

    // Move to the card, press, a dozen dragged moves and the last one onto the column, release.
    const auto raton = s.raton();
    ASSERT_EQ(raton.size(), 16u) << json(raton).dump();
    EXPECT_EQ(raton[0], "mover ficha");
    EXPECT_EQ(raton[1], "boton1 ficha");
    for (std::size_t i = 2; i < 14; ++i) EXPECT_EQ(raton[i].rfind("arrastrar ", 0), 0u) << raton[i];
    EXPECT_EQ(raton[14], "arrastrar hecho");
    EXPECT_EQ(raton[15], "boton2 hecho");
    // The dragged moves walk from one end to the other.
    std::vector<double> xs;
    for (const json& l : s.lineas())
        if (l["ev"] == "arrastrar") xs.push_back(l["punto"][0]);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_GT(xs.front(), 100);
    EXPECT_EQ(xs.back(), 400);

    // The drop reaction fired.
    const json despues =
        s.pedir({{"orden", "esperar"}, {"hasta", "aparece"}, {"texto", "está hecho"}});
    EXPECT_EQ(despues["hecho"], true) << despues.dump();
    EXPECT_LT(despues["ms"].get<int>(), 100);  // there at the first look
}

TEST(ArrastrarE2E, DePuntoAPuntoDiceElProgramaDelOrigen) {
    Sesion s(escenaTablero());
    const json r =
        s.pedir({{"orden", "arrastrar"}, {"x", 50}, {"y", 30}, {"hasta_x", 320}, {"hasta_y", 200}});
    EXPECT_EQ(r, (json{{"ok", true},
                       {"hecho", true},
                       {"desde", {50, 30}},
                       {"hasta", {320, 200}},
                       {"programa", {{"pid", 100}, {"nombre", "Tablero"}}}}));
    const auto raton = s.raton();
    ASSERT_FALSE(raton.empty());
    EXPECT_EQ(raton.back(), "boton2 hecho");
}

TEST(ArrastrarE2E, UnaVentanaQueTapaElFinalHaceSoltarEnElOrigen) {
    // At the 6th pointer move (the 5th dragged one) a window of Avisos covers the column.
    Sesion s(escenaTablero(R"(, {"cuando": {"puntero": 6}, "hacer": [{"ventana": {
        "kCGWindowOwnerPID": 400, "kCGWindowLayer": 0, "kCGWindowAlpha": 1.0,
        "kCGWindowBounds": {"X": 280, "Y": 0, "Width": 260, "Height": 260},
        "kCGWindowName": "Aviso", "kCGWindowSharingState": 1}}]})"));
    const json estado = s.pedir({{"orden", "estado"}});
    const json r = s.pedir({{"orden", "arrastrar"},
                            {"n", numeroDe(estado, "Comprar pan")},
                            {"hasta_n", numeroDe(estado, "Hecho")}});
    EXPECT_EQ(r,
              (json{{"ok", false},
                    {"codigo", "tapado"},
                    {"error",
                     "Otra ventana (Avisos) tapa ese elemento. Ponla detrás o mueve la ventana."},
                    {"soltado_en_origen", true},
                    {"soltado_en", {100, 40}}}));
    const auto raton = s.raton();
    ASSERT_GE(raton.size(), 4u);
    EXPECT_EQ(raton[1], "boton1 ficha");
    // Back onto the card, released there: nothing was dropped on the covered column.
    EXPECT_EQ(raton[raton.size() - 2], "arrastrar ficha");
    EXPECT_EQ(raton.back(), "boton2 ficha");
    EXPECT_EQ(std::count(raton.begin(), raton.end(), "boton2 hecho"), 0);
}

TEST(ArrastrarE2E, PararConElBotonAbajoSueltaEnElOrigen) {
    Sesion s(escenaTablero());
    s.p.enviar({{"id", "arrastre"},
                {"orden", "arrastrar"},
                {"x", 50},
                {"y", 30},
                {"hasta_x", 320},
                {"hasta_y", 200}});
    ASSERT_TRUE(s.esperarLinea("boton"));
    s.p.enviar({{"orden", "parar"}});
    const auto [parada, r] = respuestasDeLaParada(s.p);
    EXPECT_EQ(parada["parado"], true);
    EXPECT_EQ(r, (json{{"id", "arrastre"},
                       {"ok", false},
                       {"codigo", "parado"},
                       {"error", "El usuario ha parado a Tulma."},
                       {"soltado_en_origen", true},
                       {"soltado_en", {50, 30}}}));
    const auto raton = s.raton();
    ASSERT_GE(raton.size(), 3u);
    EXPECT_EQ(raton[raton.size() - 2], "arrastrar ficha");
    EXPECT_EQ(raton.back(), "boton2 ficha");
    EXPECT_EQ(std::count_if(raton.begin(), raton.end(),
                            [](const std::string& l) { return l.rfind("boton1", 0) == 0; }),
              1);
}

TEST(ArrastrarE2E, CortadoANadaDelOrigenSueltaEnElUltimoPuntoQueSigueSiendoSeguro) {
    // After the 5th dragged move (x 215) the host opens two windows: one over the start and the
    // first dragged move (x up to 130), one over the 5th and 6th (x from 200). The 6th move is
    // refused; neither the start nor the point reached may take the drop, the 4th move may.
    const std::string ventana = R"({"ventana": {"kCGWindowOwnerPID": 300, "kCGWindowLayer": 0,
        "kCGWindowAlpha": 1.0, "kCGWindowName": "Tulma", "kCGWindowSharingState": 1,
        "kCGWindowBounds": {"X": )";
    Sesion s(escenaTablero(R"(, {"cuando": {"puntero": 6}, "hacer": [)" + ventana +
                           R"(0, "Y": 0, "Width": 130, "Height": 400}}}, )" + ventana +
                           R"(200, "Y": 0, "Width": 200, "Height": 400}}}]})"));
    const json r = s.pedir(
        {{"orden", "arrastrar"}, {"x", 100}, {"y", 40}, {"hasta_x", 400}, {"hasta_y", 120}});
    const double x4 = 100 + 300 * 4 / 13.0, y4 = 40 + 80 * 4 / 13.0;
    EXPECT_EQ(r.value("codigo", ""), "ventana_tulma") << r.dump();
    EXPECT_EQ(r.value("soltado_en_origen", true), false) << r.dump();
    ASSERT_TRUE(r.contains("soltado_en")) << r.dump();
    EXPECT_NEAR(r["soltado_en"][0].get<double>(), x4, 1e-6);
    EXPECT_NEAR(r["soltado_en"][1].get<double>(), y4, 1e-6);
    const std::vector<json> lineas = s.lineas();
    std::vector<json> botones;
    for (const json& l : lineas)
        if (l.value("ev", "") == "boton") botones.push_back(l);
    ASSERT_EQ(botones.size(), 2u);
    EXPECT_NEAR(botones[1]["punto"][0].get<double>(), x4, 1e-6) << botones[1].dump();
    EXPECT_NEAR(botones[1]["punto"][1].get<double>(), y4, 1e-6) << botones[1].dump();
}

TEST(ArrastrarE2E, UnCampoDeContrasenaOLaVentanaDelAnfitrionNoSeTocanAntesDeBajarElBoton) {
    Sesion s(escenaTablero());
    const json estado = s.pedir({{"orden", "estado"}});
    const int ficha = numeroDe(estado, "Comprar pan");
    const int clave = numeroDe(estado, "Clave");
    struct Caso {
        json pedido;
        std::string codigo;
    };
    const Caso casos[] = {
        {{{"n", ficha}, {"hasta_n", clave}}, "campo_seguro"},
        {{{"n", clave}, {"hasta_n", ficha}}, "campo_seguro"},
        {{{"x", 100}, {"y", 312}, {"hasta_n", ficha}}, "campo_seguro"},
        {{{"n", ficha}, {"hasta_x", 100}, {"hasta_y", 312}}, "campo_seguro"},
        {{{"n", ficha}, {"hasta_x", 500}, {"hasta_y", 340}}, "ventana_tulma"},
        // Both ends are fine, but the way between them crosses the host's window.
        {{{"n", ficha}, {"hasta_x", 595}, {"hasta_y", 395}}, "ventana_tulma"},
        {{{"x", 500}, {"y", 340}, {"hasta_n", ficha}}, "ventana_tulma"},
        // Both ends are fine, but the straight way crosses the password field.
        {{{"n", ficha}, {"hasta_x", 100}, {"hasta_y", 380}}, "campo_seguro"},
        {{{"n", ficha}}, "datos"},
        {{{"hasta_n", ficha}}, "datos"},
    };
    for (const Caso& c : casos) {
        json pedido = c.pedido;
        pedido["orden"] = "arrastrar";
        const json r = s.pedir(pedido);
        EXPECT_EQ(r.value("codigo", ""), c.codigo) << pedido.dump() << " " << r.dump();
        EXPECT_FALSE(r.contains("soltado_en_origen")) << r.dump();
    }
    EXPECT_EQ(s.raton(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// ventanas and enfocar by list index, on the demo desktop

json entrada(int n, json programa, const std::string& titulo, json caja, bool delante,
             bool protegida) {
    return {{"ventana", n},       {"programa", std::move(programa)},
            {"titulo", titulo},   {"caja", caja},
            {"delante", delante}, {"protegida", protegida}};
}

TEST(VentanasE2E, UnTituloNuevoDejaViejaLaLista) {
    // The first pointer move (a scroll over the editor) retitles the other application's window.
    Sesion s(R"e({"pid_padre": 300, "delante": 100, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300]}]}},
  {"pid": 200, "nombre": "Hojas", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v2", "AXRole": "AXWindow", "AXTitle": "Hoja", "AXPosition": [500, 0], "AXSize": [300, 300]}]}}],
 "ventanas": [{"ref": "v1"}, {"ref": "v2"}],
 "reacciones": [{"cuando": {"puntero": 1}, "hacer": [
   {"poner": {"elemento": "v2", "atributo": "AXTitle", "valor": "Hoja (copia)"}}]}]})e");
    const json lista = s.pedir({{"orden", "ventanas"}});
    ASSERT_EQ(lista["ventanas"].size(), 2u) << lista.dump();
    EXPECT_EQ(lista["ventanas"][1]["titulo"], "Hoja");
    EXPECT_EQ(s.pedir({{"orden", "desplazar"}, {"x", 50}, {"y", 50}})["ok"], true);
    EXPECT_EQ(s.pedir({{"orden", "enfocar"}, {"ventana", 2}}),
              (json{{"ok", false},
                    {"codigo", "estado_viejo"},
                    {"error",
                     "Las ventanas han cambiado desde que pediste la lista: pídela otra vez."}}));
    EXPECT_EQ(s.pedir({{"orden", "ventanas"}})["ventanas"][1]["titulo"], "Hoja (copia)");
    for (const json& l : s.lineas()) {
        const std::string ev = l.value("ev", "");
        EXPECT_TRUE(ev != "activar" && ev != "accion" && ev != "poner") << l.dump();
    }
}

TEST(VentanasE2E, LaDemoSinElAnfitrionYEnfocarPorIndice) {
    RutaTemporal registro;
    Proceso p({"--registro", registro.ruta()});
    int id = 0;
    const auto pedir = [&](json pedido) {
        pedido["id"] = ++id;
        p.enviar(pedido);
        json r = p.respuesta();
        r.erase("id");
        return r;
    };
    const json reloj = {{"pid", 504}, {"nombre", "Reloj"}, {"bundle", "es.ejemplo.reloj"}};
    const json cuaderno = {{"pid", 501}, {"nombre", "Cuaderno"}, {"bundle", "es.ejemplo.cuaderno"}};
    const json navegador = {{"pid", 502}, {"nombre", "Navegador"}, {"bundle", "com.google.Chrome"}};
    const json ajustes = {
        {"pid", 503}, {"nombre", "Ajustes del Sistema"}, {"bundle", "com.apple.systempreferences"}};

    EXPECT_EQ(pedir({{"orden", "enfocar"}, {"ventana", 1}}),
              (json{{"ok", false},
                    {"codigo", "estado_viejo"},
                    {"error", "Todavía no has pedido la lista de ventanas: pídela primero."}}));

    EXPECT_EQ(
        pedir({{"orden", "ventanas"}}),
        (json{{"ok", true},
              {"ventanas",
               {entrada(1, reloj, "Reloj", {40, 690, 180, 90}, false, false),
                entrada(2, cuaderno, "Notas de la reunión", {100, 60, 1000, 700}, true, false),
                entrada(3, navegador, "Diario de la mañana — Portada", {180, 90, 1100, 760}, false,
                        false),
                entrada(4, ajustes, "Privacidad y seguridad", {320, 140, 680, 520}, false, true)}},
              {"recortado", false}}));
    // Nothing but the window list and the applications was asked: no event, no write (the
    // agent's start-up sets the system-wide messaging timeout, which changes nothing on screen).
    for (const json& l : leerRegistro(registro.ruta()))
        if (l.value("ev", "") != "espera") ADD_FAILURE() << l.dump();

    EXPECT_EQ(pedir({{"orden", "enfocar"}, {"ventana", 3}}),
              (json{{"ok", true},
                    {"hecho", true},
                    {"programa", navegador},
                    {"ventana", "Diario de la mañana — Portada"}}));
    // The browser came forward, so the list the index was taken from no longer holds.
    EXPECT_EQ(pedir({{"orden", "enfocar"}, {"ventana", 2}}),
              (json{{"ok", false},
                    {"codigo", "estado_viejo"},
                    {"error",
                     "Las ventanas han cambiado desde que pediste la lista: pídela otra vez."}}));

    const json otra = pedir({{"orden", "ventanas"}});
    ASSERT_EQ(otra["ventanas"].size(), 4u) << otra.dump();
    EXPECT_EQ(otra["ventanas"][1]["programa"], navegador);
    EXPECT_EQ(otra["ventanas"][1]["delante"], true);
    EXPECT_EQ(otra["ventanas"][2]["delante"], false);
    EXPECT_EQ(pedir({{"orden", "enfocar"}, {"ventana", 4}})["codigo"], "programa_bloqueado");
    EXPECT_EQ(pedir({{"orden", "enfocar"}, {"ventana", 9}}),
              (json{{"ok", false},
                    {"codigo", "n_no_existe"},
                    {"error", "No hay ninguna ventana 9 en la última lista."}}));
    // A refusal never names a number the request did not send.
    for (const json& v : {json(-1), json("3"), json(nullptr), json(true), json(0.5)}) {
        EXPECT_EQ(pedir({{"orden", "enfocar"}, {"ventana", v}}),
                  (json{{"ok", false},
                        {"codigo", "n_no_existe"},
                        {"error", "Di la ventana por su número en la última lista, desde 1."}}))
            << v.dump();
    }
    const json cuadernoDelante = pedir({{"orden", "enfocar"}, {"ventana", 3}});
    EXPECT_EQ(cuadernoDelante["programa"], cuaderno) << cuadernoDelante.dump();
    EXPECT_EQ(cuadernoDelante["ventana"], "Notas de la reunión");

    // A process the host excludes is left out like the host itself.
    const json sinNavegador = pedir({{"orden", "ventanas"}, {"excluir_pids", {502}}});
    ASSERT_EQ(sinNavegador["ventanas"].size(), 3u) << sinNavegador.dump();
    for (const json& v : sinNavegador["ventanas"]) EXPECT_NE(v["programa"]["pid"], 502);
}

}  // namespace
}  // namespace tulma::pruebas
