#pragma once
// Starts the agent's binary as a child with pipes on its standard input and output, the way the
// host does, so end-to-end tests can write request lines and read reply lines.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tulma::pruebas {

class Proceso {
public:
    // Runs TULMA_BINARIO with these arguments.
    explicit Proceso(std::vector<std::string> argumentos)
        : Proceso(TULMA_BINARIO, std::move(argumentos)) {}
    // Runs another program with these arguments.
    Proceso(std::string binario, std::vector<std::string> argumentos) {
        int entrada[2], salida[2];
        if (pipe(entrada) != 0 || pipe(salida) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            dup2(entrada[0], STDIN_FILENO);
            dup2(salida[1], STDOUT_FILENO);
            close(entrada[0]);
            close(entrada[1]);
            close(salida[0]);
            close(salida[1]);
            std::vector<char*> argv;
            argv.push_back(binario.data());
            for (auto& a : argumentos) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binario.c_str(), argv.data());
            _exit(127);
        }
        close(entrada[0]);
        close(salida[1]);
        escritura_ = entrada[1];
        lectura_ = salida[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~Proceso() {
        cerrarEntrada();
        if (lectura_ >= 0) close(lectura_);
        if (pid_ > 0 && !terminado_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Proceso(const Proceso&) = delete;
    Proceso& operator=(const Proceso&) = delete;

    // Writes raw bytes (a line must carry its own terminator).
    void escribir(const std::string& bytes) {
        std::size_t hecho = 0;
        while (hecho < bytes.size()) {
            const ssize_t n = write(escritura_, bytes.data() + hecho, bytes.size() - hecho);
            if (n <= 0) return;
            hecho += static_cast<std::size_t>(n);
        }
    }
    void enviar(const nlohmann::json& pedido) { escribir(pedido.dump() + "\n"); }
    pid_t pid() const { return pid_; }
    // Resident memory of the child in KiB, from /proc; 0 when it cannot be read.
    long memoriaKiB() const {
        std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
        std::string l;
        while (std::getline(f, l))
            if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
        return 0;
    }
    void cerrarEntrada() {
        if (escritura_ >= 0) close(escritura_);
        escritura_ = -1;
    }

    // The next reply line, or nothing when none arrives within the time given.
    std::optional<std::string> linea(int ms = 5000) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto lf = pendiente_.find('\n');
            if (lf != std::string::npos) {
                std::string l = pendiente_.substr(0, lf);
                pendiente_.erase(0, lf + 1);
                return l;
            }
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                limite - std::chrono::steady_clock::now());
            if (resta.count() <= 0) return std::nullopt;
            pollfd p{lectura_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(resta.count())) <= 0) continue;
            char bufer[65536];
            const ssize_t n = read(lectura_, bufer, sizeof bufer);
            if (n <= 0) return std::nullopt;
            pendiente_.append(bufer, static_cast<std::size_t>(n));
        }
    }
    // The next reply, parsed; throws when none arrives.
    nlohmann::json respuesta(int ms = 5000) {
        auto l = linea(ms);
        if (!l) throw std::runtime_error("no llegó respuesta");
        return nlohmann::json::parse(*l);
    }

    // The exit status, or nothing when the process has not ended within the time given.
    std::optional<int> esperarFin(int ms = 5000) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < limite) {
            int estado = 0;
            const pid_t r = waitpid(pid_, &estado, WNOHANG);
            if (r == pid_) {
                terminado_ = true;
                return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
            }
            usleep(2000);
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int escritura_ = -1;
    int lectura_ = -1;
    bool terminado_ = false;
    std::string pendiente_;
};

// A scene written to a temporary file for the life of the object.
class EscenaTemporal {
public:
    explicit EscenaTemporal(const std::string& json) {
        char plantilla[] = "/tmp/tulma-escena-XXXXXX";
        const int fd = mkstemp(plantilla);
        if (fd < 0) throw std::runtime_error("mkstemp");
        close(fd);
        ruta_ = plantilla;
        std::ofstream(ruta_) << json;
    }
    ~EscenaTemporal() { std::remove(ruta_.c_str()); }
    const std::string& ruta() const { return ruta_; }

private:
    std::string ruta_;
};

// The lines of a log file written by --registro, parsed.
// The reply to a `parar`, then the reply of the busy command it stopped. The reader answers
// the stop only once it is set, so the stopped command may well answer first.
inline std::pair<nlohmann::json, nlohmann::json> respuestasDeLaParada(Proceso& p) {
    nlohmann::json a = p.respuesta();
    nlohmann::json b = p.respuesta();
    if (!a.contains("parado")) std::swap(a, b);
    return {a, b};
}

inline std::vector<nlohmann::json> leerRegistro(const std::string& ruta) {
    std::ifstream f(ruta);
    std::vector<nlohmann::json> lineas;
    std::string l;
    while (std::getline(f, l))
        if (!l.empty()) lineas.push_back(nlohmann::json::parse(l));
    return lineas;
}

// A path for a log file that does not exist yet, removed at the end.
class RutaTemporal {
public:
    RutaTemporal() {
        char plantilla[] = "/tmp/tulma-registro-XXXXXX";
        const int fd = mkstemp(plantilla);
        if (fd >= 0) close(fd);
        ruta_ = plantilla;
        std::remove(ruta_.c_str());
    }
    ~RutaTemporal() { std::remove(ruta_.c_str()); }
    const std::string& ruta() const { return ruta_; }

private:
    std::string ruta_;
};

}  // namespace tulma::pruebas
