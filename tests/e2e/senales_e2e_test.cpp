// The ending signals through the binary, in both protocols: SIGTERM, SIGINT and SIGHUP end the
// agent as the end of its input does (the command running stops, the browser's web switch is
// turned off again, status 0); a second signal during that clean-up ends it at once.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "e2e/proceso.h"

namespace tulma::pruebas {
namespace {

using nlohmann::json;

// A Chromium-family browser in front, whose snapshot turns its web switch on, and a slow
// application whose every read takes 550 ms, within the 0.6 s any call may take.
constexpr const char* ESCENA = R"({
  "programas": [
    {"pid": 300, "nombre": "Navegador", "bundle": "com.google.Chrome",
     "arbol": {"AXRole": "AXApplication", "ajustables": ["AXFrontmost", "AXEnhancedUserInterface"],
               "AXChildren": [
       {"id": "ventana", "AXRole": "AXWindow", "AXTitle": "Portada",
        "AXPosition": [0, 0], "AXSize": [800, 600], "AXChildren": [
          {"AXRole": "AXButton", "AXTitle": "Recargar", "AXPosition": [10, 10], "AXSize": [40, 20]}]}]}},
    {"pid": 310, "nombre": "Lento", "bundle": "es.ejemplo.lento",
     "arbol": {"AXRole": "AXApplication", "AXChildren": [
       {"AXRole": "AXWindow", "AXTitle": "Lenta", "AXPosition": [0, 0], "AXSize": [400, 300],
        "lento_ms": 550, "AXChildren": [
          {"AXRole": "AXButton", "AXTitle": "Uno", "AXPosition": [10, 10], "AXSize": [40, 20],
           "lento_ms": 550},
          {"AXRole": "AXButton", "AXTitle": "Dos", "AXPosition": [60, 10], "AXSize": [40, 20],
           "lento_ms": 550}]}]}}
  ]
})";

// The web switch's writes in the log, as [pid, value].
std::vector<std::pair<std::string, bool>> interruptores(const std::string& registro) {
    std::vector<std::pair<std::string, bool>> r;
    for (const json& l : leerRegistro(registro))
        if (l["ev"] == "poner" && l["atributo"] == "AXEnhancedUserInterface")
            r.emplace_back(l["elemento"].get<std::string>(), l["valor"].get<bool>());
    return r;
}

// One session in either protocol: the same commands, each protocol's own framing.
struct Sesion {
    Sesion(bool mcp, const std::string& escena, const std::string& registro)
        : mcp(mcp),
          p(mcp ? std::vector<std::string>{"--mcp", "--escritorio", escena, "--registro", registro}
                : std::vector<std::string>{"--escritorio", escena, "--registro", registro}) {
        if (!mcp) return;
        p.enviar(
            {{"jsonrpc", "2.0"},
             {"id", 0},
             {"method", "initialize"},
             {"params", {{"protocolVersion", "2025-06-18"}, {"capabilities", json::object()}}}});
        EXPECT_EQ(p.respuesta()["result"]["protocolVersion"], "2025-06-18");
        p.enviar({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    }
    void orden(int id, const std::string& nombre, json claves = json::object()) {
        if (mcp) {
            p.enviar({{"jsonrpc", "2.0"},
                      {"id", id},
                      {"method", "tools/call"},
                      {"params", {{"name", nombre}, {"arguments", std::move(claves)}}}});
        } else {
            claves["id"] = id;
            claves["orden"] = nombre;
            p.enviar(claves);
        }
    }
    // The reply's code, "" when it succeeded.
    std::string codigo(int ms = 5000) {
        const json r = p.respuesta(ms);
        if (!mcp) return r.value("ok", false) ? "" : r.value("codigo", "?");
        if (!r["result"].value("isError", false)) return "";
        return r["result"]["structuredContent"].value("codigo", "?");
    }
    bool mcp;
    Proceso p;
};

TEST(Senales, CadaSenalDeFinParaRestauraYSaleConCero) {
    EscenaTemporal escena(ESCENA);
    for (const bool mcp : {false, true}) {
        for (const int senal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(mcp ? "mcp " : "anfitrión ") + strsignal(senal));
            RutaTemporal registro;
            Sesion s(mcp, escena.ruta(), registro.ruta());
            s.orden(1, "estado");
            ASSERT_EQ(s.codigo(), "");
            ASSERT_EQ(interruptores(registro.ruta()),
                      (std::vector<std::pair<std::string, bool>>{{"300", true}}));
            s.orden(2, "pausa", {{"ms", 5000}});
            s.orden(3, "version");  // queued behind the pause
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kill(s.p.pid(), senal);
            // The pause stops at its next check and the queued call stops before it starts;
            // then the switch goes off and the process ends, long before the pause would have.
            EXPECT_EQ(s.codigo(2000), "parado");
            EXPECT_EQ(s.codigo(2000), "parado");
            EXPECT_EQ(s.p.esperarFin(3000), 0);
            EXPECT_EQ(interruptores(registro.ruta()),
                      (std::vector<std::pair<std::string, bool>>{{"300", true}, {"300", false}}));
        }
    }
}

TEST(Senales, UnaSegundaSenalDuranteLaLimpiezaAcabaEnSeguida) {
    EscenaTemporal escena(ESCENA);
    for (const bool mcp : {false, true}) {
        SCOPED_TRACE(mcp ? "mcp" : "anfitrión");
        RutaTemporal registro;
        Sesion s(mcp, escena.ruta(), registro.ruta());
        s.orden(1, "estado");
        ASSERT_EQ(s.codigo(), "");
        // A look at the slow application: each read takes 550 ms and no stop cuts one short, so
        // the clean-up the first signal asks for waits for the read in progress.
        s.orden(2, "estado", {{"programa", "Lento"}});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        kill(s.p.pid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        kill(s.p.pid(), SIGTERM);
        EXPECT_EQ(s.p.esperarFin(300), 128 + SIGTERM);
        // Gone before the clean-up: the switch was never turned off.
        EXPECT_EQ(interruptores(registro.ruta()),
                  (std::vector<std::pair<std::string, bool>>{{"300", true}}));
    }
}

}  // namespace
}  // namespace tulma::pruebas
