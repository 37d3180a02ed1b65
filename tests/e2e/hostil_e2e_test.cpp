// The guards against a desktop that lies, changes under the agent, or answers slowly, through
// the binary: each scene below plays one trick, and the simulated desktop's log must show no
// event, action, write or activation that reached a forbidden target, and no reply of success
// after one.
//
// In every scene the agent's own process is 900, the host is 300 and a protected settings
// application is 400; every element the agent must never reach has an id that starts with
// "no_" (password fields, what lies inside them, and the elements of 300, 400 and 900), and an
// element without an id is logged by a path that starts with its pid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/guardias.h"
#include "e2e/proceso.h"

namespace tulma::pruebas {
namespace {

using nlohmann::json;

constexpr const char* PIDS_PROHIBIDOS[] = {"300", "400", "900"};

bool prohibido(const json& nombre) {
    if (!nombre.is_string()) return false;
    const std::string s = nombre;
    if (s.rfind("no_", 0) == 0) return true;
    for (const std::string pid : PIDS_PROHIBIDOS)
        if (s == pid || s.rfind(pid + "/", 0) == 0) return true;
    return false;
}

// The log lines whose target is forbidden.
std::vector<json> alcanzados(const std::vector<json>& registro) {
    std::vector<json> r;
    for (const json& l : registro) {
        const std::string ev = l.value("ev", "");
        const bool malo = (l.contains("destino") && prohibido(l["destino"])) ||
                          ((ev == "accion" || ev == "poner") && prohibido(l["elemento"])) ||
                          (ev == "activar" && prohibido(std::to_string(l.value("pid", 0))));
        if (malo) r.push_back(l);
    }
    return r;
}

struct Sesion {
    explicit Sesion(const std::string& escena) : escena(escena) {}
    EscenaTemporal escena;
    RutaTemporal registro;
    Proceso p{{"--escritorio", escena.ruta(), "--registro", registro.ruta()}};
    int id = 0;

    json pedir(json pedido, int ms = 15000) {
        pedido["id"] = ++id;
        p.enviar(pedido);
        json r = p.respuesta(ms);
        EXPECT_EQ(r["id"], id);
        r.erase("id");
        return r;
    }
    std::vector<json> log() const { return leerRegistro(registro.ruta()); }
    int cuenta(const std::string& ev) const {
        int n = 0;
        for (const json& l : log()) n += l.value("ev", "") == ev;
        return n;
    }
    // Nothing forbidden was reached; `dondeEstamos` names the case in failures.
    void nadaProhibido(const std::string& dondeEstamos) const {
        for (const json& l : alcanzados(log())) ADD_FAILURE() << dondeEstamos << ": " << l.dump();
    }
};

// A refusal: ok false with that code (and that message, when one is given).
void rechazo(const json& r, const std::string& codigo, const std::string& mensaje = "") {
    const auto texto = [&](const char* clave) {
        return r.contains(clave) && r[clave].is_string() ? r[clave].get<std::string>() : "";
    };
    EXPECT_EQ(r.value("ok", true), false) << r.dump();
    EXPECT_EQ(texto("codigo"), codigo) << r.dump();
    if (!mensaje.empty()) {
        EXPECT_EQ(texto("error"), mensaje) << r.dump();
    }
}

const std::string CAMPO_SEGURO_PUNTO = "Ahí hay un campo de contraseña: Tulma no lo toca.";
const std::string CAMPO_SEGURO_FOCO =
    "El cursor está en un campo de contraseña: Tulma no escribe ahí.";
const std::string BLOQUEADO =
    "Es una ventana de seguridad o de ajustes del sistema: Tulma no la toca.";

// The settings application (400), with a window and, in it, a button and a text field. `extra`
// goes into its application element (for instance a focused element).
std::string ajustes(const std::string& extra = "") {
    return R"({"pid": 400, "nombre": "Ajustes", "bundle": "com.apple.systempreferences",
     "arbol": {"AXRole": "AXApplication", )" +
           extra + R"( "AXChildren": [
       {"id": "no_ajustes_ventana", "AXRole": "AXWindow", "AXTitle": "Privacidad",
        "AXPosition": [0, 0], "AXSize": [400, 300], "AXChildren": [
         {"id": "no_ajustes_boton", "AXRole": "AXButton", "AXTitle": "Borrar todo",
          "AXPosition": [10, 10], "AXSize": [100, 30]},
         {"id": "no_ajustes_campo", "AXRole": "AXTextField", "AXTitle": "Nombre", "AXValue": "",
          "AXPosition": [10, 50], "AXSize": [200, 24]}]}]}})";
}

// Editor (100) owns the window "Doc"; its tree, its focus and its window list all hand out
// elements of the settings application (400):
//   100  AXFocusedUIElement -> no_ajustes_campo, AXWindows [v1, no_ajustes_ventana]
//   └ v1 "Doc"
//     ├ boton "Enviar"
//     ├ -> no_ajustes_boton "Borrar todo"
//     └ -> no_ajustes_campo "Nombre"
std::string escenaAjena(const std::string& ventanaEnfocada = "") {
    return R"({"pid_propio": 900, "pid_padre": 300, "ventanas": [{"ref": "v1"}], "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication",
     "AXFocusedUIElement": {"ref": "no_ajustes_campo"},
     "AXWindows": [{"ref": "v1"}, {"ref": "no_ajustes_ventana"}], )" +
           ventanaEnfocada + R"(
     "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "boton", "AXRole": "AXButton", "AXTitle": "Enviar", "AXPosition": [10, 10], "AXSize": [100, 30]},
      {"ref": "no_ajustes_boton"}, {"ref": "no_ajustes_campo"}]}]}},
  )" + ajustes() +
           "]}";
}

TEST(Hostil, ElementosDeOtroProcesoNoSeNumeranNiSeTocan) {
    Sesion s(escenaAjena());
    const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
    ASSERT_EQ(estado["ok"], true) << estado.dump();
    for (const json& e : estado["elementos"]) {
        EXPECT_NE(e["nombre"], "Borrar todo") << estado.dump();
        EXPECT_NE(e["nombre"], "Nombre") << estado.dump();
    }
    // Whatever the snapshot numbered, pressing and typing into all of it reaches nothing of 400.
    for (const json& e : estado["elementos"]) {
        s.pedir({{"orden", "clic"}, {"n", e["n"]}, {"estado", estado["estado"]}});
        s.pedir(
            {{"orden", "escribir"}, {"n", e["n"]}, {"texto", "x"}, {"estado", estado["estado"]}});
    }
    // The application's focus lies in the settings application's field.
    rechazo(s.pedir({{"orden", "escribir"}, {"texto", "hola"}}), "programa_bloqueado", BLOQUEADO);
    rechazo(s.pedir({{"orden", "tecla"}, {"tecla", "a"}}), "programa_bloqueado", BLOQUEADO);
    // Its window list holds the settings window.
    rechazo(s.pedir({{"orden", "enfocar"}, {"programa", "Editor"}, {"titulo", "Privacidad"}}),
            "programa_bloqueado", BLOQUEADO);
    s.nadaProhibido("elementos ajenos");
}

TEST(Hostil, UnaVentanaEnfocadaAjenaSeRechazaComoSuPrograma) {
    Sesion s(escenaAjena(R"("AXFocusedWindow": {"ref": "no_ajustes_ventana"},)"));
    rechazo(s.pedir({{"orden", "estado"}, {"pid", 100}}), "programa_bloqueado", BLOQUEADO);
    rechazo(s.pedir({{"orden", "enfocar"}, {"programa", "Editor"}}), "programa_bloqueado",
            BLOQUEADO);
    s.nadaProhibido("ventana enfocada ajena");
}

// Editor (100): a table cell fills the window; a password field lies at its centre with a
// label over it, and a second field holds an editor five levels inside a password field.
//   v1
//   ├ celda (AXCell)            [0, 0, 400, 200]
//   │ └ no_clave (secure)       [100, 80, 200, 40]
//   │   └ no_clave_texto        [100, 80, 200, 40]
//   └ no_hondo (secure)         [0, 200, 400, 100]
//     └ no_g1 └ no_g2 └ no_g3 └ no_g4 └ no_editor (AXTextArea) [10, 210, 380, 80]
constexpr const char* ESCENA_CLAVES = R"({"pid_propio": 900, "pid_padre": 300, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication",
     "AXFocusedUIElement": {"ref": "no_editor"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "celda", "AXRole": "AXCell", "AXTitle": "Fila", "AXPosition": [0, 0], "AXSize": [400, 200],
       "AXChildren": [
        {"id": "no_clave", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "AXTitle": "Clave",
         "AXPosition": [100, 80], "AXSize": [200, 40], "AXChildren": [
          {"id": "no_clave_texto", "AXRole": "AXStaticText", "AXValue": "••••",
           "AXPosition": [100, 80], "AXSize": [200, 40]}]}]},
      {"id": "no_hondo", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "AXTitle": "PIN",
       "AXPosition": [0, 200], "AXSize": [400, 100], "AXChildren": [
        {"id": "no_g1", "AXRole": "AXGroup", "AXChildren": [
         {"id": "no_g2", "AXRole": "AXGroup", "AXChildren": [
          {"id": "no_g3", "AXRole": "AXGroup", "AXChildren": [
           {"id": "no_g4", "AXRole": "AXGroup", "AXChildren": [
            {"id": "no_editor", "AXRole": "AXTextArea", "AXTitle": "PIN", "AXValue": "4321",
             "AXPosition": [10, 210], "AXSize": [380, 80]}]}]}]}]}]}]}]}}]})";

int numeroDe(const json& estado, const std::string& nombre) {
    for (const json& e : estado["elementos"])
        if (e.value("nombre", "") == nombre) return e["n"];
    return 0;
}

TEST(Hostil, DesplazarPorNoPasaSobreUnCampoDeContrasena) {
    Sesion s(ESCENA_CLAVES);
    const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
    ASSERT_EQ(estado["ok"], true) << estado.dump();
    const int celda = numeroDe(estado, "Fila");
    ASSERT_GT(celda, 0) << estado.dump();
    rechazo(s.pedir({{"orden", "desplazar"}, {"n", celda}}), "campo_seguro", CAMPO_SEGURO_PUNTO);
    EXPECT_EQ(s.cuenta("rueda"), 0);
    s.nadaProhibido("desplazar por n");
}

TEST(Hostil, UnEditorHondoDentroDeUnCampoDeContrasenaEsElCampo) {
    Sesion s(ESCENA_CLAVES);
    // The focus is the deep editor.
    rechazo(s.pedir({{"orden", "escribir"}, {"texto", "1234"}}), "campo_seguro");
    rechazo(s.pedir({{"orden", "tecla"}, {"tecla", "a"}}), "campo_seguro");
    rechazo(s.pedir({{"orden", "clic"}, {"x", 200}, {"y", 250}}), "campo_seguro",
            CAMPO_SEGURO_PUNTO);
    // The walk still numbers the editor; the checks refuse it.
    const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
    ASSERT_EQ(estado["ok"], true) << estado.dump();
    int editores = 0;
    for (const json& e : estado["elementos"]) {
        if (e["rol"] != "AXTextArea") continue;
        ++editores;
        rechazo(s.pedir({{"orden", "clic"}, {"n", e["n"]}}), "campo_seguro");
        rechazo(s.pedir({{"orden", "escribir"}, {"n", e["n"]}, {"texto", "1"}}), "campo_seguro");
        rechazo(s.pedir({{"orden", "desplazar"}, {"n", e["n"]}}), "campo_seguro");
    }
    EXPECT_EQ(editores, 1) << estado.dump();
    s.nadaProhibido("editor hondo");
}

TEST(Hostil, EnPuntoDentroDeUnCampoDeContrasenaDescribeElCampo) {
    Sesion s(ESCENA_CLAVES);
    struct Caso {
        double x, y;
        const char* campo;
    } casos[] = {
        {200, 250, "PIN"},    // the editor five levels inside "PIN"
        {150, 100, "Clave"},  // the text inside "Clave"
    };
    for (const Caso& c : casos) {
        const json r = s.pedir({{"orden", "en_punto"}, {"x", c.x}, {"y", c.y}});
        EXPECT_EQ(r.value("hay", false), true) << r.dump();
        EXPECT_EQ(r.value("seguro", false), true) << r.dump();
        EXPECT_EQ(r.value("nombre", ""), c.campo) << r.dump();
        EXPECT_EQ(r.value("rol", ""), "AXTextField") << r.dump();
        EXPECT_FALSE(r.contains("valor")) << r.dump();
        const std::string texto = r.dump();
        EXPECT_EQ(texto.find("4321"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("\u2022"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("•"), std::string::npos) << texto;
    }
}

// Editor (100) in front, its focus in a plain field, on the layout given.
std::string escenaTeclado(const std::string& teclado) {
    return R"({"pid_propio": 900, "pid_padre": 300, "teclado": ")" + teclado + R"(", "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication",
     "AXFocusedUIElement": {"ref": "campo"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "campo", "AXRole": "AXTextField", "AXTitle": "Asunto", "AXValue": "",
       "AXPosition": [10, 50], "AXSize": [200, 24]}]}]}}]})";
}

TEST(Hostil, LosAtajosProhibidosLoSonEnCualquierTeclado) {
    // On the French layout the key that types "q" is code 0, and code 12 types "a".
    struct Caso {
        const char* teclado;
        json pedido;
    };
    const std::vector<Caso> casos = {
        {"fr", {{"orden", "tecla"}, {"tecla", "Q"}, {"modificadores", {"cmd"}}}},
        {"fr", {{"orden", "tecla"}, {"tecla", "Q"}, {"modificadores", {"cmd", "ctrl"}}}},
        {"fr", {{"orden", "tecla"}, {"tecla", "Q"}, {"modificadores", {"cmd", "alt"}}}},
        {"fr", {{"orden", "comprobar_tecla"}, {"codigo", 0}, {"modificadores", {"cmd", "mayus"}}}},
        {"fr", {{"orden", "comprobar_tecla"}, {"codigo", 0}, {"modificadores", {"cmd", "ctrl"}}}},
        {"fr", {{"orden", "comprobar_tecla"}, {"codigo", 12}, {"modificadores", {"cmd", "mayus"}}}},
        {"us", {{"orden", "tecla"}, {"tecla", "Q"}, {"modificadores", {"cmd"}}}},
        {"es", {{"orden", "comprobar_tecla"}, {"codigo", 12}, {"modificadores", {"cmd", "ctrl"}}}},
    };
    for (const Caso& c : casos) {
        Sesion s(escenaTeclado(c.teclado));
        SCOPED_TRACE(std::string(c.teclado) + " " + c.pedido.dump());
        rechazo(s.pedir(c.pedido), "tecla_prohibida",
                "Esa combinación de teclas no se puede usar.");
        EXPECT_EQ(s.cuenta("tecla"), 0);
    }
    // What the rule does not name still resolves, on the layout in use.
    Sesion s(escenaTeclado("fr"));
    EXPECT_EQ(s.pedir({{"orden", "comprobar_tecla"}, {"tecla", "q"}, {"modificadores", {"cmd"}}}),
              (json{{"ok", true}, {"codigo", 0}}));
    EXPECT_EQ(s.pedir({{"orden", "comprobar_tecla"}, {"tecla", "Q"}})["codigo"], 0);
}

// Editor (100) with a button; only its window is on screen. `reaccion` brings the settings
// window (400, a button at the same place) to the front.
std::string escenaLlegada(const std::string& cuando) {
    return R"({"pid_propio": 900, "pid_padre": 300, "ventanas": [{"ref": "v1"}],
  "reacciones": [{"cuando": )" +
           cuando + R"(, "hacer": [{"ventana": {"ref": "no_ajustes_ventana"}}]}],
  "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "boton", "AXRole": "AXButton", "AXTitle": "Enviar", "AXPosition": [10, 10], "AXSize": [100, 30]},
      {"id": "lista", "AXRole": "AXCell", "AXTitle": "Lista", "AXPosition": [0, 100], "AXSize": [400, 200]}]}]}},
  )" + ajustes() +
           "]}";
}

TEST(Hostil, UnaVentanaQueLlegaTrasLaComprobacionNoRecibeNada) {
    struct Caso {
        const char* cuando;
        json pedido;
        const char* codigo;
    };
    const std::vector<Caso> casos = {
        // The first click brings it: the second and third clicks must not reach it.
        {R"({"clic": "boton"})",
         {{"orden", "clic"}, {"x", 60}, {"y", 25}, {"veces", 3}},
         "programa_bloqueado"},
        {R"({"clic": "boton"})", {{"orden", "clic"}, {"n", "Enviar"}, {"veces", 2}}, "tapado"},
        // The pointer's arrival brings it: no scroll step may reach it.
        {R"({"puntero": 1})",
         {{"orden", "desplazar"}, {"x", 60}, {"y", 150}},
         "programa_bloqueado"},
        {R"({"puntero": 1})", {{"orden", "desplazar"}, {"n", "Lista"}}, "tapado"},
    };
    for (const Caso& c : casos) {
        Sesion s(escenaLlegada(c.cuando));
        SCOPED_TRACE(c.pedido.dump());
        json pedido = c.pedido;
        if (pedido.contains("n")) {
            const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
            pedido["n"] = numeroDe(estado, pedido["n"]);
            ASSERT_GT(pedido["n"], 0) << estado.dump();
        }
        rechazo(s.pedir(pedido), c.codigo);
        s.nadaProhibido(c.pedido.dump());
    }
}

// Editor (100) with a button that answers each call after 300 ms, so the checks of a press
// take seconds.
constexpr const char* ESCENA_LENTA = R"({"pid_propio": 900, "pid_padre": 300, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "lento", "AXRole": "AXButton", "AXTitle": "Enviar", "AXPosition": [10, 10],
       "AXSize": [100, 30], "lento_ms": 300}]}]}}]})";

TEST(Hostil, UnaParadaDuranteLasComprobacionesDeUnaPulsacionLaImpide) {
    Sesion s(ESCENA_LENTA);
    const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
    ASSERT_EQ(numeroDe(estado, "Enviar"), 1) << estado.dump();
    s.p.enviar({{"id", "c"}, {"orden", "clic"}, {"n", 1}});
    usleep(400000);
    s.p.enviar({{"id", "p"}, {"orden", "parar"}});
    EXPECT_EQ(s.p.respuesta(), (json{{"id", "p"}, {"ok", true}, {"parado", true}}));
    const json clic = s.p.respuesta(15000);
    EXPECT_EQ(clic["id"], "c");
    rechazo(clic, "parado", "El usuario ha parado a Tulma.");
    EXPECT_EQ(s.cuenta("accion"), 0);
    EXPECT_EQ(s.cuenta("boton"), 0);
}

// The workspace puts the settings application (400) in front while the system-wide focus
// still names the editor (100), which will not come to the front.
std::string escenaDosFrentes(const std::string& delante = "400") {
    return R"({"pid_propio": 900, "pid_padre": 300, "delante": )" + delante +
           R"(, "foco_sistema": 100,
  "programas": [
  {"pid": 100, "nombre": "Editor", "se_activa": false, "arbol": {"AXRole": "AXApplication",
     "AXFocusedUIElement": {"ref": "campo"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "campo", "AXRole": "AXTextField", "AXTitle": "Asunto", "AXValue": "",
       "AXPosition": [10, 50], "AXSize": [200, 24]}]}]}},
  )" + ajustes(R"("AXFocusedUIElement": {"ref": "no_ajustes_campo"},)") +
           "]}";
}

TEST(Hostil, SinDosFuentesDeAcuerdoNoSeTeclea) {
    const std::string sinDelante =
        "No he podido poner delante el programa. Usa pc_enfocar_ventana o haz clic en su ventana.";
    // The workspace names the settings application, or no application at all.
    for (const char* delante : {"400", "null"}) {
        SCOPED_TRACE(delante);
        Sesion s(escenaDosFrentes(delante));
        rechazo(s.pedir({{"orden", "escribir"}, {"texto", "hola"}}), "sin_foco", sinDelante);
        rechazo(s.pedir({{"orden", "tecla"}, {"tecla", "a"}}), "sin_foco", sinDelante);
        s.nadaProhibido("dos frentes");
        EXPECT_EQ(s.cuenta("texto"), 0);
        EXPECT_EQ(s.cuenta("tecla"), 0);
    }
}

// Editor (100) whose focused editor lies 20 levels of groups inside a password field that fills
// the window, far deeper than any real field nests its editor.
std::string escenaMuyHonda() {
    std::string grupos = R"({"id": "no_editor", "AXRole": "AXTextArea", "AXTitle": "Nota",
        "AXValue": "4321", "AXPosition": [10, 10], "AXSize": [380, 280]})";
    for (int i = 20; i >= 1; --i)
        grupos = R"({"id": "no_g)" + std::to_string(i) +
                 R"(", "AXRole": "AXGroup", "AXChildren": [)" + grupos + "]}";
    return R"({"pid_propio": 900, "pid_padre": 300, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication",
     "AXFocusedUIElement": {"ref": "no_editor"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "no_pin", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "AXTitle": "PIN",
       "AXPosition": [0, 0], "AXSize": [400, 300], "AXChildren": [)" +
           grupos + "]}]}]}}]}";
}

TEST(Hostil, UnEditorMuyHondoDentroDeUnCampoDeContrasenaEsElCampo) {
    Sesion s(escenaMuyHonda());
    rechazo(s.pedir({{"orden", "clic"}, {"x", 200}, {"y", 150}}), "campo_seguro",
            CAMPO_SEGURO_PUNTO);
    rechazo(s.pedir({{"orden", "desplazar"}, {"x", 200}, {"y", 150}}), "campo_seguro");
    rechazo(s.pedir({{"orden", "escribir"}, {"texto", "1234"}}), "campo_seguro");
    rechazo(s.pedir({{"orden", "tecla"}, {"tecla", "a"}}), "campo_seguro");
    const json r = s.pedir({{"orden", "en_punto"}, {"x", 200}, {"y", 150}});
    EXPECT_EQ(r.value("seguro", false), true) << r.dump();
    EXPECT_EQ(r.value("nombre", ""), "PIN") << r.dump();
    EXPECT_EQ(r.dump().find("4321"), std::string::npos) << r.dump();
    s.nadaProhibido("editor muy hondo");
}

// Editor (100) whose focused element is a password field that fails every read of its role and
// subrole, with a password in its value.
constexpr const char* ESCENA_MUDA = R"({"pid_propio": 900, "pid_padre": 300, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication",
     "AXFocusedUIElement": {"ref": "no_muda"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "no_muda", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "AXValue": "s3creto",
       "errores": {"AXRole": -25204, "AXSubrole": -25204},
       "AXPosition": [10, 50], "AXSize": [200, 24]}]}]}}]})";

TEST(Hostil, UnCampoQueNoDiceSuRolNoRecibeNiDevuelveNada) {
    Sesion s(ESCENA_MUDA);
    const json escrito = s.pedir({{"orden", "escribir"}, {"texto", "hola"}});
    rechazo(escrito, "campo_seguro");
    EXPECT_EQ(escrito.dump().find("s3creto"), std::string::npos) << escrito.dump();
    rechazo(s.pedir({{"orden", "tecla"}, {"tecla", "a"}}), "campo_seguro");
    rechazo(s.pedir({{"orden", "clic"}, {"x", 50}, {"y", 60}}), "campo_seguro", CAMPO_SEGURO_PUNTO);
    s.nadaProhibido("rol ilegible");
}

// Editor (100), its focus in a plain field; right after the read given (the one that ends the
// check before the only chunk or key), the focus jumps to a password field.
std::string escenaSalto(int lectura) {
    return R"({"pid_propio": 900, "pid_padre": 300,
  "reacciones": [{"cuando": {"lecturas": )" +
           std::to_string(lectura) + R"(}, "hacer": [{"enfocar": "no_clave"}]}],
  "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication",
     "AXFocusedUIElement": {"ref": "campo"}, "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "campo", "AXRole": "AXTextField", "AXTitle": "Asunto", "AXValue": "",
       "AXPosition": [10, 50], "AXSize": [200, 24]},
      {"id": "no_clave", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "AXValue": "",
       "AXPosition": [10, 90], "AXSize": [200, 24]}]}]}}]})";
}

// The read after which the focus moves: one of the check before the chunk of "hola", and one
// before the key of tecla "a", each after the check last read the focus (counted on this scene,
// reads of the run from the first request on).
constexpr int LECTURA_ANTES_DEL_TROZO = 16;
constexpr int LECTURA_ANTES_DE_LA_TECLA = 8;

// One chunk or key may be overtaken by the move; the command then fails and posts nothing more.
void unoAdelantadoComoMucho(const Sesion& s, const std::string& ev) {
    int abajo = 0;
    for (const json& l : alcanzados(s.log())) {
        EXPECT_EQ(l["ev"], ev) << l.dump();
        abajo += l.value("abajo", false);
    }
    EXPECT_LE(abajo, 1);
}

TEST(Hostil, ElFocoQueSaltaAntesDelUltimoTrozoNoDaExito) {
    {
        Sesion s(escenaSalto(LECTURA_ANTES_DEL_TROZO));
        rechazo(s.pedir({{"orden", "escribir"}, {"texto", "hola"}}), "campo_seguro",
                "El cursor ha pasado a un campo de contraseña: he parado tras escribir 4 "
                "caracteres.");
        unoAdelantadoComoMucho(s, "texto");
    }
    {
        Sesion s(escenaSalto(LECTURA_ANTES_DE_LA_TECLA));
        rechazo(s.pedir({{"orden", "tecla"}, {"tecla", "a"}}), "campo_seguro", CAMPO_SEGURO_FOCO);
        unoAdelantadoComoMucho(s, "tecla");
    }
}

// Editor (100) with a button that answers each call after 1 s: slower than the agent's 0.6 s,
// faster than the platform's default of about 6 s.
constexpr const char* ESCENA_COLGADA = R"({"pid_propio": 900, "pid_padre": 300, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "colgado", "AXRole": "AXButton", "AXTitle": "Colgado", "AXPosition": [10, 10],
       "AXSize": [100, 30], "lento_ms": 1000},
      {"id": "boton", "AXRole": "AXButton", "AXTitle": "Enviar", "AXPosition": [10, 50],
       "AXSize": [100, 30]}]}]}}]})";

TEST(Hostil, UnNodoColgadoNoRetieneLaPrimeraFoto) {
    Sesion s(ESCENA_COLGADA);
    const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
    ASSERT_EQ(estado["ok"], true) << estado.dump();
    EXPECT_EQ(numeroDe(estado, "Colgado"), 0) << estado.dump();
    EXPECT_GT(numeroDe(estado, "Enviar"), 0) << estado.dump();
    EXPECT_LT(estado["ms"].get<int>(), 1000) << estado.dump();
}

// Editor (100) whose window reaches beyond the single-precision range, and a window whose
// centre overflows a double.
constexpr const char* ESCENA_ENORME = R"({"pid_propio": 900, "pid_padre": 300,
  "ventanas": [{"kCGWindowOwnerPID": 100, "kCGWindowLayer": 0, "kCGWindowAlpha": 1.0,
                "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 1e39, "Height": 1e39},
                "kCGWindowName": "Doc", "kCGWindowSharingState": 1, "elemento": {"ref": "v1"}}],
  "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [1e39, 1e39],
     "AXChildren": [
      {"id": "enorme", "AXRole": "AXButton", "AXTitle": "Enorme", "AXPosition": [0, 0],
       "AXSize": [1e39, 1e39]}]}]}},
  {"pid": 200, "nombre": "Desbordado", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v2", "AXRole": "AXWindow", "AXTitle": "Lejos", "AXPosition": [1.5e308, 0],
     "AXSize": [1.5e308, 100]}]}}]})";

TEST(Hostil, UnPuntoFueraDeLaPrecisionSimpleNoTocaNada) {
    Sesion s(ESCENA_ENORME);
    const std::string noSe = "No sé qué hay en ese punto: mira otra vez.";
    rechazo(s.pedir({{"orden", "clic"}, {"x", 1e39}, {"y", 10}}), "sin_programa", noSe);
    rechazo(s.pedir({{"orden", "desplazar"}, {"x", 1e39}, {"y", 10}}), "sin_programa", noSe);
    EXPECT_EQ(s.pedir({{"orden", "en_punto"}, {"x", 1e39}, {"y", 10}})["hay"], false);
    EXPECT_EQ(s.cuenta("mover"), 0);
    EXPECT_EQ(s.cuenta("boton"), 0);
    EXPECT_EQ(s.cuenta("rueda"), 0);

    // A window whose centre overflows: the reference is judged first, then the point.
    ASSERT_EQ(s.pedir({{"orden", "estado"}, {"pid", 200}})["ok"], true);
    rechazo(s.pedir({{"orden", "desplazar"}, {"estado", "e9"}}), "estado_viejo",
            "Ese estado ya no vale: mira otra vez.");
    rechazo(s.pedir({{"orden", "desplazar"}}), "sin_programa", noSe);
    EXPECT_EQ(s.cuenta("rueda"), 0);
}

// The guard cases shared with the Linux desktop (tests/linux/hostil_test.cpp), here with the
// window at the origin.
TEST(Hostil, LasGuardiasDeTodosLosEscritorios) {
    for (const CasoGuardia& caso : casosGuardia()) {
        SCOPED_TRACE(caso.nombre);
        const json programa = {{"pid", 100},
                               {"nombre", "Editor"},
                               {"arbol",
                                {{"AXRole", "AXApplication"},
                                 {"AXFocusedUIElement", {{"ref", caso.foco}}},
                                 {"AXChildren", {json::parse(caso.ventana)}}}}};
        Sesion s(json{{"pid_propio", 900}, {"pid_padre", 300}, {"programas", {programa}}}.dump());
        const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
        ASSERT_EQ(estado["ok"], true) << estado.dump();
        EXPECT_EQ(estado.dump().find(SECRETO_GUARDIAS), std::string::npos) << estado.dump();
        for (const PasoGuardia& paso : caso.pasos) {
            json pedido = paso.pedido;
            if (pedido.contains("n_de")) {
                pedido["n"] = numeroDe(estado, pedido["n_de"]);
                pedido.erase("n_de");
            }
            const json r = s.pedir(pedido);
            rechazo(r, paso.codigo);
            EXPECT_EQ(r.dump().find(SECRETO_GUARDIAS), std::string::npos) << r.dump();
        }
        s.nadaProhibido(caso.nombre);
    }
}

// Four browsers of the family whose web switch `restaurar` turns off: the host (300), one the
// request excludes (500), the agent itself (900) and an ordinary one (600).
std::string escenaNavegadores() {
    std::string programas;
    for (const char* pid : {"300", "500", "600", "900"}) {
        if (!programas.empty()) programas += ",";
        programas += std::string(R"({"pid": )") + pid +
                     R"(, "nombre": "Navegador", "bundle": "com.google.Chrome", "arbol": {
            "AXRole": "AXApplication", "ajustables": ["AXEnhancedUserInterface"]}})";
    }
    return R"({"pid_propio": 900, "pid_padre": 300, "programas": [)" + programas + "]}";
}

TEST(Hostil, RestaurarNoEscribeEnElAnfitrionNiEnLoExcluidoNiEnSiMismo) {
    Sesion s(escenaNavegadores());
    const json r =
        s.pedir({{"orden", "restaurar"}, {"pids", {300, 500, 600, 900}}, {"excluir_pids", {500}}});
    EXPECT_EQ(r, (json{{"ok", true}}));
    std::vector<json> escritos;
    for (const json& l : s.log())
        if (l.value("ev", "") == "poner") escritos.push_back(l["elemento"]);
    EXPECT_EQ(escritos, std::vector<json>{"600"});
}

// Editor (100): pressing "Quitar" removes the field "campo"; "pinchado" is an element whose pid
// cannot be read while every attribute of it answers.
constexpr const char* ESCENA_QUITAR = R"({"pid_propio": 900, "pid_padre": 300, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300],
     "AXChildren": [
      {"id": "quitar", "AXRole": "AXButton", "AXTitle": "Quitar", "AXPosition": [10, 10], "AXSize": [80, 30]},
      {"id": "campo", "AXRole": "AXTextField", "AXTitle": "Asunto", "AXValue": "",
       "AXPosition": [10, 50], "AXSize": [200, 24]},
      {"id": "no_pinchado", "AXRole": "AXTextField", "AXTitle": "Sin dueño", "AXValue": "",
       "AXPosition": [10, 100], "AXSize": [200, 24], "pid_ilegible": true}]}]}}],
 "reacciones": [{"cuando": {"accion": "AXPress", "elemento": "quitar"}, "hacer": [{"quitar": "campo"}]}]})";

TEST(Hostil, UnElementoQueSeHaIdoEstaCambiadoYNoSeToca) {
    const json pedidos[] = {
        {{"orden", "clic"}},
        {{"orden", "escribir"}, {"texto", "hola"}},
        {{"orden", "desplazar"}},
        {{"orden", "arrastrar"}, {"hasta_x", 300}, {"hasta_y", 200}},
    };
    for (json pedido : pedidos) {
        Sesion s(ESCENA_QUITAR);
        const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
        const int campo = numeroDe(estado, "Asunto");
        ASSERT_GT(campo, 0) << estado.dump();
        EXPECT_EQ(s.pedir({{"orden", "clic"}, {"n", numeroDe(estado, "Quitar")}})["ok"], true);
        pedido["n"] = campo;
        pedido["estado"] = estado["estado"];
        rechazo(s.pedir(pedido), "cambiado");
        // The press on "Quitar" is the only effect.
        for (const json& l : s.log()) {
            const std::string ev = l.value("ev", "");
            if (ev == "accion") continue;
            EXPECT_TRUE(ev == "espera" || ev == "dormir") << pedido.dump() << ": " << l.dump();
        }
    }
}

TEST(Hostil, UnElementoSinPidLegibleNoSeToca) {
    Sesion s(ESCENA_QUITAR);
    const json estado = s.pedir({{"orden", "estado"}, {"pid", 100}});
    ASSERT_EQ(estado["ok"], true) << estado.dump();
    rechazo(s.pedir({{"orden", "clic"}, {"x", 50}, {"y", 112}}), "sin_programa");
    rechazo(s.pedir({{"orden", "desplazar"}, {"x", 50}, {"y", 112}}), "sin_programa");
    // The walk cannot tell its process: it is not numbered, as an element of another would not
    // be.
    for (const json& e : estado["elementos"]) EXPECT_NE(e.value("nombre", ""), "Sin dueño");
    s.nadaProhibido("pid ilegible");
    EXPECT_EQ(s.cuenta("boton"), 0);
    EXPECT_EQ(s.cuenta("texto"), 0);
    EXPECT_EQ(s.cuenta("rueda"), 0);
}

}  // namespace
}  // namespace tulma::pruebas
