#include "platform/plataforma.h"
#include "platform/simulado/escritorio.h"

namespace tulma {

// Off macOS the agent runs on the simulated desktop with its built-in demo scene.
std::unique_ptr<Plataforma> crearPlataformaNativa(const std::string& rutaRegistro) {
    OpcionesEscritorio opciones;
    opciones.rutaRegistro = rutaRegistro;
    opciones.registroEnMemoria = false;
    return EscritorioSimulado::demo(opciones);
}

}  // namespace tulma
