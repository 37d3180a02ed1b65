#include "platform/senales.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace tulma {

namespace {

std::mutex cerrojo;
std::function<void()> limpieza;  // guarded by `cerrojo`

sigset_t senalesDeFin() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGHUP);
    return s;
}

void esperarSenales(sigset_t senales) {
    bool limpiando = false;
    for (;;) {
        int senal = 0;
        if (sigwait(&senales, &senal) != 0) continue;
        std::function<void()> limpiar;
        {
            std::lock_guard<std::mutex> guarda(cerrojo);
            limpiar = limpieza;
        }
        // A second signal while the first one's clean-up runs: the sender wants the process
        // gone now, as the default action would have it.
        if (limpiando) std::_Exit(128 + senal);
        // Before the agent is running there is nothing to restore: it ends as it would at the
        // end of its input.
        if (!limpiar) std::_Exit(0);
        limpiando = true;
        limpiar();
    }
}

// A child forked by a library would otherwise start with the signals blocked and could not be
// ended by them; only an async-signal-safe call runs here.
void desbloquearEnElHijo() {
    sigset_t senales = senalesDeFin();
    sigprocmask(SIG_UNBLOCK, &senales, nullptr);
}

}  // namespace

void prepararSenalesDeFin() {
    sigset_t senales = senalesDeFin();
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    pthread_atfork(nullptr, nullptr, desbloquearEnElHijo);
    std::thread(esperarSenales, senales).detach();
}

void alTerminarPorSenal(std::function<void()> accion) {
    std::lock_guard<std::mutex> guarda(cerrojo);
    limpieza = std::move(accion);
}

}  // namespace tulma
