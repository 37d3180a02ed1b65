#include "checks/referencias.h"

#include <algorithm>
#include <string>

#include "access/lectores.h"
#include "access/programas.h"
#include "access/ventanas.h"
#include "checks/huella.h"
#include "checks/impacto.h"
#include "core/fallo.h"
#include "core/limites.h"
#include "core/parametros.h"
#include "snapshot/descripcion.h"
#include "snapshot/registros.h"

namespace tulma {

namespace {

const Fallo FALLO_CAMBIADO = fallo(Motivo::PuntoCambiado);

std::string textoEn(const Json& dic, const char* clave) {
    const std::string* s = cadenaDe(dic, clave);
    return s ? *s : "";
}

// The "caja" of an inspection reply, when it is exactly four numbers.
std::optional<Rect> cajaEsperada(const Json& esperado) {
    const Json* c = valorDe(esperado, "caja");
    if (!c || !c->is_array() || c->size() != 4) return std::nullopt;
    for (const Json& v : *c)
        if (!esNumero(v)) return std::nullopt;
    return Rect{dobleDe((*c)[0]), dobleDe((*c)[1]), dobleDe((*c)[2]), dobleDe((*c)[3])};
}

}  // namespace

const EstadoGuardado& estadoPedido(Agente& agente, const Json& pedido) {
    if (!agente.ultimoEstado) throw fallo(Motivo::SinEstado);
    const EstadoGuardado& estado = *agente.ultimoEstado;
    const std::string* pedidoId = cadenaDe(pedido, "estado");
    if (pedidoId && *pedidoId != estado.id) throw fallo(Motivo::EstadoViejoUsaUltimo, {estado.id});
    return estado;
}

ElementoDelEstado elementoDelEstado(Agente& agente, const Json& pedido) {
    const EstadoGuardado& estado = estadoPedido(agente, pedido);
    const std::int64_t i = entero(pedido, "n", 0, 0, N_MAXIMO);
    if (i >= 1 && estado.elementos.size() >= static_cast<std::size_t>(i)) {
        const auto indice = static_cast<std::size_t>(i - 1);
        // An element gone since the snapshot has changed: no later check may take its
        // unreadable role for a password field or its unread pid for no program.
        if (seHaIdo(agente, estado.elementos[indice])) throw falloCambiado();
        return {estado.elementos[indice], &estado, indice};
    }
    throw fallo(Motivo::NNoExiste, {std::to_string(i)});
}

ElementoComprobado elementoComprobado(Agente& agente, const Json& pedido) {
    const ElementoDelEstado ref = elementoDelEstado(agente, pedido);
    const EstadoGuardado& estado = *ref.estado;
    const bool conHuella = ref.indice < estado.huellas.size();
    ElementoComprobado e{ref.el, estado.pid, conHuella ? estado.huellas[ref.indice] : Huella{},
                         estado.completo, ""};
    comprobarPrograma(agente, e.pid);
    comprobarElemento(agente, e.el);
    // A field that will not say what it is may be a password field.
    const auto rolLeido = rolQueRecibe(agente, e.el);
    if (!rolLeido || dentroDeCampoDeContrasena(agente, e.el)) throw fallo(Motivo::CampoSeguro);
    e.rol = *rolLeido;
    // A snapshot keeps one fingerprint per element; without one nothing vouches for the
    // element, so it counts as changed.
    if (!conHuella) throw falloCambiado();
    comprobarHuella(agente, e.el, e.huella, e.completo, true);
    return e;
}

VentanaListada ventanaDeLaLista(Agente& agente, const Json& pedido) {
    if (!agente.ultimasVentanas) throw fallo(Motivo::SinListaVentanas);
    const std::vector<VentanaListada>& lista = *agente.ultimasVentanas;
    // The index names a place in the list: a window that came, went or moved may have changed
    // what that place holds. A window the platform names by its own identity is the same one
    // however its application rewrites its title; one without is known by its title too.
    const std::vector<VentanaListada> ahora = ventanasVisibles(agente).ventanas;
    const auto misma = [](const VentanaListada& a, const VentanaListada& b) {
        if (a.id != b.id || a.pid != b.pid || !parecida(a.caja, b.caja)) return false;
        return a.id.has_value() || a.titulo == b.titulo;
    };
    if (!std::equal(lista.begin(), lista.end(), ahora.begin(), ahora.end(), misma))
        throw fallo(Motivo::ListaVentanasVieja);
    // A refusal names the number the request gave, never one it did not: a missing, negative
    // or non-numeric value gets a message without a number.
    const Json* valor = valorDe(pedido, "ventana");
    const bool numero = valor && valor->is_number();
    const std::int64_t i = numero ? enteroDe(*valor) : 0;
    if (i >= 1 && lista.size() >= static_cast<std::size_t>(i))
        return lista[static_cast<std::size_t>(i - 1)];
    if (i >= 1 && valor->is_number_integer())
        throw fallo(Motivo::VentanaNoExiste, {std::to_string(i)});
    throw fallo(Motivo::VentanaSinNumero);
}

std::optional<Punto> puntoPedido(Agente& agente, const Json& pedido) {
    const auto x = doble(pedido, "x");
    if (!x) return std::nullopt;
    const auto y = doble(pedido, "y");
    if (!y) return std::nullopt;
    std::optional<Pid> esperado = entero32(pedido, "pid");
    if (esperado && *esperado < 1) esperado.reset();
    const Punto p{*x, *y};
    comprobarPunto(agente, p, esperado);
    return p;
}

void comprobarPunto(Agente& agente, Punto p, std::optional<Pid> pidEsperado) {
    const Elemento tocado = elementoEn(agente, p);
    Pid pid = 0;
    if (tocado) {
        pid = pidDe(agente, tocado);
    } else {
        const auto ventana = ventanaEn(agente, p);
        if (!ventana) throw fallo(Motivo::SinProgramaEnPunto);
        pid = ventana->pid;
    }
    comprobarPrograma(agente, pid);
    if (pidEsperado && *pidEsperado != pid)
        throw fallo(Motivo::PuntoDeOtroPrograma, {nombreDePrograma(agente, pid, "otro programa")});
    if (tocado && esCampoDeContrasena(agente, tocado)) throw fallo(Motivo::CampoSeguroEnPunto);
}

void comprobarMismoElemento(Agente& agente, Punto p, const Json& pedido, bool conCaja) {
    const Json* esperado = valorDe(pedido, "esperado");
    if (!esperado || !esperado->is_object()) return;

    const Elemento tocado = elementoEn(agente, p);
    const Elemento util = tocado ? elementoUtil(agente, tocado) : Elemento{};

    if (!esVerdadero(*esperado, "hay")) {
        if (util) throw FALLO_CAMBIADO;
        return;
    }
    if (!util) throw FALLO_CAMBIADO;
    const Json ahora = infoElemento(agente, util);
    if (textoEn(ahora, "rol") != textoEn(*esperado, "rol") ||
        textoEn(ahora, "nombre") != textoEn(*esperado, "nombre"))
        throw FALLO_CAMBIADO;
    if (!conCaja) return;
    const auto antes = cajaEsperada(*esperado);
    if (!antes) return;
    const auto marco = caja(agente, util);
    if (!marco || !parecida(*marco, *antes)) throw FALLO_CAMBIADO;
}

}  // namespace tulma
