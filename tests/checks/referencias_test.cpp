#include "checks/referencias.h"

#include <gtest/gtest.h>

#include <string>

#include "comun/banco.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "platform/simulado/escritorio.h"

namespace tulma {
namespace {

// What a command does with a request that names an element or a point: read it once, then check
// what it names.
ElementoDelEstado elementoDelEstado(Agente& agente, const Json& pedido) {
    return tulma::elementoDelEstado(agente, refElemento(pedido, clic::n));
}

std::optional<Punto> puntoPedido(Agente& agente, const Json& pedido) {
    const auto ref = refPunto(pedido, comun::x, comun::y, comun::pidEsperado);
    if (!ref) return std::nullopt;
    comprobarPunto(agente, *ref);
    return ref->p;
}

// Editor (100): a window [0, 0, 400, 300] with a button holding its label, and a password field.
// Settings (200, protected) and the host (300) each show a window further right; the last
// window of the list belongs to the editor and has no accessibility.
const char* const ESCENA = R"({"pid_padre": 300, "programas": [
  {"pid": 100, "nombre": "Editor", "arbol": {"AXRole": "AXApplication", "AXChildren": [
    {"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0], "AXSize": [400, 300], "AXChildren": [
      {"id": "boton", "AXRole": "AXButton", "AXTitle": "Enviar", "AXPosition": [10, 10], "AXSize": [100, 30],
       "AXChildren": [{"id": "etiqueta", "AXRole": "AXStaticText", "AXValue": "Enviar",
                       "AXPosition": [20, 15], "AXSize": [80, 20]}]},
      {"id": "clave", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField",
       "AXPosition": [10, 50], "AXSize": [200, 24]}]}]}},
  {"pid": 200, "nombre": "Ajustes", "bundle": "com.apple.systempreferences", "arbol": {"AXRole": "AXApplication",
    "AXChildren": [{"id": "v2", "AXRole": "AXWindow", "AXPosition": [500, 0], "AXSize": [100, 100]}]}},
  {"pid": 300, "nombre": "Anfitrión", "arbol": {"AXRole": "AXApplication",
    "AXChildren": [{"id": "v3", "AXRole": "AXWindow", "AXPosition": [700, 0], "AXSize": [100, 100]}]}}],
  "ventanas": [{"ref": "v1"}, {"ref": "v2"}, {"ref": "v3"},
    {"kCGWindowOwnerPID": 100, "kCGWindowLayer": 0, "kCGWindowName": "Lienzo",
     "kCGWindowBounds": {"X": 0, "Y": 400, "Width": 300, "Height": 200}}]})";

struct Fijo : prueba::Banco {
    Fijo() : Banco(std::string(ESCENA), "referencias") {}

    // Whether a hit-test has been made so far.
    bool huboImpacto() const {
        for (const std::string& linea : d->registroParaPruebas())
            if (Json::parse(linea).value("elemento", "") == "sistema") return true;
        return false;
    }
};

// Runs `f`, returning the code and message of its failure, or two empty strings.
template <typename F>
std::pair<std::string, std::string> fallo(F&& f) {
    try {
        f();
    } catch (const Fallo& e) {
        return {e.codigo, e.mensaje};
    }
    return {};
}

TEST(ElementoDelEstado, RechazaLasReferenciasViejasOQueNoExisten) {
    Fijo f;
    EXPECT_EQ(fallo([&] { elementoDelEstado(f.agente, Json::parse(R"({"n": 1})")); }),
              (std::pair<std::string, std::string>{
                  "estado_viejo", "Todavía no has mirado la ventana: usa pc_ver_ventana."}));

    f.agente.ultimoEstado =
        EstadoGuardado{"e3",
                       100,
                       f.d->elementoParaPruebas("v1"),
                       {f.d->elementoParaPruebas("boton"), f.d->elementoParaPruebas("clave")},
                       {Huella{}, Huella{}},
                       true};
    const struct {
        const char* pedido;
        int n;  // the element named, from 1; 0 when refused
        const char* mensaje;
    } casos[] = {
        {R"({"n": 2})", 2, nullptr},
        {R"({"n": 2.9})", 2, nullptr},
        {R"({"n": true})", 1, nullptr},
        {R"({"n": 1, "estado": "e3"})", 1, nullptr},
        {R"({"n": 1, "estado": 2})", 1, nullptr},
        {R"({"n": 1, "estado": "e2"})", 0,
         "Ese estado ya no vale (el último es e3): usa los n del ÚLTIMO estado o mira otra vez."},
        {R"({"n": 0})", 0, "No hay ningún elemento 0 en el último estado."},
        {R"({"n": -3})", 0, "No hay ningún elemento 0 en el último estado."},
        {R"({})", 0, "No hay ningún elemento 0 en el último estado."},
        {R"({"n": "1"})", 0, "No hay ningún elemento 0 en el último estado."},
        {R"({"n": 3})", 0, "No hay ningún elemento 3 en el último estado."},
        {R"({"n": 100001})", 0, "No hay ningún elemento 100000 en el último estado."},
        {R"({"n": 1e300})", 0, "No hay ningún elemento 100000 en el último estado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido);
        const Json pedido = Json::parse(c.pedido);
        if (c.n == 0) {
            const auto [codigo, mensaje] = fallo([&] { elementoDelEstado(f.agente, pedido); });
            EXPECT_EQ(codigo,
                      std::string(c.mensaje).starts_with("Ese") ? "estado_viejo" : "n_no_existe");
            EXPECT_EQ(mensaje, c.mensaje);
            continue;
        }
        const ElementoDelEstado r = elementoDelEstado(f.agente, pedido);
        EXPECT_EQ(r.indice, static_cast<std::size_t>(c.n - 1));
        EXPECT_EQ(r.el, f.agente.ultimoEstado->elementos[r.indice]);
        EXPECT_EQ(r.estado, &*f.agente.ultimoEstado);
    }
}

TEST(ComprobarPunto, RechazaLoQueNoSePuedeTocar) {
    const struct {
        const char* que;
        Punto p;
        std::optional<Pid> esperado;
        const char* codigo;  // null: passes
        const char* mensaje;
    } casos[] = {
        {"the button's label", {60, 25}, std::nullopt, nullptr, nullptr},
        {"the expected program", {60, 25}, 100, nullptr, nullptr},
        {"an editor window without accessibility", {100, 500}, 100, nullptr, nullptr},
        {"nothing at all",
         {1000, 800},
         std::nullopt,
         "sin_programa",
         "No sé qué hay en ese punto: mira otra vez."},
        {"another program than expected",
         {60, 25},
         555,
         "tapado",
         "Lo que hay en ese punto ha cambiado (ahora es Editor): mira otra vez."},
        {"a password field",
         {60, 60},
         100,
         "campo_seguro",
         "Ahí hay un campo de contraseña: Tulma no lo toca."},
        {"the settings",
         {550, 50},
         std::nullopt,
         "programa_bloqueado",
         "Es una ventana de seguridad o de ajustes del sistema: Tulma no la toca."},
        {"the host",
         {750, 50},
         std::nullopt,
         "ventana_tulma",
         "Eso es una ventana de Tulma: Tulma no se maneja a sí mismo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Fijo f;
        const auto [codigo, mensaje] = fallo([&] { comprobarPunto(f.agente, c.p, c.esperado); });
        EXPECT_EQ(codigo, c.codigo ? c.codigo : "");
        EXPECT_EQ(mensaje, c.mensaje ? c.mensaje : "");
    }
}

TEST(PuntoPedido, SinCoordenadasUsablesNoMiraNada) {
    for (const char* pedido :
         {R"({"x": 60})", R"({"x": 60, "y": "25"})", R"({"y": 25, "x": null})"}) {
        Fijo f;
        EXPECT_EQ(puntoPedido(f.agente, Json::parse(pedido)), std::nullopt) << pedido;
        EXPECT_FALSE(f.huboImpacto()) << pedido;
    }
}

TEST(PuntoPedido, UnPidMenorQueUnoNoEsperaNingunPrograma) {
    Fijo f;
    for (const char* pedido :
         {R"({"x": 60, "y": 25, "pid": 0})", R"({"x": 60, "y": 25, "pid": -4})",
          R"({"x": 60, "y": 25, "pid": "555"})", R"({"x": 60, "y": 25, "pid": 100})"})
        EXPECT_EQ(puntoPedido(f.agente, Json::parse(pedido)), (Punto{60, 25})) << pedido;
    EXPECT_EQ(fallo([&] {
                  puntoPedido(f.agente, Json::parse(R"({"x": 60, "y": 25, "pid": 555})"));
              }).first,
              "tapado");
}

TEST(ComprobarMismoElemento, ComparaLoQueHayConLoQueSeVio) {
    const struct {
        const char* esperado;  // the request's "esperado"; null: the key is absent
        Punto p;
        bool pasaConCaja;
        bool pasaSinCaja;
    } casos[] = {
        {nullptr, {60, 25}, true, true},
        {R"("AXButton")", {60, 25}, true, true},
        // The label is hit; the button it belongs to is what is compared.
        {R"({"hay": true, "rol": "AXButton", "nombre": "Enviar"})", {60, 25}, true, true},
        {R"({"hay": true, "rol": "AXButton", "nombre": "enviar"})", {60, 25}, false, false},
        {R"({"hay": true, "rol": "AXButton", "nombre": "Enviar "})", {60, 25}, false, false},
        {R"({"hay": true, "rol": "AXStaticText", "nombre": "Enviar"})", {60, 25}, false, false},
        {R"({"hay": true, "nombre": "Enviar"})", {60, 25}, false, false},
        {R"({"hay": true, "rol": "AXButton", "nombre": "Enviar", "caja": [14, 6, 104, 26]})",
         {60, 25},
         true,
         true},
        {R"({"hay": true, "rol": "AXButton", "nombre": "Enviar", "caja": [15, 10, 100, 30]})",
         {60, 25},
         false,
         true},
        {R"({"hay": true, "rol": "AXButton", "nombre": "Enviar", "caja": [99, 99, 1]})",
         {60, 25},
         true,
         true},
        {R"({"hay": true, "rol": "AXButton", "nombre": "Enviar", "caja": [99, 99, 1, "x"]})",
         {60, 25},
         true,
         true},
        {R"({"hay": false})", {60, 25}, false, false},
        {R"({"hay": "true", "rol": "AXButton", "nombre": "Enviar"})", {60, 25}, false, false},
        {R"({"rol": "AXButton", "nombre": "Enviar"})", {60, 25}, false, false},
        // An editor window without accessibility: nothing is hit there.
        {R"({"hay": false})", {100, 500}, true, true},
        {R"({"hay": true, "rol": "", "nombre": ""})", {100, 500}, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado ? c.esperado : "(none)");
        Fijo f;
        Json pedido = {{"x", c.p.x}, {"y", c.p.y}};
        if (c.esperado) pedido["esperado"] = Json::parse(c.esperado);
        for (bool conCaja : {true, false}) {
            const auto [codigo, mensaje] = fallo([&] {
                comprobarMismoElemento(f.agente, c.p, esperadoPedido(pedido, comun::esperado),
                                       conCaja);
            });
            if (conCaja ? c.pasaConCaja : c.pasaSinCaja) {
                EXPECT_EQ(codigo, "") << "conCaja " << conCaja;
            } else {
                EXPECT_EQ(codigo, "cambiado") << "conCaja " << conCaja;
                EXPECT_EQ(mensaje,
                          "Lo que hay en ese punto ha cambiado desde que se miró: no he pulsado "
                          "nada. Mira otra vez.");
            }
        }
    }
}

}  // namespace
}  // namespace tulma
