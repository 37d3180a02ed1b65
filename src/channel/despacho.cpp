#include "channel/despacho.h"

#include <set>
#include <string>

#include "channel/fallo.h"
#include "channel/parada.h"
#include "channel/parametros.h"

namespace tulma {

namespace {

// The 32-bit values of an array whose every member is a number; nothing otherwise.
std::optional<std::vector<Pid>> listaDePids(const Json* valor) {
    if (!valor || !valor->is_array()) return std::nullopt;
    std::vector<Pid> pids;
    pids.reserve(valor->size());
    for (const Json& v : *valor) {
        if (!esNumero(v)) return std::nullopt;
        pids.push_back(entero32De(v));
    }
    return pids;
}

Json respuestaFallo(const Fallo& f) {
    return {{"ok", false}, {"codigo", f.codigo}, {"error", f.mensaje}};
}

Json ejecutar(Agente& agente, const Json& pedido, const std::string& nombre,
              const Ordenes& ordenes) {
    if (nombre == "version") {
        const VersionSistema v = agente.plataforma.versionSistema();
        return {{"ok", true},
                {"version", VERSION},
                {"arquitectura", arquitectura()},
                {"macos", std::to_string(v.mayor) + "." + std::to_string(v.menor) + "." +
                              std::to_string(v.parche)}};
    }
    if (nombre == "permiso") {
        return {{"ok", true}, {"accesibilidad", agente.plataforma.procesoConfiable()}};
    }
    if (nombre == "pausa") {
        dormir(agente, entero(pedido, "ms", 100, INT64_MIN, 5000));
        return {{"ok", true}};
    }
    if (nombre == "restaurar") {
        std::vector<Pid> pids;
        if (auto lista = listaDePids(valorDe(pedido, "pids"))) {
            for (Pid p : *lista)
                if (p > 0) pids.push_back(p);
        }
        if (ordenes.restaurar) ordenes.restaurar(agente, pids);
        return {{"ok", true}};
    }
    const Manejador* manejador = nullptr;
    if (nombre == "comprobar_tecla") {
        manejador = ordenes.comprobarTecla ? &ordenes.comprobarTecla : nullptr;
    } else if (const auto it = ordenes.acciones.find(nombre); it != ordenes.acciones.end()) {
        manejador = &it->second;
    }
    if (!manejador || !*manejador) {
        return {{"ok", false}, {"codigo", "orden_desconocida"}, {"error", "Orden desconocida"}};
    }
    Json respuesta = {{"ok", true}};
    Json resultado = (*manejador)(agente, pedido);
    if (resultado.is_object()) {
        for (auto& [clave, valor] : resultado.items()) {
            if (!respuesta.contains(clave)) respuesta[clave] = std::move(valor);
        }
    }
    return respuesta;
}

}  // namespace

const char* arquitectura() {
#if defined(__aarch64__) || defined(__arm64__)
    return "arm64";
#else
    return "x86_64";
#endif
}

void restaurarYTerminar(Agente& agente, const Ordenes& ordenes) {
    if (ordenes.restaurar) {
        try {
            ordenes.restaurar(agente, {});
        } catch (...) {
            // Restoring never fails by design; whatever happens, the process still ends.
        }
    }
    agente.plataforma.terminar(0);
}

Json atender(Agente& agente, const Json& pedido, std::int64_t n, const Ordenes& ordenes) {
    const std::string* orden = cadenaDe(pedido, "orden");
    const std::string nombre = orden ? *orden : std::string();
    agente.ordenEnCurso = n;
    if (nombre == "salir") restaurarYTerminar(agente, ordenes);
    if (nombre != "restaurar" && estaParada(agente, n)) return respuestaFallo(falloParado());
    if (auto lista = listaDePids(valorDe(pedido, "excluir_pids"))) {
        std::set<Pid> excluidos(lista->begin(), lista->end());
        excluidos.insert(agente.plataforma.pidPadre());
        agente.pidsExcluidos = std::move(excluidos);
    }
    try {
        return ejecutar(agente, pedido, nombre, ordenes);
    } catch (const Fallo& f) {
        return respuestaFallo(f);
    } catch (...) {
        return {{"ok", false}, {"codigo", "interno"}, {"error", "Ha fallado algo inesperado."}};
    }
}

}  // namespace tulma
