#pragma once

#include "channel/despacho.h"

namespace tulma {

// Every command handler of the agent, as the dispatcher reaches them.
Ordenes ordenesDelAgente();

}  // namespace tulma
