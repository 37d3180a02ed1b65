#pragma once
// The action commands' handlers.

#include "channel/agente.h"

namespace tulma {

Json ordenClic(Agente& agente, const Json& pedido);
Json ordenEscribir(Agente& agente, const Json& pedido);
Json ordenTecla(Agente& agente, const Json& pedido);
Json ordenDesplazar(Agente& agente, const Json& pedido);
Json ordenEnfocar(Agente& agente, const Json& pedido);

}  // namespace tulma
