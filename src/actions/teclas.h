#pragma once
// Key names and characters to virtual key codes on the layout in use, and the combinations
// the agent never presses.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/agente.h"
#include "core/declaraciones.h"

namespace tulma {

extern const std::map<std::string, std::uint16_t, std::less<>> CODIGOS_NOMBRADOS;
extern const std::map<std::string, std::uint16_t, std::less<>> ANSI;

struct TeclaResuelta {
    std::uint16_t codigo = 0;
    std::uint64_t flags = 0;
};
struct TeclaDeCaracter {
    std::uint16_t codigo = 0;
    bool mayus = false;
};

// The code and flags of the key a request names (a raw code when it gave one), once the chord is
// none the agent refuses to press.
TeclaResuelta resolverTecla(Agente& agente, const TeclaPedida& pedida);
std::optional<TeclaDeCaracter> teclaParaCaracter(Agente& agente, std::string_view caracter);
bool teclaProhibida(std::string_view texto, std::uint64_t flags);
// The chord of a key code: forbidden when the code is the one a rule names, or when the key
// types the rule's letter on the layout in use (`teclea`, lowered, from `loQueTeclea`).
bool teclaFisicaProhibida(std::uint16_t codigo, std::uint64_t flags, std::string_view teclea = {});
// The one character the key types on the layout in use with the chord's shift state, lowered;
// "" when there is no layout or the key types no single character.
std::string loQueTeclea(Agente& agente, std::uint16_t codigo, std::uint64_t flags);

}  // namespace tulma
