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

}  // namespace

const EstadoGuardado& estadoPedido(Agente& agente, const std::optional<std::string>& id) {
    if (!agente.ultimoEstado) throw fallo(Motivo::SinEstado);
    const EstadoGuardado& estado = *agente.ultimoEstado;
    if (id && *id != estado.id) throw fallo(Motivo::EstadoViejoUsaUltimo, {estado.id});
    return estado;
}

ElementoDelEstado elementoDelEstado(Agente& agente, const RefElemento& ref) {
    const EstadoGuardado& estado = estadoPedido(agente, ref.estado);
    const std::int64_t i = ref.n;
    if (i >= 1 && estado.elementos.size() >= static_cast<std::size_t>(i)) {
        const auto indice = static_cast<std::size_t>(i - 1);
        // An element gone since the snapshot has changed: no later check may take its
        // unreadable role for a password field or its unread pid for no program.
        if (seHaIdo(agente, estado.elementos[indice])) throw falloCambiado();
        return {estado.elementos[indice], &estado, indice};
    }
    throw fallo(Motivo::NNoExiste, {std::to_string(i)});
}

ElementoComprobado elementoComprobado(Agente& agente, const RefElemento& ref) {
    const ElementoDelEstado destino = elementoDelEstado(agente, ref);
    const EstadoGuardado& estado = *destino.estado;
    const bool conHuella = destino.indice < estado.huellas.size();
    ElementoComprobado e{destino.el, estado.pid,
                         conHuella ? estado.huellas[destino.indice] : Huella{}, estado.completo,
                         ""};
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

VentanaListada ventanaDeLaLista(Agente& agente, RefVentana ref) {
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
    const std::int64_t i = ref.indice;
    if (i >= 1 && lista.size() >= static_cast<std::size_t>(i))
        return lista[static_cast<std::size_t>(i - 1)];
    if (i >= 1 && ref.entero) throw fallo(Motivo::VentanaNoExiste, {std::to_string(i)});
    throw fallo(Motivo::VentanaSinNumero);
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

void comprobarPunto(Agente& agente, const RefPunto& ref) {
    comprobarPunto(agente, ref.p, ref.pid);
}

void comprobarMismoElemento(Agente& agente, Punto p, const std::optional<Esperado>& esperado,
                            bool conCaja) {
    if (!esperado) return;

    const Elemento tocado = elementoEn(agente, p);
    const Elemento util = tocado ? elementoUtil(agente, tocado) : Elemento{};

    if (!esperado->hay) {
        if (util) throw FALLO_CAMBIADO;
        return;
    }
    if (!util) throw FALLO_CAMBIADO;
    const Json ahora = infoElemento(agente, util);
    const auto texto = [&](const char* clave) {
        const std::string* s = cadenaDe(ahora, clave);
        return s ? *s : std::string();
    };
    if (texto("rol") != esperado->rol || texto("nombre") != esperado->nombre) throw FALLO_CAMBIADO;
    if (!conCaja) return;
    const auto& antes = esperado->caja;
    if (!antes) return;
    const auto marco = caja(agente, util);
    if (!marco || !parecida(*marco, *antes)) throw FALLO_CAMBIADO;
}

}  // namespace tulma
