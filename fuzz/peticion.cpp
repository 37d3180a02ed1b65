// Any bytes as one request line: at most one reply line comes out, valid UTF-8 JSON ending in
// one line feed, with the request's `id` when the line was a readable object. Each input runs
// on a fresh demo desktop with a virtual clock, through the same dispatcher as the binary.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/tabla.h"
#include "channel/agente.h"
#include "channel/despacho.h"
#include "channel/protocolo.h"
#include "platform/simulado/escritorio.h"

namespace {

void exigir(bool condicion) {
    if (!condicion) std::abort();
}

void comprobarLinea(const std::string& linea, const tulma::Json* id) {
    exigir(!linea.empty() && linea.back() == '\n');
    exigir(linea.find('\n') == linea.size() - 1);
    exigir(tulma::repararUtf8(linea) == linea);
    const tulma::Json r = tulma::Json::parse(linea);
    exigir(r.is_object());
    if (id) exigir(r.contains("id") && r["id"] == *id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    std::string linea(reinterpret_cast<const char*>(datos), tamano);
    if (linea.find('\n') != std::string::npos) return 0;  // one line per input
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    if (linea.empty()) return 0;  // skipped: no reply
    static const tulma::Ordenes ordenes = tulma::ordenesDelAgente();
    auto pedido = tulma::interpretarLinea(linea);
    if (!pedido) {
        comprobarLinea(tulma::Salida::codificar(tulma::respuestaIlegible()), nullptr);
        return 0;
    }
    // Ending the process is the one thing a single input cannot show.
    if (pedido->orden == "salir" || pedido->orden == "parar") return 0;
    auto escritorio = tulma::EscritorioSimulado::demo({.relojVirtual = true});
    tulma::Agente agente(*escritorio);
    tulma::Json respuesta = tulma::atender(agente, pedido->cuerpo, 1, ordenes);
    exigir(respuesta.is_object() && respuesta.contains("ok"));
    respuesta["id"] = pedido->id;
    const bool idCodificable = tulma::esCodificable(tulma::Json{{"id", pedido->id}});
    comprobarLinea(tulma::Salida::codificar(respuesta), idCodificable ? &pedido->id : nullptr);
    return 0;
}
