// comprobar_tecla: resolves a key with raw codes allowed and presses nothing.

#include "actions/teclas.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"

namespace tulma {

Json ordenComprobarTecla(Agente& agente, const Json& pedido) {
    const TeclaResuelta r = resolverTecla(
        agente, teclaPedida(pedido, comprobar_tecla::tecla, &comprobar_tecla::codigo));
    return Json{{"codigo", r.codigo}};
}

}  // namespace tulma
