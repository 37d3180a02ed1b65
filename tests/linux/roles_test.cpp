// The Linux backend's role table and attribute values, from node readings given as values.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <climits>

#include "platform/linux/atspi.h"

namespace tulma::linux_ {
namespace {

Nodo nodo(AtspiRole rol, std::initializer_list<AtspiStateType> estados = {}) {
    Nodo n;
    n.vivo = true;
    n.rol = rol;
    n.conEstados = true;
    for (AtspiStateType e : estados) n.estados |= 1ULL << e;
    n.nombre = "nombre";
    return n;
}

TEST(RolesLinux, UnaTablaDeRolesYSubroles) {
    struct Caso {
        Nodo n;
        const char* rol;
        const char* subrol;
    };
    Nodo bajoBarra = nodo(ATSPI_ROLE_MENU_ITEM);
    bajoBarra.rolPadre = ATSPI_ROLE_MENU_BAR;
    Nodo menuDeBarra = nodo(ATSPI_ROLE_MENU);
    menuDeBarra.rolPadre = ATSPI_ROLE_MENU_BAR;
    Nodo combo = nodo(ATSPI_ROLE_COMBO_BOX);
    combo.comboEditable = true;
    const Caso casos[] = {
        {nodo(ATSPI_ROLE_PUSH_BUTTON), "AXButton", ""},
        {nodo(ATSPI_ROLE_TOGGLE_BUTTON), "AXCheckBox", ""},
        {nodo(ATSPI_ROLE_PASSWORD_TEXT), "AXTextField", "AXSecureTextField"},
        {nodo(ATSPI_ROLE_TEXT, {ATSPI_STATE_MULTI_LINE}), "AXTextArea", ""},
        {nodo(ATSPI_ROLE_TEXT, {ATSPI_STATE_SINGLE_LINE}), "AXTextField", ""},
        {nodo(ATSPI_ROLE_COMBO_BOX), "AXPopUpButton", ""},
        {combo, "AXComboBox", ""},
        {nodo(ATSPI_ROLE_MENU_ITEM), "AXMenuItem", ""},
        {bajoBarra, "AXMenuBarItem", ""},
        {menuDeBarra, "AXMenuBarItem", ""},
        {nodo(ATSPI_ROLE_PAGE_TAB), "AXRadioButton", "AXTabButton"},
        {nodo(ATSPI_ROLE_FRAME), "AXWindow", "AXStandardWindow"},
        {nodo(ATSPI_ROLE_FRAME, {ATSPI_STATE_MODAL}), "AXWindow", "AXDialog"},
        {nodo(ATSPI_ROLE_ALERT), "AXWindow", "AXDialog"},
        {nodo(ATSPI_ROLE_WINDOW), "AXWindow", "AXFloatingWindow"},
        {nodo(ATSPI_ROLE_LABEL), "AXStaticText", ""},
        {nodo(ATSPI_ROLE_TABLE_CELL), "AXCell", ""},
        {nodo(ATSPI_ROLE_TREE_TABLE), "AXOutline", ""},
        {nodo(ATSPI_ROLE_REDUNDANT_OBJECT), "AXUnknown", ""},
    };
    for (const Caso& c : casos) {
        const RolNucleo r = rolNucleo(c.n);
        EXPECT_EQ(r.rol, c.rol) << *c.n.rol;
        EXPECT_EQ(r.subrol, c.subrol) << *c.n.rol;
    }
}

TEST(RolesLinux, ValoresQueNuncaSeDanOSeDanComoNumero) {
    // A password entry has no value, even when its text was somehow read.
    Nodo clave = nodo(ATSPI_ROLE_PASSWORD_TEXT);
    clave.texto = "secreto";
    EXPECT_FALSE(valorDe(clave, "AXValue", nullptr));

    const auto numero = [](const Nodo& n) {
        const auto v = valorDe(n, "AXValue", nullptr);
        return v && v->tipo == TipoValor::Numero ? v->numero : -1;
    };
    EXPECT_EQ(numero(nodo(ATSPI_ROLE_CHECK_BOX, {ATSPI_STATE_CHECKED})), 1);
    EXPECT_EQ(numero(nodo(ATSPI_ROLE_TOGGLE_BUTTON, {ATSPI_STATE_PRESSED})), 1);
    EXPECT_EQ(numero(nodo(ATSPI_ROLE_CHECK_BOX)), 0);

    // A static text says its words in its value, with an empty title.
    const Nodo etiqueta = nodo(ATSPI_ROLE_LABEL);
    EXPECT_EQ(valorDe(etiqueta, "AXValue", nullptr)->texto, "nombre");
    EXPECT_EQ(valorDe(etiqueta, "AXTitle", nullptr)->texto, "");

    // A node without a place on screen has no position: not one far away.
    Nodo fuera = nodo(ATSPI_ROLE_LIST_ITEM);
    EXPECT_FALSE(valorDe(fuera, "AXPosition", nullptr));
    fuera.extension = Rect{10, 20, 30, 40};
    const Punto desplazamiento{100, 200};
    const auto p = valorDe(fuera, "AXPosition", &desplazamiento);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->datos[0], 110);
    EXPECT_EQ(p->datos[1], 220);

    // Window states are only a window's.
    EXPECT_FALSE(valorDe(nodo(ATSPI_ROLE_PUSH_BUTTON, {ATSPI_STATE_ACTIVE}), "AXMain", nullptr));
    EXPECT_TRUE(valorDe(nodo(ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE}), "AXMain", nullptr)->booleano);
}

// A document's parts: editable paragraphs and headings are text areas, read-only ones text;
// the document's own container is a group once it holds paragraphs.
TEST(RolesLinux, LasPartesDeUnDocumento) {
    struct Caso {
        Nodo n;
        const char* rol;
    };
    Nodo documento = nodo(ATSPI_ROLE_DOCUMENT_TEXT, {ATSPI_STATE_MANAGES_DESCENDANTS});
    Nodo conParrafos = nodo(ATSPI_ROLE_DOCUMENT_TEXT);
    conParrafos.numHijos = 3;
    const Caso casos[] = {
        {nodo(ATSPI_ROLE_PARAGRAPH, {ATSPI_STATE_EDITABLE}), "AXTextArea"},
        {nodo(ATSPI_ROLE_PARAGRAPH), "AXStaticText"},
        {nodo(ATSPI_ROLE_HEADING, {ATSPI_STATE_EDITABLE}), "AXTextArea"},
        {nodo(ATSPI_ROLE_HEADING), "AXHeading"},
        {nodo(ATSPI_ROLE_FOOTNOTE), "AXStaticText"},
        {nodo(ATSPI_ROLE_BLOCK_QUOTE, {ATSPI_STATE_EDITABLE}), "AXTextArea"},
        {documento, "AXGroup"},
        {conParrafos, "AXGroup"},
        {nodo(ATSPI_ROLE_DOCUMENT_TEXT), "AXTextArea"},
        {nodo(ATSPI_ROLE_DOCUMENT_SPREADSHEET), "AXGroup"},
        {nodo(ATSPI_ROLE_PAGE), "AXGroup"},
        {nodo(ATSPI_ROLE_SECTION), "AXGroup"},
        {nodo(ATSPI_ROLE_TABLE_COLUMN_HEADER), "AXButton"},
    };
    for (const Caso& c : casos) EXPECT_EQ(rolNucleo(c.n).rol, c.rol) << *c.n.rol;

    // A cell says its text, not a number, when it has text: "12" typed into a sheet.
    Nodo celda = nodo(ATSPI_ROLE_TABLE_CELL);
    celda.texto = "12";
    celda.valor = 0;
    EXPECT_EQ(valorDe(celda, "AXValue", nullptr)->texto, "12");
    Nodo parrafo = nodo(ATSPI_ROLE_PARAGRAPH);
    parrafo.nombre = "";
    parrafo.texto = "Hola mundo.";
    EXPECT_EQ(valorDe(parrafo, "AXValue", nullptr)->texto, "Hola mundo.");
}

// Every role the accessibility bus defines has its own entry: only the ones that say nothing
// are unknown.
TEST(RolesLinux, CadaRolTieneSuEntrada) {
    for (int r = 0; r < ATSPI_ROLE_LAST_DEFINED; ++r) {
        const auto rol = static_cast<AtspiRole>(r);
        const bool desconocido = rol == ATSPI_ROLE_INVALID || rol == ATSPI_ROLE_UNKNOWN ||
                                 rol == ATSPI_ROLE_REDUNDANT_OBJECT;
        EXPECT_EQ(rolNucleo(nodo(rol)).rol == "AXUnknown", desconocido) << r;
    }
}

// A container's children are listed only when it does not manage them and says how few.
TEST(RolesLinux, HijosQueSePuedenListar) {
    Nodo n = nodo(ATSPI_ROLE_TABLE);
    EXPECT_TRUE(hijosEnumerables(n));  // no count read: as before
    n.numHijos = 20;
    EXPECT_TRUE(hijosEnumerables(n));
    n.numHijos = 2147483647;  // a spreadsheet's whole sheet
    EXPECT_FALSE(hijosEnumerables(n));
    n.numHijos = -1;
    EXPECT_FALSE(hijosEnumerables(n));
    Nodo gestiona = nodo(ATSPI_ROLE_DOCUMENT_TEXT, {ATSPI_STATE_MANAGES_DESCENDANTS});
    gestiona.numHijos = 3;
    EXPECT_FALSE(hijosEnumerables(gestiona));
}

}  // namespace
}  // namespace tulma::linux_
