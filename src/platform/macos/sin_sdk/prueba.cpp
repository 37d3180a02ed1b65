// The C++ half of the macOS backend run against the stand-in services of falso.h: every value
// read or written converts as the platform's kinds say, every Create and Copy is released
// exactly once (no object is left, none is used after its release), what is made once is made
// once, and the job queue serves jobs one at a time in order, each inside its own pool.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/macos/interno.h"
#include "platform/macos/sin_sdk/falso.h"

namespace tulma {
namespace {

std::unique_ptr<Plataforma> crearMac() {
    std::string motivo = "sin tocar";
    auto plataforma = crearPlataformaReal(motivo);
    EXPECT_TRUE(plataforma);
    EXPECT_EQ(motivo, "");
    return plataforma;
}

class MacSinSdk : public ::testing::Test {
protected:
    void TearDown() override {
        plataforma.reset();
        falso::limpiar();
        EXPECT_EQ(falso::vivos(), 0) << "references left unreleased";
    }
    std::unique_ptr<Plataforma> plataforma = crearMac();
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
        {"AXPosition",
         [] {
             return empaquetar(kAXValueTypeCGPoint, CGPoint{3.5, -4});
         },
         [](const Valor& v) {
             ASSERT_EQ(v.tipo, TipoValor::Empaquetado);
             EXPECT_EQ(v.subtipo, Subtipo::Punto);
             EXPECT_EQ(v.datos[0], 3.5);
             EXPECT_EQ(v.datos[1], -4);
         }},
        {"AXSize",
         [] {
             return empaquetar(kAXValueTypeCGSize, CGSize{10, 20});
         },
         [](const Valor& v) {
             EXPECT_EQ(v.subtipo, Subtipo::Tamano);
             EXPECT_EQ(v.datos[1], 20);
         }},
        {"AXFrame",
         [] {
             return empaquetar(kAXValueTypeCGRect, CGRect{{1, 2}, {3, 4}});
         },
         [](const Valor& v) {
             EXPECT_EQ(v.subtipo, Subtipo::Rect);
             EXPECT_EQ(v.datos[0], 1);
             EXPECT_EQ(v.datos[3], 4);
         }},
        {"AXSelectedTextRange",
         [] {
             return empaquetar(kAXValueTypeCFRange, CFRange{3, 7});
         },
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
    EXPECT_EQ(p.ponerAtributo(app, "AXEnhancedUserInterface", Valor::deBooleano(true)),
              errorax::exito);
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

TEST_F(MacSinSdk, CadaEventoLlevaSusCamposAlGrifoHidDesdeUnaSolaFuente) {
    struct Caso {
        const char* nombre;
        Evento evento;
        std::function<void(const falso::Publicado&)> comprobar;
    };
    const auto raton = [](TipoRaton tipo, std::int64_t clic = 0) {
        Evento e;
        e.punto = {10.5, 20};
        e.raton = tipo;
        e.estadoClic = clic;
        return e;
    };
    Evento abajo = raton(TipoRaton::IzquierdoAbajo, 2);
    abajo.banderas = 0x100000;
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
    // Each mouse kind as the platform's event type and button.
    const auto deRaton = [](std::uint32_t tipo, std::uint32_t boton) {
        return [=](const falso::Publicado& e) {
            EXPECT_EQ(e.clase, falso::Publicado::Raton);
            EXPECT_EQ(e.tipo, tipo);
            EXPECT_EQ(e.boton, boton);
            EXPECT_EQ(e.punto.x, 10.5);
        };
    };
    const Caso casos[] = {
        {"mover", raton(TipoRaton::Mover),
         [&](const falso::Publicado& e) {
             deRaton(5, 0)(e);
             EXPECT_FALSE(e.clic);
             EXPECT_FALSE(e.banderas);
         }},
        {"izquierdo abajo", abajo,
         [&](const falso::Publicado& e) {
             deRaton(1, 0)(e);
             EXPECT_EQ(e.clic, 2);
             EXPECT_EQ(e.banderas, 0x100000u);
         }},
        {"izquierdo arriba", raton(TipoRaton::IzquierdoArriba, 1), deRaton(2, 0)},
        {"derecho abajo", raton(TipoRaton::DerechoAbajo, 1), deRaton(3, 1)},
        {"derecho arriba", raton(TipoRaton::DerechoArriba, 1),
         [&](const falso::Publicado& e) {
             deRaton(4, 1)(e);
             EXPECT_EQ(e.clic, 1);
         }},
        {"arrastrar", raton(TipoRaton::ArrastrarIzquierdo), deRaton(6, 0)},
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
    const long fuentesAntes = falso::creados().fuentesEvento;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        falso::limpiar();
        p.publicarEvento(caso.evento);
        ASSERT_EQ(falso::publicados().size(), 1u);
        const falso::Publicado& e = falso::publicados()[0];
        EXPECT_EQ(e.destino, kCGHIDEventTap);
        EXPECT_EQ(e.estadoFuente, kCGEventSourceStateHIDSystemState);
        caso.comprobar(e);
        EXPECT_EQ(falso::vivos(), 1) << "the event was not released (only the source is kept)";
    }
    EXPECT_EQ(falso::creados().fuentesEvento - fuentesAntes, 1);

    falso::limpiar();
    falso::eventosFallan(true);
    p.publicarEvento(abajo);
    EXPECT_TRUE(falso::publicados().empty());
}

// A source the system refuses is asked for again on the next event; until then nothing is
// posted, since an event without the input state of the system is not what the user would do.
TEST_F(MacSinSdk, SinFuenteNoSePublicaYSeVuelveAPedirConElSiguienteEvento) {
    falso::fuentesEventoFallan(true);
    p.publicarEvento(Evento{});
    EXPECT_TRUE(falso::publicados().empty());
    falso::fuentesEventoFallan(false);
    p.publicarEvento(Evento{});
    p.publicarEvento(Evento{});
    EXPECT_EQ(falso::publicados().size(), 2u);
}

// The window list keeps only what `VentanaSistema` holds, each key checked for its type: the
// process, the layer and the sharing state count only as integers, the alpha and the bounds as
// any number; a missing coordinate is 0, and without both sizes the window has no size.
TEST_F(MacSinSdk, LaListaDeVentanasTomaCadaClaveConSuTipo) {
    EXPECT_FALSE(p.listaVentanas());

    std::vector<CFTypeRef> propios;  // released once the list holds them
    const auto guardar = [&](CFTypeRef o) {
        propios.push_back(o);
        return o;
    };
    const auto dic = [&](std::vector<std::pair<const char*, CFTypeRef>> campos) {
        std::vector<std::pair<CFTypeRef, CFTypeRef>> pares;
        for (auto& [clave, valor] : campos)
            pares.emplace_back(guardar(falso::cadena(clave)), valor);
        return guardar(falso::diccionario(pares));
    };
    const CFTypeRef completa = dic({
        {"kCGWindowOwnerPID", guardar(falso::entero(412))},
        {"kCGWindowLayer", guardar(falso::entero(0))},
        {"kCGWindowAlpha", guardar(falso::real(1))},
        {"kCGWindowBounds", dic({{"X", guardar(falso::real(10))},
                                 {"Y", guardar(falso::real(20.5))},
                                 {"Width", guardar(falso::real(300))},
                                 {"Height", guardar(falso::entero(200))}})},
        {"kCGWindowName", guardar(falso::cadena("Notas"))},
        {"kCGWindowSharingState", guardar(falso::entero(0))},
        {"kCGWindowIsOnscreen", kCFBooleanFalse},
        {"kCGWindowRaro", guardar(falso::datos("?"))},
    });
    const CFTypeRef mal = dic({
        {"kCGWindowOwnerPID", guardar(falso::real(412))},
        {"kCGWindowLayer", guardar(falso::cadena("0"))},
        {"kCGWindowAlpha", guardar(falso::entero(0))},
        {"kCGWindowBounds",
         dic({{"Y", guardar(falso::real(7))}, {"Width", guardar(falso::real(5))}})},
        {"kCGWindowName", guardar(falso::entero(3))},
        {"kCGWindowSharingState", guardar(falso::real(1))},
    });
    const CFTypeRef limitesRaros = dic({{"kCGWindowBounds", guardar(falso::cadena("{}"))}});
    falso::ventanas(
        falso::lista({completa, guardar(falso::cadena("no soy una ventana")), mal, limitesRaros}));
    for (CFTypeRef o : propios) CFRelease(o);

    const auto lista = p.listaVentanas();
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->size(), 3u) << "the entry that is not a dictionary is left out";
    const VentanaSistema& a = (*lista)[0];
    EXPECT_EQ(a.dueno, 412);
    EXPECT_EQ(a.capa, 0);
    EXPECT_EQ(a.alfa, 1.0);
    EXPECT_EQ(a.limites.x, 10);
    EXPECT_EQ(a.limites.y, 20.5);
    EXPECT_EQ(a.limites.ancho, 300);
    EXPECT_EQ(a.limites.alto, 200);
    EXPECT_TRUE(a.conTamano);
    EXPECT_EQ(a.titulo, "Notas");
    EXPECT_EQ(a.compartir, 0);
    EXPECT_FALSE(a.enPantalla);

    // Bounds the platform's decoding refuses (two keys missing) give no rectangle at all.
    const VentanaSistema& b = (*lista)[1];
    EXPECT_FALSE(b.dueno);
    EXPECT_FALSE(b.capa);
    EXPECT_EQ(b.alfa, 0.0);
    EXPECT_EQ(b.limites.x, 0);
    EXPECT_EQ(b.limites.y, 0);
    EXPECT_EQ(b.limites.ancho, 0);
    EXPECT_FALSE(b.conTamano);
    EXPECT_FALSE(b.titulo);
    EXPECT_FALSE(b.compartir);
    EXPECT_TRUE(b.enPantalla);

    const VentanaSistema& c = (*lista)[2];
    EXPECT_FALSE(c.conTamano);
    EXPECT_EQ(c.limites.ancho, 0);
}

// The screens are the active displays' bounds, in the same top-left coordinates as every
// other rectangle: a display above the main one has a negative y.
TEST_F(MacSinSdk, LasPantallasSonLosLimitesDeCadaPantallaActiva) {
    EXPECT_TRUE(p.pantallas().empty());
    falso::pantallas({CGRect{{0, 0}, {1440, 900}}, CGRect{{-200, -1080}, {1920, 1080}}});
    const auto pantallas = p.pantallas();
    ASSERT_EQ(pantallas.size(), 2u);
    EXPECT_EQ(pantallas[0].ancho, 1440);
    EXPECT_EQ(pantallas[0].alto, 900);
    EXPECT_EQ(pantallas[1].x, -200);
    EXPECT_EQ(pantallas[1].y, -1080);
    EXPECT_EQ(pantallas[1].ancho, 1920);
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

// Strings convert in one pass: from the string's own bytes when it hands out ASCII, else
// through the bounded buffer, a long string in several calls that never split a character and
// never measure first.
TEST_F(MacSinSdk, LasCadenasVanYVuelvenEnterasConvertidasUnaSolaVez) {
    std::string largo;
    for (int i = 0; i < 700; ++i) largo += "ab😀ñ";  // 2800 characters, 3500 units
    struct Caso {
        const char* nombre;
        std::string texto;
        std::optional<bool> directo;
        long unidades;  // converted through the buffer
    };
    const Caso casos[] = {
        {"ascii propio", "Guardar", true, 0},
        {"ascii sin puntero", "Guardar", false, 7},
        {"con NUL dentro", std::string("a\0b", 3), true, 3},
        {"no ascii", "ñandú 😀", std::nullopt, 8},
        {"vacía", "", true, 0},
        {"larga", largo, std::nullopt, 3500},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const CFStringRef cf = falso::cadena(caso.texto, caso.directo);
        const falso::Conversiones antes = falso::conversiones();
        EXPECT_EQ(macos::textoDe(cf), caso.texto);
        EXPECT_EQ(falso::conversiones().medidas, antes.medidas) << "measured before converting";
        EXPECT_EQ(falso::conversiones().unidades - antes.unidades, caso.unidades);
        CFRelease(cf);
    }
    for (const std::string& texto :
         {std::string("ñandú 😀"), std::string("a\0b", 3), std::string()}) {
        const auto cf = macos::cadenaCF(texto);
        ASSERT_TRUE(cf);
        EXPECT_EQ(macos::textoDe(cf.get()), texto);
    }
    EXPECT_FALSE(macos::cadenaCF("\xff"));
}

// The batch read's name array is made once per list, and each single name once, for the life of
// the platform; past the bound a list is made for the call and released after it.
TEST_F(MacSinSdk, LosNombresDeAtributoSeHacenUnaVezPorLista) {
    const Elemento app = p.crearElementoAplicacion(7);
    const std::vector<std::string> lote = {"AXRole", "AXTitle", "AXChildren"};
    const std::vector<std::string> otro = {"AXRole", "AXSize"};
    std::vector<Valor> valores;
    const falso::Creados antes = falso::creados();
    for (int nodo = 0; nodo < 5; ++nodo) {
        ASSERT_EQ(p.copiarAtributos(app, lote, valores), errorax::exito);
        ASSERT_EQ(p.copiarAtributos(app, otro, valores), errorax::exito);
        Valor v;
        p.copiarAtributo(app, "AXParent", v);
    }
    EXPECT_EQ(falso::creados().listas - antes.listas, 2);
    EXPECT_EQ(falso::creados().cadenas - antes.cadenas, 3 + 2 + 1);

    // Distinct lists past the bound: the first ones cached, the others made at each call.
    const auto n = static_cast<long>(macos::NombresCF::TOPE_LISTAS);
    const falso::Creados antesTope = falso::creados();
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        for (long i = 0; i < n + 4; ++i) {
            ASSERT_EQ(p.copiarAtributos(app, {"AX" + std::to_string(i)}, valores), errorax::exito);
        }
    }
    EXPECT_EQ(falso::creados().listas - antesTope.listas, (n - 2) + 2 * 6);
}

// Children that the single and the batch read refuse come through the ranged read: the count
// first, then no more values than there are or than were asked.
TEST_F(MacSinSdk, LaLecturaPorTramosDaLosHijosQueElLoteRechaza) {
    const Elemento app = p.crearElementoAplicacion(7);
    std::vector<CFTypeRef> hijos;
    for (int i = 0; i < 5; ++i) hijos.push_back(falso::elemento(20 + i, 7));
    falso::errorDe(7, "AXChildren", kAXErrorAttributeUnsupported);
    falso::rango(7, "AXChildren", falso::lista(hijos));
    for (CFTypeRef h : hijos) CFRelease(h);

    std::vector<Valor> lote;
    ASSERT_EQ(p.copiarAtributos(app, {"AXRole", "AXChildren"}, lote), errorax::exito);
    EXPECT_EQ(lote[1].subtipo, Subtipo::Error);
    Valor solo;
    EXPECT_EQ(p.copiarAtributo(app, "AXChildren", solo), errorax::atributoNoAdmitido);

    std::vector<Valor> valores;
    ASSERT_EQ(p.copiarValoresAtributo(app, "AXChildren", 100, valores), errorax::exito);
    ASSERT_EQ(valores.size(), 5u);
    EXPECT_EQ(valores[4].tipo, TipoValor::Elemento);
    Pid pid = 0;
    EXPECT_EQ(p.pidDeElemento(valores[4].elemento, pid), errorax::exito);
    EXPECT_EQ(pid, 7);
    ASSERT_EQ(p.copiarValoresAtributo(app, "AXChildren", 3, valores), errorax::exito);
    EXPECT_EQ(valores.size(), 3u);
    EXPECT_EQ(falso::rangosPedidos(), (std::vector<long>{5, 3}));

    ASSERT_EQ(p.copiarValoresAtributo(app, "AXChildren", 0, valores), errorax::exito);
    EXPECT_TRUE(valores.empty());
    EXPECT_EQ(falso::rangosPedidos().size(), 2u) << "nothing asked, nothing copied";
    EXPECT_EQ(p.copiarValoresAtributo(app, "AXFalta", 10, valores), errorax::sinValor);
    falso::atributo(7, "AXVacio", falso::lista({}));
    ASSERT_EQ(p.copiarValoresAtributo(app, "AXVacio", 10, valores), errorax::exito);
    EXPECT_TRUE(valores.empty());
    EXPECT_EQ(falso::rangosPedidos().size(), 2u) << "an empty list needs no copy";
    EXPECT_EQ(p.copiarValoresAtributo(Elemento{}, "AXChildren", 10, valores),
              errorax::argumentoIlegal);
}

TEST_F(MacSinSdk, ElPermisoSePreguntaYSoloSePideAlSistemaCuandoSeQuiere) {
    EXPECT_TRUE(p.procesoConfiable());
    falso::confiable(false);
    EXPECT_FALSE(p.procesoConfiable());
    EXPECT_EQ(falso::avisosPedidos(), 0);
    EXPECT_FALSE(p.pedirPermiso());
    EXPECT_EQ(falso::avisosPedidos(), 1);

    // No screen pixels: that would need a permission the agent never asks for.
    Imagen imagen;
    imagen.ancho = 3;
    EXPECT_FALSE(p.capturarRegion({0, 0, 10, 10}, imagen));
    EXPECT_EQ(imagen.ancho, 0);
}

// The reader thread queues jobs; the main run loop serves them one at a time in order, each in
// a pool of its own that is drained when the job ends, even by an exception; a job can end the
// process. The job's digits: its number, the pools open while it runs, the objects left alive.
TEST(MacSinSdkCola, LosTrabajosSeSirvenEnOrdenCadaUnoEnSuPiscina) {
    EXPECT_EXIT(
        {
            static auto plataforma = crearMac();
            std::thread([] {
                for (int i = 1; i <= 4; ++i) {
                    plataforma->encolarEnPrincipal([i] {
                        std::fprintf(stderr, "%d%d%d.", i, falso::piscinasAbiertas(),
                                     falso::vivos());
                        falso::autoliberar(falso::cadena("de paso"));
                        if (i == 3) throw 3;
                    });
                }
                plataforma->encolarEnPrincipal([] { plataforma->terminar(7); });
            }).detach();
            plataforma->ejecutarBuclePrincipal();
        },
        ::testing::ExitedWithCode(7), "^110\\.210\\.310\\.410\\.$");
}

// A job that sleeps turning the loop lets the loop run in the default mode (a common mode, where
// the workspace is updated) for the time asked, and no other job runs inside it: the job it
// queued before sleeping runs after it.
TEST(MacSinSdkCola, UnaEsperaQueGiraElBucleNoSirveOtrosTrabajos) {
    EXPECT_EXIT(
        {
            static auto plataforma = crearMac();
            plataforma->encolarEnPrincipal([] {
                std::fprintf(stderr, "1a.");
                plataforma->encolarEnPrincipal([] { std::fprintf(stderr, "2."); });
                plataforma->encolarEnPrincipal([] { plataforma->terminar(7); });
                const double antes = plataforma->relojMs();
                plataforma->dormirGirandoBucle(30000);
                std::fprintf(stderr, "1b%d%d.", falso::vueltasDelBucle() >= 1,
                             plataforma->relojMs() - antes >= 29);
            });
            plataforma->ejecutarBuclePrincipal();
        },
        ::testing::ExitedWithCode(7), "^1a\\.1b11\\.2\\.$");
}

// Without the queue's source no job would ever be served: the process ends at once, saying why.
TEST(MacSinSdkCola, SinFuenteDelBucleElProcesoTerminaDiciendoloEnUnaLinea) {
    EXPECT_EXIT(
        {
            falso::fuenteBucleFalla(true);
            auto plataforma = crearMac();
            plataforma->encolarEnPrincipal([] { std::fprintf(stderr, "servido"); });
            plataforma->ejecutarBuclePrincipal();
        },
        ::testing::ExitedWithCode(1),
        "^tulma-manos: no se pudo crear la fuente de trabajos del bucle principal; el agente "
        "termina\n$");
}

}  // namespace
}  // namespace tulma
