// The catalogue of messages: over MCP no message points the model to a tool of the host's, and
// the host's wording stays as the host knows it.

#include <gtest/gtest.h>

#include <string>

#include "core/fallo.h"

namespace tulma {
namespace {

constexpr int ULTIMO = static_cast<int>(Motivo::VerContrasenaPerdida);

TEST(Catalogo, SobreMcpNingunMensajeNombraLasHerramientasDelAnfitrion) {
    int conNombres = 0;
    for (int i = 0; i <= ULTIMO; ++i) {
        const auto motivo = static_cast<Motivo>(i);
        elegirVocabulario(Vocabulario::Anfitrion);
        const Fallo anfitrion = fallo(motivo, {"uno", "dos"});
        elegirVocabulario(Vocabulario::Mcp);
        const Fallo mcp = fallo(motivo, {"uno", "dos"});
        SCOPED_TRACE(anfitrion.mensaje);
        EXPECT_EQ(mcp.codigo, anfitrion.codigo);
        EXPECT_EQ(mcp.mensaje.find("pc_"), std::string::npos) << mcp.mensaje;
        EXPECT_EQ(texto(motivo, {"uno", "dos"}), mcp.mensaje);
        if (anfitrion.mensaje.find("pc_") != std::string::npos) {
            ++conNombres;
            EXPECT_NE(mcp.mensaje, anfitrion.mensaje);
        } else {
            EXPECT_EQ(mcp.mensaje, anfitrion.mensaje);
        }
    }
    elegirVocabulario(Vocabulario::Anfitrion);
    // The host's advice does name its tools: the table above did test something.
    EXPECT_GE(conNombres, 5);
    EXPECT_EQ(texto(Motivo::EsperaNoAparecio, {"300"}),
              "No ha aparecido nada así en 300 ms: mira la ventana con pc_ver_ventana.");
}

}  // namespace
}  // namespace tulma
