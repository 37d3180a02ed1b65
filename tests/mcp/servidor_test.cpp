// The MCP server against a fake command runner: the protocol of both generations, the shaping
// of tool results, cancellation, `parar` and progress, with every message the server sends
// recorded in order.

#include "mcp/servidor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcp/herramientas.h"

namespace tulma::mcp {
namespace {

struct Encolada {
    std::int64_t n;
    Json pedido;
    std::function<void(const Progreso&)> progreso;
    std::function<void(Json)> fin;
};

class EjecutorFalso : public Ejecutor {
public:
    void encolar(std::int64_t n, Json pedido, std::function<void(const Progreso&)> progreso,
                 std::function<void(Json)> fin) override {
        cola.push_back({n, std::move(pedido), std::move(progreso), std::move(fin)});
    }
    void pararHasta(std::int64_t n) override { paradas.push_back(n); }
    void cancelar(std::int64_t n) override { canceladas.push_back(n); }

    std::vector<Encolada> cola;
    std::vector<std::int64_t> paradas;
    std::vector<std::int64_t> canceladas;
};

const Json META_MODERNA = {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
                           {"io.modelcontextprotocol/clientCapabilities", Json::object()}};

// A server of its own, for a test that needs one fresh session per case: opened with a
// handshake of `version`, or without one when it is null.
struct Sesion {
    explicit Sesion(const char* version = nullptr) {
        if (!version) return;
        recibir({{"jsonrpc", "2.0"},
                 {"id", 0},
                 {"method", "initialize"},
                 {"params", {{"protocolVersion", version}}}});
        saludo = dichos.empty() ? Json() : dichos.back();
        dichos.clear();
    }
    void recibir(const Json& m) { servidor.recibir(&m); }
    EjecutorFalso cola;
    std::vector<Json> dichos;
    Json saludo;  // the answer to the handshake
    Servidor servidor{cola, [this](const Json& m) { dichos.push_back(m); }, "1.0.0"};
};

class ServidorTest : public ::testing::Test {
protected:
    ServidorTest()
        : servidor(
              ejecutor, [this](const Json& m) { enviados.push_back(m); }, "1.0.0") {}

    // Sends one message and returns what the server sent in answer to it.
    std::vector<Json> enviar(const Json& m) {
        const std::size_t antes = enviados.size();
        servidor.recibir(&m);
        return {enviados.begin() + static_cast<std::ptrdiff_t>(antes), enviados.end()};
    }
    Json pedir(const Json& id, const std::string& metodo, Json params = Json::object()) {
        const auto r =
            enviar({{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", params}});
        EXPECT_EQ(r.size(), 1u) << metodo;
        return r.empty() ? Json() : r.front();
    }
    void iniciar(const std::string& version = "2025-11-25") {
        pedir(0, "initialize",
              {{"protocolVersion", version},
               {"capabilities", Json::object()},
               {"clientInfo", {{"name", "prueba"}, {"version", "1"}}}});
        enviar({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    }
    // A tools/call whose result comes later: nothing is sent at once.
    void llamar(const Json& id, const std::string& herramienta, Json args = Json::object(),
                Json meta = nullptr) {
        Json params = {{"name", herramienta}, {"arguments", std::move(args)}};
        if (!meta.is_null()) params["_meta"] = std::move(meta);
        const auto r =
            enviar({{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", params}});
        EXPECT_TRUE(r.empty()) << r.front().dump();
    }

    EjecutorFalso ejecutor;
    std::vector<Json> enviados;
    Servidor servidor;
};

TEST_F(ServidorTest, ElSaludoFijaLaVersionDelCliente) {
    struct Caso {
        const char* pedida;
        const char* dada;
    };
    for (const Caso c : {Caso{"2024-11-05", "2024-11-05"}, Caso{"2025-03-26", "2025-03-26"},
                         Caso{"2025-06-18", "2025-06-18"}, Caso{"2025-11-25", "2025-11-25"},
                         Caso{"2024-10-07", "2025-11-25"}, Caso{"2026-07-28", "2025-11-25"},
                         Caso{"mañana", "2025-11-25"}}) {
        // One session each: a session has one handshake.
        const Json r = Sesion(c.pedida).saludo;
        EXPECT_EQ(r["result"]["protocolVersion"], c.dada) << c.pedida;
        EXPECT_TRUE(r["result"]["capabilities"].contains("tools"));
        EXPECT_EQ(r["result"]["serverInfo"]["name"], "tulma-manos");
        EXPECT_FALSE(r["result"].contains("resultType"));
    }
    EXPECT_EQ(pedir(2, "initialize", Json::object())["error"]["code"],
              errores::parametrosNoValidos);
}

TEST_F(ServidorTest, UnSegundoSaludoSeRechazaYLaSesionConservaSuVersion) {
    iniciar("2025-06-18");
    for (const char* otra : {"2025-03-26", "2025-06-18", "2024-11-05"}) {
        const Json r = pedir(5, "initialize", {{"protocolVersion", otra}});
        EXPECT_EQ(r["error"]["code"], errores::peticionNoValida) << otra;
        EXPECT_EQ(r["id"], 5);
    }
    // The output schemas of 2025-06-18 are still there.
    const Json lista = pedir(6, "tools/list");
    EXPECT_TRUE(lista["result"]["tools"][0].contains("outputSchema"));
    llamar(7, "version");
    ejecutor.cola[0].fin({{"ok", true}, {"version", "1.0.0"}});
    EXPECT_EQ(enviados.back()["result"]["structuredContent"]["version"], "1.0.0");
}

// A batch is an array of messages: taken in a session of a revision that has batches (up to
// 2025-03-26), answered with one array once every request in it is answered, and refused with
// one error elsewhere.
TEST_F(ServidorTest, UnLoteSeAtiendeSoloEnLasRevisionesQueLosTienen) {
    const Json lote =
        Json::array({{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}},
                     {{"jsonrpc", "2.0"}, {"method", "notifications/otra"}},
                     {{"jsonrpc", "2.0"},
                      {"id", 2},
                      {"method", "tools/call"},
                      {"params", {{"name", "version"}, {"arguments", Json::object()}}}},
                     {{"jsonrpc", "2.0"},
                      {"id", 3},
                      {"method", "tools/call"},
                      {"params", {{"name", "pausa"}, {"arguments", {{"ms", 10}}}}}},
                     {{"jsonrpc", "2.0"},
                      {"method", "notifications/cancelled"},
                      {"params", {{"requestId", 3}}}},
                     "hola",
                     {{"jsonrpc", "2.0"},
                      {"id", 4},
                      {"method", "initialize"},
                      {"params", {{"protocolVersion", "2025-03-26"}}}}});
    for (const char* version : {"2024-11-05", "2025-03-26"}) {
        SCOPED_TRACE(version);
        Sesion otro(version);
        auto&& [cola, dichos] = std::tie(otro.cola, otro.dichos);
        otro.recibir(lote);
        // Nothing yet: the call of id 2 is still running.
        EXPECT_TRUE(dichos.empty());
        ASSERT_EQ(cola.cola.size(), 2u);
        cola.cola[1].fin({{"ok", false}, {"codigo", "parado"}, {"error", "Parado."}});
        EXPECT_TRUE(dichos.empty());
        cola.cola[0].fin({{"ok", true}, {"version", "1.0.0"}});
        ASSERT_EQ(dichos.size(), 1u);
        const Json& r = dichos[0];
        ASSERT_TRUE(r.is_array()) << r.dump();
        // The ping, the bad element, the second handshake, then the call: one answer per
        // request, none for the notifications or for the cancelled call.
        ASSERT_EQ(r.size(), 4u) << r.dump();
        EXPECT_EQ(r[0]["id"], 1);
        EXPECT_EQ(r[0]["result"], Json::object());
        EXPECT_EQ(r[1]["error"]["code"], errores::peticionNoValida);
        EXPECT_TRUE(r[1]["id"].is_null());
        EXPECT_EQ(r[2]["id"], 4);
        EXPECT_EQ(r[2]["error"]["code"], errores::peticionNoValida);
        EXPECT_EQ(r[3]["id"], 2);
        EXPECT_FALSE(r[3]["result"].value("isError", false));
        // An empty batch, and one of notifications alone.
        dichos.clear();
        const Json vacio = Json::array();
        otro.recibir(vacio);
        ASSERT_EQ(dichos.size(), 1u);
        EXPECT_EQ(dichos[0]["error"]["code"], errores::peticionNoValida);
        const Json avisos = Json::array({{{"jsonrpc", "2.0"}, {"method", "notifications/otra"}}});
        otro.recibir(avisos);
        EXPECT_EQ(dichos.size(), 1u);
    }
    // Later revisions, and no session at all: one error for the whole array, nothing runs.
    for (const char* version : {static_cast<const char*>(nullptr), "2025-06-18", "2025-11-25"}) {
        SCOPED_TRACE(version ? version : "sin sesión");
        Sesion otro(version);
        auto&& [cola, dichos] = std::tie(otro.cola, otro.dichos);
        otro.recibir(lote);
        ASSERT_EQ(dichos.size(), 1u);
        EXPECT_EQ(dichos[0]["error"]["code"], errores::peticionNoValida);
        EXPECT_TRUE(dichos[0]["id"].is_null());
        EXPECT_TRUE(cola.cola.empty());
    }
}

TEST_F(ServidorTest, TrasElSaludoNoHaceFaltaMeta) {
    iniciar();
    const Json lista = pedir(1, "tools/list");
    ASSERT_TRUE(lista.contains("result")) << lista.dump();
    EXPECT_EQ(lista["result"]["tools"].size(), herramientas().size());
    EXPECT_FALSE(lista["result"].contains("resultType"));
    EXPECT_FALSE(lista["result"].contains("ttlMs"));
    EXPECT_EQ(pedir(2, "ping")["result"], Json::object());
}

TEST_F(ServidorTest, SinSaludoCadaPeticionNombraSuVersion) {
    // No handshake and no `_meta`: the request cannot say which revision it speaks.
    EXPECT_EQ(pedir(1, "tools/list")["error"]["code"], errores::parametrosNoValidos);
    // A revision without the client's capabilities.
    Json sinCapacidades = {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"}};
    EXPECT_EQ(pedir(2, "tools/list", {{"_meta", sinCapacidades}})["error"]["code"],
              errores::parametrosNoValidos);
    // A revision not spoken here names the ones that are.
    Json otra = META_MODERNA;
    otra["io.modelcontextprotocol/protocolVersion"] = "2030-01-01";
    const Json e = pedir(3, "server/discover", {{"_meta", otra}})["error"];
    EXPECT_EQ(e["code"], errores::versionNoAdmitida);
    EXPECT_EQ(e["data"]["supported"], versionesAdmitidas());
    EXPECT_EQ(e["data"]["requested"], "2030-01-01");

    const Json d = pedir(4, "server/discover", {{"_meta", META_MODERNA}})["result"];
    EXPECT_EQ(d["resultType"], "complete");
    EXPECT_EQ(d["supportedVersions"].front(), "2026-07-28");
    EXPECT_TRUE(d["capabilities"].contains("tools"));
    EXPECT_EQ(d["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "tulma-manos");
    EXPECT_TRUE(d.contains("ttlMs"));
    EXPECT_TRUE(d.contains("cacheScope"));

    const Json l = pedir(5, "tools/list", {{"_meta", META_MODERNA}})["result"];
    EXPECT_EQ(l["resultType"], "complete");
    EXPECT_GT(l["ttlMs"].get<std::int64_t>(), 0);
    EXPECT_EQ(l["cacheScope"], "public");
    std::vector<std::string> nombres;
    for (const Json& t : l["tools"]) nombres.push_back(t["name"]);
    EXPECT_EQ(nombres, (std::vector<std::string>{"estado", "ver", "en_punto", "ventanas", "clic",
                                                 "escribir", "tecla", "desplazar", "arrastrar",
                                                 "enfocar", "esperar", "comprobar_tecla", "pausa",
                                                 "permiso", "version", "parar"}));
    // A cursor the server never gave out.
    EXPECT_EQ(pedir(6, "tools/list", {{"_meta", META_MODERNA}, {"cursor", "x"}})["error"]["code"],
              errores::parametrosNoValidos);
}

TEST_F(ServidorTest, CadaMensajeMalFormadoTieneUnaRespuestaYCadaNotificacionNinguna) {
    struct Caso {
        const char* que;
        Json mensaje;
        int codigo;  // 0: no answer at all
        Json id;
    };
    const std::vector<Caso> casos = {
        {"array", Json::array({{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}}}),
         errores::peticionNoValida, nullptr},
        {"no objeto", 42, errores::peticionNoValida, nullptr},
        {"sin jsonrpc", {{"id", 1}, {"method", "ping"}}, errores::peticionNoValida, 1},
        {"jsonrpc 1.0",
         {{"jsonrpc", "1.0"}, {"id", 1}, {"method", "ping"}},
         errores::peticionNoValida,
         1},
        {"sin método", {{"jsonrpc", "2.0"}, {"id", "a"}}, errores::peticionNoValida, "a"},
        {"método numérico",
         {{"jsonrpc", "2.0"}, {"id", 2}, {"method", 7}},
         errores::peticionNoValida,
         2},
        {"id booleano",
         {{"jsonrpc", "2.0"}, {"id", true}, {"method", "ping"}},
         errores::peticionNoValida,
         nullptr},
        {"id nulo",
         {{"jsonrpc", "2.0"}, {"id", nullptr}, {"method", "ping"}},
         errores::peticionNoValida,
         nullptr},
        {"id objeto",
         {{"jsonrpc", "2.0"}, {"id", {{"a", 1}}}, {"method", "ping"}},
         errores::peticionNoValida,
         nullptr},
        {"params lista",
         {{"jsonrpc", "2.0"}, {"id", 3}, {"method", "ping"}, {"params", {1, 2}}},
         errores::parametrosNoValidos,
         3},
        {"método desconocido",
         {{"jsonrpc", "2.0"},
          {"id", 4},
          {"method", "resources/list"},
          {"params", {{"_meta", META_MODERNA}}}},
         errores::metodoDesconocido,
         4},
        {"notificación desconocida",
         {{"jsonrpc", "2.0"}, {"method", "notifications/otra"}},
         0,
         nullptr},
        {"cancelación mal hecha",
         {{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {1, 2}}},
         0,
         nullptr},
        {"respuesta del cliente",
         {{"jsonrpc", "2.0"}, {"id", 9}, {"result", Json::object()}},
         0,
         nullptr},
    };
    for (const Caso& c : casos) {
        const auto r = enviar(c.mensaje);
        if (c.codigo == 0) {
            EXPECT_TRUE(r.empty()) << c.que;
            continue;
        }
        ASSERT_EQ(r.size(), 1u) << c.que;
        EXPECT_EQ(r[0]["jsonrpc"], "2.0") << c.que;
        EXPECT_EQ(r[0]["error"]["code"], c.codigo) << c.que;
        EXPECT_EQ(r[0]["id"], c.id) << c.que;
    }
    servidor.recibir(nullptr);
    ASSERT_FALSE(enviados.empty());
    EXPECT_EQ(enviados.back()["error"]["code"], errores::ilegible);
    EXPECT_TRUE(enviados.back()["id"].is_null());
    EXPECT_TRUE(ejecutor.cola.empty());
}

TEST_F(ServidorTest, UnaLlamadaEsUnaOrdenYSuRespuestaElResultado) {
    iniciar();
    llamar(7, "clic", {{"n", 3}, {"estado", "e2"}});
    ASSERT_EQ(ejecutor.cola.size(), 1u);
    EXPECT_EQ(ejecutor.cola[0].n, 1);
    EXPECT_EQ(ejecutor.cola[0].pedido, (Json{{"orden", "clic"}, {"n", 3}, {"estado", "e2"}}));

    ejecutor.cola[0].fin({{"id", 99}, {"ok", true}, {"hecho", true}, {"metodo", "accesibilidad"}});
    const Json r = enviados.back();
    EXPECT_EQ(r["id"], 7);
    const Json estructura = {{"hecho", true}, {"metodo", "accesibilidad"}};
    EXPECT_EQ(r["result"]["structuredContent"], estructura);
    EXPECT_EQ(Json::parse(r["result"]["content"][0]["text"].get<std::string>()), estructura);
    EXPECT_FALSE(r["result"].value("isError", false));
    EXPECT_EQ(servidor.enVuelo(), 0u);
}

TEST_F(ServidorTest, UnaNegativaEsUnResultadoConError) {
    iniciar();
    llamar("a", "clic", {{"n", 1}});
    ejecutor.cola[0].fin({{"ok", false},
                          {"codigo", "estado_viejo"},
                          {"error", "Ese estado ya no vale: mira otra vez con estado."}});
    const Json r = enviados.back()["result"];
    EXPECT_TRUE(r["isError"].get<bool>());
    EXPECT_EQ(r["structuredContent"],
              (Json{{"codigo", "estado_viejo"},
                    {"error", "Ese estado ya no vale: mira otra vez con estado."}}));
    EXPECT_EQ(r["content"][0]["text"], "Ese estado ya no vale: mira otra vez con estado.");
}

TEST_F(ServidorTest, UnaNegativaLlevaLoQueDiceLaOrdenAdemas) {
    iniciar();
    // A drag stopped with the button down says where it let go; the model gets that too.
    llamar(1, "arrastrar", {{"n", 1}, {"hasta_n", 2}});
    ejecutor.cola[0].fin({{"id", 4},
                          {"ok", false},
                          {"codigo", "parado"},
                          {"error", "Parado."},
                          {"soltado_en_origen", true}});
    const Json r = enviados.back()["result"];
    EXPECT_TRUE(r["isError"].get<bool>());
    EXPECT_EQ(r["structuredContent"],
              (Json{{"codigo", "parado"}, {"error", "Parado."}, {"soltado_en_origen", true}}));
    EXPECT_EQ(r["content"], (Json::array({{{"type", "text"}, {"text", "Parado."}}})));
}

// ver declares no output schema and its result carries no structured copy, in every revision:
// a client that prefers the structure would pass the model the size and drop the picture.
TEST_F(ServidorTest, VerDaLaImagenUnaVezComoBloqueDeImagen) {
    for (const char* version : {"2025-11-25", "2025-03-26", "2026-07-28"}) {
        SCOPED_TRACE(version);
        const bool porPeticion = std::string(version) == "2026-07-28";
        Sesion otro(porPeticion ? nullptr : version);
        auto&& [cola, dichos] = std::tie(otro.cola, otro.dichos);
        const Json meta = porPeticion ? META_MODERNA : Json();
        const Json lista = {{"jsonrpc", "2.0"},
                            {"id", 1},
                            {"method", "tools/list"},
                            {"params", meta.is_null() ? Json::object() : Json{{"_meta", meta}}}};
        otro.recibir(lista);
        EXPECT_FALSE(dichos.back()["result"]["tools"][1].contains("outputSchema"));
        EXPECT_EQ(dichos.back()["result"]["tools"][1]["name"], "ver");
        Json params = {{"name", "ver"}, {"arguments", Json::object()}};
        if (!meta.is_null()) params["_meta"] = meta;
        const Json llamada = {
            {"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"}, {"params", params}};
        otro.recibir(llamada);
        ASSERT_EQ(cola.cola.size(), 1u);
        cola.cola[0].fin({{"ok", true},
                          {"png", "iVBORw0KGgo="},
                          {"tamano", {800, 600}},
                          {"escala", 1},
                          {"caja", {0, 0, 800, 600}}});
        const Json r = dichos.back()["result"];
        const Json resto = {{"tamano", {800, 600}}, {"escala", 1}, {"caja", {0, 0, 800, 600}}};
        ASSERT_EQ(r["content"].size(), 2u);
        EXPECT_EQ(r["content"][0],
                  (Json{{"type", "image"}, {"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}}));
        EXPECT_EQ(Json::parse(r["content"][1]["text"].get<std::string>()), resto);
        EXPECT_FALSE(r.contains("structuredContent"));
    }
    iniciar();
    // Another tool's reply that happens to hold the key is left as it is.
    llamar(2, "version");
    ejecutor.cola.back().fin({{"ok", true}, {"png", "x"}});
    EXPECT_EQ(enviados.back()["result"]["content"].size(), 1u);
}

// Each revision gets only the fields it knows: 2025-03-26 neither titles, output schemas nor
// structured results; 2024-11-05 not even tool annotations or the message of a progress report.
TEST_F(ServidorTest, CadaRevisionRecibeSoloLoQueConoce) {
    for (const char* version : {"2024-11-05", "2025-03-26"}) {
        SCOPED_TRACE(version);
        const bool primera = std::string(version) == "2024-11-05";
        Sesion otro(version);
        auto&& [cola, dichos] = std::tie(otro.cola, otro.dichos);
        const auto enviarA = [&otro](const Json& m) { otro.recibir(m); };
        EXPECT_EQ(otro.saludo["result"]["protocolVersion"], version);
        enviarA({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}});
        for (const Json& t : dichos.back()["result"]["tools"]) {
            EXPECT_FALSE(t.contains("outputSchema"));
            EXPECT_FALSE(t.contains("title"));
            EXPECT_TRUE(t.contains("inputSchema"));
            EXPECT_EQ(t.contains("annotations"), !primera);
        }
        enviarA({{"jsonrpc", "2.0"},
                 {"id", 2},
                 {"method", "tools/call"},
                 {"params",
                  {{"name", "escribir"},
                   {"arguments", {{"texto", "hola"}}},
                   {"_meta", {{"progressToken", "p"}}}}}});
        ASSERT_EQ(cola.cola.size(), 1u);
        cola.cola[0].progreso({2, 4, "escribiendo"});
        EXPECT_EQ(dichos.back()["params"]["progress"], 2);
        EXPECT_EQ(dichos.back()["params"].contains("message"), !primera);
        cola.cola[0].fin({{"ok", true}, {"hecho", true}, {"escritos", 4}});
        const Json r = dichos.back()["result"];
        EXPECT_FALSE(r.contains("structuredContent"));
        EXPECT_EQ(r["content"][0]["text"], R"({"escritos":4,"hecho":true})");
        // A refusal is still a tool error the model reads.
        enviarA({{"jsonrpc", "2.0"},
                 {"id", 3},
                 {"method", "tools/call"},
                 {"params", {{"name", "clic"}, {"arguments", {{"n", 1}}}}}});
        cola.cola[1].fin({{"ok", false}, {"codigo", "tapado"}, {"error", "Tapado."}});
        EXPECT_EQ(
            dichos.back()["result"],
            (Json{{"content", {{{"type", "text"}, {"text", "Tapado."}}}}, {"isError", true}}));
    }
}

TEST_F(ServidorTest, LosArgumentosSoloLlevanLasClavesDelEsquema) {
    iniciar();
    // A key the schema does not declare is refused before anything is queued, so no
    // `orden`, `id` or `excluir_pids` can reach the command through the arguments.
    for (const char* clave : {"orden", "id", "excluir_pids", "Texto"}) {
        const Json r =
            pedir(1, "tools/call",
                  {{"name", "escribir"}, {"arguments", {{"texto", "x"}, {clave, "clic"}}}});
        EXPECT_TRUE(r["result"]["isError"].get<bool>()) << clave;
        EXPECT_EQ(r["result"]["structuredContent"]["codigo"], "datos") << clave;
    }
    EXPECT_TRUE(ejecutor.cola.empty());
    EXPECT_EQ(pedir(2, "tools/call", {{"name", "borrar_todo"}})["error"]["code"],
              errores::parametrosNoValidos);
    EXPECT_EQ(pedir(3, "tools/call", {{"name", "pausa"}, {"arguments", {1}}})["error"]["code"],
              errores::parametrosNoValidos);
    EXPECT_EQ(pedir(4, "tools/call", {{"arguments", Json::object()}})["error"]["code"],
              errores::parametrosNoValidos);
    // No arguments at all is an empty object.
    llamar(5, "version", nullptr);
    ASSERT_EQ(ejecutor.cola.size(), 1u);
    EXPECT_EQ(ejecutor.cola[0].pedido, (Json{{"orden", "version"}}));
}

TEST_F(ServidorTest, UnArgumentoFueraDeSuEsquemaSeNiegaSinEjecutarNada) {
    iniciar();
    struct Caso {
        const char* herramienta;
        Json argumentos;
        const char* error;  // what the refusal says the argument must be
    };
    const Caso casos[] = {
        {"clic", {{"veces", 5}}, "«veces» debe ser un número entero entre 1 y 3."},
        {"clic", {{"veces", 0}}, "«veces» debe ser un número entero entre 1 y 3."},
        {"clic", {{"veces", 1.5}}, "«veces» debe ser un número entero entre 1 y 3."},
        {"clic", {{"veces", true}}, "«veces» debe ser un número entero entre 1 y 3."},
        {"clic", {{"n", "3"}}, "«n» debe ser un número entero entre 1 y 100000."},
        {"clic", {{"n", nullptr}}, "«n» debe ser un número entero entre 1 y 100000."},
        {"clic", {{"n", 1e20}}, "«n» debe ser un número entero entre 1 y 100000."},
        {"clic", {{"x", "10"}, {"y", 5}}, "«x» debe ser un número, en puntos de pantalla."},
        {"clic", {{"boton", "medio"}}, "«boton» debe ser uno de: izquierdo, derecho."},
        {"clic",
         {{"modificadores", {"cmd", "cmd"}}},
         "«modificadores» debe ser una lista, sin repetir, de: cmd, ctrl, alt, mayus."},
        {"clic",
         {{"modificadores", {"shift"}}},
         "«modificadores» debe ser una lista, sin repetir, de: cmd, ctrl, alt, mayus."},
        {"clic",
         {{"x", 1}, {"y", 1}, {"esperado", {{"caja", {1, 2, 3}}}}},
         "«esperado» debe ser un objeto como el que da en_punto: hay (true o false), rol y "
         "nombre (textos), caja ([x, y, ancho, alto])."},
        {"escribir", {{"texto", 7}}, "«texto» debe ser un texto."},
        {"escribir",
         {{"texto", "a"}, {"borrar_antes", 1}},
         "«borrar_antes» debe ser true o false."},
        {"enfocar", {{"ventana", -1}}, "«ventana» debe ser un número entero entre 1 y 100000."},
        {"arrastrar", {{"hasta_n", true}}, "«hasta_n» debe ser un número entero entre 1 y 100000."},
        {"pausa", {{"ms", -3}}, "«ms» debe ser un número entero entre 0 y 5000."},
        {"esperar", {{"hasta", "llega"}}, "«hasta» debe ser uno de: aparece, desaparece, cambia."},
    };
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.herramienta) + " " + c.argumentos.dump());
        const Json r =
            pedir(++id, "tools/call", {{"name", c.herramienta}, {"arguments", c.argumentos}});
        EXPECT_TRUE(r["result"].value("isError", false)) << r.dump();
        EXPECT_EQ(r["result"]["structuredContent"]["codigo"], "datos") << r.dump();
        EXPECT_EQ(r["result"]["structuredContent"]["error"],
                  "Argumento no válido para " + std::string(c.herramienta) + ": " + c.error);
    }
    EXPECT_TRUE(ejecutor.cola.empty());
    // What keeps to the schema is queued as it came; a whole number written as 2.0 is one.
    llamar(++id, "clic", {{"n", 2.0}, {"veces", 3}, {"modificadores", {"cmd", "mayus"}}});
    ASSERT_EQ(ejecutor.cola.size(), 1u);
    EXPECT_EQ(ejecutor.cola[0].pedido["veces"], 3);
}

TEST_F(ServidorTest, UnaCancelacionParaSoloEsaLlamadaYNoTieneRespuesta) {
    iniciar();
    llamar(1, "pausa", {{"ms", 5000}});
    llamar(2, "pausa", {{"ms", 10}});
    const std::size_t antes = enviados.size();

    enviar({{"jsonrpc", "2.0"},
            {"method", "notifications/cancelled"},
            {"params", {{"requestId", 1}, {"reason", "abortado"}}}});
    EXPECT_EQ(ejecutor.canceladas, (std::vector<std::int64_t>{1}));
    // Unknown ids, and the same id again, are ignored.
    enviar({{"jsonrpc", "2.0"},
            {"method", "notifications/cancelled"},
            {"params", {{"requestId", 1}}}});
    enviar({{"jsonrpc", "2.0"},
            {"method", "notifications/cancelled"},
            {"params", {{"requestId", "1"}}}});
    enviar({{"jsonrpc", "2.0"},
            {"method", "notifications/cancelled"},
            {"params", {{"requestId", 77}}}});
    EXPECT_EQ(ejecutor.canceladas.size(), 1u);

    // The id is free again at once, while the stopped command is still on its way out.
    llamar(1, "version");
    ejecutor.cola[0].fin(
        {{"ok", false}, {"codigo", "parado"}, {"error", "El usuario ha parado a Tulma."}});
    EXPECT_EQ(enviados.size(), antes);
    ejecutor.cola[1].fin({{"ok", true}});
    ejecutor.cola[2].fin({{"ok", true}, {"version", "1.0.0"}});
    ASSERT_EQ(enviados.size(), antes + 2);
    EXPECT_EQ(enviados[antes]["id"], 2);
    EXPECT_EQ(enviados[antes + 1]["id"], 1);
    EXPECT_EQ(enviados[antes + 1]["result"]["structuredContent"]["version"], "1.0.0");

    // A finished call cannot be cancelled any more.
    enviar({{"jsonrpc", "2.0"},
            {"method", "notifications/cancelled"},
            {"params", {{"requestId", 2}}}});
    EXPECT_EQ(ejecutor.canceladas.size(), 1u);
    EXPECT_EQ(servidor.enVuelo(), 0u);
}

TEST_F(ServidorTest, PararSeContestaAlMomentoYParaLoNumeradoHastaAhi) {
    iniciar();
    llamar(1, "pausa", {{"ms", 5000}});
    llamar(2, "estado");
    const Json r = pedir(3, "tools/call", {{"name", "parar"}});
    EXPECT_EQ(r["result"]["structuredContent"], (Json{{"parado", true}}));
    EXPECT_EQ(ejecutor.paradas, (std::vector<std::int64_t>{2}));
    ejecutor.cola[0].fin(
        {{"ok", false}, {"codigo", "parado"}, {"error", "El usuario ha parado a Tulma."}});
    EXPECT_EQ(enviados.back()["id"], 1);
    EXPECT_TRUE(enviados.back()["result"]["isError"].get<bool>());
    EXPECT_EQ(enviados.back()["result"]["structuredContent"]["codigo"], "parado");
    // A call after the stop gets the next number.
    llamar(4, "version");
    EXPECT_EQ(ejecutor.cola.back().n, 3);
}

TEST_F(ServidorTest, ElProgresoSubeSiempreYTerminaConElResultado) {
    iniciar();
    llamar(1, "escribir", {{"texto", "hola mundo"}}, {{"progressToken", "t1"}});
    llamar(2, "escribir", {{"texto", "sin ficha"}});
    auto& conFicha = ejecutor.cola[0];
    auto& sinFicha = ejecutor.cola[1];
    const std::size_t antes = enviados.size();
    for (double hecho : {2.0, 2.0, 5.0, 4.0, 10.0}) conFicha.progreso({hecho, 10.0, "escribiendo"});
    // A call without a token is not even asked for progress.
    EXPECT_FALSE(sinFicha.progreso);
    conFicha.fin({{"ok", true}, {"hecho", true}, {"escritos", 10}});
    conFicha.progreso({11.0, 10.0, ""});  // after the result: never sent

    std::vector<double> vistos;
    for (std::size_t i = antes; i < enviados.size(); ++i) {
        if (enviados[i].value("method", "") != "notifications/progress") continue;
        EXPECT_EQ(enviados[i]["params"]["progressToken"], "t1");
        EXPECT_EQ(enviados[i]["params"]["total"], 10.0);
        vistos.push_back(enviados[i]["params"]["progress"]);
    }
    EXPECT_EQ(vistos, (std::vector<double>{2.0, 5.0, 10.0}));
    EXPECT_EQ(enviados.back()["id"], 1);
}

TEST_F(ServidorTest, UnIdEnCursoNoSeRepite) {
    iniciar();
    llamar(5, "pausa");
    EXPECT_EQ(pedir(5, "tools/call", {{"name", "version"}})["error"]["code"],
              errores::peticionNoValida);
    EXPECT_EQ(ejecutor.cola.size(), 1u);
    ejecutor.cola[0].fin({{"ok", true}});
    EXPECT_EQ(enviados.back()["id"], 5);
    EXPECT_TRUE(enviados.back().contains("result"));
}

// Every schema node states what it accepts with one `type` string (or branches that do), so
// that clients which read `type` as a single string keep every constraint.
void comprobarEsquema(const Json& s, const std::string& camino) {
    ASSERT_TRUE(s.is_object()) << camino;
    if (s.contains("type")) {
        EXPECT_TRUE(s["type"].is_string()) << camino;
    } else {
        EXPECT_TRUE(s.contains("anyOf") || s.contains("required")) << camino;
    }
    if (s.contains("properties")) {
        const std::string prefijo = camino + ".";
        for (const auto& [k, v] : s["properties"].items()) comprobarEsquema(v, prefijo + k);
    }
    if (s.contains("items")) comprobarEsquema(s["items"], camino + "[]");
    if (s.contains("anyOf"))
        for (const Json& rama : s["anyOf"]) comprobarEsquema(rama, camino + "|");
}

TEST(Herramientas, EsquemasCerradosYPortables) {
    const std::vector<std::string> soloLectura = {"estado",   "ver",     "en_punto",
                                                  "ventanas", "esperar", "comprobar_tecla",
                                                  "permiso",  "version"};
    for (const Herramienta& h : herramientas()) {
        const Json& d = h.definicion;
        SCOPED_TRACE(h.nombre);
        EXPECT_EQ(d["inputSchema"]["type"], "object");
        EXPECT_EQ(d["inputSchema"]["additionalProperties"], false);
        EXPECT_FALSE(d["description"].get<std::string>().empty());
        comprobarEsquema(d["inputSchema"], "inputSchema");
        std::vector<std::string> propiedades;
        for (const auto& [k, _] : d["inputSchema"]["properties"].items()) propiedades.push_back(k);
        EXPECT_EQ(h.argumentos, propiedades);
        // Built from the command's one declaration.
        ASSERT_NE(h.parametros, nullptr);
        EXPECT_EQ(h.parametros->size(), propiedades.size());
        const bool lee =
            std::find(soloLectura.begin(), soloLectura.end(), h.nombre) != soloLectura.end();
        EXPECT_EQ(d["annotations"]["readOnlyHint"], lee);
        // The picture's tool declares no structure (its picture would be dropped for it).
        if (!h.imagen.empty()) {
            EXPECT_FALSE(d.contains("outputSchema"));
            continue;
        }
        EXPECT_EQ(d["outputSchema"]["type"], "object");
        comprobarEsquema(d["outputSchema"], "outputSchema");
        // The refusal shape validates against every output schema: the schema is open, and
        // where it requires the keys of a success it also allows those of a refusal.
        const Json& salida = d["outputSchema"];
        EXPECT_FALSE(salida.contains("required"));
        EXPECT_NE(salida.value("additionalProperties", true), false);
        if (salida.contains("anyOf")) {
            const Json refusal = {{"required", {"codigo", "error"}}};
            EXPECT_NE(std::find(salida["anyOf"].begin(), salida["anyOf"].end(), refusal),
                      salida["anyOf"].end());
        }
    }
    EXPECT_TRUE(buscarHerramienta("parar")->inmediata);
    EXPECT_EQ(buscarHerramienta("salir"), nullptr);
    EXPECT_EQ(buscarHerramienta("restaurar"), nullptr);
}

}  // namespace
}  // namespace tulma::mcp
