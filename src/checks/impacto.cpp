#include "checks/impacto.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "access/antepasados.h"
#include "access/lectores.h"
#include "access/programas.h"
#include "access/texto.h"
#include "access/ventanas.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parametros.h"
#include "platform/vocabulario.h"
#include "snapshot/arbol.h"
#include "snapshot/descripcion.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

constexpr int NIVELES_TEXTO = 2;  // a text target may lie this far below the hit element
constexpr int NIVELES_DENTRO = 10;
constexpr double CAJA_MINIMA = 1.0;

Fallo falloOtraVentana(Agente& agente, Pid pid) {
    return fallo(Motivo::TapadoPorOtraVentana, {nombreDePrograma(agente, pid, "otro programa")});
}

Fallo falloOtroElemento(Agente& agente, const Elemento& control, const std::string& rol) {
    const auto palabra = ROLES_EN_PALABRAS.find(rol);
    std::string quien =
        palabra == ROLES_EN_PALABRAS.end() ? "elemento" : std::string(palabra->second);
    const Json info = infoElemento(agente, control);
    const Json* nombre = valorDe(info, "nombre");
    const std::string texto = nombre && nombre->is_string()
                                  ? recortar(nombre->get<std::string>(), TOPE_NOMBRE_EN_MENSAJE)
                                  : "";
    quien += texto.empty() ? " sin nombre" : " «" + texto + "»";
    return fallo(Motivo::OtroElemento, {quien});
}

bool esSeguroEnSiMismo(Agente& agente, const Elemento& el) {
    return !rolQueRecibe(agente, el);
}

}  // namespace

std::optional<std::string> rolQueRecibe(Agente& agente, const Elemento& el) {
    const auto subrol = textoLeido(agente, el, ax::Subrole);
    if (!subrol || *subrol == ROL_SEGURO) return std::nullopt;
    auto rol = textoLeido(agente, el, ax::Role);
    if (!rol || rol->empty() || *rol == ROL_SEGURO) return std::nullopt;
    return rol;
}

Elemento campoDeContrasenaDe(Agente& agente, const Elemento& el) {
    if (esSeguroEnSiMismo(agente, el)) return el;
    const CampoArriba arriba = campoDeContrasenaArriba(agente, el);
    if (!arriba.dentro) return {};
    return arriba.campo ? arriba.campo : el;
}

bool esCampoDeContrasena(Agente& agente, const Elemento& el) {
    return static_cast<bool>(campoDeContrasenaDe(agente, el));
}

namespace {

// A point the hit-test can be asked about: one that fits in single precision. Any other lies
// outside every screen, and converting it would be undefined or, clamped, land on whatever
// element reaches that far.
bool cabeEnSimple(Punto p) {
    constexpr double maximo = std::numeric_limits<float>::max();
    return std::abs(p.x) <= maximo && std::abs(p.y) <= maximo;
}

}  // namespace

Elemento elementoEn(Agente& agente, Punto p) {
    // Set before every hit-test: a hung application must not hold the command longer than this.
    agente.plataforma.ponerEsperaMensajes(agente.sistema, ESPERA_MENSAJES_S);
    if (!cabeEnSimple(p)) return {};
    Elemento encontrado;
    const ErrorAX error = agente.plataforma.elementoEnPosicion(
        agente.sistema, static_cast<float>(p.x), static_cast<float>(p.y), encontrado);
    if (error != errorax::exito) return {};
    return encontrado;
}

std::optional<VentanaEnPunto> ventanaEn(Agente& agente, Punto p) {
    if (!cabeEnSimple(p)) return std::nullopt;
    const auto lista = agente.plataforma.listaVentanas();
    if (!lista) return std::nullopt;
    const FiltroVentanas filtro(agente, REGLAS_EN_PUNTO);
    for (const VentanaSistema& v : *lista) {
        if (!filtro.cuenta(v) || !contiene(v.limites, p)) continue;
        const auto pid = std::clamp<std::int64_t>(*v.dueno, std::numeric_limits<Pid>::min(),
                                                  std::numeric_limits<Pid>::max());
        return VentanaEnPunto{static_cast<Pid>(pid), v.titulo.value_or("")};
    }
    return std::nullopt;
}

void comprobarPaso(Agente& agente, Punto p) {
    const Elemento tocado = elementoEn(agente, p);
    const auto ventana = tocado ? std::nullopt : ventanaEn(agente, p);
    if (!tocado && !ventana) return;  // nothing there takes the drag
    const Pid pid = tocado ? pidDe(agente, tocado) : ventana->pid;
    if (esDeTulma(agente, pid)) throw fallo(Motivo::CaminoPorTulma);
    if (esProtegido(agente, pid)) throw fallo(Motivo::CaminoPorProtegido);
    if (tocado && esCampoDeContrasena(agente, tocado)) throw fallo(Motivo::CaminoPorCampoSeguro);
}

Pid pidEnPunto(Agente& agente, Punto p) {
    if (const Elemento hallado = elementoEn(agente, p)) return pidDe(agente, hallado);
    if (const auto ventana = ventanaEn(agente, p)) return ventana->pid;
    return 0;
}

Elemento elementoUtil(Agente& agente, const Elemento& el) {
    const Elemento util = subirHasta(agente, el, ALCANCE_UTIL, [&](const Elemento& a) {
        return enConjunto(ROLES_INTERACTIVOS, textoDe(agente, a, ax::Role));
    });
    return util ? util : el;
}

bool dentroDe(Agente& agente, const Elemento& a, const Elemento& b, int niveles) {
    return estaDebajo(agente, a, b, alcanceDebajo(niveles));
}

void comprobarCentro(Agente& agente, const Elemento& el, Punto p, Pid pid, bool permitirOtro) {
    const Elemento tocado = elementoEn(agente, p);
    if (!tocado) {
        // Nothing accessible there: only the window list can tell who would get the click.
        const auto ventana = ventanaEn(agente, p);
        if (!ventana || ventana->pid == pid) return;
        throw falloOtraVentana(agente, ventana->pid);
    }

    const Pid pidTocado = pidDe(agente, tocado);
    if (pidTocado != pid) {
        if (esDeTulma(agente, pidTocado)) throw fallo(Motivo::TapadoPorTulma);
        throw falloOtraVentana(agente, pidTocado);
    }
    const Fallo campoSeguro = fallo(Motivo::CampoSeguroEnPunto);
    if (esSeguroEnSiMismo(agente, tocado)) throw campoSeguro;
    // Anything else hit below a password field is refused by the walk up from it; the target
    // itself is the one case the walk never sees.
    if (tocado == el) {
        if (dentroDeCampoDeContrasena(agente, tocado)) throw campoSeguro;
        return;
    }

    // Up from the hit element: reaching the target passes; a control on the way is judged.
    std::string rolControl;
    bool controlSeguro = false;
    const Elemento parada = subirHasta(agente, tocado, ALCANCE_CENTRO, [&](const Elemento& a) {
        if (a == el) return true;
        rolControl = textoDe(agente, a, ax::Role);
        const std::string subrol = textoDe(agente, a, ax::Subrole);
        controlSeguro = esCampoDeContrasena(rolControl, subrol);
        return enConjunto(ROLES_INTERACTIVOS, rolControl) || controlSeguro;
    });
    if (parada == el) return;
    if (parada && dentroDe(agente, parada, el, NIVELES_DENTRO)) {
        if (!permitirOtro) throw falloOtroElemento(agente, parada, rolControl);
        // What is let through (scrolling over a control) never passes over a password field,
        // nor over an editor inside one.
        if (controlSeguro || dentroDeCampoDeContrasena(agente, parada)) throw campoSeguro;
        return;
    }

    // A label or picture is often hit through the plain container that holds it; that is still
    // the target, as long as no control sits in between.
    const std::string rolDestino = textoDe(agente, el, ax::Role);
    const std::string rolUtil = textoDe(agente, elementoUtil(agente, tocado), ax::Role);
    if ((rolDestino == ax::StaticText || rolDestino == ax::Image) &&
        dentroDe(agente, el, tocado, NIVELES_TEXTO) && !enConjunto(ROLES_INTERACTIVOS, rolUtil))
        return;
    throw fallo(Motivo::TapadoPorCapa);
}

Rect cajaUtilizable(Agente& agente, const Elemento& el) {
    const auto marco = caja(agente, el);
    // Another application may report any number: a frame whose centre is not a finite point
    // would be hit-tested as empty screen, pass, and be clicked wherever the pointer ends up.
    const bool finita = marco && std::isfinite(marco->x) && std::isfinite(marco->y) &&
                        std::isfinite(marco->centro().x) && std::isfinite(marco->centro().y);
    if (!finita || !(marco->ancho >= CAJA_MINIMA) || !(marco->alto >= CAJA_MINIMA))
        throw fallo(Motivo::SinCaja);
    return *marco;
}

Punto centroComprobado(Agente& agente, const Elemento& el, Pid pid, bool permitirOtro) {
    const Rect marco = cajaUtilizable(agente, el);
    const Punto centro = marco.centro();
    comprobarCentro(agente, el, centro, pid, permitirOtro);
    return centro;
}

}  // namespace tulma
