// The `enfocar` command: brings an application, or one of its windows chosen by a fragment of
// its title, to the front.

#include "access/lectores.h"
#include "access/programas.h"
#include "access/texto.h"
#include "actions/efectos.h"
#include "actions/foco.h"
#include "checks/huella.h"
#include "checks/referencias.h"
#include "commands/ordenes.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parada.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"

namespace tulma {

namespace {

Pid programaPedido(Agente& agente, const Json& pedido) {
    if (const auto pid = entero32(pedido, "pid"); pid && *pid >= 1) return *pid;
    if (const std::string* nombre = cadenaDe(pedido, "programa")) {
        if (const auto app = buscarPrograma(agente, *nombre)) return app->pid;
    }
    throw fallo(Motivo::SinProgramaConEseNombre, {listaProgramasAbiertos(agente)});
}

// The first window whose title holds the fragment, case and accents aside.
Elemento ventanaConTitulo(Agente& agente, const Elemento& app, const std::string& titulo) {
    const std::string buscado = normalizar(titulo);
    for (const Elemento& ventana : elementos(atributo(agente, app, ax::Windows))) {
        if (normalizar(textoDe(agente, ventana, ax::Title)).find(buscado) != std::string::npos) {
            return ventana;
        }
    }
    throw fallo(Motivo::SinVentanaConTitulo);
}

// The accessibility window of an entry of the window list: the one with its frame, the title
// deciding between several. An application that shows accessibility no window at all is only
// brought forward.
Elemento ventanaListadaEn(Agente& agente, const Elemento& app, const VentanaListada& listada) {
    const std::vector<Elemento> ventanas = elementos(atributo(agente, app, ax::Windows));
    if (ventanas.empty()) return {};
    Elemento conMarco;
    for (const Elemento& ventana : ventanas) {
        const auto marco = caja(agente, ventana);
        if (!marco || !parecida(*marco, listada.caja)) continue;
        if (recortar(textoDe(agente, ventana, ax::Title), TOPE_TITULO_VENTANA) == listada.titulo)
            return ventana;
        if (!conMarco) conMarco = ventana;
    }
    if (conMarco) return conMarco;
    throw fallo(Motivo::VentanaListadaNoEsta);
}

}  // namespace

Json ordenEnfocar(Agente& agente, const Json& pedido) {
    // With "ventana" present the window comes from the last window list, whatever the other
    // keys say.
    std::optional<VentanaListada> listada;
    if (valorDe(pedido, "ventana")) listada = ventanaDeLaLista(agente, pedido);
    const Pid pid = listada ? listada->pid : programaPedido(agente, pedido);
    comprobarPrograma(agente, pid);
    const Elemento app = elementoAplicacion(agente, pid);
    const std::string* titulo = cadenaDe(pedido, "titulo");
    const Elemento ventana = listada                      ? ventanaListadaEn(agente, app, *listada)
                             : titulo && !titulo->empty() ? ventanaConTitulo(agente, app, *titulo)
                                                          : ventanaDe(agente, app);
    if (ventana) {
        comprobarElemento(agente, ventana);
        if (booleano(atributo(agente, ventana, ax::Minimized)).value_or(false))
            ponerAtributo(agente, ventana, ax::Minimized, Valor::deBooleano(false));
        ponerAtributo(agente, ventana, ax::Main, Valor::deBooleano(true));
        realizarAccion(agente, ventana, ax::Raise);
    }
    const bool hecho = activar(agente, pid);

    Json respuesta = {{"hecho", hecho}, {"programa", programaInfo(agente, pid)}};
    if (const Elemento ahora = ventanaDe(agente, app)) {
        respuesta["ventana"] = recortar(textoDe(agente, ahora, ax::Title), TOPE_TITULO_VENTANA);
    }
    if (!hecho) {
        respuesta["aviso"] =
            "El sistema no ha dejado ponerlo delante. Prueba a hacer clic en su ventana.";
    }
    return respuesta;
}

}  // namespace tulma
