// The C++ half of the macOS backend run against the stand-in services of falso.h: every value
// read or written converts as the platform's kinds say, every Create and Copy is released
// exactly once (no object is left, none is used after its release), and the job queue serves
// jobs one at a time in order.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/macos/interno.h"
#include "platform/macos/sin_sdk/falso.h"

namespace tulma {
namespace {

class MacSinSdk : public ::testing::Test {
protected:
    void TearDown() override {
        plataforma.reset();
        falso::limpiar();
        EXPECT_EQ(falso::vivos(), 0) << "references left unreleased";
    }
    std::unique_ptr<Plataforma> plataforma = crearPlataformaNativa("");
    Plataforma& p = *plataforma;
};

// An element of a backend other than this one.
class NucleoAjeno : public NucleoElemento {
    bool igual(const NucleoElemento&) const override { return false; }
};

template <typename T>
AXValueRef empaquetar(AXValueType tipo, T contenido) {
    return falso::empaquetado(tipo, &contenido, sizeof contenido);
}

TEST_F(MacSinSdk, CadaClaseDeValorSeLeeComoSuTipo) {
    struct Caso {
        const char* atributo;
        std::function<CFTypeRef()> crudo;
        std::function<void(const Valor&)> comprobar;
    };
    const Caso casos[] = {
        {"AXTitle", [] { return falso::cadena("Guardar ñ😀"); },
         [](const Valor& v) {
             EXPECT_EQ(v.tipo, TipoValor::Cadena);
             EXPECT_EQ(v.texto, "Guardar ñ😀");
         }},
        {"AXValue", [] { return falso::atribuida("negrita"); },
         [](const Valor& v) {
             EXPECT_EQ(v.tipo, TipoValor::CadenaAtribuida);
             EXPECT_EQ(v.texto, "negrita");
         }},
        {"AXEnabled", [] { return kCFBooleanTrue; },
         [](const Valor& v) {
             EXPECT_EQ(v.tipo, TipoValor::Booleano);
             EXPECT_TRUE(v.booleano);
         }},
        {"AXValueIncrement", [] { return falso::real(0.5); },
         [](const Valor& v) {
             EXPECT_EQ(v.tipo, TipoValor::Numero);
             EXPECT_EQ(v.numero, 0.5);
         }},
        {"AXPosition", [] { return empaquetar(kAXValueTypeCGPoint, CGPoint{3.5, -4}); },
         [](const Valor& v) {
             ASSERT_EQ(v.tipo, TipoValor::Empaquetado);
             EXPECT_EQ(v.subtipo, Subtipo::Punto);
             EXPECT_EQ(v.datos[0], 3.5);
             EXPECT_EQ(v.datos[1], -4);
         }},
        {"AXSize", [] { return empaquetar(kAXValueTypeCGSize, CGSize{10, 20}); },
         [](const Valor& v) {
             EXPECT_EQ(v.subtipo, Subtipo::Tamano);
             EXPECT_EQ(v.datos[1], 20);
         }},
        {"AXFrame", [] { return empaquetar(kAXValueTypeCGRect, CGRect{{1, 2}, {3, 4}}); },
         [](const Valor& v) {
             EXPECT_EQ(v.subtipo, Subtipo::Rect);
             EXPECT_EQ(v.datos[0], 1);
             EXPECT_EQ(v.datos[3], 4);
         }},
        {"AXSelectedTextRange", [] { return empaquetar(kAXValueTypeCFRange, CFRange{3, 7}); },
         [](const Valor& v) {
             EXPECT_EQ(v.subtipo, Subtipo::Rango);
             EXPECT_EQ(v.datos[0], 3);
             EXPECT_EQ(v.datos[1], 7);
         }},
        {"AXError", [] { return empaquetar(kAXValueTypeAXError, kAXErrorNoValue); },
         [](const Valor& v) {
             ASSERT_EQ(v.tipo, TipoValor::Empaquetado);
             EXPECT_EQ(v.subtipo, Subtipo::Error);
             EXPECT_EQ(v.datos[0], errorax::sinValor);
         }},
        // A point whose contents cannot be read is no point at all.
        {"AXRoto", [] { return falso::empaquetado(kAXValueTypeCGPoint, nullptr, 0); },
         [](const Valor& v) { EXPECT_EQ(v.tipo, TipoValor::Otro); }},
        {"AXPlaceholderValue", [] { return kCFNull; },
         [](const Valor& v) { EXPECT_EQ(v.tipo, TipoValor::Nulo); }},
        {"AXURL", [] { return falso::datos("x"); },
         [](const Valor& v) { EXPECT_EQ(v.tipo, TipoValor::Otro); }},
        {"AXChildren",
         [] {
             const CFTypeRef hijo = falso::elemento(8, 80);
             const CFTypeRef texto = falso::cadena("x");
             const CFArrayRef lista = falso::lista({hijo, texto});
             CFRelease(hijo);
             CFRelease(texto);
             return lista;
         },
         [](const Valor& v) {
             ASSERT_EQ(v.tipo, TipoValor::Lista);
             ASSERT_EQ(v.lista.size(), 2u);
             EXPECT_EQ(v.lista[0].tipo, TipoValor::Elemento);
             EXPECT_EQ(v.lista[1].tipo, TipoValor::Cadena);
         }},
    };
    const Elemento app = p.crearElementoAplicacion(7);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.atributo);
        falso::atributo(7, caso.atributo, caso.crudo());
        Valor v;
        EXPECT_EQ(p.copiarAtributo(app, caso.atributo, v), errorax::exito);
        caso.comprobar(v);
    }

    Valor v = Valor::deCadena("antes");
    EXPECT_EQ(p.copiarAtributo(app, "AXFalta", v), errorax::sinValor);
    EXPECT_EQ(v.tipo, TipoValor::Nulo);
    falso::errorDe(7, "AXMuerto", kAXErrorInvalidUIElement);
    EXPECT_EQ(p.copiarAtributo(app, "AXMuerto", v), errorax::elementoInvalido);
    EXPECT_EQ(p.copiarAtributo(app, std::string("AX\xff", 3), v), errorax::argumentoIlegal);
}

TEST_F(MacSinSdk, UnElementoLeidoSobreviveASuListaYSeComparaPorLaPlataforma) {
    const Elemento app = p.crearElementoAplicacion(7);
    const CFTypeRef hijo = falso::elemento(8, 80);
    falso::atributo(7, "AXChildren", falso::lista({hijo}));
    CFRelease(hijo);
    falso::atributo(7, "AXFocusedUIElement", falso::elemento(8, 80));  // the same element, anew
    falso::atributo(7, "AXParent", falso::elemento(9, 80));

    Valor hijos, foco, padre;
    ASSERT_EQ(p.copiarAtributo(app, "AXChildren", hijos), errorax::exito);
    ASSERT_EQ(p.copiarAtributo(app, "AXFocusedUIElement", foco), errorax::exito);
    ASSERT_EQ(p.copiarAtributo(app, "AXParent", padre), errorax::exito);
    falso::limpiar();  // the scene lets go of the list and of every value it held

    const Elemento primero = hijos.lista.at(0).elemento;
    hijos = Valor{};
    Pid pid = 0;
    EXPECT_EQ(p.pidDeElemento(primero, pid), errorax::exito);
    EXPECT_EQ(pid, 80);
    EXPECT_TRUE(primero == foco.elemento);
    EXPECT_FALSE(primero == padre.elemento);

    Elemento ajeno(std::make_shared<const NucleoAjeno>());
    EXPECT_FALSE(primero == ajeno);
    EXPECT_EQ(p.pidDeElemento(ajeno, pid), errorax::argumentoIlegal);
    EXPECT_EQ(p.pidDeElemento(Elemento{}, pid), errorax::argumentoIlegal);
}

TEST_F(MacSinSdk, UnaLecturaEnLoteQuedaAlineadaYSinListaEsUnFallo) {
    const Elemento app = p.crearElementoAplicacion(7);
    falso::atributo(7, "AXRole", falso::cadena("AXButton"));
    falso::errorDe(7, "AXSubrole", kAXErrorAttributeUnsupported);
    std::vector<Valor> valores;
    ASSERT_EQ(p.copiarAtributos(app, {"AXRole", "AXSubrole", "AXTitle"}, valores), errorax::exito);
    ASSERT_EQ(valores.size(), 3u);
    EXPECT_EQ(valores[0].texto, "AXButton");
    EXPECT_EQ(valores[1].subtipo, Subtipo::Error);
    EXPECT_EQ(valores[1].datos[0], errorax::atributoNoAdmitido);
    EXPECT_EQ(valores[2].tipo, TipoValor::Nulo);  // kCFNull

    falso::lote(7, std::nullopt);
    EXPECT_EQ(p.copiarAtributos(app, {"AXRole"}, valores), errorax::fallo);
    EXPECT_TRUE(valores.empty());
    EXPECT_EQ(p.copiarAtributos(app, {"AXRole", std::string("\xc3", 1)}, valores),
              errorax::argumentoIlegal);
}

TEST_F(MacSinSdk, LasEscriturasDanLosTiposDeLaPlataformaYLoDemasNoSeEscribe) {
    const Elemento app = p.crearElementoAplicacion(7);
    const Elemento otro = p.crearElementoAplicacion(9);
    EXPECT_EQ(p.ponerAtributo(app, "AXEnhancedUserInterface", Valor::deBooleano(true)), errorax::exito);
    EXPECT_EQ(p.ponerAtributo(app, "AXValue", Valor::deNumero(2.5)), errorax::exito);
    EXPECT_EQ(p.ponerAtributo(app, "AXValue", Valor::deCadena("hola")), errorax::exito);
    EXPECT_EQ(p.ponerAtributo(app, "AXFocusedUIElement", Valor::deElemento(otro)), errorax::exito);
    Valor lista;
    lista.tipo = TipoValor::Lista;
    EXPECT_EQ(p.ponerAtributo(app, "AXValue", lista), errorax::argumentoIlegal);
    EXPECT_EQ(p.ponerAtributo(app, "AXValue", Valor::deCadena("\xff")), errorax::argumentoIlegal);
    EXPECT_EQ(p.realizarAccion(app, "AXPress"), errorax::exito);

    const auto& e = falso::escritos();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].valor, kCFBooleanTrue);
    double d = 0;
    ASSERT_EQ(CFGetTypeID(e[1].valor), CFNumberGetTypeID());
    CFNumberGetValue(static_cast<CFNumberRef>(e[1].valor), kCFNumberDoubleType, &d);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(macos::textoDe(static_cast<CFStringRef>(e[2].valor)), "hola");
    Pid pid = 0;
    AXUIElementGetPid(static_cast<AXUIElementRef>(e[3].valor), &pid);
    EXPECT_EQ(pid, 9);
    EXPECT_EQ(e[4].nombre, "accion:AXPress");
}

TEST_F(MacSinSdk, AccionesAjustesYBusquedaEnUnPunto) {
    const Elemento app = p.crearElementoAplicacion(7);
    const CFTypeRef press = falso::cadena("AXPress");
    const CFTypeRef raro = falso::entero(3);
    falso::atributo(7, "acciones", falso::lista({press, raro}));
    CFRelease(press);
    CFRelease(raro);
    Valor nombres;
    ASSERT_EQ(p.copiarNombresAcciones(app, nombres), errorax::exito);
    ASSERT_EQ(nombres.lista.size(), 2u);
    EXPECT_EQ(nombres.lista[0].texto, "AXPress");
    EXPECT_EQ(nombres.lista[1].tipo, TipoValor::Numero);

    falso::atributo(7, "AXValue", falso::cadena(""));
    bool ajustable = false;
    EXPECT_EQ(p.esAtributoAjustable(app, "AXValue", ajustable), errorax::exito);
    EXPECT_TRUE(ajustable);
    EXPECT_EQ(p.esAtributoAjustable(app, "AXTitle", ajustable), errorax::exito);
    EXPECT_FALSE(ajustable);

    const Elemento sistema = p.crearElementoSistema();
    EXPECT_EQ(p.ponerEsperaMensajes(sistema, 0.6f), errorax::exito);
    Elemento hallado;
    EXPECT_EQ(p.elementoEnPosicion(sistema, 5, 5, hallado), errorax::sinValor);
    falso::errorDe(0, "en_punto", kAXErrorSuccess);  // success, and no element given
    EXPECT_EQ(p.elementoEnPosicion(sistema, 5, 5, hallado), errorax::sinValor);
    EXPECT_FALSE(hallado);
    falso::limpiar();
    falso::atributo(0, "en_punto", falso::elemento(5, 50));
    ASSERT_EQ(p.elementoEnPosicion(sistema, 5, 5, hallado), errorax::exito);
    Pid pid = 0;
    p.pidDeElemento(hallado, pid);
    EXPECT_EQ(pid, 50);
}

TEST_F(MacSinSdk, CadaEventoSaleDeUnaFuenteNuevaConSusCamposYVaAlGrifoHid) {
    struct Caso {
        const char* nombre;
        Evento evento;
        std::function<void(const falso::Publicado&)> comprobar;
    };
    Evento movido;
    movido.punto = {10.5, 20};
    Evento abajo = movido;
    abajo.tipo = 1;
    abajo.estadoClic = 2;
    abajo.banderas = 0x100000;
    Evento derecho = movido;
    derecho.tipo = 4;
    derecho.boton = 1;
    derecho.estadoClic = 1;
    Evento tecla;
    tecla.clase = Evento::Clase::Tecla;
    tecla.codigo = 36;
    tecla.abajo = false;
    tecla.banderas = 0;
    Evento texto;
    texto.clase = Evento::Clase::Texto;
    texto.texto = u"héllo😀";
    texto.banderas = 0;
    Evento rueda;
    rueda.clase = Evento::Clase::Rueda;
    rueda.punto = {100, 200};
    rueda.rueda1 = -3;
    rueda.rueda2 = 2;
    rueda.estadoClic = 5;  // not a mouse event: no click state
    const Caso casos[] = {
        {"movido", movido,
         [](const falso::Publicado& e) {
             EXPECT_EQ(e.clase, falso::Publicado::Raton);
             EXPECT_EQ(e.tipo, 5u);
             EXPECT_EQ(e.boton, 0u);
             EXPECT_EQ(e.punto.x, 10.5);
             EXPECT_FALSE(e.clic);
             EXPECT_FALSE(e.banderas);
         }},
        {"abajo", abajo,
         [](const falso::Publicado& e) {
             EXPECT_EQ(e.tipo, 1u);
             EXPECT_EQ(e.clic, 2);
             EXPECT_EQ(e.banderas, 0x100000u);
         }},
        {"derecho", derecho,
         [](const falso::Publicado& e) {
             EXPECT_EQ(e.tipo, 4u);
             EXPECT_EQ(e.boton, 1u);
             EXPECT_EQ(e.clic, 1);
         }},
        {"tecla", tecla,
         [](const falso::Publicado& e) {
             EXPECT_EQ(e.clase, falso::Publicado::Tecla);
             EXPECT_EQ(e.codigo, 36);
             EXPECT_FALSE(e.abajo);
             EXPECT_EQ(e.banderas, 0u);
         }},
        {"texto", texto,
         [](const falso::Publicado& e) {
             EXPECT_EQ(e.codigo, 0);
             EXPECT_TRUE(e.abajo);
             EXPECT_EQ(e.texto, u"héllo😀");
             EXPECT_EQ(e.banderas, 0u);
         }},
        {"rueda", rueda,
         [](const falso::Publicado& e) {
             EXPECT_EQ(e.clase, falso::Publicado::Rueda);
             EXPECT_EQ(e.rueda1, -3);
             EXPECT_EQ(e.rueda2, 2);
             EXPECT_EQ(e.punto.y, 200);
             EXPECT_FALSE(e.clic);
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        falso::limpiar();
        p.publicarEvento(caso.evento);
        ASSERT_EQ(falso::publicados().size(), 1u);
        const falso::Publicado& e = falso::publicados()[0];
        EXPECT_EQ(e.destino, kCGHIDEventTap);
        EXPECT_EQ(e.estadoFuente, kCGEventSourceStateHIDSystemState);
        caso.comprobar(e);
        EXPECT_EQ(falso::vivos(), 0) << "the source or the event was not released";
    }

    falso::limpiar();
    falso::eventosFallan(true);
    p.publicarEvento(abajo);
    EXPECT_TRUE(falso::publicados().empty());
}

TEST_F(MacSinSdk, LaListaDeVentanasGuardaEnterosYRealesConLasClavesDeLaPlataforma) {
    EXPECT_TRUE(p.listaVentanas().is_null());

    const std::vector<std::pair<CFTypeRef, CFTypeRef>> marco = {
        {falso::cadena("X"), falso::real(10)},
        {falso::cadena("Y"), falso::real(20.5)},
        {falso::cadena("Width"), falso::real(300)},
        {falso::cadena("Height"), falso::real(200)},
    };
    const CFTypeRef limites = falso::diccionario(marco);
    const std::vector<std::pair<CFTypeRef, CFTypeRef>> campos = {
        {falso::cadena("kCGWindowOwnerPID"), falso::entero(412)},
        {falso::cadena("kCGWindowLayer"), falso::entero(0)},
        {falso::cadena("kCGWindowAlpha"), falso::real(1)},
        {falso::cadena("kCGWindowBounds"), limites},
        {falso::cadena("kCGWindowName"), falso::cadena("Notas")},
        {falso::cadena("kCGWindowIsOnscreen"), kCFBooleanTrue},
        {falso::cadena("kCGWindowRaro"), falso::datos("?")},
    };
    const CFTypeRef ventana = falso::diccionario(campos);
    falso::ventanas(falso::lista({ventana}));
    for (auto& [k, v] : marco) {
        CFRelease(k);
        CFRelease(v);
    }
    for (auto& [k, v] : campos) {
        CFRelease(k);
        CFRelease(v);
    }
    CFRelease(ventana);

    const Json lista = p.listaVentanas();
    ASSERT_TRUE(lista.is_array());
    ASSERT_EQ(lista.size(), 1u);
    const Json& v = lista[0];
    EXPECT_TRUE(v["kCGWindowOwnerPID"].is_number_integer());
    EXPECT_EQ(v["kCGWindowOwnerPID"], 412);
    EXPECT_TRUE(v["kCGWindowLayer"].is_number_integer());
    EXPECT_TRUE(v["kCGWindowAlpha"].is_number_float());
    EXPECT_TRUE(v["kCGWindowBounds"]["Width"].is_number_float());
    EXPECT_EQ(v["kCGWindowBounds"]["Y"], 20.5);
    EXPECT_EQ(v["kCGWindowName"], "Notas");
    EXPECT_EQ(v["kCGWindowIsOnscreen"], true);
    EXPECT_FALSE(v.contains("kCGWindowRaro"));
}

TEST_F(MacSinSdk, LaDisposicionTraduceConEstadoMuertoYSinDatosNoHayDisposicion) {
    {
        const auto disposicion = p.disposicionTeclado();
        ASSERT_TRUE(disposicion);
        std::uint32_t muerto = 0;
        std::u16string salida;
        EXPECT_TRUE(disposicion->traducir(0, 0, muerto, salida));
        EXPECT_EQ(salida, u"a");
        EXPECT_TRUE(disposicion->traducir(0, 2, muerto, salida));
        EXPECT_EQ(salida, u"A");
        EXPECT_TRUE(disposicion->traducir(33, 0, muerto, salida));  // dead key
        EXPECT_EQ(salida, u"");
        EXPECT_EQ(muerto, 1u);
        EXPECT_TRUE(disposicion->traducir(49, 0, muerto, salida));
        EXPECT_EQ(salida, u"\u00B4");
        EXPECT_EQ(muerto, 0u);
        EXPECT_FALSE(disposicion->traducir(99, 0, muerto, salida));
    }
    EXPECT_EQ(falso::vivos(), 0) << "the layout's source or data outlived it";

    falso::disposicion(true, false);
    EXPECT_FALSE(p.disposicionTeclado());
    falso::disposicion(false, false);
    EXPECT_FALSE(p.disposicionTeclado());
}

TEST_F(MacSinSdk, LasCadenasVanYVuelvenEnteras) {
    for (const std::string& texto : {std::string("ñandú 😀"), std::string("a\0b", 3), std::string()}) {
        const auto cf = macos::cadenaCF(texto);
        ASSERT_TRUE(cf);
        EXPECT_EQ(macos::textoDe(cf.get()), texto);
    }
    EXPECT_FALSE(macos::cadenaCF("\xff"));
}

// The reader thread queues jobs; the main run loop serves them one at a time in order, goes on
// after a job that throws, and a job can end the process.
TEST(MacSinSdkCola, LosTrabajosSeSirvenEnOrdenEnElHiloPrincipal) {
    EXPECT_EXIT(
        {
            static auto plataforma = crearPlataformaNativa("");
            std::thread([] {
                for (int i = 1; i <= 4; ++i) {
                    plataforma->encolarEnPrincipal([i] {
                        if (i == 3) throw 3;
                        std::fprintf(stderr, "%d", i);
                    });
                }
                plataforma->encolarEnPrincipal([] { plataforma->terminar(7); });
            }).detach();
            plataforma->ejecutarBuclePrincipal();
        },
        ::testing::ExitedWithCode(7), "^124$");
}

}  // namespace
}  // namespace tulma
