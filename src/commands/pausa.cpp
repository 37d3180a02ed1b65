// pausa: a stoppable wait of up to 5 s.

#include <algorithm>

#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"

namespace tulma {

Json ordenPausa(Agente& agente, const Json& pedido) {
    const std::int64_t ms = entero(pedido, pausa::ms);
    // Slice by slice, as `dormir` waits, so that progress is told between the slices.
    for (std::int64_t hechos = 0; hechos < ms;) {
        const std::int64_t trozo = std::min(ms - hechos, TROZO_ESPERA_MS);
        dormir(agente, trozo);
        hechos += trozo;
        avisarProgreso(agente, "pausa", hechos, ms);
    }
    return Json::object();
}

}  // namespace tulma
