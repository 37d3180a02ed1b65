#include "core/orden.h"

#include "core/fallo.h"

namespace tulma {

const Orden* buscarOrden(const TablaOrdenes& tabla, std::string_view nombre) {
    for (const Orden& o : tabla)
        if (o.nombre == nombre) return &o;
    return nullptr;
}

Json ejecutarOrden(Agente& agente, const Orden& orden, const Json& pedido) {
    if (orden.validar) orden.validar(agente, pedido);
    if (orden.permiso == Permiso::Pide && !agente.plataforma.procesoConfiable())
        throw falloSinPermiso();
    return orden.manejador(agente, pedido);
}

Json ejecutarOrden(Agente& agente, const TablaOrdenes& tabla, std::string_view nombre,
                   const Json& pedido) {
    const Orden* orden = buscarOrden(tabla, nombre);
    if (!orden) throw falloOrdenDesconocida();
    return ejecutarOrden(agente, *orden, pedido);
}

}  // namespace tulma
