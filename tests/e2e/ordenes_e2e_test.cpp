// Housekeeping through the binary: the command line, scene refusals, snapshot ids, and the
// browser switch restored by `restaurar`, `salir` and the end of input, as the log shows them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "dibujo/lienzo.h"
#include "e2e/proceso.h"

namespace tulma::pruebas {
namespace {

using nlohmann::json;

// Runs the binary with its standard input closed; returns the exit status and what it wrote
// on standard output and standard error together.
std::pair<int, std::string> ejecutar(const std::string& argumentos) {
    const std::string orden = std::string(TULMA_BINARIO) + " " + argumentos + " 2>&1 </dev/null";
    FILE* f = popen(orden.c_str(), "r");
    std::string salida;
    char b[4096];
    std::size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) salida.append(b, n);
    const int estado = pclose(f);
    return {WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, salida};
}

TEST(LineaDeOrdenes, AyudaVersionYEscenasRechazadas) {
    auto [estado, salida] = ejecutar("--version");
    EXPECT_EQ(estado, 0);
    EXPECT_EQ(salida, "tulma-manos 1.0.0\n");
    std::tie(estado, salida) = ejecutar("--help");
    EXPECT_EQ(estado, 0);
    EXPECT_NE(salida.find("--escritorio"), std::string::npos);

    EscenaTemporal mala(
        R"({"programas": [{"pid": 5, "arbol": {"AXRole": "AXApplication", "lento": 3}}]})");
    std::tie(estado, salida) = ejecutar("--escritorio " + mala.ruta());
    EXPECT_EQ(estado, 2);
    EXPECT_NE(salida.find(mala.ruta()), std::string::npos) << salida;
    EXPECT_NE(salida.find("programas[0].arbol.lento"), std::string::npos) << salida;
    EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;

    std::tie(estado, salida) = ejecutar("--escritorio /no/existe.json");
    EXPECT_EQ(estado, 2);
    EXPECT_NE(salida.find("/no/existe.json"), std::string::npos);
    std::tie(estado, salida) = ejecutar("--otra");
    EXPECT_EQ(estado, 2);
    // "demo" names the built-in scene, which loads without a word.
    std::tie(estado, salida) = ejecutar("--escritorio demo");
    EXPECT_EQ(estado, 0);
    EXPECT_EQ(salida, "");
}

// --ver writes the picture of the front window and ends; without a window to look at, or a file
// it cannot write, it says why in one line and ends with status 1.
TEST(LineaDeOrdenes, VerEscribeLaImagenDeLaVentanaDeDelante) {
    EscenaTemporal destino("");
    auto [estado, salida] = ejecutar("--escritorio demo --ver " + destino.ruta());
    EXPECT_EQ(estado, 0);
    EXPECT_EQ(salida, "");
    std::ifstream f(destino.ruta(), std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(f)), {});
    const auto imagen = leerPng(png.data(), png.size());
    ASSERT_TRUE(imagen);
    EXPECT_EQ(imagen->ancho, 1000);  // the demo editor's window, 1000 x 700, and the title strip
    EXPECT_EQ(imagen->alto, 724);

    EscenaTemporal vacia(R"({"programas": []})");
    std::tie(estado, salida) =
        ejecutar("--escritorio " + vacia.ruta() + " --ver " + destino.ruta());
    EXPECT_EQ(estado, 1);
    EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;
    std::tie(estado, salida) = ejecutar("--escritorio demo --ver /no/existe/imagen.png");
    EXPECT_EQ(estado, 1);
    EXPECT_NE(salida.find("/no/existe/imagen.png"), std::string::npos) << salida;
}

// A Chromium-family browser in front with one window, and an ordinary editor.
constexpr const char* NAVEGADOR = R"({
  "programas": [
    {"pid": 300, "nombre": "Navegador", "bundle": "com.google.Chrome",
     "arbol": {"AXRole": "AXApplication", "ajustables": ["AXFrontmost", "AXEnhancedUserInterface"],
               "AXChildren": [
       {"id": "ventana", "AXRole": "AXWindow", "AXTitle": "Portada",
        "AXPosition": [0, 0], "AXSize": [800, 600], "AXChildren": [
          {"AXRole": "AXButton", "AXTitle": "Recargar", "AXPosition": [10, 10], "AXSize": [40, 20]}]}]}},
    {"pid": 301, "nombre": "Otro navegador", "bundle": "com.brave.Browser",
     "arbol": {"AXRole": "AXApplication", "ajustables": ["AXEnhancedUserInterface"]}},
    {"pid": 302, "nombre": "Editor", "bundle": "es.ejemplo.editor"}
  ]
})";

std::vector<json> interruptores(const std::string& registro) {
    std::vector<json> r;
    for (const json& l : leerRegistro(registro))
        if (l["ev"] == "poner" && l["atributo"] == "AXEnhancedUserInterface") r.push_back(l);
    return r;
}

TEST(Restaurar, ApagaLoQueElAgenteEncendioYLoQueElAnfitrionNombra) {
    EscenaTemporal escena(NAVEGADOR);
    RutaTemporal registro;
    Proceso p({"--escritorio", escena.ruta(), "--registro", registro.ruta()});
    p.enviar({{"id", 1}, {"orden", "estado"}});
    EXPECT_EQ(p.respuesta()["estado"], "e1");
    p.enviar({{"id", 2}, {"orden", "estado"}, {"programa", "nada"}});
    EXPECT_EQ(p.respuesta()["codigo"], "sin_programa");
    p.enviar({{"id", 3}, {"orden", "estado"}});
    EXPECT_EQ(p.respuesta()["estado"], "e2");  // the failed one took no number
    auto escritos = interruptores(registro.ruta());
    ASSERT_EQ(escritos.size(), 1u);  // switched once, at the first snapshot only
    EXPECT_EQ(escritos[0]["valor"], true);
    EXPECT_EQ(escritos[0]["elemento"], "300");

    // 0 and -1 are ignored; 301, never switched, is a listed browser; 302 is no browser.
    p.enviar({{"id", 4}, {"orden", "restaurar"}, {"pids", {0, -1, 301, 302}}});
    EXPECT_EQ(p.respuesta(), (json{{"id", 4}, {"ok", true}}));
    escritos = interruptores(registro.ruta());
    ASSERT_EQ(escritos.size(), 3u);
    std::set<std::string> apagados;
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(escritos[i]["valor"], false);
        apagados.insert(escritos[i]["elemento"].get<std::string>());
    }
    EXPECT_EQ(apagados, (std::set<std::string>{"300", "301"}));

    // After a restore the next snapshot switches again; `pids` as a string restores only that.
    p.enviar({{"id", 5}, {"orden", "estado"}});
    EXPECT_EQ(p.respuesta()["estado"], "e3");
    p.enviar({{"id", 6}, {"orden", "restaurar"}, {"pids", "301"}});
    EXPECT_EQ(p.respuesta()["ok"], true);
    escritos = interruptores(registro.ruta());
    ASSERT_EQ(escritos.size(), 5u);
    EXPECT_EQ(escritos[4], (json{{"ev", "poner"},
                                 {"elemento", "300"},
                                 {"atributo", "AXEnhancedUserInterface"},
                                 {"valor", false},
                                 {"error", 0}}));
}

TEST(Restaurar, NuncaSeRechazaPorUnaParada) {
    EscenaTemporal escena(NAVEGADOR);
    Proceso p({"--escritorio", escena.ruta()});
    p.enviar({{"id", 1}, {"orden", "pausa"}, {"ms", 2000}});
    p.enviar({{"id", 2}, {"orden", "restaurar"}});
    p.enviar({{"id", 3}, {"orden", "version"}});
    p.enviar({{"orden", "parar"}});
    const auto [parada, pausa] = respuestasDeLaParada(p);
    EXPECT_EQ(parada["parado"], true);
    EXPECT_EQ(pausa["codigo"], "parado");
    EXPECT_EQ(p.respuesta(), (json{{"id", 2}, {"ok", true}}));
    EXPECT_EQ(p.respuesta()["codigo"], "parado");
}

TEST(Restaurar, SalirYElFinDeLaEntradaApaganAntesDeTerminar) {
    for (const bool conSalir : {true, false}) {
        EscenaTemporal escena(NAVEGADOR);
        RutaTemporal registro;
        Proceso p({"--escritorio", escena.ruta(), "--registro", registro.ruta()});
        p.enviar({{"id", 1}, {"orden", "estado"}});
        EXPECT_EQ(p.respuesta()["ok"], true);
        if (conSalir) p.enviar({{"orden", "salir"}});
        p.cerrarEntrada();
        EXPECT_EQ(p.esperarFin(), 0);
        const auto escritos = interruptores(registro.ruta());
        ASSERT_EQ(escritos.size(), 2u) << conSalir;
        EXPECT_EQ(escritos[1]["valor"], false);
    }
}

// The workspace's front application frozen between jobs, as AppKit's is: the binary's loop turns
// before each command, and the activation wait turns it too. Notas comes forward in `enfocar`,
// and the next command, aimed at whatever is in front, sees it there and types into its field.
TEST(DelanteCongelado, EnfocarYLuegoTeclearAlDeDelante) {
    EscenaTemporal escena(R"({"delante_congelado": true, "programas": [
      {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
        {"AXRole": "AXWindow", "AXPosition": [0, 0], "AXSize": [400, 300]}]}},
      {"pid": 200, "nombre": "Notas",
       "arbol": {"AXRole": "AXApplication", "AXFocusedUIElement": {"ref": "nota"}, "AXChildren": [
        {"AXRole": "AXWindow", "AXPosition": [500, 0], "AXSize": [400, 300], "AXChildren": [
          {"id": "nota", "AXRole": "AXTextArea", "AXValue": "",
           "AXPosition": [510, 40], "AXSize": [300, 200]}]}]}}]})");
    RutaTemporal registro;
    Proceso p{{"--escritorio", escena.ruta(), "--registro", registro.ruta()}};
    p.enviar({{"id", 1}, {"orden", "enfocar"}, {"pid", 200}});
    const json enfocado = p.respuesta();
    EXPECT_EQ(enfocado["hecho"], true) << enfocado.dump();
    p.enviar({{"id", 2}, {"orden", "tecla"}, {"tecla", "intro"}});
    const json tecla = p.respuesta();
    EXPECT_EQ(tecla["hecho"], true) << tecla.dump();
    EXPECT_EQ(tecla["programa"]["pid"], 200) << tecla.dump();
    int enLaNota = 0;
    for (const json& l : leerRegistro(registro.ruta()))
        enLaNota +=
            l.value("ev", "") == "tecla" && l.value("abajo", false) && l["destino"] == "nota";
    EXPECT_EQ(enLaNota, 1);
}

}  // namespace
}  // namespace tulma::pruebas
