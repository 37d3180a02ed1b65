#pragma once

#include "channel/agente.h"

namespace tulma {

// The `estado` command: snapshot of one window.
Json ordenEstado(Agente& agente, const Json& pedido);

}  // namespace tulma
