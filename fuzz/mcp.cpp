// Any bytes as a stream of MCP lines, served by the MCP server against a runner that answers
// every call with a fixed reply when the input ends (or at once, by the input's first byte):
// every message sent is one JSON object or a batch's array of them, each answer names an id
// (or null), no id gets more answers than requests came with it, and no call is left in flight
// once every call has ended.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "channel/protocolo.h"
#include "mcp/servidor.h"

namespace {

using tulma::Json;

void exigir(bool condicion) {
    if (!condicion) std::abort();
}

class Ejecutor : public tulma::mcp::Ejecutor {
public:
    bool alMomento = false;
    std::vector<std::function<void(Json)>> pendientes;
    void encolar(std::int64_t, Json, std::function<void(const tulma::mcp::Progreso&)> progreso,
                 std::function<void(Json)> fin) override {
        if (progreso) progreso({1, 2, "a medias"});
        if (alMomento) return fin({{"ok", true}, {"png", "iVBORw0KGgo="}});
        pendientes.push_back(std::move(fin));
    }
    void pararHasta(std::int64_t) override {}
    void cancelar(std::int64_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    if (tamano == 0) return 0;
    Ejecutor ejecutor;
    ejecutor.alMomento = datos[0] & 1;
    std::map<std::string, int> respuestas;  // by the id's text
    std::map<std::string, int> pedidos;     // requests that came with that id
    tulma::mcp::Servidor servidor(
        ejecutor,
        [&](const Json& m) {
            const std::string linea = tulma::Salida::codificar(m);
            exigir(!linea.empty() && linea.back() == '\n');
            const Json leido = Json::parse(linea);
            exigir(leido.is_object() || (leido.is_array() && !leido.empty()));
            for (const Json& r : leido.is_array() ? leido : Json::array({leido})) {
                exigir(r.is_object() && r.value("jsonrpc", "") == "2.0");
                if (r.contains("method")) continue;  // a progress report
                exigir(r.contains("id") && (r.contains("result") != r.contains("error")));
                if (!r["id"].is_null()) ++respuestas[r["id"].dump()];
            }
        },
        "1.0.0");
    const std::string texto(reinterpret_cast<const char*>(datos) + 1, tamano - 1);
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        std::size_t fin = texto.find('\n', inicio);
        if (fin == std::string::npos) fin = texto.size();
        const std::string linea = texto.substr(inicio, fin - inicio);
        inicio = fin + 1;
        if (linea.empty()) continue;
        const auto mensaje = tulma::leerJson(linea);
        if (mensaje) {
            for (const Json& m : mensaje->is_array() ? *mensaje : Json::array({*mensaje})) {
                if (!m.is_object() || !m.contains("id")) continue;
                if (m["id"].is_string() || m["id"].is_number()) ++pedidos[m["id"].dump()];
            }
        }
        servidor.recibir(mensaje ? &*mensaje : nullptr);
    }
    for (auto& fin : ejecutor.pendientes)
        fin({{"ok", false}, {"codigo", "parado"}, {"error", "x"}});
    exigir(servidor.enVuelo() == 0);
    for (const auto& [id, n] : respuestas) exigir(n <= pedidos[id]);
    return 0;
}
