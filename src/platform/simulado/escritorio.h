#pragma once
// The simulated desktop: an in-memory desktop loaded from a JSON scene, with frames, hit-tests,
// focus, activation, typed text and reactions, and a log of every effect. It stands in for the
// real desktop in every test and in the binary off macOS.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/plataforma.h"

namespace tulma {

struct OpcionesEscritorio {
    std::string rutaRegistro{};  // append one JSON line per effect to this file, flushed per line
    bool relojVirtual = false;   // sleeps and slow elements advance time instantly
    // Keep every log line in memory for `registroParaPruebas`. The binary turns it off, so a long
    // session's memory does not grow with its log.
    bool registroEnMemoria = true;
};

// A scene that cannot be loaded (or a log file that cannot be opened). `what()` names the file
// and the place of the fault: "escena.json: programas[0].arbol.AXTitle: valor no válido", or
// "escena.json: línea 3: JSON no válido".
class ErrorEscena : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EscritorioSimulado : public Plataforma {
public:
    // Loads a scene from JSON text; `nombre` names it in error messages. Throws ErrorEscena.
    static std::unique_ptr<EscritorioSimulado> desdeTexto(const std::string& texto,
                                                          const std::string& nombre,
                                                          OpcionesEscritorio opciones = {});
    static std::unique_ptr<EscritorioSimulado> desdeArchivo(const std::string& ruta,
                                                            OpcionesEscritorio opciones = {});
    static std::unique_ptr<EscritorioSimulado> demo(OpcionesEscritorio opciones = {});

    // Every log line written so far, in order (kept also when no log file is named).
    virtual const std::vector<std::string>& registroParaPruebas() const = 0;
    // The element with that scene id, or an empty handle.
    virtual Elemento elementoParaPruebas(const std::string& id) = 0;
    // Runs after every posted event has taken effect: how a test makes the desktop do something
    // no scene can, such as the host stopping the command after so many events.
    virtual void trasPublicarParaPruebas(std::function<void(const Evento&)> tras) = 0;
    // Runs after every attribute read has answered (each one the `lecturas` trigger counts):
    // how a test stops a command in the middle of its checks.
    virtual void trasLeerParaPruebas(std::function<void()> tras) = 0;
    // Answers `capturarRegion` in place of the desktop, which has no pixels: how a test hands
    // the picture a screen image (and may change the desktop while it is taken).
    virtual void capturaParaPruebas(std::function<bool(const Rect&, Imagen&)> captura) = 0;
    // Runs the jobs queued so far (and those they queue), in order, on the calling thread, and
    // returns how many ran: a test's stand-in for the main run loop, which never returns.
    virtual std::size_t ejecutarPendientesParaPruebas() = 0;
};

// The built-in demo scene, as JSON text (also shipped as escenas/demo.json).
const std::string& escenaDemo();

// A scene with one application in front and one window of about `nodos` nodes, shaped like a
// real page: nested groups, lists, links, texts and fields, part of it scrolled out of view.
// The application is pid 100 (own pid 90, parent 91); its window has the id "ventana", the page
// "web" and the focused search field "buscar". The same arguments give the same scene, as
// compact JSON text.
std::string generarEscena(int nodos, unsigned semilla = 1);

}  // namespace tulma
