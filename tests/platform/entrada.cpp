// Posted events and what they do to the desktop, and the log lines they leave.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cargar.h"

namespace tulma {
namespace {

// app 5 (front), focus in "campo"
// └─ ventana [0,0,600,400]
//    ├─ campo [10,10,200,24] "abc"
//    │  └─ dentro [12,12,50,20] (static text inside the field)
//    ├─ area [10,50,300,100] (AXTextArea)
//    ├─ boton [400,10,80,30]
//    └─ casilla [10,250,100,20] value 0
// app 6 behind: ventana6 [0,0,1000,800]
const char* ESCENA = R"({
  "programas": [
    {"pid": 5, "arbol": {"AXRole": "AXApplication", "AXFocusedUIElement": {"ref": "campo"}, "AXChildren": [
      {"id": "ventana", "AXRole": "AXWindow", "AXPosition": [0, 0], "AXSize": [600, 400], "AXChildren": [
        {"id": "campo", "AXRole": "AXTextField", "AXValue": "abc", "AXFocused": true,
         "AXPosition": [10, 10], "AXSize": [200, 24], "AXChildren": [
          {"id": "dentro", "AXRole": "AXStaticText", "AXPosition": [12, 12], "AXSize": [50, 20]}]},
        {"id": "area", "AXRole": "AXTextArea", "AXPosition": [10, 50], "AXSize": [300, 100]},
        {"id": "boton", "AXRole": "AXButton", "AXPosition": [400, 10], "AXSize": [80, 30]},
        {"id": "casilla", "AXRole": "AXCheckBox", "AXValue": 0, "AXPosition": [10, 250], "AXSize": [100, 20]}
      ]}]}},
    {"pid": 6, "arbol": {"AXRole": "AXApplication", "AXChildren": [
      {"id": "ventana6", "AXRole": "AXWindow", "AXPosition": [0, 0], "AXSize": [1000, 800], "AXChildren": [
        {"AXRole": "AXGroup", "AXChildren": [{"AXRole": "AXButton", "AXPosition": [700, 500], "AXSize": [50, 50]}]}]}]}}
  ]
})";

Evento raton(TipoRaton tipo, double x, double y) {
    Evento ev;
    ev.clase = Evento::Clase::Raton;
    ev.raton = tipo;
    ev.punto = {x, y};
    return ev;
}

void clic(Plataforma& p, double x, double y) {
    auto abajo = raton(TipoRaton::IzquierdoAbajo, x, y),
         arriba = raton(TipoRaton::IzquierdoArriba, x, y);
    abajo.estadoClic = arriba.estadoClic = 1;
    p.publicarEvento(abajo);
    p.publicarEvento(arriba);
}

Evento tecla(std::uint16_t codigo, std::uint64_t banderas = 0, bool abajo = true) {
    Evento ev;
    ev.clase = Evento::Clase::Tecla;
    ev.codigo = codigo;
    ev.abajo = abajo;
    ev.banderas = banderas;
    return ev;
}

void pulsar(Plataforma& p, std::uint16_t codigo, std::uint64_t banderas = 0) {
    p.publicarEvento(tecla(codigo, banderas, true));
    p.publicarEvento(tecla(codigo, banderas, false));
}

void escribir(Plataforma& p, const std::u16string& texto) {
    Evento ev;
    ev.clase = Evento::Clase::Texto;
    ev.texto = texto;
    p.publicarEvento(ev);
    ev.abajo = false;
    p.publicarEvento(ev);
}

std::string valor(EscritorioSimulado& e, const std::string& id, const char* atributo = "AXValue") {
    Valor v;
    if (e.copiarAtributo(e.elementoParaPruebas(id), atributo, v) != 0) return "(falta)";
    if (v.tipo == TipoValor::Numero) return std::to_string(static_cast<int>(v.numero));
    if (v.tipo == TipoValor::Booleano) return v.booleano ? "true" : "false";
    return v.texto;
}

Elemento foco(EscritorioSimulado& e, Pid pid) {
    Valor v;
    e.copiarAtributo(e.crearElementoAplicacion(pid), "AXFocusedUIElement", v);
    return v.elemento;
}

TEST(Entrada, ClicEnfocaElCampoOSuAntepasado) {
    struct Caso {
        double x, y;
        const char* foco;
    };
    const Caso casos[] = {
        {100, 100, "area"},
        {20, 20, "campo"},   // the static text inside the field: its field takes the focus
        {420, 20, "campo"},  // a button does not take it: the focus stays
    };
    for (const auto& c : casos) {
        auto e = cargar(ESCENA);
        clic(*e, c.x, c.y);
        EXPECT_EQ(foco(*e, 5), e->elementoParaPruebas(c.foco)) << c.x << "," << c.y;
        EXPECT_EQ(valor(*e, c.foco, "AXFocused"), "true");
    }
    auto e = cargar(ESCENA);
    clic(*e, 100, 100);
    EXPECT_EQ(valor(*e, "campo", "AXFocused"), "false");
    // A click on the window behind brings its program forward.
    clic(*e, 800, 600);
    EXPECT_EQ(e->aplicacionDelante()->pid, 6);
    EXPECT_EQ(e->listaVentanas().value()[0].dueno, 6);
}

TEST(Entrada, EscrituraDeFoco) {
    auto e = cargar(ESCENA);
    EXPECT_EQ(
        e->ponerAtributo(e->elementoParaPruebas("area"), "AXFocused", Valor::deBooleano(true)), 0);
    EXPECT_EQ(foco(*e, 5), e->elementoParaPruebas("area"));
    EXPECT_EQ(valor(*e, "campo", "AXFocused"), "false");
    EXPECT_EQ(
        e->ponerAtributo(e->elementoParaPruebas("boton"), "AXFocused", Valor::deBooleano(true)),
        -25205);
    EXPECT_EQ(foco(*e, 5), e->elementoParaPruebas("area"));
}

TEST(Entrada, TextoYTeclasEnElCampoConFoco) {
    auto e = cargar(ESCENA);
    escribir(*e, u"de");
    EXPECT_EQ(valor(*e, "campo"), "abcde");
    pulsar(*e, 51);
    EXPECT_EQ(valor(*e, "campo"), "abcd");
    pulsar(*e, 0, 0x100000);  // ⌘A
    escribir(*e, u"ñú");
    EXPECT_EQ(valor(*e, "campo"), "ñú");
    pulsar(*e, 51);
    EXPECT_EQ(valor(*e, "campo"), "ñ");
    pulsar(*e, 0, 0x100000);
    pulsar(*e, 51);
    EXPECT_EQ(valor(*e, "campo"), "");
    pulsar(*e, 36);  // Return adds nothing to a one-line field
    EXPECT_EQ(valor(*e, "campo"), "");
    // One event carries at most 20 UTF-16 units.
    escribir(*e, u"0123456789abcdefghijKLMN");
    EXPECT_EQ(valor(*e, "campo"), "0123456789abcdefghij");
    EXPECT_EQ(
        e->registroParaPruebas()[e->registroParaPruebas().size() - 2],
        R"({"ev":"texto","abajo":true,"texto":"0123456789abcdefghij","unidades":20,"destino":"campo"})");

    e->ponerAtributo(e->elementoParaPruebas("area"), "AXFocused", Valor::deBooleano(true));
    escribir(*e, u"uno");
    pulsar(*e, 36);
    escribir(*e, u"dos");
    pulsar(*e, 76);
    EXPECT_EQ(valor(*e, "area"), "uno\ndos\n");
}

TEST(Entrada, SeleccionarTodoSigueLaDisposicion) {
    // On the French layout "a" is key 12; ⌘ plus key 0 ("q") selects nothing.
    auto e = cargar(std::string(ESCENA).insert(1, R"("teclado": "fr", )"));
    pulsar(*e, 0, 0x100000);
    escribir(*e, u"x");
    EXPECT_EQ(valor(*e, "campo"), "abcx");
    pulsar(*e, 12, 0x100000);
    escribir(*e, u"y");
    EXPECT_EQ(valor(*e, "campo"), "y");
    // A layout on which no key types "a" has no select-all key.
    e = cargar(std::string(ESCENA).insert(1, R"("teclado": {"teclas": {"0": ["q", "Q"]}}, )"));
    pulsar(*e, 0, 0x100000);
    escribir(*e, u"x");
    EXPECT_EQ(valor(*e, "campo"), "abcx");
}

TEST(Entrada, CasillaCambiaConPulsar) {
    auto e = cargar(ESCENA);
    EXPECT_EQ(e->realizarAccion(e->elementoParaPruebas("casilla"), "AXPress"), 0);
    EXPECT_EQ(valor(*e, "casilla"), "1");
    EXPECT_EQ(e->realizarAccion(e->elementoParaPruebas("casilla"), "AXPress"), 0);
    EXPECT_EQ(valor(*e, "casilla"), "0");
}

TEST(Entrada, LineasDelRegistro) {
    OpcionesEscritorio o;
    o.relojVirtual = true;
    o.rutaRegistro = testing::TempDir() + "registro_entrada.jsonl";
    std::remove(o.rutaRegistro.c_str());
    auto e = EscritorioSimulado::desdeTexto(ESCENA, "escena.json", o);
    e->publicarEvento(raton(TipoRaton::Mover, 20.5, 20));
    e->publicarEvento(raton(TipoRaton::ArrastrarIzquierdo, 20.5, 20));
    auto b = raton(TipoRaton::IzquierdoAbajo, 100, 100);
    b.estadoClic = 2;
    b.banderas = 0x20000;
    e->publicarEvento(b);
    auto d = raton(TipoRaton::DerechoArriba, 2000, 2000);
    d.estadoClic = 1;
    e->publicarEvento(d);
    e->publicarEvento(tecla(36, 0x100000, false));
    Evento r;
    r.clase = Evento::Clase::Rueda;
    r.punto = {720, 520};
    r.rueda1 = -3;
    e->publicarEvento(r);
    e->realizarAccion(e->elementoParaPruebas("boton"), "AXPress");
    e->ponerAtributo(e->elementoParaPruebas("campo"), "AXValue", Valor::deCadena("x"));
    e->ponerAtributo(e->elementoParaPruebas("boton"), "AXValue", Valor::deNumero(2.5));
    e->activarAplicacion(6, OpcionActivacion::IgnorandoOtras);
    e->ponerEsperaMensajes(e->crearElementoAplicacion(6), 0.6f);
    e->ponerEsperaMensajes(e->crearElementoSistema(), 0.6f);
    e->dormirMicros(45000);
    const std::vector<std::string> esperadas = {
        R"({"ev":"mover","punto":[20.5,20],"destino":"dentro"})",
        R"({"ev":"arrastrar","punto":[20.5,20],"destino":"dentro"})",
        R"({"ev":"boton","tipo":1,"boton":0,"clics":2,"banderas":131072,"punto":[100,100],"destino":"area"})",
        R"({"ev":"boton","tipo":4,"boton":1,"clics":1,"banderas":0,"punto":[2000,2000],"destino":null})",
        R"({"ev":"tecla","codigo":36,"abajo":false,"banderas":1048576,"destino":"campo"})",
        R"({"ev":"rueda","r1":-3,"r2":0,"punto":[720,520],"destino":"6/0/0/0"})",
        R"({"ev":"accion","elemento":"boton","accion":"AXPress","error":0})",
        R"({"ev":"poner","elemento":"campo","atributo":"AXValue","valor":"x","error":0})",
        R"({"ev":"poner","elemento":"boton","atributo":"AXValue","valor":2.5,"error":-25205})",
        R"({"ev":"activar","pid":6,"opciones":2})",
        R"({"ev":"espera","elemento":"6","s":0.6})",
        R"({"ev":"espera","elemento":"sistema","s":0.6})",
        R"({"ev":"dormir","us":45000})",
    };
    EXPECT_EQ(e->registroParaPruebas(), esperadas);
    std::ifstream archivo(o.rutaRegistro);
    std::vector<std::string> leidas;
    for (std::string l; std::getline(archivo, l);) leidas.push_back(l);
    EXPECT_EQ(leidas, esperadas);
    EXPECT_EQ(e->relojMs(), 45.0);
}

// An element without an id is named by its index in its parent's AXChildren, references
// among the nodes counted.
TEST(Entrada, RutaPorLosIndicesDeAXChildren) {
    auto e = cargar(R"({"programas": [{"pid": 3, "arbol": {"AXChildren": [
      {"id": "w", "AXRole": "AXWindow", "AXChildren": [{"ref": "w"}, {"AXRole": "AXButton"}]}]}}]})");
    Valor hijos;
    ASSERT_EQ(e->copiarAtributo(e->elementoParaPruebas("w"), "AXChildren", hijos), 0);
    ASSERT_EQ(hijos.lista.size(), 2u);
    e->realizarAccion(hijos.lista[1].elemento, "AXPress");
    EXPECT_EQ(e->registroParaPruebas().back(),
              R"({"ev":"accion","elemento":"3/0/1","accion":"AXPress","error":0})");
}

TEST(Entrada, DestinoDeTeclasEsElFocoDelProgramaDelante) {
    auto e = cargar(R"({"programas": [{"pid": 1}], "delante": null})");
    pulsar(*e, 0);
    EXPECT_EQ(e->registroParaPruebas()[0],
              R"({"ev":"tecla","codigo":0,"abajo":true,"banderas":0,"destino":null})");
}

// A scroll area 100 points high holding nine rows of 20 (0..180), with a button above the rows'
// first place once they have moved: the wheel moves the rows, never past the content's ends,
// and a row scrolled out of the area is no longer hit there.
TEST(Entrada, LaRuedaMueveElContenidoDeUnAreaDesplazable) {
    std::string filas;
    for (int i = 0; i < 9; ++i)
        filas += std::string(i ? "," : "") + R"({"id": "f)" + std::to_string(i) +
                 R"(", "AXRole": "AXRow", "AXPosition": [0, )" + std::to_string(100 + 20 * i) +
                 R"(], "AXSize": [300, 20]})";
    auto e = cargar(R"({"programas": [{"pid": 7, "arbol": {"AXChildren": [
      {"id": "w", "AXRole": "AXWindow", "AXPosition": [0, 0], "AXSize": [400, 400], "AXChildren": [
        {"id": "encima", "AXRole": "AXButton", "AXPosition": [0, 0], "AXSize": [300, 100]},
        {"id": "lista", "AXRole": "AXScrollArea", "desplazable": 10,
         "AXPosition": [0, 100], "AXSize": [300, 100], "AXChildren": [)" +
                    filas + "]}]}]}}]}");
    const auto en = [&](double x, double y) {
        Elemento hallado;
        if (e->elementoEnPosicion(e->crearElementoSistema(), static_cast<float>(x),
                                  static_cast<float>(y), hallado) != 0)
            return Elemento();
        return hallado;
    };
    const auto y = [&](const char* id) {
        Valor v;
        e->copiarAtributo(e->elementoParaPruebas(id), "AXPosition", v);
        return v.datos[1];
    };
    const auto rueda = [&](double x, double yy, int lineas) {
        Evento r;
        r.clase = Evento::Clase::Rueda;
        r.punto = {x, yy};
        r.rueda1 = lineas;
        e->publicarEvento(r);
    };
    EXPECT_EQ(en(10, 110), e->elementoParaPruebas("f0"));
    rueda(10, 110, 3);  // up at the top: nothing moves
    EXPECT_EQ(y("f0"), 100);
    rueda(10, 110, -3);
    EXPECT_EQ(y("f0"), 70);
    EXPECT_EQ(y("f8"), 230);
    EXPECT_EQ(en(10, 110), e->elementoParaPruebas("f2"));
    // f0 now lies over the button, outside the area: the button is hit there, not the row.
    EXPECT_EQ(en(10, 80), e->elementoParaPruebas("encima"));
    for (int i = 0; i < 4; ++i) rueda(10, 110, -3);
    EXPECT_EQ(y("f8"), 180);  // its bottom at the area's: 80 points in all, no further
    EXPECT_EQ(y("f0"), 20);
    rueda(10, 110, 2);
    EXPECT_EQ(y("f0"), 40);
    // A wheel over the button, outside every scroll area, moves nothing.
    rueda(10, 50, -3);
    EXPECT_EQ(y("f0"), 40);
    EXPECT_EQ(y("encima"), 0);
}

}  // namespace
}  // namespace tulma
