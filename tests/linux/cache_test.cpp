// An application's accessibility cache as the Linux backend reads it, from replies built here:
// what it gives of each object, the children it gives only when it lists them all in place, and
// the lies and odd forms it drops.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/atspi.h"

namespace tulma::linux_ {
namespace {

constexpr const char* APP = ":1.7";

struct Entrada {
    Objeto objeto;
    Objeto padre;
    std::int32_t indice;
    std::int32_t hijos;
    std::uint32_t rol;
    std::vector<AtspiStateType> estados;
    std::string nombre;
    std::vector<std::string> interfaces = {"org.a11y.atspi.Accessible", "org.a11y.atspi.Component"};
};

Entrada entrada(Objeto objeto, Objeto padre, std::int32_t indice, std::int32_t hijos,
                std::uint32_t rol = ATSPI_ROLE_PUSH_BUTTON,
                std::vector<AtspiStateType> estados = {}, std::string nombre = "nombre") {
    return {std::move(objeto),  std::move(padre), indice, hijos, rol,
            std::move(estados), std::move(nombre)};
}

void objeto(DBusMessageIter& it, const Objeto& o) {
    DBusMessageIter s;
    dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &s);
    const char* bus = o.bus.c_str();
    const char* ruta = o.ruta.c_str();
    dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &bus);
    dbus_message_iter_append_basic(&s, DBUS_TYPE_OBJECT_PATH, &ruta);
    dbus_message_iter_close_container(&it, &s);
}

// A GetItems reply: a((so)(so)(so)iiassusau).
Mensaje respuesta(const std::vector<Entrada>& entradas) {
    Mensaje m(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
    DBusMessageIter it, a;
    dbus_message_iter_init_append(m.get(), &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", &a);
    for (const Entrada& e : entradas) {
        DBusMessageIter s, l;
        dbus_message_iter_open_container(&a, DBUS_TYPE_STRUCT, nullptr, &s);
        objeto(s, e.objeto);
        objeto(s, {APP, RUTA_RAIZ});
        objeto(s, e.padre);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_INT32, &e.indice);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_INT32, &e.hijos);
        dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "s", &l);
        for (const std::string& i : e.interfaces) {
            const char* p = i.c_str();
            dbus_message_iter_append_basic(&l, DBUS_TYPE_STRING, &p);
        }
        dbus_message_iter_close_container(&s, &l);
        const char* nombre = e.nombre.c_str();
        const char* descripcion = "descripción";
        dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &nombre);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_UINT32, &e.rol);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &descripcion);
        std::uint32_t estados[2] = {0, 0};
        for (AtspiStateType t : e.estados) estados[t / 32] |= 1U << (t % 32);
        dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "u", &l);
        for (std::uint32_t u : estados) dbus_message_iter_append_basic(&l, DBUS_TYPE_UINT32, &u);
        dbus_message_iter_close_container(&s, &l);
        dbus_message_iter_close_container(&a, &s);
    }
    dbus_message_iter_close_container(&it, &a);
    return m;
}

Objeto o(const std::string& ruta) {
    return {APP, ruta};
}

// A window under the application, a panel with three buttons, a list that manages its rows,
// and a box of which the list holds only one of its two children.
std::vector<Entrada> arbol() {
    return {
        entrada(o(RUTA_RAIZ), {":1.0", RUTA_RAIZ}, -1, 1, ATSPI_ROLE_APPLICATION),
        entrada(o("/v"), o(RUTA_RAIZ), 0, 3, ATSPI_ROLE_FRAME, {ATSPI_STATE_ACTIVE}, "Ventana"),
        entrada(o("/panel"), o("/v"), 0, 3, ATSPI_ROLE_PANEL, {ATSPI_STATE_SHOWING}),
        entrada(o("/b2"), o("/panel"), 2, 0),
        entrada(o("/b0"), o("/panel"), 0, 0, ATSPI_ROLE_PUSH_BUTTON, {ATSPI_STATE_FOCUSED}, "Cero"),
        entrada(o("/b1"), o("/panel"), 1, 0),
        entrada(o("/lista"), o("/v"), 1, 1, ATSPI_ROLE_LIST, {ATSPI_STATE_MANAGES_DESCENDANTS}),
        entrada(o("/fila"), o("/lista"), 0, 0, ATSPI_ROLE_LIST_ITEM),
        entrada(o("/caja"), o("/v"), 2, 2, ATSPI_ROLE_FILLER),
        entrada(o("/solo"), o("/caja"), 0, 0),
    };
}

constexpr std::uint32_t PRIMERA = P_ACCESIBLE | P_ROL | P_ESTADOS | P_INTERFACES | P_HIJOS;

TEST(CacheLinux, DaLoQueListaDeCadaObjetoYDeSusHijosSoloQueNoLosHay) {
    const Mensaje r = respuesta(arbol());
    const auto c = CacheAplicacion::deRespuesta(r.get(), APP, 100);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tamano(), 10u);

    Nodo b0;
    EXPECT_EQ(c->rellenar(o("/b0"), PRIMERA | P_EXTENSION, b0), PRIMERA);
    EXPECT_TRUE(b0.vivo);
    EXPECT_EQ(b0.nombre, "Cero");
    EXPECT_EQ(b0.descripcion, "descripción");
    EXPECT_EQ(b0.padre, o("/panel"));
    EXPECT_EQ(b0.rol, ATSPI_ROLE_PUSH_BUTTON);
    EXPECT_TRUE(tieneEstado(b0, ATSPI_STATE_FOCUSED));
    EXPECT_EQ(b0.interfaces, static_cast<std::uint32_t>(I_COMPONENTE));
    ASSERT_TRUE(b0.hijos);
    EXPECT_TRUE(b0.hijos->empty());
    EXPECT_FALSE(b0.extensionLeida);  // the extents are always asked

    // Only that an object has no children: any children are asked of their parent, whatever the
    // list names under it (here all three buttons, out of order), and so are those of the
    // application itself and of a container that manages its descendants. The count and the
    // states come from the list, so the children are asked without asking the count again;
    // the application's own are asked whole.
    for (const char* ruta : {"/panel", "/lista", "/caja", "/v"}) {
        Nodo n;
        EXPECT_EQ(c->rellenar(o(ruta), PRIMERA, n), (PRIMERA & ~P_HIJOS) | P_CUENTA) << ruta;
        EXPECT_FALSE(n.hijos) << ruta;
    }
    Nodo app;
    EXPECT_EQ(c->rellenar(o(RUTA_RAIZ), PRIMERA, app), PRIMERA & ~P_HIJOS);
    EXPECT_FALSE(app.hijos);
    Nodo vacia;
    EXPECT_EQ(c->rellenar(o("/solo"), P_HIJOS, vacia), static_cast<std::uint32_t>(P_HIJOS));
    EXPECT_EQ(vacia.hijos, std::vector<Objeto>{});

    // Only what is asked is given; an object not listed gives nothing.
    Nodo solo;
    EXPECT_EQ(c->rellenar(o("/b1"), P_ROL, solo), static_cast<std::uint32_t>(P_ROL));
    EXPECT_FALSE(solo.nombre);
    Nodo ninguno;
    EXPECT_EQ(c->rellenar(o("/otro"), PRIMERA, ninguno), 0u);
    EXPECT_FALSE(ninguno.vivo);
    EXPECT_EQ(c->rellenar({":1.9", "/b0"}, PRIMERA, ninguno), 0u);
}

// Where the list is trusted with children (GTK 3's), a parent's children come from it only
// when it holds them all, each at its own place from the first on: not one of them missing,
// none twice at one place, none past the count, never a container that manages its
// descendants or the application itself. Where it is not trusted, the same whole lists still
// say what a walk will meet next.
TEST(CacheLinux, LosHijosSoloCuandoLaListaLosTieneTodosEnSuSitio) {
    std::vector<Entrada> e = arbol();
    e.push_back(entrada(o("/doble"), o("/v"), 4, 2, ATSPI_ROLE_FILLER));
    e.push_back(entrada(o("/d0"), o("/doble"), 0, 0));
    e.push_back(entrada(o("/d1"), o("/doble"), 0, 0));
    e.push_back(entrada(o("/lejos"), o("/v"), 5, 1, ATSPI_ROLE_FILLER));
    e.push_back(entrada(o("/l1"), o("/lejos"), 1, 0));
    const Mensaje r = respuesta(e);
    const auto c = CacheAplicacion::deRespuesta(r.get(), APP, 100, true);
    ASSERT_TRUE(c);
    Nodo panel;
    EXPECT_EQ(c->rellenar(o("/panel"), PRIMERA, panel), PRIMERA);
    EXPECT_EQ(panel.hijos, (std::vector<Objeto>{o("/b0"), o("/b1"), o("/b2")}));
    for (const char* ruta : {"/lista", "/caja", "/doble", "/lejos"}) {
        Nodo n;
        EXPECT_EQ(c->rellenar(o(ruta), PRIMERA, n), (PRIMERA & ~P_HIJOS) | P_CUENTA) << ruta;
        EXPECT_FALSE(n.hijos) << ruta;
        EXPECT_FALSE(c->hijosListados(o(ruta))) << ruta;
    }
    Nodo app;
    EXPECT_EQ(c->rellenar(o(RUTA_RAIZ), PRIMERA, app), PRIMERA & ~P_HIJOS);
    EXPECT_FALSE(c->hijosListados(o(RUTA_RAIZ)));

    const auto sinConfianza = CacheAplicacion::deRespuesta(r.get(), APP, 100);
    ASSERT_TRUE(sinConfianza);
    ASSERT_TRUE(sinConfianza->hijosListados(o("/panel")));
    EXPECT_EQ(*sinConfianza->hijosListados(o("/panel")), *panel.hijos);
    Nodo n;
    EXPECT_EQ(sinConfianza->rellenar(o("/panel"), PRIMERA, n), (PRIMERA & ~P_HIJOS) | P_CUENTA);
    EXPECT_FALSE(n.hijos);
}

TEST(CacheLinux, DejaFueraLoDeOtraConexionYLeeComoLaLecturaDeCadaNodo) {
    std::vector<Entrada> e = arbol();
    // Another process's object passed off as this application's child, and an object of this
    // application that claims a parent on another connection.
    e.push_back(entrada({":1.9", "/ajeno"}, o("/panel"), 3, 0));
    e.push_back(entrada(o("/huerfano"), {":1.9", "/v"}, 0, 0));
    // A filler child of the application itself is one of its windows, as a read says.
    e.push_back(entrada(o("/qt"), o(RUTA_RAIZ), 1, 0, ATSPI_ROLE_FILLER));
    // A role past the known ones is no role.
    e.push_back(entrada(o("/raro"), o("/v"), 3, 0, 9999));
    // A text object's role, which decides whether its text is read, is always asked afresh.
    e.push_back(entrada(o("/campo"), o("/v"), 4, 0, ATSPI_ROLE_ENTRY));
    e.push_back(entrada(o("/editable"), o("/v"), 5, 0, ATSPI_ROLE_LABEL));
    e.back().interfaces.push_back("org.a11y.atspi.EditableText");
    const Mensaje r = respuesta(e);
    const auto c = CacheAplicacion::deRespuesta(r.get(), APP, 100);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->contiene({":1.9", "/ajeno"}));
    Nodo huerfano;
    c->rellenar(o("/huerfano"), PRIMERA, huerfano);
    EXPECT_FALSE(huerfano.padre);
    Nodo raiz;
    c->rellenar(o(RUTA_RAIZ), PRIMERA, raiz);
    EXPECT_EQ(raiz.padre, Objeto({":1.0", RUTA_RAIZ}));  // the application's own parent stays
    Nodo qt;
    c->rellenar(o("/qt"), PRIMERA, qt);
    EXPECT_EQ(qt.rol, ATSPI_ROLE_FRAME);
    Nodo raro;
    c->rellenar(o("/raro"), PRIMERA, raro);
    EXPECT_FALSE(raro.rol);
    for (const char* ruta : {"/campo", "/editable"}) {
        Nodo n;
        EXPECT_EQ(c->rellenar(o(ruta), PRIMERA, n), PRIMERA & ~P_ROL) << ruta;
        EXPECT_FALSE(n.rol) << ruta;
    }
}

TEST(CacheLinux, UnaListaDeOtraFormaOMayorQueElTopeNoSirve) {
    EXPECT_FALSE(CacheAplicacion::deRespuesta(nullptr, APP, 100));
    const Mensaje r = respuesta(arbol());
    EXPECT_FALSE(CacheAplicacion::deRespuesta(r.get(), APP, 9));
    EXPECT_TRUE(CacheAplicacion::deRespuesta(r.get(), APP, 10));

    // The older form, with each object's children listed in place of its place and count.
    Mensaje vieja(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
    DBusMessageIter it, a, s, l;
    dbus_message_iter_init_append(vieja.get(), &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "((so)(so)(so)a(so)assusau)", &a);
    dbus_message_iter_open_container(&a, DBUS_TYPE_STRUCT, nullptr, &s);
    for (int i = 0; i < 3; ++i) objeto(s, o("/v"));
    dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "(so)", &l);
    dbus_message_iter_close_container(&s, &l);
    dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "s", &l);
    dbus_message_iter_close_container(&s, &l);
    const char* t = "x";
    std::uint32_t u = ATSPI_ROLE_FRAME;
    dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &t);
    dbus_message_iter_append_basic(&s, DBUS_TYPE_UINT32, &u);
    dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &t);
    dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "u", &l);
    dbus_message_iter_close_container(&s, &l);
    dbus_message_iter_close_container(&a, &s);
    dbus_message_iter_close_container(&it, &a);
    EXPECT_FALSE(CacheAplicacion::deRespuesta(vieja.get(), APP, 100));
}

}  // namespace
}  // namespace tulma::linux_
