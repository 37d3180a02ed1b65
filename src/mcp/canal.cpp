#include "mcp/canal.h"

#include <memory>
#include <string>
#include <utility>

#include "channel/canal.h"
#include "channel/despacho.h"
#include "core/parada.h"
#include "core/version.h"
#include "mcp/servidor.h"

namespace tulma::mcp {

namespace {

// A walk reports every node and a pause every slice; the client hears at most one report in
// this time, and always the last one of a known total.
constexpr double INTERVALO_AVISOS_MS = 50;

// Commands reach the agent exactly as the host's do: numbered, queued to the main thread and
// served by the dispatcher with the command table, under the same stop control.
class EjecutorAgente : public Ejecutor {
public:
    EjecutorAgente(Agente& agente, const TablaOrdenes& ordenes)
        : agente_(agente), ordenes_(ordenes) {}

    void encolar(std::int64_t n, Json pedido, std::function<void(const Progreso&)> progreso,
                 std::function<void(Json)> fin) override {
        auto trabajo = std::make_shared<Json>(std::move(pedido));
        agente_.plataforma.encolarEnPrincipal(
            [this, n, trabajo, progreso = std::move(progreso), fin = std::move(fin)] {
                // The hook is this command's alone: set before it runs, cleared before its reply.
                if (progreso) {
                    agente_.progreso = [this, &progreso, ultimo = -INTERVALO_AVISOS_MS](
                                           std::string_view paso, std::int64_t hechos,
                                           std::int64_t total) mutable {
                        const double ahora = agente_.plataforma.relojMs();
                        if (ahora - ultimo < INTERVALO_AVISOS_MS && hechos != total) return;
                        ultimo = ahora;
                        Progreso p;
                        p.hecho = static_cast<double>(hechos);
                        if (total > 0) p.total = static_cast<double>(total);
                        p.mensaje = std::string(paso);
                        progreso(p);
                    };
                }
                Json respuesta = atender(agente_, *trabajo, n, ordenes_);
                agente_.progreso = nullptr;
                fin(std::move(respuesta));
            });
    }
    void pararHasta(std::int64_t n) override { agente_.paradaHasta.poner(n); }
    void cancelar(std::int64_t n) override { cancelarOrden(agente_, n); }

private:
    Agente& agente_;
    const TablaOrdenes& ordenes_;
};

// A message whose text came from another application may hold ill-formed UTF-8 or a number that
// JSON cannot carry; it is sent with those parts replaced rather than as the host's fallback
// reply, which is not a protocol message here.
Json codificable(const Json& m) {
    if (esCodificable(m)) return m;
    return Json::parse(m.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The runner and the server, together for the life of the process: jobs still queued on the
// main thread when the reader ends answer through them.
struct ModoMcp {
    ModoMcp(Agente& agente, Salida& salida, const TablaOrdenes& ordenes)
        : ejecutor(agente, ordenes),
          servidor(
              ejecutor, [&salida](const Json& m) { salida.enviar(codificable(m)); }, VERSION) {}
    EjecutorAgente ejecutor;
    Servidor servidor;
};

}  // namespace

void lectorMcp(Agente& agente, Salida& salida, const TablaOrdenes& ordenes, int fdEntrada) {
    // Never freed, and never destroyed while a job may still use it: the process ends by exit,
    // from the last job.
    static ModoMcp* const modo = new ModoMcp(agente, salida, ordenes);
    Servidor& servidor = modo->servidor;

    recorrerLineas(fdEntrada, [&servidor](const std::string* linea) {
        if (!linea) return servidor.recibir(nullptr);
        if (linea->empty()) return;
        // Any JSON value goes to the server, which tells a batch or a non-object from a request.
        const auto mensaje = leerJson(*linea);
        servidor.recibir(mensaje ? &*mensaje : nullptr);
    });
    // The end of input leaves as the host channel's does: everything queued stops, then the
    // last job restores and exits. That job answers nobody.
    terminarAgente(agente, ordenes);
}

}  // namespace tulma::mcp
