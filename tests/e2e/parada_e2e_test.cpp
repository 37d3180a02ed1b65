// A stop timed into the slow checks that come right before an effect, for every command that has
// one, over the host protocol and over MCP: the command ends "parado" and the simulated
// desktop's log shows that the effect it was checking for never happened.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/proceso.h"

namespace tulma::pruebas {
namespace {

using nlohmann::json;

// Editor (100) in front: window "Tareas" [0,0,600,400] with a card "ficha" [20,20,160,40], a
// column "hecho" [300,20,200,200] and a focused text field "campo" [20,300,200,24]. `lento`
// names the element whose every call takes 250 ms (below the 0.6 s messaging timeout), so each
// check that reads it takes that long.
std::string escena(const std::string& lento) {
    const auto l = [&](const char* id) {
        return lento == id ? std::string(R"(, "lento_ms": 250)") : std::string();
    };
    return std::string(R"({"pid_propio": 900, "pid_padre": 300, "delante": 100, "programas": [
  {"pid": 100, "nombre": "Tablero", "arbol": {"AXRole": "AXApplication", "AXFocusedWindow": {"ref": "v1"},
   "AXFocusedUIElement": {"ref": "campo"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Tareas", "AXPosition": [0, 0], "AXSize": [600, 400],
     "AXChildren": [
      {"id": "ficha", "AXRole": "AXCell", "AXTitle": "Comprar pan", "AXPosition": [20, 20], "AXSize": [160, 40])") +
           l("ficha") + R"(},
      {"id": "hecho", "AXRole": "AXCell", "AXTitle": "Hecho", "AXPosition": [300, 20], "AXSize": [200, 200])" +
           l("hecho") + R"(},
      {"id": "campo", "AXRole": "AXTextField", "AXTitle": "Nota", "AXValue": "", "AXFocused": true,
       "AXPosition": [20, 300], "AXSize": [200, 24])" +
           l("campo") + R"(}]}]}}]})";
}

// The transport a case runs over: the host protocol or MCP.
struct Canal {
    bool mcp = false;
    EscenaTemporal archivo;
    RutaTemporal registro;
    Proceso p;

    Canal(bool mcp, const std::string& e)
        : mcp(mcp),
          archivo(e),
          p(mcp ? std::vector<std::string>{"--mcp", "--escritorio", archivo.ruta(), "--registro",
                                           registro.ruta()}
                : std::vector<std::string>{"--escritorio", archivo.ruta(), "--registro",
                                           registro.ruta()}) {}

    void enviar(const std::string& id, const std::string& orden, json argumentos) {
        if (!mcp) {
            argumentos["id"] = id;
            argumentos["orden"] = orden;
            p.enviar(argumentos);
            return;
        }
        const json meta = {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
                           {"io.modelcontextprotocol/clientCapabilities", json::object()}};
        p.enviar({{"jsonrpc", "2.0"},
                  {"id", id},
                  {"method", "tools/call"},
                  {"params", {{"name", orden}, {"arguments", argumentos}, {"_meta", meta}}}});
    }
    // The reply to `id`, as the host protocol gives it (MCP's structured result read back into
    // that shape); the other transport's replies in between are skipped.
    json respuesta(const std::string& id) {
        for (int i = 0; i < 10; ++i) {
            const json r = p.respuesta(15000);
            if (r.value("id", json()) != id) continue;
            if (!mcp) return r;
            json c = r["result"]["structuredContent"];
            c["ok"] = !r["result"].value("isError", false);
            return c;
        }
        ADD_FAILURE() << "no reply to " << id;
        return {};
    }
    std::vector<json> lineas() { return leerRegistro(registro.ruta()); }
    int cuenta(const std::string& ev) {
        int n = 0;
        for (const json& l : lineas()) n += l.value("ev", "") == ev ? 1 : 0;
        return n;
    }
    // Waits until the log holds `n` lines of that kind.
    bool esperar(const std::string& ev, int n) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limite) {
            if (cuenta(ev) >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

struct Caso {
    const char* nombre;
    const char* lento;
    const char* orden;
    json argumentos;
    // The stop is sent this long after the log shows `cuantas` lines of kind `marca` (right
    // after the command is sent when `marca` is empty): inside the slow check that comes next.
    const char* marca;
    int cuantas;
    int esperaMs;
    // What must not be in the log at the end: lines of that kind (only those that reached
    // `destino`, when it is given).
    const char* efecto;
    const char* destino;
};

TEST(ParadaE2E, UnaParadaDuranteLaUltimaComprobacionImpideElEfecto) {
    const Caso casos[] = {
        // The start's check after the pointer settled on it: the button never goes down.
        {"arrastrar, origen",
         "ficha",
         "arrastrar",
         {{"x", 100}, {"y", 40}, {"hasta_x", 400}, {"hasta_y", 120}},
         "mover",
         1,
         120,
         "boton",
         nullptr},
        // The end's check before the drop: nothing is dropped on the column.
        {"arrastrar, final",
         "hecho",
         "arrastrar",
         {{"x", 100}, {"y", 40}, {"hasta_x", 400}, {"hasta_y", 120}},
         "arrastrar",
         13,
         120,
         "boton",
         "hecho"},
        {"clic",
         "ficha",
         "clic",
         {{"x", 100}, {"y", 40}, {"veces", 2}},
         "mover",
         1,
         120,
         "boton",
         nullptr},
        {"desplazar",
         "ficha",
         "desplazar",
         {{"x", 100}, {"y", 40}},
         "mover",
         1,
         120,
         "rueda",
         nullptr},
        {"escribir", "campo", "escribir", {{"texto", "hola"}}, "", 0, 400, "texto", nullptr},
        {"tecla", "campo", "tecla", {{"tecla", "a"}}, "", 0, 400, "tecla", nullptr},
    };
    for (const bool mcp : {false, true}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nombre) + (mcp ? " (MCP)" : ""));
            Canal s(mcp, escena(c.lento));
            s.enviar("c", c.orden, c.argumentos);
            if (*c.marca) {
                ASSERT_TRUE(s.esperar(c.marca, c.cuantas));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(c.esperaMs));
            s.enviar("p", "parar", json::object());
            const json r = s.respuesta("c");
            EXPECT_EQ(r.value("codigo", ""), "parado") << r.dump();
            EXPECT_EQ(r.value("ok", true), false) << r.dump();
            for (const json& l : s.lineas()) {
                // A drag stopped with the button down releases it, but never over its end.
                const bool efecto = l.value("ev", "") == c.efecto &&
                                    (!c.destino || l.value("destino", json()) == c.destino);
                EXPECT_FALSE(efecto) << l.dump();
            }
        }
    }
}

}  // namespace
}  // namespace tulma::pruebas
