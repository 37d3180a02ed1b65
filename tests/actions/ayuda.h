#pragma once
// What the action tests share: a simulated desktop from a scene literal, a snapshot made by hand,
// the log read back as JSON, and a platform wrapper that stops the command after a given number
// of posted events.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "channel/agente.h"
#include "channel/fallo.h"
#include "platform/simulado/escritorio.h"

namespace tulma::prueba {

inline std::unique_ptr<EscritorioSimulado> escritorio(const std::string& escena) {
    OpcionesEscritorio opciones;
    opciones.relojVirtual = true;
    return EscritorioSimulado::desdeTexto(escena, "prueba", opciones);
}

// One desktop and one agent serving command number 1 (a fresh agent's stop counter already
// covers command 0).
struct Banco {
    explicit Banco(const std::string& escena) : d(escritorio(escena)), agente(*d) {
        agente.ordenEnCurso = 1;
    }
    explicit Banco(const Json& escena) : Banco(escena.dump()) {}
    std::unique_ptr<EscritorioSimulado> d;
    Agente agente;
};

// A last snapshot holding the scene elements `ids` as numbers 1, 2, ... of window `ventana`.
inline void estadoAMano(Agente& agente, EscritorioSimulado& d, Pid pid,
                        const std::vector<std::string>& ids,
                        const std::string& ventana = "ventana") {
    EstadoGuardado estado;
    estado.id = "e" + std::to_string(++agente.contadorEstados);
    estado.pid = pid;
    estado.ventana = d.elementoParaPruebas(ventana);
    for (const std::string& id : ids) estado.elementos.push_back(d.elementoParaPruebas(id));
    estado.huellas.resize(ids.size());
    estado.completo = true;
    agente.ultimoEstado = estado;
}

// The log lines whose "ev" is `ev` (all of them when empty).
inline std::vector<Json> lineas(const EscritorioSimulado& d, const std::string& ev = "") {
    std::vector<Json> salida;
    for (const std::string& linea : d.registroParaPruebas()) {
        Json j = Json::parse(linea);
        if (ev.empty() || j.value("ev", "") == ev) salida.push_back(std::move(j));
    }
    return salida;
}

// The key-down (or text-down) lines only.
inline std::vector<Json> pulsaciones(const EscritorioSimulado& d, const std::string& ev) {
    std::vector<Json> salida;
    for (Json& j : lineas(d, ev))
        if (j.value("abajo", false)) salida.push_back(std::move(j));
    return salida;
}

// The text carried by the literal-text key-downs, in order.
inline std::vector<std::string> trozos(const EscritorioSimulado& d) {
    std::vector<std::string> salida;
    for (const Json& j : pulsaciones(d, "texto")) salida.push_back(j["texto"]);
    return salida;
}

inline std::string valorCampo(EscritorioSimulado& d, const std::string& id) {
    Valor v;
    if (d.copiarAtributo(d.elementoParaPruebas(id), "AXValue", v) != 0) return "<sin valor>";
    return v.texto;
}

// Runs a handler and gives back its failure; a handler that succeeds fails the test.
inline Fallo falloDe(const std::function<Json()>& orden) {
    try {
        const Json r = orden();
        ADD_FAILURE() << "esperaba un fallo y ha contestado " << r.dump();
    } catch (const Fallo& f) {
        return f;
    }
    return {};
}

// Forwards every call to the simulated desktop and, once `tope` events matching `cuenta` have
// been posted, stops the command in progress, as a `parar` from the host would.
class ParadaTrasEventos : public Plataforma {
public:
    ParadaTrasEventos(EscritorioSimulado& d, std::function<bool(const Evento&)> cuenta, int tope)
        : d_(d), cuenta_(std::move(cuenta)), tope_(tope) {}
    Agente* agente = nullptr;

    bool procesoConfiable() override { return d_.procesoConfiable(); }
    Elemento crearElementoSistema() override { return d_.crearElementoSistema(); }
    Elemento crearElementoAplicacion(Pid pid) override { return d_.crearElementoAplicacion(pid); }
    ErrorAX ponerEsperaMensajes(const Elemento& el, float s) override {
        return d_.ponerEsperaMensajes(el, s);
    }
    ErrorAX copiarAtributo(const Elemento& el, const std::string& n, Valor& v) override {
        return d_.copiarAtributo(el, n, v);
    }
    ErrorAX copiarAtributos(const Elemento& el, const std::vector<std::string>& n,
                            std::vector<Valor>& v) override {
        return d_.copiarAtributos(el, n, v);
    }
    ErrorAX copiarNombresAcciones(const Elemento& el, Valor& n) override {
        return d_.copiarNombresAcciones(el, n);
    }
    ErrorAX realizarAccion(const Elemento& el, const std::string& a) override {
        return d_.realizarAccion(el, a);
    }
    ErrorAX ponerAtributo(const Elemento& el, const std::string& n, const Valor& v) override {
        return d_.ponerAtributo(el, n, v);
    }
    ErrorAX esAtributoAjustable(const Elemento& el, const std::string& n, bool& a) override {
        return d_.esAtributoAjustable(el, n, a);
    }
    ErrorAX elementoEnPosicion(const Elemento& s, float x, float y, Elemento& e) override {
        return d_.elementoEnPosicion(s, x, y, e);
    }
    ErrorAX pidDeElemento(const Elemento& el, Pid& pid) override {
        return d_.pidDeElemento(el, pid);
    }
    void publicarEvento(const Evento& e) override {
        d_.publicarEvento(e);
        if (cuenta_(e) && ++vistos_ == tope_ && agente) agente->paradaHasta.poner(agente->ordenEnCurso);
    }
    Json listaVentanas() override { return d_.listaVentanas(); }
    std::vector<Aplicacion> aplicaciones() override { return d_.aplicaciones(); }
    std::optional<Aplicacion> aplicacionDelante() override { return d_.aplicacionDelante(); }
    std::optional<Aplicacion> aplicacionConPid(Pid pid) override {
        return d_.aplicacionConPid(pid);
    }
    void activarAplicacion(Pid pid, unsigned o) override { d_.activarAplicacion(pid, o); }
    std::vector<Rect> pantallas() override { return d_.pantallas(); }
    bool existeArchivo(const std::string& r) override { return d_.existeArchivo(r); }
    VersionSistema versionSistema() override { return d_.versionSistema(); }
    Pid pidPropio() override { return d_.pidPropio(); }
    Pid pidPadre() override { return d_.pidPadre(); }
    std::shared_ptr<const DisposicionTeclado> disposicionTeclado() override {
        return d_.disposicionTeclado();
    }
    void dormirMicros(std::int64_t us) override { d_.dormirMicros(us); }
    double relojMs() override { return d_.relojMs(); }
    void encolarEnPrincipal(std::function<void()> t) override { d_.encolarEnPrincipal(std::move(t)); }
    void ejecutarBuclePrincipal() override { d_.ejecutarBuclePrincipal(); }
    [[noreturn]] void terminar(int e) override {
        d_.terminar(e);
        std::abort();
    }

private:
    EscritorioSimulado& d_;
    std::function<bool(const Evento&)> cuenta_;
    int tope_;
    int vistos_ = 0;
};

// A desktop and an agent whose command is stopped once `tope` events matching `cuenta` are
// posted.
struct BancoConParada {
    BancoConParada(const Json& escena, std::function<bool(const Evento&)> cuenta, int tope)
        : d(escritorio(escena.dump())), plataforma(*d, std::move(cuenta), tope), agente(plataforma) {
        plataforma.agente = &agente;
        agente.ordenEnCurso = 1;
    }
    std::unique_ptr<EscritorioSimulado> d;
    ParadaTrasEventos plataforma;
    Agente agente;
};

}  // namespace tulma::prueba
