#pragma once
// A private X11 desktop for one test program: started by scripts/escritorio-x11.sh in a state
// folder of its own, its environment taken into this process, and stopped at the end.
//
// Where no X server can be started the tests skip with the reason; with
// TULMA_EXIGIR_ESCRITORIO=1 (as CI sets it) that skip is a failure instead.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/proceso.h"

namespace tulma::pruebas {

inline bool exigirEscritorio() {
    const char* e = std::getenv("TULMA_EXIGIR_ESCRITORIO");
    return e && std::string(e) == "1";
}

// Skips the test, or fails it where a desktop is required (in a file that includes gtest).
#define TULMA_SIN_ESCRITORIO(motivo)                                                        \
    do {                                                                                    \
        if (::tulma::pruebas::exigirEscritorio()) FAIL() << "sin escritorio: " << (motivo); \
        GTEST_SKIP() << "aquí no se puede arrancar un escritorio X: " << (motivo);          \
    } while (0)

class EscritorioX {
public:
    // Starts the desktop with the given applications (one command line each). False, with
    // `motivo`, when it cannot.
    bool arrancar(const std::vector<std::string>& apps, std::string& motivo) {
        char plantilla[] = "/tmp/tulma-prueba-x11-XXXXXX";
        if (!mkdtemp(plantilla)) {
            motivo = "no hay carpeta temporal";
            return false;
        }
        dir_ = plantilla;
        std::string orden = "TULMA_ESCRITORIO_DIR='" + dir_ + "' '" + std::string(TULMA_FUENTES) +
                            "/scripts/escritorio-x11.sh' start";
        for (const std::string& a : apps) orden += " '" + a + "'";
        orden += " >'" + dir_ + "/arranque.log' 2>&1";
        if (std::system(orden.c_str()) != 0) {
            std::ifstream f(dir_ + "/arranque.log");
            std::stringstream s;
            s << f.rdbuf();
            motivo = s.str().empty() ? "escritorio-x11.sh start ha fallado" : s.str();
            std::system(("rm -rf '" + dir_ + "'").c_str());
            return false;
        }
        // The desktop's environment, so that this process and what it starts see it.
        std::ifstream f(dir_ + "/entorno");
        std::string linea;
        while (std::getline(f, linea)) {
            std::istringstream palabras(linea);
            std::string p;
            palabras >> p;
            if (p == "unset") {
                while (palabras >> p) unsetenv(p.c_str());
                continue;
            }
            while (palabras >> p) {
                const auto igual = p.find('=');
                if (igual == std::string::npos) continue;
                std::string valor = p.substr(igual + 1);
                if (valor.size() >= 2 && valor.front() == '\'' && valor.back() == '\'')
                    valor = valor.substr(1, valor.size() - 2);
                setenv(p.substr(0, igual).c_str(), valor.c_str(), 1);
            }
        }
        activo_ = true;
        // A watchdog stops the desktop if this process dies without doing so (a timeout's
        // kill): it outlives the process by at most a second, and does nothing after `parar`.
        // It runs in a session of its own, so a kill of this process's whole group spares it.
        const std::string vigia = "setsid sh -c 'while kill -0 " + std::to_string(getpid()) +
                                  " 2>/dev/null; do sleep 1; done; TULMA_ESCRITORIO_DIR=\"" + dir_ +
                                  "\" \"" + std::string(TULMA_FUENTES) +
                                  "/scripts/escritorio-x11.sh\" stop; rm -rf \"" + dir_ +
                                  "\"' >/dev/null 2>&1 </dev/null &";
        std::system(vigia.c_str());
        return true;
    }

    // Starts one more application on the running desktop; its pid is recorded so `parar`
    // ends it too.
    void lanzar(const std::string& app) {
        const std::string orden = "sh -c 'exec " + app + "' >'" + dir_ +
                                  "/extra.log' 2>&1 & echo $! >>'" + dir_ + "/pids.extra'";
        std::system(orden.c_str());
    }

    void parar() {
        if (!activo_) return;
        activo_ = false;
        // The extra applications join the recorded pids first, so `stop` ends them too.
        const std::string orden = "cd '" + dir_ +
                                  "' && { [ ! -f pids.extra ] || sed 's/$/ extra/' pids.extra "
                                  ">>pids; } && TULMA_ESCRITORIO_DIR='" +
                                  dir_ + "' '" + std::string(TULMA_FUENTES) +
                                  "/scripts/escritorio-x11.sh' stop && rm -rf '" + dir_ + "'";
        std::system(orden.c_str());
    }

    ~EscritorioX() { parar(); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    bool activo_ = false;
};

// The agent's binary on a private desktop, shared by the tests of one program. The agent is
// stopped before the desktop.
class AgenteEnEscritorio {
public:
    // Starts the desktop with the given applications, then the agent. False, with `motivo`,
    // when the desktop cannot start.
    bool arrancar(const std::vector<std::string>& apps, std::string& motivo) {
        if (!escritorio_.arrancar(apps, motivo)) return false;
        agente_ = std::make_unique<Proceso>(std::vector<std::string>{});
        return true;
    }

    // A suite's shared agent: started, or null with `motivo` when the desktop cannot start.
    static AgenteEnEscritorio* crear(const std::vector<std::string>& apps, std::string& motivo) {
        auto e = std::make_unique<AgenteEnEscritorio>();
        return e->arrancar(apps, motivo) ? e.release() : nullptr;
    }

    // Sends a request under a fresh id and gives back the reply carrying that id.
    nlohmann::json pedir(nlohmann::json pedido, int ms = 15000) {
        return respuestaA(enviar(std::move(pedido)), ms);
    }
    // The same in two halves, for a test that acts while the command runs.
    int enviar(nlohmann::json pedido) {
        pedido["id"] = ++id_;
        agente_->enviar(pedido);
        return id_;
    }
    nlohmann::json respuestaA(int id, int ms = 15000) {
        for (;;) {
            nlohmann::json r = agente_->respuesta(ms);
            if (r.value("id", nlohmann::json()) == id) return r;
        }
    }

    EscritorioX& escritorio() { return escritorio_; }

private:
    EscritorioX escritorio_;
    std::unique_ptr<Proceso> agente_;
    int id_ = 0;
};

// What a shell command prints on standard output.
inline std::string salidaDe(const std::string& orden) {
    std::string r;
    if (FILE* f = popen(orden.c_str(), "r")) {
        char buf[4096];
        while (const std::size_t n = fread(buf, 1, sizeof buf, f)) r.append(buf, n);
        pclose(f);
    }
    return r;
}

// The centre of an element's box in a reply.
inline std::pair<double, double> centro(const nlohmann::json& el) {
    const nlohmann::json& c = el["caja"];
    return {c[0].get<double>() + c[2].get<double>() / 2,
            c[1].get<double>() + c[3].get<double>() / 2};
}

// Polls a condition for up to `ms`.
template <typename F>
bool esperarHasta(F&& condicion, int ms = 3000) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fin) {
        if (condicion()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return condicion();
}

}  // namespace tulma::pruebas
