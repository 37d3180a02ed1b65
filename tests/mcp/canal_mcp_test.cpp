// The binary in MCP mode, driven through its pipes as an MCP client drives it: the channel's
// framing and bounds hold for JSON-RPC too, every request gets one answer whatever the bytes, a
// cancelled call gets none, standard output carries nothing but protocol messages, and the end
// of input restores and exits 0.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "e2e/proceso.h"

namespace tulma::pruebas {
namespace {

using json = nlohmann::json;

const json META = {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
                   {"io.modelcontextprotocol/clientCapabilities", json::object()}};

json peticion(const json& id, const std::string& metodo, json params = json::object()) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", std::move(params)}};
}

json llamada(const json& id, const std::string& herramienta, json argumentos = json::object()) {
    return peticion(id, "tools/call",
                    {{"name", herramienta}, {"arguments", std::move(argumentos)}, {"_meta", META}});
}

// A call in a session opened with a handshake, which names no revision of its own.
json llamadaSaludo(const json& id, const std::string& herramienta) {
    return peticion(id, "tools/call", {{"name", herramienta}, {"arguments", json::object()}});
}

struct SesionMcp {
    Proceso p{{"--mcp", "--escritorio", "demo"}};

    // Every line on standard output must be one JSON-RPC message.
    json mensaje(int ms = 5000) {
        const auto l = p.linea(ms);
        if (!l) throw std::runtime_error("no llegó ningún mensaje");
        json m = json::parse(*l);
        // A batch's answer is an array of messages.
        for (const json& parte : m.is_array() ? m : json::array({m}))
            EXPECT_EQ(parte.value("jsonrpc", ""), "2.0") << *l;
        return m;
    }
};

TEST(CanalMcp, CadaLineaHostilTieneUnaRespuestaYLaSesionSigue) {
    SesionMcp s;
    const std::string hondo = std::string(200, '[') + std::string(200, ']');
    const std::vector<std::string> lineas = {
        std::string(std::size_t{5} * 1024 * 1024, 'x'),  // over the line bound
        R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"x":)" + hondo + "}}",  // too deep
        R"({"jsonrpc":"2.0","id":2,"method":"ping")" + std::string(1, '\0') + "}",   // a NUL byte
        R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{"x":1e400}})",  // no double holds it
        "{\"jsonrpc\":\"2.0\",\"id\":\"\xff\xfe\",\"method\":\"ping\"}",     // ill-formed UTF-8
        R"({"jsonrpc":"2.0","id":4,"method":"ping","id":5})",                // duplicate key
        "no es json",
        "",  // skipped
    };
    for (const std::string& l : lineas) s.p.escribir(l + "\n");
    s.p.enviar(peticion("fin", "ping", {{"_meta", META}}));

    std::vector<json> recibidos;
    for (std::size_t i = 0; i < lineas.size(); ++i) recibidos.push_back(s.mensaje());
    // Four lines the channel cannot read, the repaired id, the last duplicate winning, "no es
    // json", then the closing ping: one answer each, in order, and nothing for the empty line.
    ASSERT_EQ(recibidos.size(), 8u);
    for (int i : {0, 1, 2, 3, 6}) {
        EXPECT_EQ(recibidos[i]["error"]["code"], -32700) << i;
        EXPECT_TRUE(recibidos[i]["id"].is_null()) << i;
    }
    EXPECT_EQ(recibidos[4]["id"], "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(recibidos[5]["id"], 5);
    EXPECT_EQ(recibidos[7]["id"], "fin");
    EXPECT_EQ(recibidos[7]["result"]["resultType"], "complete");
    EXPECT_FALSE(s.p.linea(200));
}

json saludo(const json& id, const std::string& version) {
    return peticion(id, "initialize",
                    {{"protocolVersion", version},
                     {"capabilities", json::object()},
                     {"clientInfo", {{"name", "prueba"}, {"version", "1"}}}});
}

// Raw lines that are JSON but no request, in each revision: a non-object is -32600 with id null
// (never the parse error), a batch is answered as one array in a session of 2025-03-26 and
// refused in later ones, and a second handshake is refused without changing the session.
TEST(CanalMcp, LoQueNoEsUnaPeticionSegunLaRevision) {
    // "" is a client of the per-request revision: no handshake, so no session to take batches.
    for (const std::string version : {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25", ""}) {
        SCOPED_TRACE(version);
        const bool conLotes = version == "2024-11-05" || version == "2025-03-26";
        SesionMcp s;
        if (!version.empty()) {
            s.p.enviar(saludo(0, version));
            EXPECT_EQ(s.mensaje()["result"]["protocolVersion"], version);
            s.p.enviar({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
        }
        for (const char* linea : {R"("hola")", "42", "null", "[[1]]"}) {
            s.p.escribir(std::string(linea) + "\n");
            const json r = s.mensaje();
            const json& e = r.is_array() ? r[0] : r;
            EXPECT_EQ(r.is_array(), conLotes && linea[0] == '[') << linea;
            EXPECT_EQ(e["error"]["code"], -32600) << linea;
            EXPECT_TRUE(e["id"].is_null()) << linea;
        }
        const json llamadaVersion =
            version.empty() ? llamada(2, "version") : llamadaSaludo(2, "version");
        const json lote =
            json::array({peticion(1, "ping"), llamadaVersion, saludo(3, "2025-03-26"),
                         json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}});
        s.p.enviar(lote);
        const json r = s.mensaje();
        if (conLotes) {
            ASSERT_TRUE(r.is_array()) << r.dump();
            ASSERT_EQ(r.size(), 3u) << r.dump();
            std::map<int, json> porId;
            for (const json& m : r) porId[m["id"].get<int>()] = m;
            EXPECT_EQ(porId[1]["result"], json::object());
            EXPECT_NE(porId[2]["result"]["content"][0]["text"].get<std::string>().find("1.0.0"),
                      std::string::npos);
            EXPECT_EQ(porId[3]["error"]["code"], -32600);
        } else {
            EXPECT_TRUE(r.is_object()) << r.dump();
            EXPECT_EQ(r["error"]["code"], -32600);
            EXPECT_TRUE(r["id"].is_null());
        }
        EXPECT_FALSE(s.p.linea(150));
        if (version.empty()) continue;
        // The session keeps its revision: a second handshake is refused, and the tool list
        // keeps (or goes on lacking) its output schemas.
        s.p.enviar(saludo(4, conLotes ? "2025-11-25" : "2025-03-26"));
        const json otra = s.mensaje();
        EXPECT_EQ(otra["id"], 4);
        EXPECT_EQ(otra["error"]["code"], -32600);
        s.p.enviar(peticion(5, "tools/list"));
        const json lista = s.mensaje();
        EXPECT_EQ(lista["result"]["tools"][0].contains("outputSchema"), !conLotes);
        EXPECT_EQ(lista["result"]["tools"][0].contains("annotations"), version != "2024-11-05");
        EXPECT_FALSE(s.p.linea(150));
    }
}

// Over MCP the advice of a reply names the MCP tools, never the host's.
TEST(CanalMcp, ElAvisoDeEsperarNombraEstasHerramientas) {
    SesionMcp s;
    s.p.enviar(llamada(1, "esperar", {{"hasta", "aparece"}, {"texto", "Nada así"}, {"ms", 200}}));
    const json r = s.mensaje();
    const std::string aviso = r["result"]["structuredContent"]["aviso"];
    EXPECT_EQ(r["result"]["structuredContent"]["hecho"], false);
    EXPECT_NE(aviso.find("con estado"), std::string::npos) << aviso;
    EXPECT_EQ(r.dump().find("pc_"), std::string::npos) << r.dump();
}

TEST(CanalMcp, UnaAvalanchaConCancelacionesTieneUnaRespuestaPorLlamadaViva) {
    SesionMcp s;
    constexpr int LLAMADAS = 300;
    std::set<int> canceladas;
    std::string lote;
    for (int id = 1; id <= LLAMADAS; ++id) {
        lote += llamada(id, id % 2 ? "version" : "pausa", id % 2 ? json::object() : json{{"ms", 2}})
                    .dump() +
                "\n";
        if (id % 3 == 0) {
            canceladas.insert(id);
            lote += json{{"jsonrpc", "2.0"},
                         {"method", "notifications/cancelled"},
                         {"params", {{"requestId", id}, {"_meta", META}}}}
                        .dump() +
                    "\n";
        }
    }
    s.p.escribir(lote);

    std::map<int, int> respuestas;
    const std::size_t vivas = LLAMADAS - canceladas.size();
    std::size_t vistas = 0;
    while (vistas < vivas) {
        const json m = s.mensaje(10000);
        ASSERT_TRUE(m["id"].is_number()) << m.dump();
        const int id = m["id"];
        ++respuestas[id];
        if (!canceladas.count(id)) ++vistas;
        ASSERT_TRUE(m.contains("result")) << m.dump();
    }
    EXPECT_FALSE(s.p.linea(300));
    for (int id = 1; id <= LLAMADAS; ++id) {
        // A cancellation may arrive after its call ended; it never gives a second answer.
        if (canceladas.count(id)) {
            EXPECT_LE(respuestas[id], 1) << id;
        } else {
            EXPECT_EQ(respuestas[id], 1) << id;
        }
    }
}

TEST(CanalMcp, ElProgresoSubeYTerminaConElResultado) {
    SesionMcp s;
    s.p.enviar(llamada(1, "estado"));
    ASSERT_FALSE(s.mensaje()["result"].value("isError", false));
    struct Caso {
        const char* herramienta;
        json argumentos;
        double total;
    };
    int id = 10;
    for (const Caso& c :
         {Caso{"pausa", {{"ms", 400}}, 400}, Caso{"desplazar", {{"cantidad", 12}}, 12}}) {
        json pedido = llamada(++id, c.herramienta, c.argumentos);
        pedido["params"]["_meta"]["progressToken"] = c.herramienta;
        s.p.enviar(pedido);
        std::vector<double> avances;
        for (;;) {
            const json m = s.mensaje();
            if (m.contains("id")) {
                EXPECT_EQ(m["id"], id);
                EXPECT_FALSE(m["result"].value("isError", false)) << m.dump();
                break;
            }
            EXPECT_EQ(m["method"], "notifications/progress");
            EXPECT_EQ(m["params"]["progressToken"], c.herramienta);
            EXPECT_EQ(m["params"]["total"], c.total);
            avances.push_back(m["params"]["progress"]);
        }
        // A few reports, each above the last and within the total; nothing after the result.
        ASSERT_GE(avances.size(), 2u) << c.herramienta;
        for (std::size_t i = 1; i < avances.size(); ++i) EXPECT_GT(avances[i], avances[i - 1]);
        EXPECT_LE(avances.back(), c.total);
        EXPECT_FALSE(s.p.linea(150));
    }
}

TEST(CanalMcp, ElFinDeLaEntradaRestauraYSaleConCero) {
    SesionMcp s;
    s.p.enviar(peticion(1, "initialize",
                        {{"protocolVersion", "2025-06-18"},
                         {"capabilities", json::object()},
                         {"clientInfo", {{"name", "prueba"}, {"version", "1"}}}}));
    EXPECT_EQ(s.mensaje()["result"]["protocolVersion"], "2025-06-18");
    s.p.enviar({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    s.p.enviar(peticion(2, "tools/call", {{"name", "pausa"}, {"arguments", {{"ms", 3000}}}}));
    s.p.cerrarEntrada();
    // The pause still queued ends stopped, as a tool error; then the process exits.
    const json r = s.mensaje();
    EXPECT_EQ(r["id"], 2);
    EXPECT_EQ(r["result"]["structuredContent"]["codigo"], "parado");
    EXPECT_EQ(s.p.esperarFin(5000), 0);
    EXPECT_FALSE(s.p.linea(100));
}

}  // namespace
}  // namespace tulma::pruebas
