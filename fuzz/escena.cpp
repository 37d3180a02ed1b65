// Any bytes as a scene: either a desktop or a clear refusal, never a crash.

#include <cstdint>
#include <string>

#include "platform/simulado/escritorio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    const std::string texto(reinterpret_cast<const char*>(datos), tamano);
    try {
        auto escritorio =
            tulma::EscritorioSimulado::desdeTexto(texto, "fuzz.json", {.relojVirtual = true});
        // A loaded scene must answer the basic questions without failing.
        (void)escritorio->listaVentanas();
        (void)escritorio->aplicaciones();
        tulma::Elemento sistema = escritorio->crearElementoSistema();
        tulma::Elemento encontrado;
        (void)escritorio->elementoEnPosicion(sistema, 10, 10, encontrado);
    } catch (const tulma::ErrorEscena&) {
    }
    return 0;
}
