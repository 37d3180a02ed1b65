#include "access/lectores.h"
#include "access/programas.h"
#include "access/texto.h"
#include "checks/impacto.h"
#include "commands/ordenes.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"
#include "snapshot/descripcion.h"

namespace tulma {

Json ordenEnPunto(Agente& agente, const Json& pedido) {
    const auto x = doble(pedido, "x");
    const auto y = doble(pedido, "y");
    if (!x || !y) throw fallo(Motivo::FaltanCoordenadas);
    const Punto p{*x, *y};

    // Only describes: protection is the acting commands' business.
    if (const Elemento tocado = elementoEn(agente, p)) {
        // Nothing inside a password field is described: its editor's value or name is the
        // secret. The field itself is, as secure and without a value.
        const Elemento campo = campoDeContrasenaDe(agente, tocado);
        const Elemento util = campo ? campo : elementoUtil(agente, tocado);
        const Pid pid = pidDe(agente, util);
        Json respuesta = infoElemento(agente, util);
        if (campo) {
            respuesta["seguro"] = true;
            respuesta.erase("valor");
        }
        respuesta["hay"] = true;
        respuesta["programa"] = programaInfo(agente, pid);
        respuesta["es_tulma"] = esDeTulma(agente, pid);
        if (const Elemento ventana = elementoDe(agente, util, ax::Window))
            respuesta["ventana"] =
                recortar(textoDe(agente, ventana, ax::Title), TOPE_TITULO_VENTANA);
        if (agente.ultimoEstado) {
            const auto& elementos = agente.ultimoEstado->elementos;
            for (std::size_t i = 0; i < elementos.size(); ++i) {
                if (elementos[i] == util) {
                    respuesta["n"] = i + 1;
                    break;
                }
            }
        }
        return respuesta;
    }

    if (const auto ventana = ventanaEn(agente, p)) {
        return Json{{"hay", false},
                    {"programa", programaInfo(agente, ventana->pid)},
                    {"ventana", recortar(ventana->nombre, TOPE_TITULO_VENTANA)},
                    {"es_tulma", esDeTulma(agente, ventana->pid)}};
    }
    return Json{{"hay", false}};
}

}  // namespace tulma
