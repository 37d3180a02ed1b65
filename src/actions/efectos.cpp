#include "actions/efectos.h"

#include "core/parada.h"

namespace tulma {

namespace {

void antesDelEfecto(Agente& agente, const Guardia& guardia) {
    comprobarParada(agente);
    if (!guardia) return;
    guardia();
    comprobarParada(agente);
}

}  // namespace

void publicar(Agente& agente, const Evento& evento, const Guardia& guardia) {
    antesDelEfecto(agente, guardia);
    agente.plataforma.publicarEvento(evento);
}

void publicarPulsacion(Agente& agente, const Evento& abajo, const Evento& arriba,
                       std::int64_t sostenerMicros, const Guardia& guardia) {
    antesDelEfecto(agente, guardia);
    agente.plataforma.publicarEvento(abajo);
    agente.plataforma.dormirMicros(sostenerMicros);
    agente.plataforma.publicarEvento(arriba);
}

void publicarSinParada(Agente& agente, const Evento& evento) {
    agente.plataforma.publicarEvento(evento);
}

ErrorAX realizarAccion(Agente& agente, const Elemento& el, const std::string& accion,
                       const Guardia& guardia) {
    antesDelEfecto(agente, guardia);
    return agente.plataforma.realizarAccion(el, accion);
}

ErrorAX ponerAtributo(Agente& agente, const Elemento& el, const std::string& nombre,
                      const Valor& valor, const Guardia& guardia) {
    antesDelEfecto(agente, guardia);
    return agente.plataforma.ponerAtributo(el, nombre, valor);
}

ErrorAX ponerAtributoSinParada(Agente& agente, const Elemento& el, const std::string& nombre,
                               const Valor& valor) {
    return agente.plataforma.ponerAtributo(el, nombre, valor);
}

void activarAplicacion(Agente& agente, Pid pid, OpcionActivacion opcion, const Guardia& guardia) {
    antesDelEfecto(agente, guardia);
    agente.plataforma.activarAplicacion(pid, opcion);
}

}  // namespace tulma
