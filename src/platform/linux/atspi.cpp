#include "platform/linux/atspi.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tulma::linux_ {

namespace {

constexpr const char* I_ACCESIBLE = "org.a11y.atspi.Accessible";
constexpr const char* I_PROPIEDADES = "org.freedesktop.DBus.Properties";
constexpr const char* I_VALOR_DBUS = "org.a11y.atspi.Value";

bool es(std::uint32_t rol, std::initializer_list<AtspiRole> roles) {
    return std::find(roles.begin(), roles.end(), static_cast<AtspiRole>(rol)) != roles.end();
}

bool esRolDeTexto(std::uint32_t rol) {
    return es(rol, {ATSPI_ROLE_TEXT, ATSPI_ROLE_ENTRY, ATSPI_ROLE_PASSWORD_TEXT,
                    ATSPI_ROLE_SPIN_BUTTON, ATSPI_ROLE_TERMINAL, ATSPI_ROLE_DOCUMENT_TEXT,
                    ATSPI_ROLE_PARAGRAPH, ATSPI_ROLE_EDITBAR});
}

// Parts of a document that hold its words: shown as static text, or as a text area where the
// user may edit them (a word processor's paragraphs).
bool esRolDeDocumento(std::uint32_t rol) {
    return es(
        rol,
        {ATSPI_ROLE_PARAGRAPH, ATSPI_ROLE_HEADING, ATSPI_ROLE_BLOCK_QUOTE, ATSPI_ROLE_FOOTNOTE,
         ATSPI_ROLE_COMMENT, ATSPI_ROLE_CAPTION, ATSPI_ROLE_DEFINITION, ATSPI_ROLE_DESCRIPTION_TERM,
         ATSPI_ROLE_DESCRIPTION_VALUE, ATSPI_ROLE_CONTENT_DELETION, ATSPI_ROLE_CONTENT_INSERTION,
         ATSPI_ROLE_MARK, ATSPI_ROLE_SUGGESTION, ATSPI_ROLE_SUBSCRIPT, ATSPI_ROLE_SUPERSCRIPT,
         ATSPI_ROLE_STATIC, ATSPI_ROLE_TABLE_CELL, ATSPI_ROLE_MARQUEE, ATSPI_ROLE_TIMER});
}

bool esMenu(std::uint32_t rol) {
    return es(rol, {ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM,
                    ATSPI_ROLE_TEAROFF_MENU_ITEM, ATSPI_ROLE_MENU});
}

// Controls that GTK names only through a LABELLED_BY relation to their mnemonic label.
bool seEtiqueta(std::uint32_t rol) {
    return esRolDeTexto(rol) || es(rol, {ATSPI_ROLE_SLIDER, ATSPI_ROLE_COMBO_BOX,
                                         ATSPI_ROLE_PROGRESS_BAR, ATSPI_ROLE_LEVEL_BAR});
}

std::uint32_t interfazDe(const std::string& n) {
    if (n == "org.a11y.atspi.Action") return I_ACCION;
    if (n == "org.a11y.atspi.Component") return I_COMPONENTE;
    if (n == "org.a11y.atspi.Text") return I_TEXTO;
    if (n == "org.a11y.atspi.EditableText") return I_TEXTO_EDITABLE;
    if (n == "org.a11y.atspi.Value") return I_VALOR;
    if (n == "org.a11y.atspi.Application") return I_APLICACION;
    if (n == "org.a11y.atspi.Table") return I_TABLA;
    return 0;
}

// One property, read with Properties.Get. GetAll is never sent: toolkits in wide use die
// building its reply (Chromium on a Value, Qt 5 and 6 on an Accessible), while each Get of the
// same properties answers normally. The Gets of a node go out together, so they cost no more
// round trips than one GetAll.
Llamada propiedad(const Objeto& o, const char* interfaz, const char* nombre) {
    return std::move(Llamada(o, I_PROPIEDADES, "Get").cadena(interfaz).cadena(nombre));
}

// The value inside a Get's reply, as a variant opened at `v`.
bool variante(DBusMessage* r, DBusMessageIter& v) {
    DBusMessageIter it;
    return primerArgumento(r, it) && leer::abrirVariante(it, v);
}

std::optional<std::vector<Objeto>> listaObjetos(DBusMessage* r, const std::string& bus) {
    // The registry's children are the applications, each on its own connection.
    const bool registro = bus == BUS_REGISTRO;
    DBusMessageIter it;
    if (!primerArgumento(r, it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    DBusMessageIter a;
    dbus_message_iter_recurse(&it, &a);
    std::vector<Objeto> r2;
    // An application's tree holds only its own objects: one of another connection in it is a
    // lie (it would pass another process's element off as this one's) and is dropped.
    while (auto o = leer::objeto(a, bus))
        if (registro || o->bus == bus) r2.push_back(std::move(*o));
    return r2;
}

// A plain widget shown as a window is a filler or panel in Qt's tree; a child of the
// application itself is one of its windows, whatever role it gives.
void comoVentana(const Objeto& o, Nodo& n) {
    if (n.rol && n.padre && n.padre->ruta == RUTA_RAIZ && o.ruta != RUTA_RAIZ &&
        es(*n.rol, {ATSPI_ROLE_FILLER, ATSPI_ROLE_PANEL}))
        n.rol = ATSPI_ROLE_FRAME;
}

void leerRonda1(DBusMessage* const* r, std::uint32_t partes, const Objeto& o, Nodo& n) {
    std::size_t i = 0;
    const auto siguiente = [&](Parte p) -> DBusMessage* { return (partes & p) ? r[i++] : nullptr; };
    DBusMessageIter it;
    if (partes & P_ACCESIBLE) {
        // Three properties, each its own reply, in the order they were sent.
        DBusMessageIter v;
        if (variante(r[i++], v)) n.nombre = leer::cadena(v);
        if (variante(r[i++], v)) n.descripcion = leer::cadena(v);
        if (variante(r[i++], v)) {
            // Only the application itself has a parent elsewhere (the registry).
            n.padre = leer::objeto(v, o.bus);
            if (n.padre && n.padre->bus != o.bus && o.ruta != RUTA_RAIZ) n.padre.reset();
        }
        if (n.nombre) n.vivo = true;
    }
    if (DBusMessage* m = siguiente(P_ROL); m && primerArgumento(m, it)) {
        if (const auto rol = leer::entero(it); rol && *rol >= 0 && *rol < ATSPI_ROLE_LAST_DEFINED) {
            n.rol = static_cast<std::uint32_t>(*rol);
            n.vivo = true;
        }
    }
    comoVentana(o, n);
    if (DBusMessage* m = siguiente(P_ESTADOS);
        m && primerArgumento(m, it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        DBusMessageIter a;
        dbus_message_iter_recurse(&it, &a);
        const auto bajo = leer::entero(a);
        const auto alto = leer::entero(a);
        if (bajo && alto) {
            n.estados = (static_cast<std::uint64_t>(*alto & 0xffffffff) << 32) |
                        static_cast<std::uint64_t>(*bajo & 0xffffffff);
            n.conEstados = true;
            n.vivo = true;
        }
    }
    if (DBusMessage* m = siguiente(P_INTERFACES);
        m && primerArgumento(m, it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        DBusMessageIter a;
        dbus_message_iter_recurse(&it, &a);
        while (const auto s = leer::cadena(a)) n.interfaces |= interfazDe(*s);
        n.conInterfaces = true;
    }
    if (DBusMessage* m = siguiente(P_HIJOS)) {
        DBusMessageIter v;
        if (variante(m, v)) n.numHijos = leer::entero(v);
    }
    if (DBusMessage* m = siguiente(P_EXTENSION);
        m && primerArgumento(m, it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRUCT) {
        DBusMessageIter s;
        dbus_message_iter_recurse(&it, &s);
        const auto x = leer::entero(s), y = leer::entero(s), w = leer::entero(s),
                   h = leer::entero(s);
        n.extensionLeida = x && y && w && h;
        // GTK 3 gives (G_MININT, G_MININT) for rows scrolled out of view and for a viewport
        // scrolled further than its own height: no place on screen, not a place far away
        // (taking it as one would prune the whole list).
        if (n.extensionLeida && *x != INT_MIN && *y != INT_MIN && *w >= 0 && *h >= 0)
            n.extension = Rect{static_cast<double>(*x), static_cast<double>(*y),
                               static_cast<double>(*w), static_cast<double>(*h)};
    }
}

// Second-round calls a node needs once its role and interfaces are known.
struct Ronda2 {
    bool texto = false, valor = false, marcador = false, etiqueta = false, padre = false,
         cursor = false, listaHijos = false;
    std::size_t hijos = 0;
};

Ronda2 planRonda2(const Nodo& n, std::uint32_t partes) {
    Ronda2 p;
    if (partes & P_HIJOS)
        p.listaHijos = !n.hijos && hijosEnumerables(n) && n.numHijos.value_or(1) > 0;
    if (!n.rol) return p;
    const std::uint32_t rol = *n.rol;
    // A password's text is never fetched, whatever asks for it.
    const bool contrasena = rol == ATSPI_ROLE_PASSWORD_TEXT;
    if (partes & P_VALOR) {
        p.texto = (n.interfaces & I_TEXTO) && (esRolDeTexto(rol) || esRolDeDocumento(rol)) &&
                  !contrasena && rol != ATSPI_ROLE_SPIN_BUTTON;
        p.valor = (n.interfaces & I_VALOR) && !contrasena;
    }
    if (partes & P_MARCADOR) p.marcador = esRolDeTexto(rol) || rol == ATSPI_ROLE_COMBO_BOX;
    if (partes & P_ETIQUETA) p.etiqueta = seEtiqueta(rol);
    if (partes & P_CONTEXTO) {
        p.padre = esMenu(rol) && n.padre;
        if (rol == ATSPI_ROLE_COMBO_BOX && n.hijos)
            p.hijos = std::min<std::size_t>(n.hijos->size(), 8);
    }
    if (partes & P_CURSOR) p.cursor = (n.interfaces & I_TEXTO) && !contrasena;
    return p;
}

}  // namespace

Elemento elementoDe(Objeto o) {
    if (o.bus.empty() || o.ruta.empty() || o.ruta == RUTA_NULA) return {};
    return Elemento(std::make_shared<NucleoAtspi>(std::move(o)));
}

const NucleoAtspi* nucleoDe(const Elemento& el) {
    return dynamic_cast<const NucleoAtspi*>(el.nucleo());
}

bool tieneEstado(const Nodo& n, unsigned estado) {
    return (n.estados >> estado) & 1U;
}

bool hijosEnumerables(const Nodo& n) {
    if (tieneEstado(n, ATSPI_STATE_MANAGES_DESCENDANTS)) return false;
    return !n.numHijos || (*n.numHijos >= 0 && *n.numHijos <= TOPE_HIJOS_LISTADOS);
}

bool esVentana(std::uint32_t rol) {
    return es(rol, {ATSPI_ROLE_FRAME, ATSPI_ROLE_DIALOG, ATSPI_ROLE_ALERT, ATSPI_ROLE_WINDOW,
                    ATSPI_ROLE_FILE_CHOOSER, ATSPI_ROLE_COLOR_CHOOSER, ATSPI_ROLE_FONT_CHOOSER});
}

std::uint32_t partesPara(const std::vector<std::string>& nombres) {
    std::uint32_t p = 0;
    for (const std::string& a : nombres) {
        if (a == "AXRole" || a == "AXSubrole")
            p |= P_ROL | P_ESTADOS | P_CONTEXTO | P_HIJOS | P_ACCESIBLE;
        else if (a == "AXTitle" || a == "AXDescription" || a == "AXParent")
            p |= P_ACCESIBLE | P_ROL;
        else if (a == "AXValue")
            p |= P_ACCESIBLE | P_ROL | P_ESTADOS | P_INTERFACES | P_VALOR;
        else if (a == "AXPlaceholderValue")
            p |= P_ROL | P_MARCADOR;
        else if (a == "AXEnabled" || a == "AXFocused" || a == "AXSelected" || a == "AXExpanded" ||
                 a == "AXModal" || a == "AXMinimized" || a == "AXMain")
            p |= P_ESTADOS | P_ROL;
        else if (a == "AXPosition" || a == "AXSize" || a == "AXFrame")
            p |= P_EXTENSION;
        else if (a == "AXChildren")
            p |= P_HIJOS;
        else if (a == "AXTitleUIElement")
            p |= P_ROL | P_ETIQUETA;
        else if (a == "AXValueIncrement")
            p |= P_ROL | P_INTERFACES | P_VALOR;
        else if (a == "AXSelectedTextRange")
            p |= P_ROL | P_INTERFACES | P_CURSOR;
    }
    return p;
}

RolNucleo rolNucleo(const Nodo& n) {
    if (!n.rol) return {"", ""};
    const bool modal = tieneEstado(n, ATSPI_STATE_MODAL);
    const bool bajoBarra = n.rolPadre && *n.rolPadre == ATSPI_ROLE_MENU_BAR;
    const bool editable = tieneEstado(n, ATSPI_STATE_EDITABLE);
    // A document's own text container holds paragraphs; without any it is the text itself.
    const bool conPartes =
        n.numHijos.value_or(0) > 0 || tieneEstado(n, ATSPI_STATE_MANAGES_DESCENDANTS);
    switch (static_cast<AtspiRole>(*n.rol)) {
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_COLUMN_HEADER:
        case ATSPI_ROLE_TABLE_COLUMN_HEADER:
            return {"AXButton", ""};
        case ATSPI_ROLE_PUSH_BUTTON_MENU:
            return {"AXMenuButton", ""};
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
            return {"AXCheckBox", ""};
        case ATSPI_ROLE_RADIO_BUTTON:
            return {"AXRadioButton", ""};
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_EDITBAR:
            return {tieneEstado(n, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField", ""};
        case ATSPI_ROLE_TERMINAL:
            return {"AXTextArea", ""};
        case ATSPI_ROLE_DOCUMENT_TEXT:
            return {conPartes ? "AXGroup" : "AXTextArea", ""};
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_BLOCK_QUOTE:
        case ATSPI_ROLE_FOOTNOTE:
        case ATSPI_ROLE_COMMENT:
        case ATSPI_ROLE_DEFINITION:
        case ATSPI_ROLE_DESCRIPTION_TERM:
        case ATSPI_ROLE_DESCRIPTION_VALUE:
        case ATSPI_ROLE_CONTENT_DELETION:
        case ATSPI_ROLE_CONTENT_INSERTION:
        case ATSPI_ROLE_MARK:
        case ATSPI_ROLE_SUGGESTION:
        case ATSPI_ROLE_SUBSCRIPT:
        case ATSPI_ROLE_SUPERSCRIPT:
            return {editable ? "AXTextArea" : "AXStaticText", ""};
        case ATSPI_ROLE_PASSWORD_TEXT:
            return {"AXTextField", "AXSecureTextField"};
        case ATSPI_ROLE_SPIN_BUTTON:
            return {"AXTextField", ""};
        case ATSPI_ROLE_DATE_EDITOR:
            return {"AXDateField", ""};
        case ATSPI_ROLE_COMBO_BOX:
            return {n.comboEditable ? "AXComboBox" : "AXPopUpButton", ""};
        case ATSPI_ROLE_AUTOCOMPLETE:
            return {"AXComboBox", ""};
        case ATSPI_ROLE_SLIDER:
        case ATSPI_ROLE_DIAL:
        case ATSPI_ROLE_RATING:
            return {"AXSlider", ""};
        case ATSPI_ROLE_LINK:
            return {"AXLink", ""};
        case ATSPI_ROLE_MENU_ITEM:
        case ATSPI_ROLE_CHECK_MENU_ITEM:
        case ATSPI_ROLE_RADIO_MENU_ITEM:
        case ATSPI_ROLE_TEAROFF_MENU_ITEM:
            return {bajoBarra ? "AXMenuBarItem" : "AXMenuItem", ""};
        // A menu inside a menu bar is the bar's item that opens it; elsewhere it is the menu
        // itself, or the item of a parent menu that opens a submenu.
        case ATSPI_ROLE_MENU:
            if (bajoBarra) return {"AXMenuBarItem", ""};
            if (n.rolPadre && esMenu(*n.rolPadre)) return {"AXMenuItem", ""};
            return {"AXMenu", ""};
        case ATSPI_ROLE_POPUP_MENU:
            return {"AXMenu", ""};
        case ATSPI_ROLE_MENU_BAR:
            return {"AXMenuBar", ""};
        case ATSPI_ROLE_PAGE_TAB:
            return {"AXRadioButton", "AXTabButton"};
        case ATSPI_ROLE_PAGE_TAB_LIST:
            return {"AXTabGroup", ""};
        case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_TABLE_CELL:
        case ATSPI_ROLE_ROW_HEADER:
        case ATSPI_ROLE_TABLE_ROW_HEADER:
            return {"AXCell", ""};
        case ATSPI_ROLE_TABLE_ROW:
        case ATSPI_ROLE_TREE_ITEM:
            return {"AXRow", ""};
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_LIST_BOX:
        case ATSPI_ROLE_DESCRIPTION_LIST:
            return {"AXList", ""};
        case ATSPI_ROLE_TABLE:
            return {"AXTable", ""};
        case ATSPI_ROLE_TREE_TABLE:
        case ATSPI_ROLE_TREE:
            return {"AXOutline", ""};
        case ATSPI_ROLE_SCROLL_PANE:
            return {"AXScrollArea", ""};
        case ATSPI_ROLE_SCROLL_BAR:
            return {"AXScrollBar", ""};
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_CAPTION:
        case ATSPI_ROLE_ACCELERATOR_LABEL:
        case ATSPI_ROLE_MARQUEE:
        case ATSPI_ROLE_TIMER:
            return {"AXStaticText", ""};
        case ATSPI_ROLE_HEADING:
            return {editable ? "AXTextArea" : "AXHeading", ""};
        case ATSPI_ROLE_IMAGE:
        case ATSPI_ROLE_ICON:
        case ATSPI_ROLE_DESKTOP_ICON:
        case ATSPI_ROLE_IMAGE_MAP:
        case ATSPI_ROLE_ANIMATION:
        case ATSPI_ROLE_ARROW:
        case ATSPI_ROLE_CHART:
            return {"AXImage", ""};
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_FILLER:
        case ATSPI_ROLE_GROUPING:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_FORM:
        case ATSPI_ROLE_VIEWPORT:
        case ATSPI_ROLE_SPLIT_PANE:
        case ATSPI_ROLE_LAYERED_PANE:
        case ATSPI_ROLE_ROOT_PANE:
        case ATSPI_ROLE_GLASS_PANE:
        case ATSPI_ROLE_INTERNAL_FRAME:
        case ATSPI_ROLE_DESKTOP_FRAME:
        case ATSPI_ROLE_OPTION_PANE:
        case ATSPI_ROLE_DIRECTORY_PANE:
        case ATSPI_ROLE_STATUS_BAR:
        case ATSPI_ROLE_INFO_BAR:
        case ATSPI_ROLE_NOTIFICATION:
        case ATSPI_ROLE_TITLE_BAR:
        case ATSPI_ROLE_RULER:
        case ATSPI_ROLE_CANVAS:
        case ATSPI_ROLE_DRAWING_AREA:
        case ATSPI_ROLE_CALENDAR:
        case ATSPI_ROLE_EMBEDDED:
        case ATSPI_ROLE_HTML_CONTAINER:
        case ATSPI_ROLE_ARTICLE:
        case ATSPI_ROLE_LANDMARK:
        case ATSPI_ROLE_LOG:
        case ATSPI_ROLE_HEADER:
        case ATSPI_ROLE_FOOTER:
        case ATSPI_ROLE_PAGE:
        case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
        case ATSPI_ROLE_DOCUMENT_PRESENTATION:
        case ATSPI_ROLE_DOCUMENT_EMAIL:
        case ATSPI_ROLE_MATH:
        case ATSPI_ROLE_MATH_FRACTION:
        case ATSPI_ROLE_MATH_ROOT:
        case ATSPI_ROLE_AUDIO:
        case ATSPI_ROLE_VIDEO:
        case ATSPI_ROLE_INPUT_METHOD_WINDOW:
        case ATSPI_ROLE_FOCUS_TRAVERSABLE:
        case ATSPI_ROLE_EXTENDED:
            return {"AXGroup", ""};
        case ATSPI_ROLE_TOOL_BAR:
            return {"AXToolbar", ""};
        case ATSPI_ROLE_TOOL_TIP:
            return {"AXHelpTag", ""};
        case ATSPI_ROLE_PROGRESS_BAR:
        case ATSPI_ROLE_LEVEL_BAR:
            return {"AXProgressIndicator", ""};
        case ATSPI_ROLE_SEPARATOR:
            return {"AXSplitter", ""};
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_FRAME:
            return {"AXWebArea", ""};
        case ATSPI_ROLE_FRAME:
            return modal ? RolNucleo{"AXWindow", "AXDialog"}
                         : RolNucleo{"AXWindow", "AXStandardWindow"};
        case ATSPI_ROLE_DIALOG:
        case ATSPI_ROLE_ALERT:
        case ATSPI_ROLE_FILE_CHOOSER:
        case ATSPI_ROLE_COLOR_CHOOSER:
        case ATSPI_ROLE_FONT_CHOOSER:
            return {"AXWindow", "AXDialog"};
        case ATSPI_ROLE_WINDOW:
            return {"AXWindow", "AXFloatingWindow"};
        case ATSPI_ROLE_APPLICATION:
            return {"AXApplication", ""};
        case ATSPI_ROLE_INVALID:
        case ATSPI_ROLE_UNKNOWN:
        case ATSPI_ROLE_REDUNDANT_OBJECT:
        case ATSPI_ROLE_LAST_DEFINED:
            return {"AXUnknown", ""};
    }
    return {"AXUnknown", ""};
}

std::uint32_t partesCompletas(std::uint32_t partes) {
    if (partes & (P_VALOR | P_MARCADOR | P_ETIQUETA | P_CONTEXTO | P_CURSOR))
        partes |= P_ROL | P_ESTADOS | P_INTERFACES;
    if (partes & P_CONTEXTO) partes |= P_ACCESIBLE | P_HIJOS;
    // Whether the children may be listed is known from the child count and the states.
    if (partes & P_HIJOS) partes |= P_ESTADOS;
    // A control's value is wanted with its label: the naming rules ask for both.
    if (partes & P_VALOR) partes |= P_ETIQUETA;
    return partes;
}

namespace {

constexpr std::uint32_t PARTES_RONDA1 =
    P_ACCESIBLE | P_ROL | P_ESTADOS | P_INTERFACES | P_HIJOS | P_EXTENSION;

// The calls one node's first round sends: one per part, three for name, description and parent.
std::size_t llamadasRonda1(std::uint32_t partes) {
    return static_cast<std::size_t>(__builtin_popcount(partes & PARTES_RONDA1)) +
           ((partes & P_ACCESIBLE) ? 2 : 0);
}

void enviarRonda1(Bus::Lote& lote, const Objeto& o, std::uint32_t partes, int esperaMs) {
    if (partes & P_ACCESIBLE) {
        lote.enviar(propiedad(o, I_ACCESIBLE, "Name"), esperaMs);
        lote.enviar(propiedad(o, I_ACCESIBLE, "Description"), esperaMs);
        lote.enviar(propiedad(o, I_ACCESIBLE, "Parent"), esperaMs);
    }
    if (partes & P_ROL) lote.enviar(Llamada(o, I_ACCESIBLE, "GetRole"), esperaMs);
    if (partes & P_ESTADOS) lote.enviar(Llamada(o, I_ACCESIBLE, "GetState"), esperaMs);
    if (partes & P_INTERFACES) lote.enviar(Llamada(o, I_ACCESIBLE, "GetInterfaces"), esperaMs);
    // The count first: the list is asked in the second round, only of a node that may list it.
    if (partes & P_HIJOS) lote.enviar(propiedad(o, I_ACCESIBLE, "ChildCount"), esperaMs);
    if (partes & P_EXTENSION)
        lote.enviar(std::move(Llamada(o, "org.a11y.atspi.Component", "GetExtents")
                                  .natural(ATSPI_COORD_TYPE_SCREEN)),
                    esperaMs);
}

void leerRespuestas1(const Bus::Lote& lote, std::size_t desde, std::uint32_t partes,
                     const Objeto& o, Nodo& n) {
    DBusMessage* r[8] = {};
    const std::size_t porNodo = llamadasRonda1(partes);
    for (std::size_t j = 0; j < porNodo; ++j) r[j] = lote.respuesta(desde + j);
    leerRonda1(r, partes, o, n);
}

void segundaRonda(Bus& bus, const std::vector<Objeto>& objetos, std::uint32_t partes, int esperaMs,
                  std::vector<Nodo>& nodos);
void enviarRonda2(Bus::Lote& lote, const Objeto& o, const Nodo& n, const Ronda2& p, int esperaMs);
void leerRonda2(const Bus::Lote& lote, std::size_t k, const Ronda2& p, const Objeto& o, Nodo& n);
void sinListaDeHijos(std::uint32_t partes, const Ronda2& p, Nodo& n);
// The rounds a combo box's children take once listed: whether it is editable, and its option.
void rondasDeLasListas(Bus& bus, int esperaMs, std::uint32_t partes,
                       const std::vector<Ronda2>& planes, std::vector<Nodo>& nodos);

// Whether a node's second round can go out with its first: the cache gave all of the asked parts
// its plan rests on (role, interfaces, parent, states and, where asked, the children or their
// count).
bool segundaConPrimera(std::uint32_t partes, std::uint32_t omitir) {
    const std::uint32_t plan = partes & (P_ACCESIBLE | P_ROL | P_ESTADOS | P_INTERFACES);
    return (omitir & plan) == plan && (!(partes & P_HIJOS) || (omitir & (P_HIJOS | P_CUENTA)));
}

// The first-round parts still to ask: a count the cache gave is not asked again.
std::uint32_t faltanRonda1(std::uint32_t partes, std::uint32_t omitir) {
    std::uint32_t r = partes & ~omitir;
    if (omitir & P_CUENTA) r &= ~P_HIJOS;
    return r;
}

}  // namespace

std::unique_ptr<Bus::Lote> enviarLectura(Bus& bus, const Objeto& o, std::uint32_t partes,
                                         int esperaMs, std::uint32_t omitir, const Nodo* previo) {
    auto lote = std::make_unique<Bus::Lote>(bus);
    partes = partesCompletas(partes);
    enviarRonda1(*lote, o, faltanRonda1(partes, omitir), esperaMs);
    if (previo && segundaConPrimera(partes, omitir))
        enviarRonda2(*lote, o, *previo, planRonda2(*previo, partes), esperaMs);
    return lote;
}

void completarLectura(Bus& bus, Bus::Lote& lote, const Objeto& o, std::uint32_t partes,
                      int esperaMs, Nodo& nodo, std::uint32_t omitir) {
    partes = partesCompletas(partes);
    lote.esperar();
    std::vector<Nodo> nodos(1);
    if (omitir) nodos[0] = std::move(nodo);
    const bool junta = omitir && segundaConPrimera(partes, omitir);
    const Ronda2 plan = junta ? planRonda2(nodos[0], partes) : Ronda2{};
    leerRespuestas1(lote, 0, faltanRonda1(partes, omitir), o, nodos[0]);
    if (junta) {
        leerRonda2(lote, llamadasRonda1(faltanRonda1(partes, omitir)), plan, o, nodos[0]);
        sinListaDeHijos(partes, plan, nodos[0]);
        rondasDeLasListas(bus, esperaMs, partes, {plan}, nodos);
    } else
        segundaRonda(bus, {o}, partes, esperaMs, nodos);
    nodo = std::move(nodos[0]);
}

std::unique_ptr<Bus::Lote> adelantarSegunda(Bus& bus, Bus::Lote& lote, const Objeto& o,
                                            std::uint32_t partes, int esperaMs, Nodo& nodo,
                                            std::uint32_t omitir) {
    partes = partesCompletas(partes);
    // Already with the first round, or nothing to read of it yet.
    if ((omitir && segundaConPrimera(partes, omitir)) || !lote.completo()) return nullptr;
    lote.esperar();
    Nodo n = omitir ? std::move(nodo) : Nodo{};
    leerRespuestas1(lote, 0, faltanRonda1(partes, omitir), o, n);
    auto lote2 = std::make_unique<Bus::Lote>(bus);
    enviarRonda2(*lote2, o, n, planRonda2(n, partes), esperaMs);
    nodo = std::move(n);
    return lote2;
}

void completarSegunda(Bus& bus, Bus::Lote& lote2, const Objeto& o, std::uint32_t partes,
                      int esperaMs, Nodo& nodo) {
    partes = partesCompletas(partes);
    std::vector<Nodo> nodos(1);
    nodos[0] = std::move(nodo);
    const Ronda2 plan = planRonda2(nodos[0], partes);
    lote2.esperar();
    leerRonda2(lote2, 0, plan, o, nodos[0]);
    sinListaDeHijos(partes, plan, nodos[0]);
    rondasDeLasListas(bus, esperaMs, partes, {plan}, nodos);
    nodo = std::move(nodos[0]);
}

std::optional<CacheAplicacion> CacheAplicacion::leer(Bus& bus, const std::string& nombreBus,
                                                     int esperaMs, std::size_t tope, bool daHijos) {
    Mensaje r = bus.tantear(
        Llamada({nombreBus, "/org/a11y/atspi/cache"}, "org.a11y.atspi.Cache", "GetItems"),
        esperaMs);
    return deRespuesta(r.get(), nombreBus, tope, daHijos);
}

std::optional<CacheAplicacion> CacheAplicacion::deRespuesta(DBusMessage* r,
                                                            const std::string& nombreBus,
                                                            std::size_t tope, bool daHijos) {
    DBusMessageIter it;
    if (!primerArgumento(r, it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    CacheAplicacion c;
    c.bus_ = nombreBus;
    c.daHijos_ = daHijos;
    // Each parent's entries by the place they give, to list its children where they are whole.
    std::map<std::string, std::vector<std::pair<std::int64_t, std::string>>> porPadre;
    DBusMessageIter a;
    dbus_message_iter_recurse(&it, &a);
    // ((so)(so)(so)iiassusau): the object, its application, its parent, its place among the
    // parent's children, its child count, interfaces, name, role, description and states. An
    // entry of any other form makes the whole list unusable.
    while (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRUCT) {
        if (c.fichas_.size() >= tope) return std::nullopt;
        DBusMessageIter e;
        dbus_message_iter_recurse(&a, &e);
        dbus_message_iter_next(&a);
        const auto o = leer::objeto(e, nombreBus);
        const auto app = leer::objeto(e, nombreBus);
        auto padre = leer::objeto(e, nombreBus);
        const auto indice = leer::entero(e);
        const auto hijos = leer::entero(e);
        if (!o || !app || !padre || !indice || !hijos ||
            dbus_message_iter_get_arg_type(&e) != DBUS_TYPE_ARRAY)
            return std::nullopt;
        Ficha f;
        DBusMessageIter is;
        dbus_message_iter_recurse(&e, &is);
        while (const auto i = leer::cadena(is)) f.interfaces |= interfazDe(*i);
        dbus_message_iter_next(&e);
        auto nombre = leer::cadena(e);
        const auto rol = leer::entero(e);
        auto descripcion = leer::cadena(e);
        if (!nombre || !rol || !descripcion ||
            dbus_message_iter_get_arg_type(&e) != DBUS_TYPE_ARRAY)
            return std::nullopt;
        DBusMessageIter es;
        dbus_message_iter_recurse(&e, &es);
        const auto bajo = leer::entero(es);
        const auto alto = leer::entero(es);
        if (!bajo || !alto) return std::nullopt;
        // Only the application's own objects: one of another connection in its list is a lie.
        if (o->bus != nombreBus || o->ruta.empty() || o->ruta == RUTA_NULA) continue;
        // Only the application itself has a parent elsewhere (the registry), as a read says.
        if (padre->bus != nombreBus && o->ruta != RUTA_RAIZ) padre.reset();
        if (padre && padre->bus == nombreBus) porPadre[padre->ruta].emplace_back(*indice, o->ruta);
        f.padre = std::move(padre);
        f.hijos = *hijos;
        f.nombre = std::move(*nombre);
        f.descripcion = std::move(*descripcion);
        if (*rol >= 0 && *rol < ATSPI_ROLE_LAST_DEFINED) f.rol = static_cast<std::uint32_t>(*rol);
        f.estados = (static_cast<std::uint64_t>(*alto & 0xffffffff) << 32) |
                    static_cast<std::uint64_t>(*bajo & 0xffffffff);
        c.fichas_[o->ruta] = std::move(f);
    }
    for (auto& [ruta, lista] : porPadre) {
        const auto f = c.fichas_.find(ruta);
        if (f == c.fichas_.end() || ruta == RUTA_RAIZ ||
            ((f->second.estados >> ATSPI_STATE_MANAGES_DESCENDANTS) & 1U))
            continue;
        std::sort(lista.begin(), lista.end());
        bool enSuSitio = static_cast<std::int64_t>(lista.size()) == f->second.hijos;
        for (std::size_t i = 0; enSuSitio && i < lista.size(); ++i)
            enSuSitio = lista[i].first == static_cast<std::int64_t>(i);
        // Otherwise the entries with a place, once each, in their order: what a walk is likely
        // to meet, never what it takes.
        std::vector<Objeto> hijos;
        hijos.reserve(lista.size());
        std::int64_t ultimo = -1;
        for (auto& [i, h] : lista)
            if (i > ultimo) {
                hijos.push_back({nombreBus, std::move(h)});
                ultimo = i;
            }
        (enSuSitio ? c.listados_ : c.previstos_).emplace(ruta, std::move(hijos));
    }
    return c;
}

const std::vector<Objeto>* CacheAplicacion::hijosPrevistos(const Objeto& o) const {
    if (const auto* h = hijosListados(o)) return h;
    if (o.bus != bus_) return nullptr;
    const auto it = previstos_.find(o.ruta);
    return it == previstos_.end() ? nullptr : &it->second;
}

const std::vector<Objeto>* CacheAplicacion::hijosListados(const Objeto& o) const {
    if (o.bus != bus_) return nullptr;
    const auto it = listados_.find(o.ruta);
    return it == listados_.end() ? nullptr : &it->second;
}

std::uint32_t CacheAplicacion::rellenar(const Objeto& o, std::uint32_t partes, Nodo& n) const {
    if (o.bus != bus_) return 0;
    const auto it = fichas_.find(o.ruta);
    if (it == fichas_.end()) return 0;
    const Ficha& f = it->second;
    std::uint32_t hecho = 0;
    if (partes & P_ACCESIBLE) {
        n.nombre = f.nombre;
        n.descripcion = f.descripcion;
        n.padre = f.padre;
        hecho |= P_ACCESIBLE;
    }
    // The role of an editable or text object is always asked afresh: such an object may turn
    // into a password field at any moment, and the role decides whether its text is read.
    if ((partes & P_ROL) && !(f.interfaces & I_TEXTO_EDITABLE) &&
        !(f.rol && esRolDeTexto(*f.rol))) {
        n.rol = f.rol;
        hecho |= P_ROL;
    }
    if (partes & P_ESTADOS) {
        n.estados = f.estados;
        n.conEstados = true;
        hecho |= P_ESTADOS;
    }
    if (partes & P_INTERFACES) {
        n.interfaces = f.interfaces;
        n.conInterfaces = true;
        hecho |= P_INTERFACES;
    }
    // Of the children the list tells that there are none, and, where the application's list is
    // trusted with them (`daHijos`), the children it holds whole and in place. Any others are
    // asked of the parent: a list may name objects no longer shown under their old parent. The
    // application itself is always asked.
    if (partes & P_HIJOS) n.numHijos = f.hijos;
    if ((partes & P_HIJOS) && f.hijos == 0 && o.ruta != RUTA_RAIZ) {
        n.hijos = std::vector<Objeto>{};
        hecho |= P_HIJOS;
    } else if ((partes & P_HIJOS) && daHijos_ && hijosListados(o)) {
        n.hijos = *hijosListados(o);
        hecho |= P_HIJOS;
    } else if ((partes & P_HIJOS) && (partes & P_ESTADOS) && f.hijos >= 0 && o.ruta != RUTA_RAIZ) {
        // The count and the states the list gave say whether the children may be listed.
        hecho |= P_CUENTA;
    }
    comoVentana(o, n);
    if (hecho) n.vivo = true;
    return hecho;
}

void leerNodos(Bus& bus, const std::vector<Objeto>& objetos, std::uint32_t partes, int esperaMs,
               std::vector<Nodo>& nodos) {
    nodos.assign(objetos.size(), Nodo{});
    partes = partesCompletas(partes);
    Bus::Lote lote(bus);
    for (const Objeto& o : objetos) enviarRonda1(lote, o, partes, esperaMs);
    lote.esperar();
    const std::size_t porNodo = llamadasRonda1(partes);
    for (std::size_t i = 0; i < objetos.size(); ++i)
        leerRespuestas1(lote, i * porNodo, partes, objetos[i], nodos[i]);
    segundaRonda(bus, objetos, partes, esperaMs, nodos);
}

namespace {

void enviarRonda2(Bus::Lote& lote, const Objeto& o, const Nodo& n, const Ronda2& p, int esperaMs) {
    const auto llamar = [&](const Objeto& d, const char* interfaz, const char* metodo) {
        return Llamada(d, interfaz, metodo);
    };
    if (p.texto)
        lote.enviar(std::move(llamar(o, "org.a11y.atspi.Text", "GetText").entero(0).entero(-1)),
                    esperaMs);
    if (p.valor) {
        lote.enviar(propiedad(o, I_VALOR_DBUS, "CurrentValue"), esperaMs);
        lote.enviar(propiedad(o, I_VALOR_DBUS, "MinimumIncrement"), esperaMs);
    }
    if (p.marcador) lote.enviar(llamar(o, I_ACCESIBLE, "GetAttributes"), esperaMs);
    if (p.etiqueta) lote.enviar(llamar(o, I_ACCESIBLE, "GetRelationSet"), esperaMs);
    if (p.padre) lote.enviar(llamar(*n.padre, I_ACCESIBLE, "GetRole"), esperaMs);
    for (std::size_t h = 0; h < p.hijos; ++h)
        lote.enviar(llamar((*n.hijos)[h], I_ACCESIBLE, "GetRole"), esperaMs);
    if (p.cursor) lote.enviar(propiedad(o, "org.a11y.atspi.Text", "CaretOffset"), esperaMs);
    if (p.listaHijos) lote.enviar(llamar(o, I_ACCESIBLE, "GetChildren"), esperaMs);
}

void leerRonda2(const Bus::Lote& lote, std::size_t k, const Ronda2& p, const Objeto& o, Nodo& n) {
    DBusMessageIter it;
    if (p.texto && primerArgumento(lote.respuesta(k++), it)) n.texto = leer::cadena(it);
    if (p.valor) {
        DBusMessageIter v;
        if (variante(lote.respuesta(k++), v)) n.valor = leer::real(v);
        if (variante(lote.respuesta(k++), v)) n.incremento = leer::real(v);
    }
    if (p.marcador) {
        // a{ss}, not a{sv}: read by hand.
        DBusMessage* m = lote.respuesta(k++);
        if (primerArgumento(m, it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
            DBusMessageIter a;
            dbus_message_iter_recurse(&it, &a);
            while (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_DICT_ENTRY) {
                DBusMessageIter e;
                dbus_message_iter_recurse(&a, &e);
                const auto clave = leer::cadena(e);
                const auto valor = leer::cadena(e);
                if (clave && valor && *clave == "placeholder-text") n.marcador = *valor;
                dbus_message_iter_next(&a);
            }
        }
    }
    if (p.etiqueta) {
        // a(ua(so)): the relation type and its targets.
        DBusMessage* m = lote.respuesta(k++);
        if (primerArgumento(m, it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
            DBusMessageIter a;
            dbus_message_iter_recurse(&it, &a);
            while (!n.etiqueta && dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRUCT) {
                DBusMessageIter s;
                dbus_message_iter_recurse(&a, &s);
                const auto tipo = leer::entero(s);
                if (tipo && *tipo == ATSPI_RELATION_LABELLED_BY &&
                    dbus_message_iter_get_arg_type(&s) == DBUS_TYPE_ARRAY) {
                    DBusMessageIter objetivos;
                    dbus_message_iter_recurse(&s, &objetivos);
                    n.etiqueta = leer::objeto(objetivos, o.bus);
                    if (n.etiqueta && n.etiqueta->bus != o.bus) n.etiqueta.reset();
                }
                dbus_message_iter_next(&a);
            }
        }
    }
    if (p.padre && primerArgumento(lote.respuesta(k++), it))
        if (const auto r2 = leer::entero(it)) n.rolPadre = static_cast<std::uint32_t>(*r2);
    for (std::size_t h = 0; h < p.hijos; ++h)
        if (primerArgumento(lote.respuesta(k++), it))
            if (const auto r2 = leer::entero(it);
                r2 && (*r2 == ATSPI_ROLE_TEXT || *r2 == ATSPI_ROLE_ENTRY))
                n.comboEditable = true;
    if (p.cursor) {
        DBusMessageIter v;
        if (variante(lote.respuesta(k++), v)) n.cursor = leer::entero(v);
    }
    if (p.listaHijos) n.hijos = listaObjetos(lote.respuesta(k++), o.bus);
}

// The children asked for and not listed: none to list, or only the part in view to read.
void sinListaDeHijos(std::uint32_t partes, const Ronda2& p, Nodo& n) {
    if (!(partes & P_HIJOS) || p.listaHijos || n.hijos || !n.vivo) return;
    if (hijosEnumerables(n))
        n.hijos.emplace();
    else
        n.hijosEnVista = true;
}

// A combo box with a text entry among its first children is editable: one more round, for
// the combo boxes whose children were listed only in the second.
void comboEditable(Bus& bus, int esperaMs, const std::vector<Ronda2>& planes,
                   std::vector<Nodo>& nodos) {
    Bus::Lote lote(bus);
    std::vector<std::pair<std::size_t, std::size_t>> cuantos;  // node, children asked
    for (std::size_t i = 0; i < nodos.size(); ++i) {
        const Nodo& n = nodos[i];
        if (n.rol != ATSPI_ROLE_COMBO_BOX || !planes[i].listaHijos || !n.hijos || n.hijos->empty())
            continue;
        const std::size_t h = std::min<std::size_t>(n.hijos->size(), 8);
        for (std::size_t j = 0; j < h; ++j)
            lote.enviar(Llamada((*n.hijos)[j], I_ACCESIBLE, "GetRole"), esperaMs);
        cuantos.emplace_back(i, h);
    }
    if (lote.tamano() == 0) return;
    lote.esperar();
    std::size_t k = 0;
    for (const auto& [i, h] : cuantos)
        for (std::size_t j = 0; j < h; ++j) {
            DBusMessageIter it;
            if (primerArgumento(lote.respuesta(k++), it))
                if (const auto r = leer::entero(it);
                    r && (*r == ATSPI_ROLE_TEXT || *r == ATSPI_ROLE_ENTRY))
                    nodos[i].comboEditable = true;
        }
}

// A drop-down list's value is its selected option, which the list it opens holds (the
// browsers name a combo box by its label): the option, then its name, each a round for all the
// combo boxes at once.
void opcionesElegidas(Bus& bus, int esperaMs, std::uint32_t partes, std::vector<Nodo>& nodos) {
    if (!(partes & P_VALOR)) return;
    std::vector<std::size_t> combos;
    Bus::Lote lote(bus);
    for (std::size_t i = 0; i < nodos.size(); ++i) {
        const Nodo& n = nodos[i];
        if (n.rol != ATSPI_ROLE_COMBO_BOX || !n.hijos || n.hijos->empty()) continue;
        combos.push_back(i);
        lote.enviar(
            std::move(Llamada(n.hijos->front(), "org.a11y.atspi.Selection", "GetSelectedChild")
                          .entero(0)),
            esperaMs);
    }
    if (combos.empty()) return;
    lote.esperar();
    std::vector<std::pair<std::size_t, Objeto>> opciones;
    for (std::size_t j = 0; j < combos.size(); ++j) {
        DBusMessageIter it;
        if (!primerArgumento(lote.respuesta(j), it)) continue;
        const std::string& suyo = nodos[combos[j]].hijos->front().bus;
        if (auto o = leer::objeto(it, suyo); o && o->bus == suyo && o->ruta != RUTA_NULA)
            opciones.emplace_back(combos[j], std::move(*o));
    }
    if (opciones.empty()) return;
    Bus::Lote nombres(bus);
    for (const auto& [i, o] : opciones) nombres.enviar(propiedad(o, I_ACCESIBLE, "Name"), esperaMs);
    nombres.esperar();
    for (std::size_t j = 0; j < opciones.size(); ++j) {
        DBusMessageIter v;
        if (variante(nombres.respuesta(j), v))
            nodos[opciones[j].first].seleccionado = leer::cadena(v);
    }
}

void segundaRonda(Bus& bus, const std::vector<Objeto>& objetos, std::uint32_t partes, int esperaMs,
                  std::vector<Nodo>& nodos) {
    // The second round: only what the first said the node has.
    Bus::Lote lote2(bus);
    std::vector<Ronda2> planes(objetos.size());
    std::vector<std::size_t> inicio(objetos.size());
    for (std::size_t i = 0; i < objetos.size(); ++i) {
        planes[i] = planRonda2(nodos[i], partes);
        inicio[i] = lote2.tamano();
        enviarRonda2(lote2, objetos[i], nodos[i], planes[i], esperaMs);
    }
    if (lote2.tamano() > 0) {
        lote2.esperar();
        for (std::size_t i = 0; i < objetos.size(); ++i)
            leerRonda2(lote2, inicio[i], planes[i], objetos[i], nodos[i]);
    }
    for (std::size_t i = 0; i < objetos.size(); ++i) sinListaDeHijos(partes, planes[i], nodos[i]);
    rondasDeLasListas(bus, esperaMs, partes, planes, nodos);
}

void rondasDeLasListas(Bus& bus, int esperaMs, std::uint32_t partes,
                       const std::vector<Ronda2>& planes, std::vector<Nodo>& nodos) {
    if (partes & P_CONTEXTO) comboEditable(bus, esperaMs, planes, nodos);
    opcionesElegidas(bus, esperaMs, partes, nodos);
}

}  // namespace

std::optional<Valor> valorDe(const Nodo& n, std::string_view a, const Punto* desplazamiento) {
    if (!n.vivo) return std::nullopt;
    const RolNucleo r = rolNucleo(n);
    const std::uint32_t rol = n.rol.value_or(ATSPI_ROLE_INVALID);
    if (a == "AXRole") {
        if (r.rol.empty()) return std::nullopt;
        return Valor::deCadena(std::string(r.rol));
    }
    if (a == "AXSubrole") {
        if (r.subrol.empty()) return std::nullopt;
        return Valor::deCadena(std::string(r.subrol));
    }
    if (a == "AXTitle") {
        // A static text says its words in its value, as on the other desktops.
        if (r.rol == "AXStaticText") return Valor::deCadena("");
        if (n.nombre) return Valor::deCadena(*n.nombre);
        return std::nullopt;
    }
    if (a == "AXDescription") {
        if (!n.descripcion) return std::nullopt;
        // GTK repeats the name as the description of many widgets; once is enough.
        if (n.nombre && *n.descripcion == *n.nombre && r.rol != "AXStaticText")
            return Valor::deCadena("");
        return Valor::deCadena(*n.descripcion);
    }
    if (a == "AXValue") {
        if (rol == ATSPI_ROLE_PASSWORD_TEXT) return std::nullopt;
        if (r.rol == "AXCheckBox")
            return Valor::deNumero(
                tieneEstado(n, ATSPI_STATE_CHECKED) || tieneEstado(n, ATSPI_STATE_PRESSED) ? 1 : 0);
        if (r.rol == "AXRadioButton")
            return Valor::deNumero(
                tieneEstado(n, ATSPI_STATE_CHECKED) || tieneEstado(n, ATSPI_STATE_SELECTED) ? 1
                                                                                            : 0);
        if (r.rol == "AXStaticText" || r.rol == "AXHeading") {
            if (n.texto) return Valor::deCadena(*n.texto);
            if (n.nombre) return Valor::deCadena(*n.nombre);
            return std::nullopt;
        }
        if (n.texto) return Valor::deCadena(*n.texto);
        if (n.valor) return Valor::deNumero(*n.valor);
        if (r.rol == "AXPopUpButton" && n.seleccionado && !n.seleccionado->empty())
            return Valor::deCadena(*n.seleccionado);
        if (r.rol == "AXPopUpButton" && n.nombre) return Valor::deCadena(*n.nombre);
        return std::nullopt;
    }
    if (a == "AXPlaceholderValue") {
        if (!n.marcador) return std::nullopt;
        return Valor::deCadena(*n.marcador);
    }
    if (a == "AXEnabled" || a == "AXFocused" || a == "AXSelected" || a == "AXExpanded" ||
        a == "AXModal" || a == "AXMinimized" || a == "AXMain") {
        if (!n.conEstados) return std::nullopt;
        if (a == "AXEnabled")
            return Valor::deBooleano(tieneEstado(n, ATSPI_STATE_ENABLED) ||
                                     tieneEstado(n, ATSPI_STATE_SENSITIVE));
        if (a == "AXFocused") return Valor::deBooleano(tieneEstado(n, ATSPI_STATE_FOCUSED));
        if (a == "AXSelected") return Valor::deBooleano(tieneEstado(n, ATSPI_STATE_SELECTED));
        if (a == "AXExpanded") {
            if (!tieneEstado(n, ATSPI_STATE_EXPANDABLE)) return std::nullopt;
            return Valor::deBooleano(tieneEstado(n, ATSPI_STATE_EXPANDED));
        }
        if (!esVentana(rol)) return std::nullopt;
        if (a == "AXModal")
            return Valor::deBooleano(tieneEstado(n, ATSPI_STATE_MODAL) || r.subrol == "AXDialog");
        if (a == "AXMinimized") return Valor::deBooleano(tieneEstado(n, ATSPI_STATE_ICONIFIED));
        return Valor::deBooleano(tieneEstado(n, ATSPI_STATE_ACTIVE));
    }
    if (a == "AXPosition" || a == "AXSize" || a == "AXFrame") {
        if (!n.extension) return std::nullopt;
        Rect e = *n.extension;
        if (desplazamiento) {
            e.x += desplazamiento->x;
            e.y += desplazamiento->y;
        }
        if (a == "AXPosition") return Valor::empaquetado(Subtipo::Punto, e.x, e.y);
        if (a == "AXSize") return Valor::empaquetado(Subtipo::Tamano, e.ancho, e.alto);
        return Valor::empaquetado(Subtipo::Rect, e.x, e.y, e.ancho, e.alto);
    }
    if (a == "AXChildren") {
        if (!n.hijos) return std::nullopt;
        Valor v;
        v.tipo = TipoValor::Lista;
        v.lista.reserve(n.hijos->size());
        for (const Objeto& h : *n.hijos)
            if (Elemento e = elementoDe(h)) v.lista.push_back(Valor::deElemento(std::move(e)));
        return v;
    }
    if (a == "AXParent") {
        if (!n.padre) return std::nullopt;
        Elemento e = elementoDe(*n.padre);
        if (!e) return std::nullopt;
        return Valor::deElemento(std::move(e));
    }
    if (a == "AXTitleUIElement") {
        if (!n.etiqueta) return std::nullopt;
        Elemento e = elementoDe(*n.etiqueta);
        if (!e) return std::nullopt;
        return Valor::deElemento(std::move(e));
    }
    if (a == "AXValueIncrement") {
        if (!n.incremento) return std::nullopt;
        return Valor::deNumero(*n.incremento);
    }
    if (a == "AXSelectedTextRange") {
        if (!n.cursor) return std::nullopt;
        return Valor::empaquetado(Subtipo::Rango, static_cast<double>(*n.cursor), 0);
    }
    return std::nullopt;
}

}  // namespace tulma::linux_
