#include "snapshot/descripcion.h"

#include <gtest/gtest.h>

#include "access/lectores.h"
#include "snapshot/escena.h"

namespace tulma {
namespace {

using namespace prueba;

// The description reads each attribute on its own, in a fixed order; AXValue is read once more
// for the name of a static text. Before any of its text, an element not itself a password field
// is judged by its ancestors: here its parent, the window, whose subrole and role tell (3 reads).
// `lecturas` is how many reads the description makes, counted by a marker element whose title the
// desktop sets to the number of reads so far.
TEST(InfoElemento, NombreValorCajaYLecturas) {
    const auto con = [](Json n, const Json& extra) {
        n.update(extra);
        return n;
    };
    Json etiqueta = con(texto(""), {{"id", "etiqueta"}, {"AXTitle", "No se usa"}});
    const struct {
        const char* id;
        Json nodo;
        Json esperado;
        int lecturas;
    } casos[] = {
        {"boton",
         nodo("AXButton", "Abrir", 1, 2, 30, 40),
         {{"rol", "AXButton"}, {"nombre", "Abrir"}, {"caja", {1, 2, 30, 40}}},
         9},
        {"boton_con_valor",
         con(nodo("AXButton", "Abrir"), {{"AXValue", 1}}),
         {{"rol", "AXButton"}, {"nombre", "Abrir"}, {"caja", {10, 10, 80, 20}}},
         9},
        {"texto",
         texto("Hola"),
         {{"rol", "AXStaticText"}, {"nombre", "Hola"}, {"caja", {10, 10, 60, 16}}},
         11},
        {"texto_titulado",
         con(texto("valor"), {{"AXTitle", "Título"}}),
         {{"rol", "AXStaticText"}, {"nombre", "Título"}, {"caja", {10, 10, 60, 16}}},
         9},
        {"campo",
         con(nodo("AXTextField", ""),
             {{"AXPlaceholderValue", "Buscar"}, {"AXValue", "gatos"}, {"AXSubrole", ""}}),
         {{"rol", "AXTextField"},
          {"nombre", "Buscar"},
          {"subrol", ""},
          {"valor", "gatos"},
          {"caja", {10, 10, 80, 20}}},
         11},
        {"etiquetado",
         con(nodo("AXTextField", ""), {{"AXTitleUIElement", {{"ref", "etiqueta"}}}}),
         {{"rol", "AXTextField"}, {"nombre", ""}, {"caja", {10, 10, 80, 20}}},
         13},
        {"clave",
         con(nodo("AXTextField", "Clave"), {{"AXSubrole", "AXSecureTextField"}, {"AXValue", "x"}}),
         {{"rol", "AXTextField"},
          {"nombre", "Clave"},
          {"subrol", "AXSecureTextField"},
          {"seguro", true},
          {"caja", {10, 10, 80, 20}}},
         5},
        {"largo",
         {{"AXRole", "AXTextArea"},
          {"AXTitle", std::string(150, 'n')},
          {"AXValue", std::string(250, 'v')}},
         {{"rol", "AXTextArea"},
          {"nombre", std::string(120, 'n') + "\u2026"},
          {"valor", std::string(200, 'v') + "\u2026"}},
         8},
        {"sin_rol",
         {{"AXTitle", "Algo"}, {"AXPosition", {5, 5}}},
         {{"rol", ""}, {"nombre", "Algo"}},
         9},
    };
    Json hijos = {etiqueta, {{"id", "cuenta"}, {"AXRole", "AXGroup"}, {"AXTitle", "0"}}};
    for (const auto& c : casos) hijos.push_back(con(c.nodo, {{"id", c.id}}));
    Json reacciones = Json::array();
    for (int k = 1; k <= 200; ++k) {
        const Json poner = {
            {"elemento", "cuenta"}, {"atributo", "AXTitle"}, {"valor", std::to_string(k)}};
        reacciones.push_back({{"cuando", {{"lecturas", k}}}, {"hacer", {{{"poner", poner}}}}});
    }
    Mesa m(escenaEditor(hijos, {}, {}, {{"reacciones", reacciones}}));
    const Elemento cuenta = m.d->elementoParaPruebas("cuenta");
    const auto lecturas = [&] { return std::stoi(textoDe(m.agente, cuenta, "AXTitle")); };
    for (const auto& c : casos) {
        const int antes = lecturas();
        EXPECT_EQ(infoElemento(m.agente, m.d->elementoParaPruebas(c.id)), c.esperado) << c.id;
        EXPECT_EQ(lecturas() - antes - 1, c.lecturas) << c.id;
    }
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
