// tulma-manos: the agent the host starts as its child and drives over standard input and
// output, one JSON object per line.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "channel/canal.h"
#include "channel/despacho.h"
#include "channel/lector.h"
#include "channel/protocolo.h"
#include "commands/tabla.h"
#include "commands/ver.h"
#include "core/agente.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/version.h"
#include "mcp/canal.h"
#include "platform/descriptores.h"
#include "platform/plataforma.h"
#include "platform/senales.h"
#include "platform/simulado/escritorio.h"

namespace {

constexpr const char* USO =
    "Uso: tulma-manos [--mcp] [--escritorio ESCENA.json|demo] [--registro REGISTRO]\n"
    "                  [--ver FICHERO.png]\n"
    "\n"
    "Lee una orden JSON por línea en la entrada estándar y contesta una línea JSON por orden.\n"
    "Sin --escritorio maneja el escritorio real; donde no lo hay, el de demostración.\n"
    "\n"
    "  --mcp                habla MCP (JSON-RPC 2.0, un mensaje por línea) en lugar del\n"
    "                       protocolo del anfitrión\n"
    "  --escritorio ESCENA  usa el escritorio simulado cargado de ESCENA\n"
    "  --escritorio demo    usa el escritorio simulado de demostración\n"
    "  --registro FICHERO   con el escritorio simulado: añade a FICHERO una línea JSON por efecto\n"
    "  --ver FICHERO.png    mira la ventana de delante, escribe su imagen en FICHERO.png y acaba\n"
    "  --help               muestra esta ayuda\n"
    "  --version            muestra la versión\n";

// --ver: a snapshot of the front application's window, served as the host's `estado` would be,
// then its picture written to `ruta`. The exit status: 0 when the file is written, 1 otherwise,
// with one line on standard error saying why.
int verEnArchivo(tulma::Agente& agente, const std::string& ruta) {
    const tulma::Json estado =
        tulma::atender(agente, {{"orden", "estado"}}, 1, tulma::ordenesDelAgente());
    if (!estado.value("ok", false)) {
        std::fprintf(stderr, "tulma-manos: %s\n", estado.value("error", "sin estado").c_str());
        return 1;
    }
    std::vector<std::uint8_t> png;
    try {
        png = tulma::dibujarEstadoPedido(agente, {}).png;
    } catch (const tulma::Fallo& f) {
        std::fprintf(stderr, "tulma-manos: %s\n", f.mensaje.c_str());
        return 1;
    }
    std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
    salida.write(reinterpret_cast<const char*>(png.data()),
                 static_cast<std::streamsize>(png.size()));
    salida.close();
    if (!salida) {
        std::fprintf(stderr, "tulma-manos: no puedo escribir %s\n", ruta.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread leaves the ending signals to their own.
    tulma::prepararSenalesDeFin();
    std::string escena;
    std::string registro;
    bool mcp = false;
    std::string rutaVer;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(USO, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("tulma-manos %s\n", tulma::VERSION);
            return 0;
        }
        if (arg == "--mcp") {
            mcp = true;
            continue;
        }
        if ((arg == "--escritorio" || arg == "--registro") && i + 1 < argc) {
            (arg == "--escritorio" ? escena : registro) = argv[++i];
            continue;
        }
        if (arg == "--ver" && i + 1 < argc) {
            rutaVer = argv[++i];
            continue;
        }
        std::fprintf(stderr, "tulma-manos: argumento no válido: %s\n\n%s", arg.c_str(), USO);
        return 2;
    }

    std::unique_ptr<tulma::Plataforma> plataforma;
    try {
        if (escena.empty()) {
            std::string motivo;
            plataforma = tulma::crearPlataformaReal(motivo);
            if (!plataforma) {
                std::fprintf(stderr, "tulma-manos: %s; uso el escritorio de demostración\n",
                             motivo.c_str());
                escena = "demo";
            }
        }
        if (!plataforma) {
            tulma::OpcionesEscritorio opciones;
            opciones.rutaRegistro = registro;
            opciones.registroEnMemoria = false;
            plataforma = escena == "demo"
                             ? tulma::EscritorioSimulado::demo(opciones)
                             : tulma::EscritorioSimulado::desdeArchivo(escena, opciones);
        }
    } catch (const tulma::ErrorEscena& e) {
        std::fprintf(stderr, "tulma-manos: %s\n", e.what());
        return 2;
    }

    // Every global is in place before the reader starts; the objects live until the process
    // ends by exit, so the reader thread and the queued jobs may refer to them freely.
    static tulma::Agente agente(*plataforma);
    // The process-wide messaging timeout, set once: a timeout set on an application element
    // reaches neither the elements read from it nor new handles for them, so without this every
    // element of the first snapshot would wait the platform's default of about 6 s.
    plataforma->ponerEsperaMensajes(agente.sistema, tulma::ESPERA_MENSAJES_S);

    // --ver is served as one job of the main loop, as every command is: with what the backend
    // gives a job (on macOS its own autorelease pool) and the workspace as of a turn of the loop.
    if (!rutaVer.empty()) {
        tulma::Plataforma* p = plataforma.get();
        p->encolarEnPrincipal([p, rutaVer] { p->terminar(verEnArchivo(agente, rutaVer)); });
        p->ejecutarBuclePrincipal();
        return 0;
    }
    static tulma::Salida salida(tulma::SALIDA_ESTANDAR);
    static const tulma::TablaOrdenes& ordenes = tulma::ordenesDelAgente();
    tulma::ignorarTuberiaRota();
    // A signal ends the agent as the end of its input does, whichever protocol it speaks.
    tulma::alTerminarPorSenal([] { tulma::terminarAgente(agente, ordenes); });
    if (mcp) {
        tulma::elegirVocabulario(tulma::Vocabulario::Mcp);
        std::thread([] {
            tulma::mcp::lectorMcp(agente, salida, ordenes, tulma::ENTRADA_ESTANDAR);
        }).detach();
    } else {
        std::thread([] {
            tulma::lector(agente, salida, ordenes, tulma::ENTRADA_ESTANDAR);
        }).detach();
    }
    plataforma->ejecutarBuclePrincipal();
    return 0;
}
