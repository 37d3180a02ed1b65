// The `escribir` command: puts the focus into a verified field and types text in chunks,
// checking before every chunk and key that the application is still in front and the focus has
// not moved.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access/lectores.h"
#include "access/programas.h"
#include "access/texto.h"
#include "actions/efectos.h"
#include "actions/eventos.h"
#include "actions/foco.h"
#include "actions/teclas.h"
#include "checks/impacto.h"
#include "checks/referencias.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"
#include "snapshot/nombres.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

constexpr std::size_t UNIDADES_POR_TROZO = 20;
constexpr std::int64_t ESPERA_FOCO_MS = 60;
constexpr std::int64_t ESPERA_TRAS_CLIC_MS = 120;
constexpr std::int64_t ESPERA_BORRAR_MS = 40;
constexpr std::int64_t ESPERA_TRAS_TROZO_MS = 12;
constexpr std::int64_t ESPERA_TRAS_SALTO_MS = 20;
constexpr std::int64_t ESPERA_ANTES_INTRO_MS = 40;
constexpr std::int64_t ESPERA_FINAL_MS = 80;
constexpr std::uint16_t TECLA_INTRO = 36;
constexpr std::uint16_t TECLA_BORRAR = 51;
constexpr int NIVELES_CELDA = 6;

bool esSalto(const std::string& c) {
    return c == "\n" || c == "\r\n" || c == "\r";
}

// A character longer than one event can carry, cut at code-point boundaries into pieces of at
// most 20 UTF-16 units. The platform silently drops every unit of a key event's text past the
// 20th, so sending such a character whole would type it corrupted.
std::vector<std::u16string> piezasDe(const std::string& caracter) {
    const std::u16string unidades = aUtf16(caracter);
    std::vector<std::u16string> piezas;
    std::size_t i = 0;
    while (i < unidades.size()) {
        std::size_t fin = std::min(i + UNIDADES_POR_TROZO, unidades.size());
        // A surrogate pair stays in one piece.
        const char16_t ultima = unidades[fin - 1];
        if (fin < unidades.size() && fin > i + 1 && ultima >= 0xD800 && ultima <= 0xDBFF) --fin;
        piezas.push_back(unidades.substr(i, fin - i));
        i = fin;
    }
    return piezas;
}

void comprobarTexto(const std::string& texto) {
    const std::u32string cs = escalares(texto);
    for (char32_t c : cs) {
        if (c == U'\t') {
            throw fallo(Motivo::TextoConTabuladores);
        }
    }
    for (char32_t c : cs) {
        if (esInvisible(c) && c != U'\n' && c != U'\r') {
            throw fallo(Motivo::TextoInvisible);
        }
    }
}

// Clicks the field at its centre, with the hit-test check before the pointer moves and again
// once it has settled.
void clicEnCampo(Agente& agente, const Elemento& campo, Pid pid) {
    const Punto centro = centroComprobado(agente, campo, pid);
    clicRaton(agente, centro, false, 1, 0,
              [&] { comprobarCentro(agente, campo, centro, pid, false); });
    dormir(agente, ESPERA_TRAS_CLIC_MS);
}

// Where the typing goes: the focus, once it is verified to be in the field the host meant.
Elemento campoVerificado(Agente& agente, Pid pid, const Elemento& campo, const Elemento& enfocado) {
    if (!programaDelanteEs(agente, pid)) {
        throw fallo(Motivo::YaNoDelanteNadaEscrito);
    }
    Elemento foco = campoConFoco(agente, pid);
    if (!foco || !esEditable(agente, foco)) {
        throw fallo(Motivo::SinCampoConCursor);
    }
    const bool esCelda = campo && textoDe(agente, campo, ax::Role) == ax::Cell;
    if (campo && !esCelda && !mismoCampo(agente, foco, campo)) {
        throw fallo(Motivo::SinCursorEnCampo);
    }
    if (esCelda) {
        if (!dentroDe(agente, foco, campo, NIVELES_CELDA)) {
            throw fallo(Motivo::SinCursorEnCelda);
        }
        bool listado = foco == campo;
        if (!listado && agente.ultimoEstado) {
            for (const Elemento& el : agente.ultimoEstado->elementos) {
                if (el == foco) {
                    listado = true;
                    break;
                }
            }
        }
        if (!listado) {
            throw fallo(Motivo::CeldaConOtroCampo);
        }
    }
    if (enfocado && !mismoCampo(agente, foco, enfocado)) {
        throw fallo(Motivo::CursorSeFue);
    }
    return foco;
}

// An escribir request, read once.
struct PedidoEscribir {
    const std::string* texto;  // in the request; null when it holds no string
    std::optional<std::string> estado;
    std::optional<RefElemento> campo;
    std::optional<RefElemento> enfocado;
    bool borrarAntes;
    bool saltoSuave;
    bool introAlFinal;
};

PedidoEscribir leerPedido(const Json& pedido) {
    std::optional<std::string> estado = cadenaPedida(pedido, comun::estado);
    std::optional<RefElemento> campo = refElementoSiHay(pedido, escribir::n, estado);
    std::optional<RefElemento> enfocado = refElementoSiHay(pedido, comun::nEnfocado, estado);
    return {cadenaDe(pedido, escribir::texto.nombre),
            std::move(estado),
            std::move(campo),
            std::move(enfocado),
            esVerdadero(pedido, escribir::borrarAntes.nombre),
            esVerdadero(pedido, escribir::saltoSuave.nombre),
            esVerdadero(pedido, escribir::introAlFinal.nombre)};
}

}  // namespace

Json ordenEscribir(Agente& agente, const Json& pedido) {
    const PedidoEscribir leido = leerPedido(pedido);
    const std::string* texto = leido.texto;
    if (!texto) throw fallo(Motivo::FaltaTexto);
    comprobarTexto(*texto);

    Elemento campo;
    Pid pid = 0;
    if (leido.campo) {
        const ElementoDelEstado destino = elementoDelEstado(agente, *leido.campo);
        campo = destino.el;
        pid = destino.estado->pid;
        if (esCampoDeContrasena(agente, campo)) {
            throw fallo(Motivo::CampoSeguroNoEscribe);
        }
        // A table cell is let through here; where its focus lands is judged before typing.
        if (!esEditable(agente, campo) && textoDe(agente, campo, ax::Role) != ax::Cell) {
            throw fallo(Motivo::NoEsCampo);
        }
    } else {
        pid = pidDestino(agente, leido.estado);
    }
    const Elemento enfocado = elementoDeN(agente, leido.enfocado);
    comprobarPrograma(agente, pid);
    if (campo) comprobarElemento(agente, campo);

    const bool delante = activar(agente, pid);
    if (!campo && !delante) throw falloSinDelante();
    if (campo) {
        bool enfocadoYa = false;
        // A focus that was in a password field before the write and is still there has not
        // moved yet (a browser moves it a moment later): the click below moves it. One that the
        // write sent into a password field is refused.
        const bool desdeContrasena = delante && focoEnContrasena(agente, pid);
        if (delante &&
            ponerAtributo(agente, campo, ax::Focused, Valor::deBooleano(true)) == errorax::exito) {
            dormir(agente, ESPERA_FOCO_MS);
            if (desdeContrasena) {
                enfocadoYa = focoYaEn(agente, pid, campo);
            } else {
                const Elemento foco = campoConFoco(agente, pid);
                enfocadoYa = foco && mismoCampo(agente, foco, campo);
            }
        }
        if (!enfocadoYa) clicEnCampo(agente, campo, pid);
    }
    const Elemento destino = campoVerificado(agente, pid, campo, enfocado);

    std::int64_t escritos = 0;
    const auto comprobarFocoSigue = [&] {
        comprobarParada(agente);
        const std::string n = std::to_string(escritos);
        if (!programaDelanteEs(agente, pid)) {
            throw fallo(Motivo::DejoDeEstarDelanteTras, {n});
        }
        Elemento foco;
        try {
            foco = campoConFoco(agente, pid);
        } catch (const Fallo& f) {
            // A focus gone into another process's element has left the field all the same.
            throw fallo(f.codigo == "campo_seguro" ? Motivo::PasoACampoSeguroTras
                                                   : Motivo::CambioDeCampoTras,
                        {n});
        }
        if (!foco || !mismoCampo(agente, foco, destino)) {
            throw fallo(Motivo::CambioDeCampoTras, {n});
        }
    };
    // Whether anything has gone out: the focus is checked once more after the last of it.
    bool enviado = false;
    const auto enviarPieza = [&](const std::u16string& pieza) {
        escribirTrozo(agente, pieza, comprobarFocoSigue);
        enviado = true;
    };

    const auto escribirTodo = [&] {
        if (leido.borrarAntes) {
            const auto a = teclaParaCaracter(agente, "a");
            pulsarTecla(agente, a ? a->codigo : 0, BANDERA_CMD);
            dormir(agente, ESPERA_BORRAR_MS);
            pulsarTecla(agente, TECLA_BORRAR, 0, comprobarFocoSigue);
            enviado = true;
            dormir(agente, ESPERA_BORRAR_MS);
        }

        const std::uint64_t banderasSalto = leido.saltoSuave ? BANDERA_MAYUS : 0;
        const std::vector<std::string> todos = caracteres(*texto);
        const auto total = static_cast<std::int64_t>(todos.size());
        std::string trozo;
        std::size_t unidadesTrozo = 0;
        std::int64_t caracteresTrozo = 0;
        const auto enviarTrozo = [&] {
            if (trozo.empty()) return;
            enviarPieza(aUtf16(trozo));
            escritos += caracteresTrozo;
            trozo.clear();
            unidadesTrozo = 0;
            caracteresTrozo = 0;
            dormir(agente, ESPERA_TRAS_TROZO_MS);
            avisarProgreso(agente, "escribir", escritos, total);
        };
        // The focus is checked before every piece: the platform says how small a piece may be.
        const std::size_t porTrozo =
            std::clamp<std::size_t>(agente.plataforma.unidadesPorTexto(), 1, UNIDADES_POR_TROZO);
        for (const std::string& c : todos) {
            if (esSalto(c)) {
                enviarTrozo();
                pulsarTecla(agente, TECLA_INTRO, banderasSalto, comprobarFocoSigue);
                enviado = true;
                escritos += 1;
                dormir(agente, ESPERA_TRAS_SALTO_MS);
                continue;
            }
            const std::size_t unidades = unidadesUtf16(c);
            if (unidades > porTrozo) {
                enviarTrozo();
                for (const std::u16string& pieza : piezasDe(c)) {
                    enviarPieza(pieza);
                    dormir(agente, ESPERA_TRAS_TROZO_MS);
                }
                escritos += 1;
                continue;
            }
            if (unidadesTrozo + unidades > porTrozo) enviarTrozo();
            trozo += c;
            unidadesTrozo += unidades;
            caracteresTrozo += 1;
        }
        enviarTrozo();

        if (leido.introAlFinal) {
            dormir(agente, ESPERA_ANTES_INTRO_MS);
            pulsarTecla(agente, TECLA_INTRO, 0, comprobarFocoSigue);
            enviado = true;
        }
        // The focus may move between the check before the last chunk and the chunk itself; that
        // chunk cannot be called back, but the reply must not say that all went where it should.
        if (enviado) comprobarFocoSigue();
        dormir(agente, ESPERA_FINAL_MS);
    };
    // From here keys may have gone out: a failure says how many characters were typed.
    try {
        escribirTodo();
    } catch (Fallo& f) {
        if (!f.datos.is_object()) f.datos = Json::object();
        f.datos["escritos"] = escritos;
        throw;
    }

    Json respuesta = {
        {"hecho", true}, {"escritos", escritos}, {"programa", programaInfo(agente, pid)}};
    // Read back only from a field that still says what it is and is no password field, before
    // the read and after it: a field that turned into one meanwhile gives nothing back.
    if (const auto valor = rolQueRecibe(agente, destino)
                               ? cadena(atributo(agente, destino, ax::Value))
                               : std::nullopt;
        valor && rolQueRecibe(agente, destino)) {
        respuesta["valor_leido"] = recortar(*valor, TOPE_VALOR_LEIDO);
    }
    return respuesta;
}

}  // namespace tulma
