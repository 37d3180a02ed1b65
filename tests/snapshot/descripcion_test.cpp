#include "snapshot/descripcion.h"

#include <gtest/gtest.h>

#include "snapshot/escena.h"

namespace tulma {
namespace {

using namespace prueba;

TEST(InfoElemento, NombreValorYCaja) {
    const auto con = [](Json n, Json extra) {
        n.update(extra);
        return n;
    };
    Json etiqueta = con(texto(""), {{"id", "etiqueta"}, {"AXTitle", "No se usa"}});
    const struct {
        const char* id;
        Json nodo;
        Json esperado;
    } casos[] = {
        {"boton", nodo("AXButton", "Abrir", 1, 2, 30, 40),
         {{"rol", "AXButton"}, {"nombre", "Abrir"}, {"caja", {1, 2, 30, 40}}}},
        {"boton_con_valor", con(nodo("AXButton", "Abrir"), {{"AXValue", 1}}),
         {{"rol", "AXButton"}, {"nombre", "Abrir"}, {"caja", {10, 10, 80, 20}}}},
        {"texto", texto("Hola"),
         {{"rol", "AXStaticText"}, {"nombre", "Hola"}, {"caja", {10, 10, 60, 16}}}},
        {"campo", con(nodo("AXTextField", ""), {{"AXPlaceholderValue", "Buscar"}, {"AXValue", "gatos"}, {"AXSubrole", ""}}),
         {{"rol", "AXTextField"}, {"nombre", "Buscar"}, {"subrol", ""}, {"valor", "gatos"},
          {"caja", {10, 10, 80, 20}}}},
        {"etiquetado", con(nodo("AXTextField", ""), {{"AXTitleUIElement", {{"ref", "etiqueta"}}}}),
         {{"rol", "AXTextField"}, {"nombre", ""}, {"caja", {10, 10, 80, 20}}}},
        {"clave", con(nodo("AXTextField", "Clave"), {{"AXSubrole", "AXSecureTextField"}, {"AXValue", "x"}}),
         {{"rol", "AXTextField"}, {"nombre", "Clave"}, {"subrol", "AXSecureTextField"},
          {"seguro", true}, {"caja", {10, 10, 80, 20}}}},
        {"largo", {{"AXRole", "AXTextArea"}, {"AXTitle", std::string(150, 'n')}, {"AXValue", std::string(250, 'v')}},
         {{"rol", "AXTextArea"}, {"nombre", std::string(120, 'n') + "\u2026"},
          {"valor", std::string(200, 'v') + "\u2026"}}},
        {"sin_rol", {{"AXTitle", "Algo"}, {"AXPosition", {5, 5}}}, {{"rol", ""}, {"nombre", "Algo"}}},
    };
    Json hijos = {etiqueta};
    for (const auto& c : casos) hijos.push_back(con(c.nodo, {{"id", c.id}}));
    Mesa m(escenaEditor(hijos));
    for (const auto& c : casos)
        EXPECT_EQ(infoElemento(m.agente, m.d->elementoParaPruebas(c.id)), c.esperado) << c.id;
}

TEST(CandidatoEnfocado, RolDesconocidoYContrasena) {
    Json sinRol = {{"id", "sinRol"}, {"AXTitle", "Algo"}};
    Json clave = nodo("AXTextField", "Clave");
    clave["id"] = "clave";
    clave["AXSubrole"] = "AXSecureTextField";
    clave["AXValue"] = "secreto";
    Mesa m(escenaEditor({sinRol, clave}));
    const Rect r{1, 2, 3, 4};

    const auto a = candidatoEnfocado(m.agente, m.d->elementoParaPruebas("sinRol"), r, 7);
    EXPECT_EQ(a->rol, "AXUnknown");
    EXPECT_EQ(a->orden, 7);
    EXPECT_EQ(a->estados, (std::vector<std::string>{"enfocado"}));
    EXPECT_EQ(a->subrol, std::nullopt);
    EXPECT_EQ(a->textoHijos, "");
    EXPECT_EQ(a->caja, r);
    EXPECT_TRUE(a->interactivo);
    EXPECT_FALSE(a->compararHijos);
    EXPECT_EQ(a->recorte, Rect::infinito());
    EXPECT_EQ(a->nombreBase, "Algo");

    const auto b = candidatoEnfocado(m.agente, m.d->elementoParaPruebas("clave"), r, 0);
    EXPECT_EQ(b->estados, (std::vector<std::string>{"enfocado", "contraseña"}));
    EXPECT_TRUE(b->seguro);
    EXPECT_EQ(b->valor, std::nullopt);
    EXPECT_EQ(b->subrol, "AXSecureTextField");
}

}  // namespace
}  // namespace tulma
