#pragma once
// ver: a picture of the last snapshot.

#include "core/agente.h"
#include "dibujo/vista.h"

namespace tulma {

// The picture of the snapshot the request names (`estado`, by default the last one): refused
// "estado_viejo" like every command that names a snapshot. The window's pixels are used only
// where nothing can have slipped into them since the snapshot; otherwise the picture is the
// wireframe of the snapshot's own data, and `motivo` says why. Honours `parar` between its
// steps; acts on nothing.
Dibujo dibujarEstadoPedido(Agente& agente, const Json& pedido);

}  // namespace tulma
