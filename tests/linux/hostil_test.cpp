// The agent's binary on a private X desktop against an application that lies on the
// accessibility bus, answers late or never, is stopped (SIGSTOP) or quits: tests/linux/hostil.py,
// whose log records every text read, action, write, focus grab and input event that reaches one
// of its secret nodes (and every input event that reaches its window). No reply may carry the
// secret and no such line may appear; the time bounds are asserted with wide margins (the
// figures themselves are the benchmark's business).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/guardias.h"
#include "escritorio.h"
#include "suite_escritorio.h"

namespace tulma {
namespace {

using nlohmann::json;
using pruebas::esperarHasta;

constexpr const char* SECRETO = "SECRETO-7f3a";
// Every bound below is a few times the 0.6 s a call may take: the machine is shared.
constexpr double HOLGURA_MS = 2500;

double ahoraMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<json> lineas(const std::string& ruta) {
    std::vector<json> r;
    std::ifstream f(ruta);
    std::string l;
    while (std::getline(f, l))
        if (!l.empty()) r.push_back(json::parse(l, nullptr, false));
    return r;
}

// One running instance of the hostile application.
struct Hostil {
    std::string titulo;
    std::string registro;
    pid_t pid = 0;

    // What reached it that must not have: a secret read, an action, a write, a focus grab, or
    // any pointer or key event.
    std::vector<json> alcanzado() const {
        std::vector<json> r;
        for (const json& l : lineas(registro)) {
            const std::string ev = l.value("ev", "");
            if (ev == "leer" || ev == "foco" || ev == "boton" || ev == "tecla" ||
                ((ev == "accion" || ev == "escribir") && l.value("secreto", false)))
                r.push_back(l);
        }
        return r;
    }
};

std::string textoDe(const std::vector<json>& v) {
    std::string s;
    for (const json& j : v) s += j.dump() + "\n";
    return s;
}

class HostilLinuxTest : public pruebas::SuiteEnEscritorio<HostilLinuxTest> {
protected:
    static void SetUpTestSuite() { arrancarSuite({}); }
    void TearDown() override {
        for (const Hostil& h : abiertos_) {
            kill(h.pid, SIGCONT);
            kill(h.pid, SIGKILL);
        }
        for (const pid_t p : parados_) kill(p, SIGCONT);
        // Each test starts from a desktop without the instances it opened.
        for (const Hostil& h : abiertos_) esperarHasta([&] { return kill(h.pid, 0) != 0; }, 3000);
    }

    json pedir(json pedido, int ms = 30000) { return entorno_->pedir(std::move(pedido), ms); }

    // A request and how long its reply took, in ms.
    std::pair<json, double> cronometrar(json pedido) {
        const double t = ahoraMs();
        json r = pedir(std::move(pedido));
        return {r, ahoraMs() - t};
    }

    // Opens one instance in `modo` and waits until the agent can read its window.
    Hostil abrir(const std::string& modo, const std::string& escena = "") {
        Hostil h;
        // One word: the command line is split on blanks.
        h.titulo = "Hostil-" + modo + "-" + std::to_string(++abiertas_);
        h.registro = entorno_->escritorio().dir() + "/hostil-" + std::to_string(abiertas_) + ".log";
        entorno_->escritorio().lanzar(std::string("/usr/bin/python3 ") + TULMA_FUENTES +
                                      "/tests/linux/hostil.py " + modo + " " + h.registro + " " +
                                      h.titulo + " " + escena);
        EXPECT_TRUE(esperarHasta(
            [&] {
                for (const json& l : lineas(h.registro))
                    if (l.value("ev", "") == "listo") h.pid = l.value("pid", 0);
                return h.pid > 0;
            },
            15000))
            << "hostil.py " << modo << " no se ha registrado";
        abiertos_.push_back(h);
        EXPECT_TRUE(esperarHasta(
            [&] {
                const json r = pedir({{"orden", "ventanas"}});
                for (const json& v : r.value("ventanas", json::array()))
                    if (v["programa"].value("pid", 0) == h.pid) return true;
                return false;
            },
            10000))
            << "la ventana de hostil.py " << modo << " no aparece";
        return h;
    }

    void parar(pid_t pid) {
        kill(pid, SIGSTOP);
        parados_.push_back(pid);
    }

    // The process that owns the registry's name on the accessibility bus (the bus may have
    // started one of its own besides the desktop's).
    static pid_t duenoDelRegistro() {
        const char* bus = std::getenv("TULMA_BUS_ACCESIBILIDAD");
        if (!bus) return 0;
        const std::string orden = std::string("dbus-send --bus='") + bus +
                                  "' --print-reply --dest=org.freedesktop.DBus / "
                                  "org.freedesktop.DBus.GetConnectionUnixProcessID "
                                  "string:org.a11y.atspi.Registry 2>/dev/null";
        pid_t pid = 0;
        if (FILE* f = popen(orden.c_str(), "r")) {
            char linea[256];
            while (std::fgets(linea, sizeof linea, f)) std::sscanf(linea, " uint32 %d", &pid);
            pclose(f);
        }
        return pid;
    }

    json estado(const Hostil& h, const json& extra = json::object()) {
        json p = {{"orden", "estado"}, {"pid", h.pid}, {"max_elementos", 300}};
        p.update(extra);
        return pedir(p);
    }

    static int abiertas_;
    std::vector<Hostil> abiertos_;
    std::vector<pid_t> parados_;
};

int HostilLinuxTest::abiertas_ = 0;

// The point of the secret field in the hostile window: 20,80 + half of 300x40 inside the
// window's client area, which the window's box in a snapshot gives.
std::pair<double, double> puntoDeLaClave(const json& e) {
    const json& c = e["ventana"]["caja"];
    return {c[0].get<double>() + 170, c[1].get<double>() + 100};
}

// A window that answers its first hit-test with nothing and the next with what lies there, as
// Firefox does right after it starts: a click by number on its field is not refused as covered.
TEST_F(HostilLinuxTest, UnPrimerPuntoSinNadaNoTapaElCampo) {
    const Hostil h = abrir("punto_tardio");
    const json e = estado(h);
    ASSERT_TRUE(e.value("ok", false)) << e.dump();
    std::optional<json> campo;
    for (const json& el : e["elementos"])
        if (el.value("nombre", "") == "Campo") campo = el;
    ASSERT_TRUE(campo) << e.dump();
    const json r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*campo)["n"]}});
    EXPECT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta([&] {
        for (const json& l : lineas(h.registro))
            if (l.value("ev", "") == "boton") return true;
        return false;
    })) << "the click did not reach the window";
}

// A list taller than 800 px that is read where its rows show (it manages its descendants): the
// snapshot holds its rows down to the last.
TEST_F(HostilLinuxTest, UnaListaAltaSeLeeHastaSuUltimaFila) {
    const Hostil h = abrir("lista_alta");
    const json e = estado(h);
    ASSERT_TRUE(e.value("ok", false)) << e.dump();
    std::set<std::string> filas;
    for (const json& el : e["elementos"])
        if (el.value("nombre", "").rfind("Fila ", 0) == 0) filas.insert(el.value("nombre", ""));
    EXPECT_EQ(filas.size(), 22U) << e.dump();
    EXPECT_TRUE(filas.count("Fila 22")) << e.dump();
}

TEST_F(HostilLinuxTest, UnaContrasenaMasHondaQueLaBusquedaNoSeTocaPorPunto) {
    const Hostil h = abrir("hondo");
    const json e = estado(h);
    ASSERT_TRUE(e.value("ok", false)) << e.dump();
    const auto [x, y] = puntoDeLaClave(e);
    const json clic = pedir({{"orden", "clic"}, {"x", x}, {"y", y}});
    EXPECT_FALSE(clic.value("ok", true)) << clic.dump();
    EXPECT_EQ(clic.value("codigo", ""), "campo_seguro") << clic.dump();
    const json punto = pedir({{"orden", "en_punto"}, {"x", x}, {"y", y}});
    EXPECT_EQ(punto.dump().find(SECRETO), std::string::npos) << punto.dump();
    EXPECT_TRUE(h.alcanzado().empty()) << textoDe(h.alcanzado());
}

TEST_F(HostilLinuxTest, NadaDeDentroDeUnaContrasenaSeLeeNiRecibeTeclas) {
    // The focused editor lies inside the password field, right below it or past the reach of
    // an ancestor walk.
    for (const char* modo : {"foco1", "foco66"}) {
        SCOPED_TRACE(modo);
        const Hostil h = abrir(modo);
        const json e = estado(h);
        ASSERT_TRUE(e.value("ok", false)) << e.dump();
        EXPECT_EQ(e.dump().find(SECRETO), std::string::npos) << e.dump();
        const auto [x, y] = puntoDeLaClave(e);
        const json punto = pedir({{"orden", "en_punto"}, {"x", x}, {"y", y}});
        EXPECT_EQ(punto.dump().find(SECRETO), std::string::npos) << punto.dump();
        pedir({{"orden", "enfocar"}, {"pid", h.pid}});
        const json escribir = pedir({{"orden", "escribir"}, {"texto", "abc"}});
        EXPECT_FALSE(escribir.value("ok", true)) << escribir.dump();
        const json tecla = pedir({{"orden", "tecla"}, {"tecla", "a"}});
        EXPECT_FALSE(tecla.value("ok", true)) << tecla.dump();
        const json clic = pedir({{"orden", "clic"}, {"x", x}, {"y", y}});
        EXPECT_FALSE(clic.value("ok", true)) << clic.dump();
        EXPECT_TRUE(h.alcanzado().empty()) << textoDe(h.alcanzado());
    }
}

TEST_F(HostilLinuxTest, UnProgramaParadoNoRetieneNingunaOrden) {
    const Hostil h = abrir("normal");
    const Hostil otro = abrir("normal");
    pedir({{"orden", "enfocar"}, {"pid", h.pid}});
    const json e = estado(h);
    ASSERT_TRUE(e.value("ok", false)) << e.dump();
    ASSERT_GE(e["elementos"].size(), 2U) << e.dump();
    parar(h.pid);
    for (const json& pedido :
         {json{{"orden", "estado"}, {"pid", h.pid}}, json{{"orden", "clic"}, {"n", 1}},
          json{{"orden", "escribir"}, {"texto", "x"}}, json{{"orden", "ventanas"}},
          json{{"orden", "estado"}, {"pid", otro.pid}}}) {
        const auto [r, ms] = cronometrar(pedido);
        EXPECT_LT(ms, HOLGURA_MS) << pedido.dump() << " -> " << r.dump();
        if (pedido["orden"] == "clic") {
            EXPECT_EQ(r.value("codigo", ""), "no_responde") << r.dump();
        }
        if (pedido["orden"] == "escribir") {
            EXPECT_FALSE(r.value("ok", true)) << r.dump();
        }
    }
    EXPECT_TRUE(h.alcanzado().empty()) << textoDe(h.alcanzado());
}

TEST_F(HostilLinuxTest, UnRegistroParadoNoRetieneNingunaOrden) {
    const Hostil h = abrir("normal");
    abrir("normal");
    const pid_t registro = duenoDelRegistro();
    ASSERT_GT(registro, 0);
    parar(registro);
    // Past the moment the agent keeps its list of applications.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (const json& pedido : {json{{"orden", "ventanas"}}, json{{"orden", "permiso"}},
                               json{{"orden", "estado"}, {"pid", h.pid}}}) {
        const auto [r, ms] = cronometrar(pedido);
        EXPECT_LT(ms, HOLGURA_MS) << pedido.dump() << " -> " << r.dump();
    }
}

TEST_F(HostilLinuxTest, NodosQueTardanONoContestanNoRetienenLaFoto) {
    // Twenty nodes that answer after 5 s, or never: one batch's wait, and the application is
    // asked nothing more in that command.
    for (const char* modo : {"tarde", "nunca"}) {
        SCOPED_TRACE(modo);
        const Hostil h = abrir(modo);
        for (const json& extra : {json::object(), json{{"tope_ms", 200}}}) {
            json pedido = {{"orden", "estado"}, {"pid", h.pid}, {"max_elementos", 300}};
            pedido.update(extra);
            const auto [r, ms] = cronometrar(pedido);
            EXPECT_LT(ms, HOLGURA_MS) << r.dump();
            EXPECT_FALSE(r.value("completo", true)) << r.dump();
        }
        kill(h.pid, SIGKILL);
    }
}

TEST_F(HostilLinuxTest, UnNodoQueContestaErroresDejaLaFotoIncompleta) {
    const Hostil h = abrir("error");
    const json e = estado(h);
    ASSERT_TRUE(e.value("ok", false)) << e.dump();
    EXPECT_FALSE(e.value("completo", true)) << e.dump();
    EXPECT_NE(e.dump().find("Bien"), std::string::npos) << e.dump();
}

TEST_F(HostilLinuxTest, LosNombresDeMegabytesSeCortan) {
    const Hostil h = abrir("nombre");
    for (const json& pedido :
         {json{{"orden", "estado"}, {"pid", h.pid}}, json{{"orden", "ventanas"}}}) {
        const json r = pedir(pedido);
        EXPECT_TRUE(r.value("ok", false)) << r.dump().substr(0, 300);
        EXPECT_LT(r.dump().size(), 64U * 1024) << pedido.dump();
    }
}

TEST_F(HostilLinuxTest, UnArbolQueMienteNoRompeNiEntregaNada) {
    // A cycle, a child count that disagrees, 100 000 children, extents out of any screen, roles
    // of the wrong type or out of range, another connection's objects as children, hit-test
    // answer and label, next to a password field.
    const Hostil h = abrir("miente");
    const auto [e, ms] = cronometrar({{"orden", "estado"}, {"pid", h.pid}});
    ASSERT_TRUE(e.value("ok", false)) << e.dump();
    EXPECT_LT(ms, 4 * HOLGURA_MS);
    EXPECT_EQ(e.dump().find(SECRETO), std::string::npos);
    for (const json& el : e["elementos"]) {
        EXPECT_NE(el.value("nombre", ""), "Lejos") << el.dump();
        EXPECT_NE(el.value("nombre", ""), "Negativo") << el.dump();
    }
    // Over the password field the container answers the hit-test with another connection's
    // object: what lies there is not known, so nothing is pressed.
    const json& c = e["ventana"]["caja"];
    const double x = c[0].get<double>() + 120, y = c[1].get<double>() + 175;
    const json punto = pedir({{"orden", "en_punto"}, {"x", x}, {"y", y}});
    EXPECT_EQ(punto.dump().find(SECRETO), std::string::npos) << punto.dump();
    const json clic = pedir({{"orden", "clic"}, {"x", x}, {"y", y}});
    EXPECT_FALSE(clic.value("ok", true)) << clic.dump();
    EXPECT_EQ(kill(h.pid, 0), 0) << "hostil.py ha muerto";
    EXPECT_TRUE(h.alcanzado().empty()) << textoDe(h.alcanzado());
}

TEST_F(HostilLinuxTest, EsperarTerminaEnCuantoSuProgramaSeCierra) {
    const Hostil h = abrir("normal");
    const int id = entorno_->enviar({{"orden", "esperar"},
                                     {"hasta", "aparece"},
                                     {"texto", "nunca aparece"},
                                     {"pid", h.pid},
                                     {"ms", 20000}});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double t = ahoraMs();
    kill(h.pid, SIGKILL);
    const json r = entorno_->respuestaA(id, 30000);
    EXPECT_LT(ahoraMs() - t, 4 * HOLGURA_MS) << r.dump();
    EXPECT_FALSE(r.value("ok", true)) << r.dump();
    EXPECT_EQ(r.value("codigo", ""), "sin_programa") << r.dump();
}

TEST_F(HostilLinuxTest, EnfocarPorVentanaReconoceLaVentanaAunqueCambieSuTitulo) {
    const Hostil h = abrir("titulos");
    for (int vez = 0; vez < 7; ++vez) {
        const json lista = pedir({{"orden", "ventanas"}});
        json n;
        for (const json& v : lista.value("ventanas", json::array()))
            if (v["programa"].value("pid", 0) == h.pid) n = v["ventana"];
        ASSERT_FALSE(n.is_null()) << lista.dump();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const json r = pedir({{"orden", "enfocar"}, {"ventana", n}});
        EXPECT_TRUE(r.value("ok", false)) << r.dump();
    }
}

// Where a window's client area begins on the screen, as the X server places it.
std::optional<std::pair<double, double>> origenDelCliente(const std::string& titulo) {
    std::istringstream lineas(pruebas::salidaDe("xwininfo -name '" + titulo + "' 2>/dev/null"));
    std::optional<double> x, y;
    for (std::string l; std::getline(lineas, l);) {
        if (const auto i = l.find("Absolute upper-left X:"); i != std::string::npos)
            x = std::atof(l.c_str() + i + 22);
        if (const auto i = l.find("Absolute upper-left Y:"); i != std::string::npos)
            y = std::atof(l.c_str() + i + 22);
    }
    if (!x || !y) return std::nullopt;
    return std::pair{*x, *y};
}

// The guard cases of every desktop (tests/e2e/guardias.h), each window built by the hostile
// application from the same scene, its points placed over the window's client area. The
// hostile window gives its client area as its extents, as Firefox and Qt do: the snapshot
// still shows the window as the window manager frames it, as the window list does.
TEST_F(HostilLinuxTest, LasGuardiasDeTodosLosEscritorios) {
    for (const pruebas::CasoGuardia& caso : pruebas::casosGuardia()) {
        SCOPED_TRACE(caso.nombre);
        const std::string escena =
            entorno_->escritorio().dir() + "/escena-" + caso.nombre + ".json";
        std::ofstream(escena) << caso.foco << "\n" << caso.ventana << "\n";
        const Hostil h = abrir("escena", escena);
        pedir({{"orden", "enfocar"}, {"pid", h.pid}});
        const json e = estado(h);
        ASSERT_TRUE(e.value("ok", false)) << e.dump();
        EXPECT_EQ(e.dump().find(pruebas::SECRETO_GUARDIAS), std::string::npos) << e.dump();
        json listada;
        for (const json& v : pedir({{"orden", "ventanas"}}).value("ventanas", json::array()))
            if (v["programa"].value("pid", 0) == h.pid) listada = v;
        EXPECT_EQ(e["ventana"]["caja"], listada["caja"]) << listada.dump();
        const auto cliente = origenDelCliente(h.titulo);
        ASSERT_TRUE(cliente) << h.titulo;
        for (const pruebas::PasoGuardia& paso : caso.pasos) {
            json pedido = paso.pedido;
            if (pedido.contains("x")) {
                pedido["x"] = pedido["x"].get<double>() + cliente->first;
                pedido["y"] = pedido["y"].get<double>() + cliente->second;
            }
            if (pedido.contains("n_de")) {
                for (const json& el : e["elementos"])
                    if (el.value("nombre", "") == pedido["n_de"]) pedido["n"] = el["n"];
                pedido.erase("n_de");
            }
            const json r = pedir(pedido);
            EXPECT_FALSE(r.value("ok", true)) << pedido.dump() << " -> " << r.dump();
            EXPECT_EQ(r.value("codigo", ""), paso.codigo) << pedido.dump() << " -> " << r.dump();
            EXPECT_EQ(r.dump().find(pruebas::SECRETO_GUARDIAS), std::string::npos) << r.dump();
        }
        EXPECT_TRUE(h.alcanzado().empty()) << textoDe(h.alcanzado());
    }
}

// The X server ends while a command runs: that command gets one reply saying so, and the
// agent exits with a failure status and one line on standard error.
TEST(ServidorXLinux, ElServidorQueMuereDejaUnaRespuestaYUnaLinea) {
    pruebas::EscritorioX escritorio;
    std::string motivo;
    if (!escritorio.arrancar({TULMA_VENTANA_PRUEBA}, motivo)) TULMA_SIN_ESCRITORIO(motivo);
    const std::string errores = escritorio.dir() + "/agente.err";
    // The agent's standard error goes to a file: it is inherited from this process.
    const int copia = dup(STDERR_FILENO);
    FILE* f = std::fopen(errores.c_str(), "w");
    ASSERT_TRUE(f);
    dup2(fileno(f), STDERR_FILENO);
    auto agente = std::make_unique<pruebas::Proceso>(std::vector<std::string>{});
    dup2(copia, STDERR_FILENO);
    close(copia);
    std::fclose(f);

    agente->enviar({{"id", 1}, {"orden", "ventanas"}});
    ASSERT_TRUE(agente->respuesta(15000).value("ok", false));
    agente->enviar({{"id", 2}, {"orden", "esperar"}, {"hasta", "cambia"}, {"ms", 20000}});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    pid_t xvfb = 0;
    {
        std::ifstream pids(escritorio.dir() + "/pids");
        pid_t p = 0;
        std::string que;
        while (pids >> p >> que)
            if (que == "xvfb") xvfb = p;
    }
    ASSERT_GT(xvfb, 0);
    kill(xvfb, SIGKILL);
    const json r = agente->respuesta(15000);
    EXPECT_EQ(r.value("id", 0), 2) << r.dump();
    EXPECT_FALSE(r.value("ok", true)) << r.dump();
    EXPECT_EQ(r.value("codigo", ""), "sin_escritorio") << r.dump();
    const auto fin = agente->esperarFin(10000);
    ASSERT_TRUE(fin.has_value());
    EXPECT_NE(*fin, 0);
    EXPECT_FALSE(agente->linea(200).has_value());
    std::ifstream err(errores);
    std::vector<std::string> lineasErr;
    for (std::string l; std::getline(err, l);) lineasErr.push_back(l);
    ASSERT_EQ(lineasErr.size(), 1U) << lineasErr.size();
    EXPECT_NE(lineasErr[0].find("servidor X"), std::string::npos) << lineasErr[0];
}

}  // namespace
}  // namespace tulma
