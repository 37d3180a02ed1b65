#include "actions/teclas.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "access/texto.h"
#include "actions/eventos.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parametros.h"

namespace tulma {

const std::map<std::string, std::uint16_t, std::less<>> CODIGOS_NOMBRADOS = {
    {"intro", 36},
    {"tab", 48},
    {"espacio", 49},
    {"retroceso", 51},
    {"suprimir", 117},
    {"escape", 53},
    {"intro_numerico", 76},
    {"arriba", 126},
    {"abajo", 125},
    {"izquierda", 123},
    {"derecha", 124},
    {"inicio", 115},
    {"fin", 119},
    {"repag", 116},
    {"avpag", 121},
    {"f1", 122},
    {"f2", 120},
    {"f3", 99},
    {"f4", 118},
    {"f5", 96},
    {"f6", 97},
    {"f7", 98},
    {"f8", 100},
    {"f9", 101},
    {"f10", 109},
    {"f11", 103},
    {"f12", 111},
};

const std::map<std::string, std::uint16_t, std::less<>> ANSI = {
    {"a", 0},  {"b", 11}, {"c", 8},  {"d", 2},  {"e", 14}, {"f", 3},   {"g", 5},  {"h", 4},
    {"i", 34}, {"j", 38}, {"k", 40}, {"l", 37}, {"m", 46}, {"n", 45},  {"o", 31}, {"p", 35},
    {"q", 12}, {"r", 15}, {"s", 1},  {"t", 17}, {"u", 32}, {"v", 9},   {"w", 13}, {"x", 7},
    {"y", 16}, {"z", 6},  {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20},  {"4", 21}, {"5", 23},
    {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25}, {"-", 27}, {"=", 24},  {"[", 33}, {"]", 30},
    {";", 41}, {"'", 39}, {",", 43}, {".", 47}, {"/", 44}, {"\\", 42}, {"`", 50},
};

namespace {

constexpr std::uint16_t CODIGO_MAXIMO = CODIGO_TECLA_MAXIMO;
constexpr std::uint32_t ESTADO_SIN_MODIFICADORES = 0;
constexpr std::uint32_t ESTADO_MAYUS = 2;  // the shift bit as key translation numbers it
constexpr std::uint64_t BANDERAS_DE_ATAJO = BANDERA_CMD | BANDERA_ALT | BANDERA_CTRL;

constexpr std::uint16_t TECLA_ESCAPE = 53;
constexpr std::uint16_t TECLA_Q = 12;
constexpr std::uint16_t TECLA_P = 35;

const Fallo FALLO_PROHIBIDA = fallo(Motivo::TeclaProhibida);

bool tiene(std::uint64_t flags, std::uint64_t bandera) {
    return (flags & bandera) == bandera;
}

// The combinations the agent never presses (they force-quit applications or end or lock the
// session), by key identity, so that the rule on the host's text and the rule on the resolved
// code cannot drift apart.
enum class Clave { Escape, Q, P, Otra };

bool combinacionProhibida(Clave clave, std::uint64_t flags) {
    switch (clave) {
        case Clave::Escape:
            return tiene(flags, BANDERA_CMD) && tiene(flags, BANDERA_ALT);
        case Clave::Q:
            return tiene(flags, BANDERA_CMD) &&
                   (tiene(flags, BANDERA_CTRL) || tiene(flags, BANDERA_MAYUS));
        case Clave::P:
            return tiene(flags, BANDERA_CTRL) && tiene(flags, BANDERA_ALT);
        case Clave::Otra:
            return false;
    }
    return false;
}

// Canonical composition, so that a decomposed accented letter equals the precomposed one the
// layout yields. Text that is not valid UTF-8 is compared as it is.
std::string compuesto(std::string_view texto) {
    utf8proc_uint8_t* salida = nullptr;
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(texto.data()),
                                static_cast<utf8proc_ssize_t>(texto.size()), &salida,
                                static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) return std::string(texto);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> guarda(salida, &std::free);
    return std::string(reinterpret_cast<const char*>(salida), static_cast<std::size_t>(n));
}

// Full lower-case mapping. Its one unconditional multi-scalar entry (U+0130, capital I with dot)
// is written out, because the simple mapping would turn it into a plain "i".
std::string minusculas(std::string_view texto) {
    std::string salida;
    for (char32_t c : escalares(texto)) {
        if (c == 0x130) {
            salida += "i\xCC\x87";
            continue;
        }
        utf8proc_uint8_t buf[4];
        const auto n =
            utf8proc_encode_char(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)), buf);
        salida.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return salida;
}

std::optional<std::uint16_t> buscarEnDisposicion(const DisposicionTeclado& disposicion,
                                                 std::uint32_t modificadores,
                                                 const std::string& buscado) {
    for (std::uint16_t codigo = 0; codigo <= CODIGO_MAXIMO; ++codigo) {
        std::uint32_t estadoMuerto = 0;
        std::u16string unidades;
        if (!disposicion.traducir(codigo, modificadores, estadoMuerto, unidades)) continue;
        if (unidades.size() != 1) continue;
        if (compuesto(deUtf16(unidades)) == buscado) return codigo;
    }
    return std::nullopt;
}

}  // namespace

bool teclaProhibida(std::string_view texto, std::uint64_t flags) {
    const Clave clave = texto == "escape" ? Clave::Escape
                        : texto == "q"    ? Clave::Q
                        : texto == "p"    ? Clave::P
                                          : Clave::Otra;
    return combinacionProhibida(clave, flags);
}

bool teclaFisicaProhibida(std::uint16_t codigo, std::uint64_t flags, std::string_view teclea) {
    const Clave clave = codigo == TECLA_ESCAPE               ? Clave::Escape
                        : codigo == TECLA_Q || teclea == "q" ? Clave::Q
                        : codigo == TECLA_P || teclea == "p" ? Clave::P
                                                             : Clave::Otra;
    return combinacionProhibida(clave, flags);
}

std::string loQueTeclea(Agente& agente, std::uint16_t codigo, std::uint64_t flags) {
    const auto disposicion = agente.plataforma.disposicionTeclado();
    if (!disposicion) return "";
    std::uint32_t estadoMuerto = 0;
    std::u16string unidades;
    const std::uint32_t estado =
        tiene(flags, BANDERA_MAYUS) ? ESTADO_MAYUS : ESTADO_SIN_MODIFICADORES;
    if (!disposicion->traducir(codigo, estado, estadoMuerto, unidades) || unidades.size() != 1)
        return "";
    return minusculas(compuesto(deUtf16(unidades)));
}

std::optional<TeclaDeCaracter> teclaParaCaracter(Agente& agente, std::string_view caracter) {
    if (tieneInvisible(caracter)) return std::nullopt;
    // Read afresh each time: the user may switch layouts between two commands.
    if (const auto disposicion = agente.plataforma.disposicionTeclado()) {
        const std::string buscado = compuesto(caracter);
        if (const auto c = buscarEnDisposicion(*disposicion, ESTADO_SIN_MODIFICADORES, buscado))
            return TeclaDeCaracter{*c, false};
        if (const auto c = buscarEnDisposicion(*disposicion, ESTADO_MAYUS, buscado))
            return TeclaDeCaracter{*c, true};
    }
    const std::string minuscula = minusculas(caracter);
    const auto it = ANSI.find(minuscula);
    if (it == ANSI.end()) return std::nullopt;
    return TeclaDeCaracter{it->second, minuscula != caracter};
}

TeclaResuelta resolverTecla(Agente& agente, const TeclaPedida& pedida) {
    std::uint64_t flags = banderas(pedida.modificadores);
    std::uint16_t codigo = 0;

    if (const auto& c = pedida.codigo) {
        if (*c < 0 || *c > CODIGO_MAXIMO) throw fallo(Motivo::CodigoDeTeclaNoExiste);
        codigo = static_cast<std::uint16_t>(*c);
    } else {
        const auto& tecla = pedida.tecla;
        if (!tecla || tecla->empty()) throw fallo(Motivo::FaltaTecla);
        const std::string& t = *tecla;
        if (teclaProhibida(t, flags)) throw FALLO_PROHIBIDA;
        if (tieneInvisible(t)) throw fallo(Motivo::TeclaInvisible);
        const auto nombrada = CODIGOS_NOMBRADOS.find(t);
        if ((flags & BANDERAS_DE_ATAJO) != 0 && nombrada == CODIGOS_NOMBRADOS.end()) {
            for (char32_t c : escalares(t))
                if (c > 0x7F) throw fallo(Motivo::AtajoSoloAscii);
        }
        if (nombrada != CODIGOS_NOMBRADOS.end()) {
            codigo = nombrada->second;
        } else {
            std::optional<TeclaDeCaracter> r;
            if (caracteres(t).size() == 1) r = teclaParaCaracter(agente, t);
            if (!r) throw fallo(Motivo::TeclaDesconocida, {recortar(t, TOPE_TECLA_EN_MENSAJE)});
            codigo = r->codigo;
            if (r->mayus) flags |= BANDERA_MAYUS;
        }
    }
    // Checked again on the code: a capital letter gains shift only now, and on another layout
    // the key that types the letter is another code.
    if (teclaFisicaProhibida(codigo, flags, loQueTeclea(agente, codigo, flags)) ||
        agente.plataforma.combinacionReservada(codigo, flags))
        throw FALLO_PROHIBIDA;
    return {codigo, flags};
}

}  // namespace tulma
