// The window list and activation: derived and given lists, the layer rule, raising,
// minimizing, and applications that come forward late or never.

#include <gtest/gtest.h>

#include "cargar.h"

namespace tulma {
namespace {

// Three applications; 2 has two windows, 3 owns a floating panel (layer 3).
const char* ESCENA = R"({
  "programas": [
    {"pid": 1, "nombre": "Uno", "arbol": {"AXChildren": [
      {"id": "w1", "AXRole": "AXWindow", "AXTitle": "Uno", "AXPosition": [0, 0], "AXSize": [500, 400]}]}},
    {"pid": 2, "nombre": "Dos", "se_activa": false, "arbol": {"AXChildren": [
      {"id": "w2a", "AXRole": "AXWindow", "AXTitle": "Dos A", "AXPosition": [100, 100], "AXSize": [500, 400]},
      {"id": "w2b", "AXRole": "AXWindow", "AXTitle": "Dos B", "AXPosition": [200, 200], "AXSize": [300, 300]},
      {"id": "w2c", "AXRole": "AXWindow", "AXTitle": "Oculta", "AXMinimized": true, "AXPosition": [0, 0], "AXSize": [10, 10]}]}},
    {"pid": 3, "nombre": "Tres", "se_activa": 100, "arbol": {"AXChildren": [
      {"id": "w3", "AXRole": "AXWindow", "AXTitle": "Tres", "AXPosition": [50, 50], "AXSize": [400, 300]},
      {"id": "panel", "AXRole": "AXWindow", "AXTitle": "Panel", "AXPosition": [0, 0], "AXSize": [100, 100]}]}}
  ],
  "delante": 2
})";

std::vector<std::string> nombres(Plataforma& p) {
    std::vector<std::string> v;
    const auto lista = p.listaVentanas();
    for (const auto& w : lista.value()) v.push_back(w.titulo.value_or("?"));
    return v;
}

using Lista = std::vector<std::string>;

TEST(Ventanas, ListaDerivadaConLaDelanteraPrimero) {
    auto e = cargar(ESCENA);
    EXPECT_EQ(nombres(*e), (Lista{"Dos A", "Dos B", "Uno", "Tres", "Panel"}));
    const VentanaSistema w = e->listaVentanas().value()[0];
    EXPECT_EQ(w.dueno, 2);
    EXPECT_EQ(w.capa, 0);
    EXPECT_EQ(w.alfa, 1.0);
    EXPECT_EQ(w.compartir, 1);
    EXPECT_EQ(w.limites, (Rect{100, 100, 500, 400}));
    EXPECT_TRUE(w.conTamano);
    EXPECT_TRUE(w.enPantalla);
}

// A given entry keeps what it says: a key of the wrong type, like a missing one, gives an absent
// field, and a key the agent does not read is accepted.
TEST(Ventanas, ListaDadaSeQuedaComoEsta) {
    auto e = cargar(R"({
      "programas": [{"pid": 1, "arbol": {"AXChildren": [
        {"id": "w", "AXRole": "AXWindow", "AXTitle": "W", "AXPosition": [0, 0], "AXSize": [10, 20]}]}}],
      "ventanas": [
        {"kCGWindowOwnerPID": "1", "kCGWindowBounds": {"X": 1, "Width": 5}, "kCGWindowNumber": 9},
        {"kCGWindowOwnerPID": 7, "kCGWindowLayer": 1.5, "kCGWindowAlpha": 0, "kCGWindowName": 3,
         "kCGWindowSharingState": 0, "kCGWindowBounds": {"X": 1, "Y": 2, "Width": 3, "Height": 4}},
        {"ref": "w"}
      ]})");
    const auto l = e->listaVentanas().value();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_FALSE(l[0].dueno);
    EXPECT_FALSE(l[0].capa);
    EXPECT_FALSE(l[0].alfa);
    EXPECT_FALSE(l[0].titulo);
    EXPECT_FALSE(l[0].compartir);
    EXPECT_EQ(l[0].limites, (Rect{1, 0, 5, 0}));
    EXPECT_FALSE(l[0].conTamano);
    EXPECT_EQ(l[1].dueno, 7);
    EXPECT_FALSE(l[1].capa);
    EXPECT_EQ(l[1].alfa, 0.0);  // an integer alpha is the same number
    EXPECT_FALSE(l[1].titulo);
    EXPECT_EQ(l[1].compartir, 0);
    EXPECT_EQ(l[1].limites, (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(l[1].conTamano);
    EXPECT_EQ(l[2].titulo, "W");
    EXPECT_EQ(l[2].limites.alto, 20.0);
}

TEST(Ventanas, ActivarRespetaLasCapas) {
    auto e = cargar(R"({
      "programas": [
        {"pid": 1, "arbol": {"AXChildren": [{"id": "a", "AXRole": "AXWindow", "AXTitle": "A", "AXPosition": [0, 0], "AXSize": [9, 9]}]}},
        {"pid": 2, "arbol": {"AXChildren": [
          {"id": "b1", "AXRole": "AXWindow", "AXTitle": "B1", "AXPosition": [0, 0], "AXSize": [9, 9]},
          {"id": "b2", "AXRole": "AXWindow", "AXTitle": "B2", "AXPosition": [0, 0], "AXSize": [9, 9]}]}}],
      "ventanas": [
        {"kCGWindowOwnerPID": 9, "kCGWindowLayer": 3, "kCGWindowName": "Flotante"},
        {"ref": "a"}, {"ref": "b1"},
        {"kCGWindowName": "B2", "elemento": {"ref": "b2"}},
        {"kCGWindowOwnerPID": 9, "kCGWindowLayer": -1, "kCGWindowName": "Fondo"}
      ]})");
    // B2's entry names no owner: it is still program 2's window, linked to it.
    e->activarAplicacion(2, OpcionActivacion::IgnorandoOtras);
    EXPECT_EQ(nombres(*e), (Lista{"Flotante", "B1", "B2", "A", "Fondo"}));
    EXPECT_EQ(e->aplicacionDelante()->pid, 2);
    EXPECT_EQ(e->registroParaPruebas().back(), R"({"ev":"activar","pid":2,"opciones":2})");
    // AXRaise brings one window forward, still under the floating one.
    EXPECT_EQ(e->realizarAccion(e->elementoParaPruebas("b2"), "AXRaise"), 0);
    EXPECT_EQ(nombres(*e), (Lista{"Flotante", "B2", "B1", "A", "Fondo"}));
}

TEST(Ventanas, SeActivaFalsoYRetrasado) {
    auto e = cargar(ESCENA);
    e->activarAplicacion(1, OpcionActivacion::IgnorandoOtras);
    EXPECT_EQ(e->aplicacionDelante()->pid, 1);
    e->activarAplicacion(2, OpcionActivacion::IgnorandoOtras);  // se_activa false
    EXPECT_EQ(e->aplicacionDelante()->pid, 1);
    EXPECT_EQ(
        e->ponerAtributo(e->crearElementoAplicacion(2), "AXFrontmost", Valor::deBooleano(true)), 0);
    EXPECT_EQ(e->aplicacionDelante()->pid, 1);

    e->activarAplicacion(3, OpcionActivacion::Normal);  // comes forward 100 ms later
    EXPECT_EQ(e->aplicacionDelante()->pid, 1);
    e->dormirMicros(60000);
    EXPECT_EQ(e->aplicacionDelante()->pid, 1);
    e->dormirMicros(40000);
    EXPECT_EQ(e->aplicacionDelante()->pid, 3);
    Valor v;
    e->copiarAtributo(e->crearElementoSistema(), "AXFocusedApplication", v);
    EXPECT_EQ(v.elemento, e->crearElementoAplicacion(3));
    EXPECT_EQ(nombres(*e)[0], "Tres");
}

TEST(Ventanas, MinimizarSacaYDevuelveAlFrente) {
    auto e = cargar(ESCENA);
    const Elemento w1 = e->elementoParaPruebas("w1");
    EXPECT_EQ(e->ponerAtributo(w1, "AXMinimized", Valor::deBooleano(true)), 0);
    EXPECT_EQ(nombres(*e), (Lista{"Dos A", "Dos B", "Tres", "Panel"}));
    Valor v;
    e->copiarAtributo(w1, "AXMinimized", v);
    EXPECT_TRUE(v.booleano);
    EXPECT_EQ(e->ponerAtributo(w1, "AXMinimized", Valor::deBooleano(false)), 0);
    EXPECT_EQ(nombres(*e), (Lista{"Uno", "Dos A", "Dos B", "Tres", "Panel"}));
    // Minimized in the scene: off the list until un-minimized.
    EXPECT_EQ(
        e->ponerAtributo(e->elementoParaPruebas("w2c"), "AXMinimized", Valor::deBooleano(false)),
        0);
    EXPECT_EQ(nombres(*e)[0], "Oculta");
    EXPECT_EQ(e->ponerAtributo(w1, "AXTitle", Valor::deCadena("x")), -25205);
    // Minimized in the scene but listed by it: its own entry comes forward, no second one.
    auto dada = cargar(R"({"programas": [{"pid": 1, "arbol": {"AXChildren": [
        {"id": "a", "AXRole": "AXWindow", "AXTitle": "A"},
        {"id": "m", "AXRole": "AXWindow", "AXTitle": "M", "AXMinimized": true}]}}],
      "ventanas": [{"ref": "a"}, {"ref": "m"}]})");
    EXPECT_EQ(dada->ponerAtributo(dada->elementoParaPruebas("m"), "AXMinimized",
                                  Valor::deBooleano(false)),
              0);
    EXPECT_EQ(nombres(*dada), (Lista{"M", "A"}));
}

TEST(Ventanas, ClicActivaAunqueElProgramaNoSeDejeActivar) {
    auto e = cargar(ESCENA);
    Evento arriba;
    arriba.raton = TipoRaton::IzquierdoArriba;
    arriba.punto = {20, 20};
    e->publicarEvento(arriba);
    EXPECT_EQ(e->aplicacionDelante()->pid, 1);
    arriba.punto = {450, 450};  // Dos A, whose program refuses activation requests
    e->publicarEvento(arriba);
    EXPECT_EQ(e->aplicacionDelante()->pid, 2);
    EXPECT_EQ(nombres(*e), (Lista{"Dos A", "Dos B", "Uno", "Tres", "Panel"}));
}

// With the front application frozen as AppKit's is, the workspace catches up with the desktop
// only at a turn of the main loop: before each job and in a sleep that turns the loop, never
// in a plain sleep or a delayed activation coming due. The accessibility reads stay live, and
// keys go to the application really in front.
TEST(Ventanas, DelanteCongeladoCambiaSoloConUnaVueltaDelBucle) {
    std::string texto = ESCENA;
    texto.insert(texto.rfind('}'), R"(, "delante_congelado": true)");
    auto e = cargar(texto);
    const auto delante = [&] { return e->aplicacionDelante().value().pid; };
    const auto focoSistema = [&] {
        Valor v;
        e->copiarAtributo(e->crearElementoSistema(), "AXFocusedApplication", v);
        Pid pid = 0;
        e->pidDeElemento(v.elemento, pid);
        return pid;
    };
    e->activarAplicacion(1, OpcionActivacion::IgnorandoOtras);
    EXPECT_EQ(focoSistema(), 1);
    EXPECT_EQ(delante(), 2);
    e->dormirMicros(20000);
    EXPECT_EQ(delante(), 2);
    e->dormirGirandoBucle(20000);
    EXPECT_EQ(delante(), 1);

    e->activarAplicacion(3, OpcionActivacion::Normal);  // comes forward 100 ms later
    e->dormirMicros(100000);
    EXPECT_EQ(focoSistema(), 3);
    EXPECT_EQ(delante(), 1);
    std::vector<Pid> vistos;
    e->encolarEnPrincipal([&] { vistos.push_back(delante()); });
    e->encolarEnPrincipal([&] {
        e->ponerAtributo(e->crearElementoAplicacion(1), "AXFrontmost", Valor::deBooleano(true));
        vistos.push_back(delante());
    });
    e->encolarEnPrincipal([&] { vistos.push_back(delante()); });
    EXPECT_EQ(e->ejecutarPendientesParaPruebas(), 3u);
    EXPECT_EQ(vistos, (std::vector<Pid>{3, 3, 1}));

    // Keys reach the focused element of the application really in front.
    auto campos = cargar(R"({"delante_congelado": true, "programas": [
      {"pid": 1, "arbol": {"AXFrontmost": true, "AXFocusedUIElement": {"ref": "c1"},
        "AXChildren": [{"id": "c1", "AXRole": "AXTextField", "AXValue": ""}]}},
      {"pid": 2, "arbol": {"AXFrontmost": false, "AXFocusedUIElement": {"ref": "c2"},
        "AXChildren": [{"id": "c2", "AXRole": "AXTextField", "AXValue": ""}]}}]})");
    campos->activarAplicacion(2, OpcionActivacion::Normal);
    EXPECT_EQ(campos->aplicacionDelante()->pid, 1);
    Valor frontal;
    campos->copiarAtributo(campos->crearElementoAplicacion(2), "AXFrontmost", frontal);
    EXPECT_TRUE(frontal.booleano);
    Evento letra;
    letra.clase = Evento::Clase::Texto;
    letra.texto = u"x";
    campos->publicarEvento(letra);
    Valor v;
    campos->copiarAtributo(campos->elementoParaPruebas("c2"), "AXValue", v);
    EXPECT_EQ(v.texto, "x");
}

}  // namespace
}  // namespace tulma
