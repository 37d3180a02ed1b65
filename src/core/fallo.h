#pragma once
// `Fallo` is the one error value of the agent: every guard throws it, and the dispatcher turns it
// into a reply with `ok` false, `codigo` and `error`. Every refusal the agent can give, and every
// advice a reply carries, is one entry of the catalogue below, so that a code and its wording
// live in one place. A message that points the assistant to a tool has one wording for each
// protocol: the host's tools are not the MCP mode's.

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/json.h"

namespace tulma {

struct Fallo {
    std::string codigo;   // stable lower snake case Spanish code
    std::string mensaje;  // the Spanish sentence for the assistant
    // Keys the reply carries besides `codigo` and `error` (an object), for a command that must
    // say what it undid on its way out; null for none.
    Json datos{};
};

// One entry per distinct message; several may share a code.
enum class Motivo {
    // The channel and the dispatcher.
    Ilegible,
    OrdenDesconocida,
    Interno,
    RespuestaImposible,
    Parado,
    SinPermiso,
    // Applications and windows.
    SinProgramaDelante,
    SinProgramaEnSitio,
    SinProgramaConNombre,     // {name}, {open applications}
    SinProgramaConEseNombre,  // {open applications}
    SinProgramaEnPunto,
    VentanaTulma,
    ProgramaBloqueado,
    SinVentanaAbierta,        // {application}
    VentanaSinAccesibilidad,  // {application}
    SinVentanaConTitulo,
    // Snapshot references.
    SinEstado,
    SinEstadoParaDesplazar,
    EstadoViejo,           // {last id}
    EstadoViejoUsaUltimo,  // {last id}
    EstadoViejoDesplazar,
    NNoExiste,  // {n}
    // Request data.
    FaltanCoordenadas,
    FaltaQuePulsar,
    FaltaTexto,
    FaltaTecla,
    TextoConTabuladores,
    TextoInvisible,
    UnaTeclaCadaVez,
    // What lies at the point.
    Cambiado,
    PuntoCambiado,
    FocoCambiado,
    TapadoPorOtraVentana,  // {application}
    TapadoPorTulma,
    TapadoPorCapa,
    PuntoDeOtroPrograma,  // {application}
    OtroElemento,         // {who}
    SinCaja,
    CampoSeguroEnPunto,
    CampoSeguro,
    CampoSeguroConFoco,
    CampoSeguroNoEscribe,
    // Keys.
    TeclaProhibida,
    AtajoSoloAscii,
    CodigoDeTeclaNoExiste,
    TeclaInvisible,
    TeclaDesconocida,  // {key}
    MenuAbierto,
    // Focus and typing.
    SinDelante,
    YaNoDelante,
    YaNoDelanteNadaEscrito,
    SinCampoConCursor,
    SinCursorEnCampo,
    SinCursorEnCelda,
    CeldaConOtroCampo,
    CursorSeFue,
    NoEsCampo,
    DejoDeEstarDelanteTras,  // {count}
    PasoACampoSeguroTras,    // {count}
    CambioDeCampoTras,       // {count}
    DesplazadoTras,          // {steps done}, {steps asked}, {why}; keeps the code of why
    // Waiting, dragging and the window list.
    FaltaHastaCuando,
    FaltaQueEsperar,
    FaltaDesdeDonde,
    FaltaHastaDonde,
    SinListaVentanas,
    ListaVentanasVieja,
    VentanaNoExiste,  // {index}
    VentanaSinNumero,
    VentanaListadaNoEsta,
    CaminoPorTulma,
    CaminoPorProtegido,
    CaminoPorCampoSeguro,
    // An application that will not answer, or is gone; a desktop that is gone.
    ProgramaNoResponde,  // {application}
    ProgramaCerrado,     // {application}
    EscritorioPerdido,
    // Advice of a reply that did not get there (`aviso`), not refusals.
    EsperaNoAparecio,      // {ms}
    EsperaVentanaAMedias,  // {ms}
    EsperaSigueAhi,        // {ms}
    EsperaSinCambio,       // {ms}
    // Why a picture is the wireframe of the snapshot, without the screen's pixels (`motivo`).
    VerFotoIncompleta,
    VerFueraDePantalla,
    VerVentanaMovida,
    VerTapadoIncierto,
    VerSinCaptura,
    VerCapturaIncompleta,
    VerContrasenaPerdida,
};

// Which protocol the process speaks, and so which tools its messages name. Chosen once, before
// any command runs; the host's by default.
enum class Vocabulario { Anfitrion, Mcp };
void elegirVocabulario(Vocabulario v);

// The message for that situation in the process's vocabulary, each "{}" replaced by the next of
// `partes`.
std::string texto(Motivo motivo, std::initializer_list<std::string_view> partes = {});

// The refusal for that situation: its code, and its message as `texto` gives it.
Fallo fallo(Motivo motivo, std::initializer_list<std::string_view> partes = {});

inline Fallo falloParado() {
    return fallo(Motivo::Parado);
}
inline Fallo falloSinPermiso() {
    return fallo(Motivo::SinPermiso);
}
inline Fallo falloOrdenDesconocida() {
    return fallo(Motivo::OrdenDesconocida);
}

}  // namespace tulma
