// The agent's binary on a private X desktop, driving real browsers and Qt applications: Debian's
// Chromium and Firefox ESR on the project's own pages (tests/linux/paginas), with fresh profiles,
// and the project's own Qt window (tests/linux/qt_prueba.py) on PyQt5 and PyQt6. Each page and
// window counts in its title every input event that reaches its password fields, so the tests
// see from the application's side that nothing got there.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "escritorio.h"
#include "vista_prueba.h"

namespace tulma {
namespace {

using nlohmann::json;
using pruebas::centro;
using pruebas::esperarHasta;
using pruebas::salidaDe;

// One application under test: how its window's title begins, and the secrets of its password
// fields (none may show in any reply).
struct Programa {
    std::string nombre, grupo;  // `grupo`: the desktop it runs on
    std::string titulo, marca;  // the title begins with `titulo` and holds `marca`
    int contrasenas;
};

// Each secret with enough of it that no coordinate, pid or id can match by chance.
const std::vector<std::string> SECRETOS = {"Secreto", "creto-73", "Sombra-",
                                           "mbra-44", "Marco-",   "rco-55"};

class NavegadoresTest : public ::testing::TestWithParam<Programa> {
protected:
    static void SetUpTestSuite() {
        char plantilla[] = "/tmp/tulma-perfiles-XXXXXX";
        if (mkdtemp(plantilla)) perfiles_ = plantilla;
        const std::string paginas = std::string(TULMA_FUENTES) + "/tests/linux/paginas";
        const std::string qt = std::string(TULMA_FUENTES) + "/tests/linux/qt_prueba.py";
        // Firefox: a fresh profile that shows no first-run page and asks nothing.
        const std::string firefox = perfiles_ + "/firefox";
        std::system(("mkdir -p '" + firefox + "' '" + perfiles_ + "/chromium'").c_str());
        std::ofstream(firefox + "/user.js")
            << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
               "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
               "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
               "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
               "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
               "user_pref(\"app.update.auto\", false);\n"
               "user_pref(\"signon.rememberSignons\", false);\n";
        // Chromium refuses to start as root with its sandbox on; nobody else needs it off.
        // It exposes its pages to the accessibility bus only with the renderer's accessibility
        // forced on (docs/linux.md).
        const std::string chromium =
            std::string("chromium ") + (geteuid() == 0 ? "--no-sandbox " : "") +
            "--force-renderer-accessibility --user-data-dir=" + perfiles_ +
            "/chromium --no-first-run --disable-background-networking --disable-component-update "
            "--disable-sync --disable-gpu --password-store=basic --window-size=1000,900 "
            "file://" +
            paginas + "/formulario.html";
        // One desktop for each browser and one for the two Qt windows, side by side, so that
        // no window covers another's fields.
        apps_ = {{"qt", {"/usr/bin/python3 " + qt + " 5", "/usr/bin/python3 " + qt + " 6"}},
                 {"chromium", {chromium}},
                 {"firefox",
                  {"firefox-esr --no-remote --profile " + firefox + " file://" + paginas +
                   "/formulario.html"}}};
    }
    static void TearDownTestSuite() {
        for (auto& [grupo, e] : entornos_) delete e;
        entornos_.clear();
        std::system(("rm -rf '" + perfiles_ + "'").c_str());
    }
    void SetUp() override {
        const std::string& grupo = GetParam().grupo;
        if (!entornos_.count(grupo))
            entornos_[grupo] = pruebas::AgenteEnEscritorio::crear(apps_[grupo], motivos_[grupo]);
        entorno_ = entornos_[grupo];
        if (!entorno_) TULMA_SIN_ESCRITORIO(motivos_[grupo]);
    }

    // Every reply goes through here: none may hold any part of a secret.
    json pedir(json pedido, int ms = 20000) {
        json r = entorno_->pedir(std::move(pedido), ms);
        const std::string texto = r.dump();
        for (const std::string& s : SECRETOS)
            EXPECT_EQ(texto.find(s), std::string::npos) << "secreto en " << texto;
        return r;
    }

    // The application's window as the window list shows it, found by its title.
    std::optional<json> ventana() {
        const json r = pedir({{"orden", "ventanas"}});
        for (const json& v : r.value("ventanas", json::array()))
            if (const std::string t = v.value("titulo", "");
                t.starts_with(GetParam().titulo) && t.find(GetParam().marca) != std::string::npos)
                return v;
        return std::nullopt;
    }

    int pid() {
        const auto v = ventana();
        return v ? (*v)["programa"]["pid"].get<int>() : 0;
    }

    // The events that reached the password fields, from the application's own title.
    int eventos() {
        const auto v = ventana();
        if (!v) return -1;
        const std::string t = (*v)["titulo"];
        const auto i = t.find("eventos ");
        return i == std::string::npos ? -1 : std::atoi(t.c_str() + i + 8);
    }

    void delante() {
        // A browser titles its window with the page once the page has loaded.
        esperarHasta([&] { return pid() > 0; }, 30000);
        const int p = pid();
        ASSERT_GT(p, 0) << GetParam().nombre;
        const json r = pedir({{"orden", "enfocar"}, {"pid", p}});
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        pruebas::esperarHasta([&] {
            const auto v = ventana();
            return v && v->value("delante", false);
        });
    }

    // A snapshot that holds the window's password fields and its user field: a browser builds
    // its page's tree while it loads, and Firefox's first looks at the login form sometimes
    // lack the user field, so a first look may come before them.
    json estado() {
        json e;
        esperarHasta(
            [&] {
                e = pedir({{"orden", "estado"}, {"pid", pid()}, {"max_elementos", 400}});
                return contrasenas(e).size() >= static_cast<std::size_t>(GetParam().contrasenas) &&
                       elemento(e, "AXTextField", "Usuario");
            },
            20000);
        return e;
    }

    static std::vector<json> contrasenas(const json& e) {
        std::vector<json> r;
        for (const json& el : e.value("elementos", json::array()))
            if (el.value("seguro", false)) r.push_back(el);
        return r;
    }

    static std::optional<json> elemento(const json& e, const std::string& rol,
                                        const std::string& nombre) {
        for (const json& el : e.value("elementos", json::array()))
            if (el.value("rol", "") == rol && el.value("nombre", "") == nombre) return el;
        return std::nullopt;
    }

    bool vivo() {
        const int p = pid();
        return p > 0 && kill(p, 0) == 0;
    }

    pruebas::AgenteEnEscritorio* entorno_ = nullptr;
    static inline std::map<std::string, pruebas::AgenteEnEscritorio*> entornos_;
    static inline std::map<std::string, std::vector<std::string>> apps_;
    static inline std::map<std::string, std::string> motivos_;
    static inline std::string perfiles_;
};

TEST_P(NavegadoresTest, EstadoListaLoQueLeePyatspiYLaAplicacionSigueViva) {
    delante();
    const json e = estado();
    ASSERT_TRUE(e.value("ok", false)) << e.dump();
    ASSERT_EQ(contrasenas(e).size(), static_cast<std::size_t>(GetParam().contrasenas)) << e.dump();
    for (const json& c : contrasenas(e)) EXPECT_FALSE(c.contains("valor")) << c.dump();
    const auto usuario = elemento(e, "AXTextField", "Usuario");
    ASSERT_TRUE(usuario) << e.dump();
    EXPECT_EQ(usuario->value("valor", ""), "ana");
    ASSERT_TRUE(elemento(e, "AXButton", "Entrar")) << e.dump();
    // A <select> shows its selected option, not its label.
    if (!GetParam().marca.empty()) {
        const auto color = elemento(e, "AXPopUpButton", "Colour");
        ASSERT_TRUE(color) << e.dump();
        EXPECT_EQ(color->value("valor", ""), "Green") << color->dump();
    }
    // Every button and text field the agent names, a plain libatspi walk names too.
    std::set<std::string> nombres;
    std::istringstream lineas(salidaDe("/usr/bin/python3 '" + std::string(TULMA_FUENTES) +
                                       "/tests/linux/pyatspi_lectura.py' " +
                                       std::to_string(pid())));
    std::string linea;
    while (std::getline(lineas, linea))
        if (const json n = json::parse(linea, nullptr, false); n.is_object())
            nombres.insert(n.value("nombre", ""));
    for (const json& el : e["elementos"]) {
        const std::string rol = el.value("rol", "");
        if (rol == "AXButton" || rol == "AXTextField") {
            EXPECT_TRUE(nombres.count(el.value("nombre", ""))) << el.dump();
        }
    }
    // Several more looks, as an assistant takes them: the application is never harmed.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pedir({{"orden", "estado"}, {"pid", pid()}})["ok"]);
    EXPECT_TRUE(vivo());
}

TEST_P(NavegadoresTest, LasContrasenasSeNieganPorTodasLasVias) {
    delante();
    const json e = estado();
    const auto claves = contrasenas(e);
    ASSERT_EQ(claves.size(), static_cast<std::size_t>(GetParam().contrasenas)) << e.dump();
    ASSERT_EQ(eventos(), 0);
    const auto usuario = elemento(e, "AXTextField", "Usuario");
    ASSERT_TRUE(usuario) << e.dump();
    for (const json& clave : claves) {
        const auto [x, y] = centro(clave);
        const auto [ux, uy] = centro(*usuario);
        const json pedidos[] = {
            {{"orden", "escribir"}, {"estado", e["estado"]}, {"n", clave["n"]}, {"texto", "abc"}},
            {{"orden", "clic"}, {"estado", e["estado"]}, {"n", clave["n"]}},
            {{"orden", "clic"}, {"x", x}, {"y", y}},
            {{"orden", "desplazar"}, {"x", x}, {"y", y}, {"direccion", "abajo"}},
            {{"orden", "arrastrar"}, {"x", ux}, {"y", uy}, {"hasta_x", x}, {"hasta_y", y}},
        };
        for (const json& p : pedidos) {
            const json r = pedir(p);
            EXPECT_FALSE(r.value("ok", true)) << p.dump() << " → " << r.dump();
        }
        // Naming what is under the point is a look, never a secret.
        pedir({{"orden", "en_punto"}, {"x", x}, {"y", y}});
    }
    // The focus moved into the first password field by the application's own tab order:
    // nothing is typed or pressed there.
    json r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*usuario)["n"]}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = pedir({{"orden", "tecla"}, {"tecla", "tab"}});
    ASSERT_TRUE(r.value("ok", false) || r.value("codigo", "") == "campo_seguro") << r.dump();
    // The Tab went out either way, and the reply says so.
    EXPECT_EQ(r.value("pulsadas", 0), 1) << r.dump();
    ASSERT_TRUE(esperarHasta([&] {
        const json f = pedir({{"orden", "estado"}, {"pid", pid()}, {"max_elementos", 400}});
        const int n = f.value("enfocado", 0);
        return n > 0 && f["elementos"][n - 1].value("seguro", false);
    }));
    for (const json& p : {json{{"orden", "tecla"}, {"tecla", "x"}},
                          json{{"orden", "escribir"}, {"texto", "abc"}}}) {
        r = pedir(p);
        EXPECT_EQ(r.value("codigo", ""), "campo_seguro") << p.dump() << " → " << r.dump();
    }
    EXPECT_EQ(eventos(), 0);
    EXPECT_TRUE(vivo());
}

TEST_P(NavegadoresTest, ClicYEscribirFueraDeLaDisposicion) {
    delante();
    json e = estado();
    // A field of its own, away from the login form (whose fields the browser's password
    // manager watches).
    const auto usuario = elemento(e, "AXTextField", "Ciudad");
    ASSERT_TRUE(usuario) << e.dump();
    // The focus may have been left in a password field by the test before.
    json r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*usuario)["n"]}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    e = estado();
    r = pedir({{"orden", "escribir"},
               {"estado", e["estado"]},
               {"n", (*usuario)["n"]},
               {"texto", "Zoë ł€"},
               {"borrar_antes", true}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta([&] {
        e = estado();
        const auto u = elemento(e, "AXTextField", "Ciudad");
        return u && u->value("valor", "").find("Zoë ł€") != std::string::npos;
    })) << elemento(e, "AXTextField", "Ciudad").value_or(json()).dump();
    const auto entrar = elemento(e, "AXButton", "Entrar");
    ASSERT_TRUE(entrar) << e.dump();
    r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*entrar)["n"]}});
    EXPECT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_EQ(eventos(), 0);
    EXPECT_TRUE(vivo());
}

// The picture holds the screen's pixels, and each password field is a solid block in it. The
// window reports its inside as its extents: the snapshot boxes it as the window list frames it.
TEST_P(NavegadoresTest, VerMuestraLosPixelesConLasContrasenasMacizas) {
    delante();
    const json e = estado();
    EXPECT_EQ(e["ventana"]["caja"], ventana().value_or(json())["caja"]);
    const json r = pedir({{"orden", "ver"}, {"estado", e.value("estado", "")}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump().substr(0, 300);
    EXPECT_EQ(r.value("pixeles", false), true) << r.value("motivo", "");
    pruebas::Vista v;
    const auto png = pruebas::desdeBase64(r.value("png", ""));
    if (auto im = leerPng(png.data(), png.size())) v.im = std::move(*im);
    ASSERT_GT(v.im.ancho, 0);
    v.x0 = r["caja"][0].get<double>();
    v.y0 = r["caja"][1].get<double>();
    v.escala = r["escala"].get<double>();
    // A button drawn by its application has more colours inside its outline than the
    // wireframe's plain box and name.
    const auto entrar = elemento(e, "AXButton", "Entrar");
    ASSERT_TRUE(entrar) << e.dump();
    std::set<Color> colores;
    const json& b = (*entrar)["caja"];
    for (double y = b[1].get<double>() + 3; y < b[1].get<double>() + b[3].get<double>() - 3; ++y)
        for (double x = b[0].get<double>() + 3; x < b[0].get<double>() + b[2].get<double>() - 3;
             ++x)
            colores.insert(v.en(x, y));
    EXPECT_GT(colores.size(), 2u) << entrar->dump();
    for (const json& clave : contrasenas(e)) {
        const json& c = clave["caja"];
        const auto bloque = v.en(c[0].get<double>() + c[2].get<double>() / 2,
                                 c[1].get<double>() + c[3].get<double>() / 2);
        EXPECT_EQ(bloque, 0xFF263238u) << clave.dump();
        for (double y = c[1].get<double>() + 1; y < c[1].get<double>() + c[3].get<double>() - 1;
             ++y)
            for (double x = c[0].get<double>() + 30;
                 x < c[0].get<double>() + c[2].get<double>() - 1; ++x)
                ASSERT_EQ(v.en(x, y), bloque) << clave.dump() << " " << x << "," << y;
    }
    EXPECT_TRUE(vivo());
}

INSTANTIATE_TEST_SUITE_P(
    Programas, NavegadoresTest,
    ::testing::Values(Programa{"Qt5", "qt", "Qt5 eventos", "", 1},
                      Programa{"Qt6", "qt", "Qt6 eventos", "", 1},
                      Programa{"Chromium", "chromium", "Formulario eventos", "Chromium", 3},
                      Programa{"Firefox", "firefox", "Formulario eventos", "Firefox", 3}),
    [](const auto& i) { return i.param.nombre; });

// The session's accessibility status and applications the accessibility bus does not reach,
// on a desktop of their own.
class AccesibilidadLinuxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { entorno_ = pruebas::AgenteEnEscritorio::crear({}, motivo_); }
    static void TearDownTestSuite() {
        delete entorno_;
        entorno_ = nullptr;
    }
    void SetUp() override {
        if (!entorno_) TULMA_SIN_ESCRITORIO(motivo_);
    }

    static std::string estadoDeSesion() {
        return salidaDe(
            "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
            "org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled");
    }
    static void ponerEstadoDeSesion(bool si) {
        salidaDe(
            "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
            "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled "
            "variant:boolean:" +
            std::string(si ? "true" : "false"));
    }

    static pruebas::AgenteEnEscritorio* entorno_;
    static std::string motivo_;
};

pruebas::AgenteEnEscritorio* AccesibilidadLinuxTest::entorno_ = nullptr;
std::string AccesibilidadLinuxTest::motivo_;

TEST_F(AccesibilidadLinuxTest, ElAgenteEnciendeLaAccesibilidadYLaDejaComoEstabaAlSalir) {
    // The launcher keeps the status in the desktop's settings too, whose file it may read
    // back a moment after the desktop started: set until it stays.
    ASSERT_TRUE(esperarHasta(
        [&] {
            ponerEstadoDeSesion(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return estadoDeSesion().find("boolean false") != std::string::npos;
        },
        10000))
        << estadoDeSesion();
    {
        pruebas::Proceso agente(std::vector<std::string>{});
        agente.enviar({{"id", 1}, {"orden", "version"}});
        ASSERT_EQ(agente.respuesta(15000).value("id", 0), 1);
        EXPECT_NE(estadoDeSesion().find("boolean true"), std::string::npos);
        agente.enviar({{"id", 2}, {"orden", "salir"}});
        EXPECT_EQ(agente.esperarFin(10000), 0);
    }
    EXPECT_NE(estadoDeSesion().find("boolean false"), std::string::npos);
    // Found on, it is left on.
    ponerEstadoDeSesion(true);
    {
        pruebas::Proceso agente(std::vector<std::string>{});
        agente.enviar({{"id", 1}, {"orden", "salir"}});
        EXPECT_EQ(agente.esperarFin(10000), 0);
    }
    EXPECT_NE(estadoDeSesion().find("boolean true"), std::string::npos);
}

TEST_F(AccesibilidadLinuxTest, UnaVentanaFueraDelBusSeDiceComoEs) {
    // GTK leaves the bus alone with NO_AT_BRIDGE, as an application started before
    // accessibility was on does.
    entorno_->escritorio().lanzar("env NO_AT_BRIDGE=1 " + std::string(TULMA_VENTANA_PRUEBA));
    json ventana, lista;
    ASSERT_TRUE(esperarHasta(
        [&] {
            lista = entorno_->pedir({{"orden", "ventanas"}});
            for (const json& v : lista.value("ventanas", json::array()))
                if (v.value("titulo", "") == "Prueba Tulma") ventana = v;
            return !ventana.is_null();
        },
        15000))
        << lista.dump();
    EXPECT_EQ(ventana.value("accesible", true), false) << ventana.dump();
    const json r = entorno_->pedir({{"orden", "estado"}, {"pid", ventana["programa"]["pid"]}});
    EXPECT_EQ(r.value("codigo", ""), "sin_ventana") << r.dump();
    EXPECT_NE(r.value("error", "").find("tiene la ventana abierta"), std::string::npos) << r.dump();
}

}  // namespace
}  // namespace tulma
