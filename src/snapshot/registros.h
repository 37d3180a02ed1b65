#pragma once
// The walk's record of one element worth showing, and the constant tables of attribute names
// and roles that the walk, the naming rules, the fingerprint and the action checks share.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/registros.h"
#include "platform/geometria.h"
#include "platform/plataforma.h"
#include "platform/vocabulario.h"

namespace tulma {

// One element worth showing, collected by the walk. A reference type: text found below an
// interactive element is added to its record in place, and the reply tells shown records from
// the others by identity.
class Candidato {
public:
    Candidato(Elemento el, std::int64_t orden, std::string rol, std::optional<std::string> subrol,
              std::string nombre, std::optional<std::string> valor,
              std::vector<std::string> estados, Rect caja, bool interactivo, bool seguro,
              std::string nombreBase, Rect recorte, std::int64_t profundidad, bool compararHijos)
        : el(std::move(el)),
          orden(orden),
          rol(std::move(rol)),
          subrol(std::move(subrol)),
          nombre(std::move(nombre)),
          valor(std::move(valor)),
          estados(std::move(estados)),
          caja(caja),
          interactivo(interactivo),
          seguro(seguro),
          nombreBase(std::move(nombreBase)),
          recorte(recorte),
          profundidad(profundidad),
          compararHijos(compararHijos) {}

    const Elemento el;
    const std::int64_t orden;
    std::string rol;
    std::optional<std::string> subrol;
    std::string nombre;
    std::optional<std::string> valor;
    std::vector<std::string> estados;
    Rect caja;
    const bool interactivo;
    const bool seguro;
    const std::string nombreBase;  // the name as first computed; the fingerprint compares it
    std::string textoHijos;        // visible text of the owned static-text descendants
    const Rect recorte;
    const std::int64_t profundidad;
    const bool compararHijos;
};

using ConjuntoRoles = std::unordered_set<std::string_view>;

// A batch of attribute names read by position: each name is listed with its position, and the
// list is checked at compile time to hold them in order, so the two cannot drift apart.
template <class Posicion>
struct NombreEnLote {
    Posicion posicion;
    const char* nombre;
};
template <class Posicion, std::size_t N>
std::vector<std::string> lote(const NombreEnLote<Posicion> (&nombres)[N]) {
    std::vector<std::string> v;
    v.reserve(N);
    for (const auto& n : nombres) v.emplace_back(n.nombre);
    return v;
}
template <class Posicion, std::size_t N>
constexpr bool enOrden(const NombreEnLote<Posicion> (&nombres)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(nombres[i].posicion) != i) return false;
    return true;
}

// Fetched for each node in one batch.
enum PosicionAtributo : std::size_t {
    A_ROL,
    A_SUBROL,
    A_TITULO,
    A_DESCRIPCION,
    A_VALOR,
    A_MARCADOR,
    A_ACTIVADO,
    A_ENFOCADO,
    A_POSICION,
    A_TAMANO,
    A_HIJOS,
    A_SELECCIONADO,
    A_EXPANDIDO
};
inline constexpr NombreEnLote<PosicionAtributo> NOMBRES_ATRIBUTOS[] = {
    {A_ROL, ax::Role},          {A_SUBROL, ax::Subrole},
    {A_TITULO, ax::Title},      {A_DESCRIPCION, ax::Description},
    {A_VALOR, ax::Value},       {A_MARCADOR, ax::PlaceholderValue},
    {A_ACTIVADO, ax::Enabled},  {A_ENFOCADO, ax::Focused},
    {A_POSICION, ax::Position}, {A_TAMANO, ax::Size},
    {A_HIJOS, ax::Children},    {A_SELECCIONADO, ax::Selected},
    {A_EXPANDIDO, ax::Expanded}};
static_assert(enOrden(NOMBRES_ATRIBUTOS));
inline const std::vector<std::string> ATRIBUTOS = lote(NOMBRES_ATRIBUTOS);

// Fetched in one batch to take an element's present fingerprint.
enum PosicionHuella : std::size_t {
    H_ROL,
    H_SUBROL,
    H_TITULO,
    H_DESCRIPCION,
    H_VALOR,
    H_MARCADOR,
    H_POSICION,
    H_TAMANO
};
inline constexpr NombreEnLote<PosicionHuella> NOMBRES_HUELLA[] = {
    {H_ROL, ax::Role},          {H_SUBROL, ax::Subrole},
    {H_TITULO, ax::Title},      {H_DESCRIPCION, ax::Description},
    {H_VALOR, ax::Value},       {H_MARCADOR, ax::PlaceholderValue},
    {H_POSICION, ax::Position}, {H_TAMANO, ax::Size}};
static_assert(enOrden(NOMBRES_HUELLA));
inline const std::vector<std::string> ATRIBUTOS_HUELLA = lote(NOMBRES_HUELLA);

inline const ConjuntoRoles ROLES_INTERACTIVOS = {
    ax::Button,      ax::TextField,   ax::TextArea,    ax::CheckBox,           ax::RadioButton,
    ax::PopUpButton, ax::ComboBox,    ax::MenuButton,  ax::MenuItem,           ax::MenuBarItem,
    ax::Link,        ax::Slider,      ax::Incrementor, ax::DisclosureTriangle, ax::DateField,
    ax::ColorWell,   ax::SearchField, ax::Tab,         ax::SegmentedControl,   ax::Stepper,
    ax::Cell};
inline const ConjuntoRoles ROLES_TEXTO = {ax::StaticText, ax::Heading, ax::Image};
inline const ConjuntoRoles ROLES_CON_RECORTE = {ax::ScrollArea, ax::WebArea, ax::List, ax::Table,
                                                ax::Outline};
inline const ConjuntoRoles ROLES_CON_ETIQUETA = {ax::TextField, ax::TextArea,    ax::ComboBox,
                                                 ax::CheckBox,  ax::RadioButton, ax::PopUpButton,
                                                 ax::Slider};
inline const ConjuntoRoles ROLES_PULSABLES = {ax::Button,      ax::Link,     ax::MenuButton,
                                              ax::PopUpButton, ax::CheckBox, ax::RadioButton,
                                              ax::MenuItem};
inline const ConjuntoRoles ROLES_EDITABLES = {ax::TextField, ax::TextArea, ax::ComboBox,
                                              ax::SearchField, ax::DateField};
inline const ConjuntoRoles ROLES_MENU = {ax::Menu, ax::MenuItem, ax::MenuBar, ax::MenuBarItem};
// Roles whose children are the menu they open.
inline const ConjuntoRoles ROLES_ABREN_MENU = {ax::Menu, ax::MenuItem, ax::MenuBarItem,
                                               ax::MenuButton, ax::PopUpButton};

// The words a message uses to name a kind of element.
inline const std::map<std::string_view, std::string_view> ROLES_EN_PALABRAS = {
    {ax::Button, "botón"},
    {ax::Link, "enlace"},
    {ax::CheckBox, "casilla"},
    {ax::RadioButton, "opción"},
    {ax::TextField, "campo"},
    {ax::TextArea, "área de texto"},
    {ax::PopUpButton, "desplegable"},
    {ax::MenuButton, "botón de menú"},
    {ax::MenuItem, "opción de menú"},
    {ax::Cell, "celda"},
    {ax::ComboBox, "campo con lista"},
    {ax::Slider, "deslizador"},
    {ax::Tab, "pestaña"},
};

inline constexpr std::int64_t TOPE_CANDIDATOS = 2500;

inline bool enConjunto(const ConjuntoRoles& roles, std::string_view rol) {
    return roles.count(rol) != 0;
}

inline constexpr std::string_view ROL_SEGURO = ax::SecureTextField;

// A password field, told by its subrole or by its role: the snapshot shows either as secure, so
// no action may treat one of them as an ordinary field, and no text of one is ever read.
inline bool esCampoDeContrasena(std::string_view rol, std::string_view subrol) {
    return subrol == ROL_SEGURO || rol == ROL_SEGURO;
}

}  // namespace tulma
