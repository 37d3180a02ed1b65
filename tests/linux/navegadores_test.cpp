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
#include "suite_escritorio.h"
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
    bool pagina;         // the project's page (tests/linux/paginas/formulario.html)
    std::string cerrar;  // the button that closes the dialog "Abrir aviso" opens
};

const Programa QT5{"Qt5", "qt", "Qt5 eventos", "", 1, false, "OK"};
const Programa QT6{"Qt6", "qt", "Qt6 eventos", "", 1, false, "OK"};
const Programa CHROMIUM{"Chromium", "chromium", "Formulario eventos", "Chromium", 3,
                        true,       "Cerrar"};
// A Chromium window of its own for the page (--app): no tab strip, no address bar, the page's
// title alone.
const Programa APLICACION{"ChromiumApp", "app", "Formulario eventos", "", 3, true, "Cerrar"};
const Programa FIREFOX{"Firefox", "firefox", "Formulario eventos", "Firefox", 3, true, "Cerrar"};
// The long page of links (tests/linux/paginas/enlaces.html).
const Programa CHROMIUM_ENLACES{"Chromium", "chromium-enlaces", "Enlaces", "Chromium", 0, false,
                                ""};
const Programa FIREFOX_ENLACES{"Firefox", "firefox-enlaces", "Enlaces", "Firefox", 0, false, ""};

void PrintTo(const Programa& p, std::ostream* os) {
    *os << p.nombre << " (" << p.grupo << ")";
}

// A fresh Firefox profile in `dir` (made here) that shows no first-run page and asks nothing.
void perfilFirefox(const std::string& dir) {
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::ofstream(dir + "/user.js") << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                                       "user_pref(\"browser.startup.homepage_override.mstone\", "
                                       "\"ignore\");\n"
                                       "user_pref(\"datareporting.policy.dataSubmissionEnabled\", "
                                       "false);\n"
                                       "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", "
                                       "false);\n"
                                       "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                                       "user_pref(\"app.update.auto\", false);\n"
                                       "user_pref(\"signon.rememberSignons\", false);\n";
}

std::string paginaDePrueba() {
    return "file://" + std::string(TULMA_FUENTES) + "/tests/linux/paginas/formulario.html";
}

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
        std::system(("mkdir -p '" + perfiles_ + "'").c_str());
        // Chromium refuses to start as root with its sandbox on; nobody else needs it off.
        // It exposes its pages to the accessibility bus only with the renderer's accessibility
        // forced on (docs/linux.md).
        const auto chromium = [&](const std::string& perfil, const std::string& como,
                                  const std::string& pagina) {
            return std::string("chromium ") + (geteuid() == 0 ? "--no-sandbox " : "") +
                   "--force-renderer-accessibility --user-data-dir=" + perfiles_ + "/" + perfil +
                   " --no-first-run --disable-background-networking --disable-component-update "
                   "--disable-sync --disable-gpu --password-store=basic --window-size=1000,900 " +
                   como + "file://" + paginas + "/" + pagina;
        };
        const auto firefox = [&](const std::string& perfil, const std::string& pagina) {
            perfilFirefox(perfiles_ + "/" + perfil);
            return "firefox-esr --no-remote --profile " + perfiles_ + "/" + perfil + " file://" +
                   paginas + "/" + pagina;
        };
        // One desktop for each browser and one for the two Qt windows, side by side, so that
        // no window covers another's fields.
        apps_ = {{"qt", {"/usr/bin/python3 " + qt + " 5", "/usr/bin/python3 " + qt + " 6"}},
                 {"chromium", {chromium("chromium", "", "formulario.html")}},
                 {"app", {chromium("app", "--app=", "formulario.html")}},
                 {"firefox", {firefox("firefox", "formulario.html")}},
                 {"chromium-enlaces", {chromium("chromium-enlaces", "", "enlaces.html")}},
                 {"firefox-enlaces", {firefox("firefox-enlaces", "enlaces.html")}}};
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

    // The application's window as the window list shows it, found by its title (the page's
    // or another that begins with `titulo`).
    std::optional<json> ventana(const std::string& titulo = "") {
        const json r = pedir({{"orden", "ventanas"}});
        for (const json& v : r.value("ventanas", json::array()))
            if (const std::string t = v.value("titulo", "");
                t.starts_with(titulo.empty() ? GetParam().titulo : titulo) &&
                t.find(GetParam().marca) != std::string::npos)
                return v;
        return std::nullopt;
    }

    int pid(const std::string& titulo = "") {
        const auto v = ventana(titulo);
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

    // Clicks the user field and presses Tab: the application's own tab order takes the focus
    // into the password field after it. `e` becomes a snapshot that shows it there, `tab` the
    // reply to the Tab (refused "campo_seguro" once the key went out, or not).
    void tabHastaLaContrasena(json& e, const json& usuario, json& tab) {
        const json r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", usuario["n"]}});
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        tab = pedir({{"orden", "tecla"}, {"tecla", "tab"}});
        ASSERT_TRUE(tab.value("ok", false) || tab.value("codigo", "") == "campo_seguro")
            << tab.dump();
        ASSERT_TRUE(esperarHasta([&] {
            e = pedir({{"orden", "estado"}, {"pid", pid()}, {"max_elementos", 400}});
            const int n = e.value("enfocado", 0);
            return n > 0 && e["elementos"][n - 1].value("seguro", false);
        }));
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
    if (GetParam().pagina) {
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
    // Once built, the window reads whole: no rule for a page being built holds a finished one
    // back.
    EXPECT_TRUE(esperarHasta(
        [&] {
            return pedir({{"orden", "estado"}, {"pid", pid()}}).value("completo", false);
        },
        20000));
    // Several more looks, as an assistant takes them: the application is never harmed.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pedir({{"orden", "estado"}, {"pid", pid()}})["ok"]);
    EXPECT_TRUE(vivo());
}

TEST_P(NavegadoresTest, LasContrasenasSeNieganPorTodasLasVias) {
    delante();
    json e = estado();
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
    json r;
    ASSERT_NO_FATAL_FAILURE(tabHastaLaContrasena(e, *usuario, r));
    // The Tab went out either way, and the reply says so.
    EXPECT_EQ(r.value("pulsadas", 0), 1) << r.dump();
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

// The dialog a button opens is awaited, then closed and awaited gone.
TEST_P(NavegadoresTest, EsperarElDialogoQueAbreUnBoton) {
    delante();
    const json e = estado();
    const auto abrir = elemento(e, "AXButton", "Abrir aviso");
    ASSERT_TRUE(abrir) << e.dump();
    const int p = pid();
    const auto esperar = [&](const char* hasta) {
        return pedir({{"orden", "esperar"},
                      {"hasta", hasta},
                      {"texto", GetParam().cerrar},
                      {"rol", "AXButton"},
                      {"pid", p},
                      {"ms", 15000}},
                     30000);
    };
    json r = esperar("desaparece");
    ASSERT_TRUE(r.value("hecho", false)) << "ya abierto: " << r.dump();
    r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*abrir)["n"]}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = esperar("aparece");
    ASSERT_TRUE(r.value("hecho", false)) << r.dump();
    EXPECT_EQ(r.value("nombre", ""), GetParam().cerrar);
    json d;
    ASSERT_TRUE(esperarHasta(
        [&] {
            d = pedir({{"orden", "estado"}, {"pid", pid()}});
            return elemento(d, "AXButton", GetParam().cerrar).has_value();
        },
        10000))
        << d.dump();
    r = pedir({{"orden", "clic"},
               {"estado", d["estado"]},
               {"n", (*elemento(d, "AXButton", GetParam().cerrar))["n"]}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = esperar("desaparece");
    EXPECT_TRUE(r.value("hecho", false)) << r.dump();
    EXPECT_EQ(eventos(), 0);
    EXPECT_TRUE(vivo());
}

// The slider is dragged by its thumb from a fifth of its width to four fifths, and its value
// read back has followed.
TEST_P(NavegadoresTest, ArrastrarElDeslizadorCambiaSuValor) {
    delante();
    json e = estado();
    const auto deslizador = elemento(e, "AXSlider", "Volumen");
    ASSERT_TRUE(deslizador) << e.dump();
    EXPECT_EQ(deslizador->value("valor", ""), "20") << deslizador->dump();
    const json& c = (*deslizador)["caja"];
    const double x = c[0].get<double>(), ancho = c[2].get<double>();
    const double y = c[1].get<double>() + c[3].get<double>() / 2;
    const json r = pedir({{"orden", "arrastrar"},
                          {"x", x + ancho * 0.2},
                          {"y", y},
                          {"hasta_x", x + ancho * 0.8},
                          {"hasta_y", y}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta(
        [&] {
            e = estado();
            const auto d = elemento(e, "AXSlider", "Volumen");
            return d && std::atof(d->value("valor", "0").c_str()) >= 60;
        },
        10000))
        << elemento(e, "AXSlider", "Volumen").value_or(json()).dump();
    EXPECT_EQ(eventos(), 0);
    EXPECT_TRUE(vivo());
}

// With the focus left in a password field (by the page's own Tab), `escribir` by n still puts
// the focus into the field it names, and types there only.
TEST_P(NavegadoresTest, EscribirPorNSaleDeUnaContrasenaConElFoco) {
    delante();
    json e = estado();
    const auto usuario = elemento(e, "AXTextField", "Usuario");
    ASSERT_TRUE(usuario) << e.dump();
    json r;
    ASSERT_NO_FATAL_FAILURE(tabHastaLaContrasena(e, *usuario, r));
    const auto ciudad = elemento(e, "AXTextField", "Ciudad");
    ASSERT_TRUE(ciudad) << e.dump();
    r = pedir({{"orden", "escribir"},
               {"estado", e["estado"]},
               {"n", (*ciudad)["n"]},
               {"texto", "Lugo"},
               {"borrar_antes", true}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_EQ(r.value("escritos", 0), 4) << r.dump();
    EXPECT_TRUE(esperarHasta([&] {
        e = estado();
        const auto u = elemento(e, "AXTextField", "Ciudad");
        return u && u->value("valor", "") == "Lugo";
    })) << elemento(e, "AXTextField", "Ciudad").value_or(json()).dump();
    EXPECT_EQ(eventos(), 0);
    EXPECT_TRUE(vivo());
}

// The pages of the browsers alone.
class PaginasTest : public NavegadoresTest {};

// `desplazar` over the long page of links moves it: the first links leave the view and later
// ones come into it.
TEST_P(PaginasTest, DesplazarLaPaginaDeEnlaces) {
    delante();
    // The last link in view, by its number.
    const auto ultimo = [](const json& f) {
        int n = 0;
        for (const json& el : f.value("elementos", json::array()))
            if (el.value("rol", "") == "AXLink" && el.value("nombre", "").starts_with("Enlace "))
                n = std::max(n, std::atoi(el.value("nombre", "").c_str() + 7));
        return n;
    };
    const auto mirar = [&] {
        return pedir({{"orden", "estado"}, {"pid", pid()}, {"max_elementos", 400}});
    };
    json e;
    ASSERT_TRUE(esperarHasta(
        [&] {
            e = mirar();
            return elemento(e, "AXLink", "Enlace 1") && ultimo(e) > 5;
        },
        20000))
        << e.dump();
    const int antes = ultimo(e);
    ASSERT_LT(antes, 150) << e.dump();
    const auto pagina = elemento(e, "AXWebArea", "Enlaces");
    ASSERT_TRUE(pagina) << e.dump();
    const auto [x, y] = centro(*pagina);
    const json r = pedir(
        {{"orden", "desplazar"}, {"x", x}, {"y", y}, {"direccion", "abajo"}, {"cantidad", 10}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta(
        [&] {
            e = mirar();
            return !elemento(e, "AXLink", "Enlace 1") && ultimo(e) > antes;
        },
        10000))
        << antes << " " << e.dump();
    EXPECT_TRUE(vivo());
}

// The Qt windows alone.
class QtTest : public NavegadoresTest {};

// A modal dialog opens half a second into a long `escribir` and takes the keyboard: the
// command stops at its next focus check, says how many characters it typed and why, and the
// dialog's field gets at most the few characters of one piece (4 UTF-16 units on Linux; a
// margin for the keys already on their way).
TEST_P(QtTest, UnDialogoQueSeAbreAMitadDeEscribirRecibePocosCaracteres) {
    delante();
    const json e = estado();
    const auto nota = elemento(e, "AXTextField", "Nota");
    ASSERT_TRUE(nota) << e.dump();
    const std::string texto(600, 'n');
    const json r = pedir(
        {{"orden", "escribir"}, {"estado", e["estado"]}, {"n", (*nota)["n"]}, {"texto", texto}},
        60000);
    ASSERT_FALSE(r.value("ok", true)) << r.dump();
    EXPECT_EQ(r.value("codigo", ""), "sin_foco") << r.dump();
    const int escritos = r.value("escritos", -1);
    EXPECT_GT(escritos, 0) << r.dump();
    EXPECT_LT(escritos, 600) << r.dump();
    EXPECT_NE(r.value("error", "").find(std::to_string(escritos) + " caracteres"),
              std::string::npos)
        << r.dump();
    std::optional<json> dialogo;
    ASSERT_TRUE(
        esperarHasta([&] { return (dialogo = ventana("Nombre recibidos")).has_value(); }, 10000));
    // The keys already sent reach the application a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    dialogo = ventana("Nombre recibidos");
    ASSERT_TRUE(dialogo);
    const std::string titulo = (*dialogo)["titulo"];
    const int recibidos = std::atoi(titulo.c_str() + std::string("Nombre recibidos ").size());
    EXPECT_LE(recibidos, 8) << titulo;
    const json cierre = pedir({{"orden", "tecla"}, {"tecla", "escape"}});
    EXPECT_TRUE(cierre.value("ok", false)) << cierre.dump();
    EXPECT_TRUE(esperarHasta([&] { return !ventana("Nombre recibidos"); }, 10000));
    EXPECT_EQ(eventos(), 0);
    EXPECT_TRUE(vivo());
}

INSTANTIATE_TEST_SUITE_P(Programas, NavegadoresTest,
                         ::testing::Values(QT5, QT6, CHROMIUM, APLICACION, FIREFOX),
                         [](const auto& i) { return i.param.nombre; });
INSTANTIATE_TEST_SUITE_P(Navegadores, PaginasTest,
                         ::testing::Values(CHROMIUM_ENLACES, FIREFOX_ENLACES),
                         [](const auto& i) { return i.param.nombre; });
INSTANTIATE_TEST_SUITE_P(Qt, QtTest, ::testing::Values(QT5, QT6),
                         [](const auto& i) { return i.param.nombre; });

// The session's accessibility status, applications the accessibility bus does not reach, and
// Firefox started afresh, on a desktop of their own.
class AccesibilidadLinuxTest : public pruebas::SuiteEnEscritorio<AccesibilidadLinuxTest> {
protected:
    static void SetUpTestSuite() { arrancarSuite({}); }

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
};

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

// Firefox started afresh, looked at from the moment its window shows: each look either holds
// the login form whole or says it is not complete (the page's tree is built in steps after the
// window shows: the tab's frame without its document, the document loading, laid out but not
// yet placed, placed but none of it showing yet, an iframe waiting for its document).
TEST_F(AccesibilidadLinuxTest, CadaMiradaAFirefoxTieneElFormularioODiceQueNoEstaCompleta) {
    char plantilla[] = "/tmp/tulma-primera-XXXXXX";
    ASSERT_TRUE(mkdtemp(plantilla));
    const std::string dir = plantilla;
    for (int vez = 0; vez < 4; ++vez) {
        SCOPED_TRACE(vez);
        const std::string perfil = dir + "/perfil" + std::to_string(vez);
        perfilFirefox(perfil);
        entorno_->escritorio().lanzar("firefox-esr --no-remote --profile " + perfil + " " +
                                      paginaDePrueba());
        std::string ultimo;
        {
            std::ifstream f(entorno_->escritorio().dir() + "/pids.extra");
            for (std::string l; std::getline(f, l);)
                if (!l.empty()) ultimo = l;
        }
        const int firefox = std::atoi(ultimo.c_str());
        ASSERT_GT(firefox, 0);
        int miradas = 0, incompletas = 0;
        bool entero = false;
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!entero && std::chrono::steady_clock::now() < fin) {
            const json e =
                entorno_->pedir({{"orden", "estado"}, {"pid", firefox}, {"max_elementos", 400}});
            if (!e.value("ok", false)) {  // no window yet
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                continue;
            }
            ++miradas;
            int claves = 0;
            std::set<std::string> nombres;
            for (const json& el : e["elementos"]) {
                if (el.value("seguro", false)) ++claves;
                nombres.insert(el.value("nombre", ""));
            }
            entero = claves == 3 && nombres.count("Usuario") && nombres.count("Entrar") &&
                     nombres.count("Editor");
            if (!e.value("completo", false))
                ++incompletas;
            else
                EXPECT_TRUE(entero) << "dice completo sin el formulario: " << e.dump();
        }
        EXPECT_TRUE(entero) << miradas << " miradas";
        kill(firefox, SIGTERM);
        EXPECT_TRUE(esperarHasta([&] { return kill(firefox, 0) != 0; }, 20000));
        std::printf("vez %d: %d miradas, %d incompletas\n", vez, miradas, incompletas);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace tulma
