#pragma once

#include "channel/agente.h"

namespace tulma {

// The `en_punto` command: what lies at a screen point.
Json ordenEnPunto(Agente& agente, const Json& pedido);

}  // namespace tulma
