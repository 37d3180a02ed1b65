#include <gtest/gtest.h>

#include "core/declaraciones.h"

namespace tulma {
namespace {

TEST(RefVentana, SoloUnNumeroEnteroNombraUnSitio) {
    const struct {
        Json pedido;
        std::int64_t indice;
        bool entero;
    } casos[] = {
        {{{"ventana", 2}}, 2, true},        {{{"ventana", 2.5}}, 2, false},
        {{{"ventana", -1}}, -1, true},      {{{"ventana", "3"}}, 0, false},
        {{{"ventana", nullptr}}, 0, false}, {{{"ventana", true}}, 0, false},
        {Json::object(), 0, false},
    };
    for (const auto& c : casos) {
        const RefVentana r = refVentana(c.pedido, enfocar::ventana);
        EXPECT_EQ(r.indice, c.indice) << c.pedido;
        EXPECT_EQ(r.entero, c.entero) << c.pedido;
    }
}

TEST(RefPunto, CadaExtremoDelArrastreLeeSusClaves) {
    Json pedido = Json::parse(R"({"x": 1, "y": 2, "pid": 3, "hasta_x": 4, "hasta_y": 5,
        "hasta_pid": 6, "esperado": "no", "hasta_esperado": {"hay": true, "rol": "AXButton",
        "nombre": "Hecho", "caja": [1, 2, 3, 4]}})");
    const auto desde = refPunto(pedido, comun::x, comun::y, comun::pidEsperado);
    const auto hasta = refPunto(pedido, arrastrar::hastaX, arrastrar::hastaY, arrastrar::hastaPid);
    ASSERT_TRUE(desde && hasta);
    EXPECT_EQ(desde->p, (Punto{1, 2}));
    EXPECT_EQ(desde->pid, 3);
    EXPECT_EQ(hasta->p, (Punto{4, 5}));
    EXPECT_EQ(hasta->pid, 6);
    EXPECT_FALSE(esperadoPedido(pedido, comun::esperado));
    const auto visto = esperadoPedido(pedido, arrastrar::hastaEsperado);
    ASSERT_TRUE(visto);
    EXPECT_TRUE(visto->hay);
    EXPECT_EQ(visto->rol, "AXButton");
    EXPECT_EQ(visto->nombre, "Hecho");
    ASSERT_TRUE(visto->caja);
    EXPECT_EQ(*visto->caja, (Rect{1, 2, 3, 4}));

    // A pid below 1 expects no process; a missing coordinate names no point.
    pedido["hasta_pid"] = 0;
    EXPECT_EQ(refPunto(pedido, arrastrar::hastaX, arrastrar::hastaY, arrastrar::hastaPid)->pid,
              std::nullopt);
    pedido.erase("hasta_y");
    EXPECT_FALSE(refPunto(pedido, arrastrar::hastaX, arrastrar::hastaY, arrastrar::hastaPid));
}

TEST(TeclaPedida, ElCodigoSoloDondeSeAdmite) {
    const Json pedido = Json::parse(R"({"tecla": "a", "codigo": 36.7, "modificadores": ["cmd"]})");
    const TeclaPedida conCodigo = teclaPedida(pedido, comun::tecla, &comprobar_tecla::codigo);
    EXPECT_EQ(conCodigo.codigo, 36);
    EXPECT_EQ(conCodigo.tecla, "a");
    EXPECT_EQ(conCodigo.modificadores, std::vector<std::string>{"cmd"});
    EXPECT_EQ(teclaPedida(pedido, comun::tecla).codigo, std::nullopt);
    EXPECT_EQ(teclaPedida(Json{{"codigo", "36"}}, comun::tecla, &comprobar_tecla::codigo).codigo,
              std::nullopt);
    // One member that is no name voids the whole list, as a list that is no array does.
    EXPECT_TRUE(teclaPedida(Json::parse(R"({"modificadores": ["cmd", 1]})"), comun::tecla)
                    .modificadores.empty());
}

}  // namespace
}  // namespace tulma
