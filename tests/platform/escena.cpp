// Scene loading: what a scene may say, and the one-line refusal of what it may not.

#include <gtest/gtest.h>
#include <unistd.h>

#include "cargar.h"

namespace tulma {
namespace {

std::string errorDe(const std::string& texto) {
    try {
        cargar(texto);
    } catch (const ErrorEscena& e) {
        return e.what();
    }
    return "(cargada)";
}

TEST(Escena, RechazaConLaRutaDeLaClave) {
    struct Caso {
        const char* escena;
        const char* mensaje;
    };
    const Caso casos[] = {
        {R"({"programas": [{"pid": 1, "arbol": {"AXChildren": [{}, {}, {"lento": 5}]}}]})",
         "escena.json: programas[0].arbol.AXChildren[2].lento: clave desconocida"},
        {R"({"confiabel": true})", "escena.json: confiabel: clave desconocida"},
        {R"({"programas": [{"pid": 1, "arbol": {"desplazable": 0}}]})",
         "escena.json: programas[0].arbol.desplazable: número fuera de rango"},
        {R"({"programas": [{"pid": 1, "arbol": {"desplazable": "10"}}]})",
         "escena.json: programas[0].arbol.desplazable: se esperaba un número"},
        {R"({"delante_congelado": 1})", "escena.json: delante_congelado: se esperaba true o false"},
        {R"({"programas": [{"pid": 1, "arbol": {"AXChildren": [{"id": "a"}, {"id": "a"}]}}]})",
         "escena.json: programas[0].arbol.AXChildren[1].id: id repetido «a»"},
        {R"({"programas": [{"pid": 1, "arbol": {"AXTitleUIElement": {"ref": "nadie"}}}]})",
         "escena.json: programas[0].arbol.AXTitleUIElement.ref: no hay ningún elemento con id "
         "«nadie»"},
        {R"({"programas": [{"pid": "1"}]})",
         "escena.json: programas[0].pid: se esperaba un número entero"},
        {R"({"programas": [{"nombre": "x"}]})", "escena.json: programas[0].pid: falta la clave"},
        {R"({"programas": [{"pid": 1}, {"pid": 1}]})",
         "escena.json: programas[1].pid: pid repetido"},
        {R"({"programas": [{"pid": 1, "arbol": {"AXPosition": [1]}}]})",
         "escena.json: programas[0].arbol.AXPosition: se esperaba una lista de 2 números"},
        {R"({"programas": [{"pid": 1, "arbol": {"AXValue": {"punto": [1, "x"]}}}]})",
         "escena.json: programas[0].arbol.AXValue.punto[1]: se esperaba un número"},
        {R"({"programas": [{"pid": 1, "arbol": {"AXTitle": {"AXRole": "AXButton"}}}]})",
         "escena.json: programas[0].arbol.AXTitle: valor no válido"},
        {R"({"programas": [{"pid": 1, "arbol": {"invalido": 1}}]})",
         "escena.json: programas[0].arbol.invalido: se esperaba true o false"},
        {R"({"programas": [{"pid": 1, "se_activa": "pronto"}]})",
         "escena.json: programas[0].se_activa: se esperaba true, false o un número de ms"},
        {R"({"teclado": "de"})", "escena.json: teclado: teclado desconocido (us, es, fr)"},
        {R"({"teclado": {"teclas": {"200": ["a", "A"]}}})",
         "escena.json: teclado.teclas.200: código de tecla no válido"},
        {R"({"teclado": {"teclas": {"0": ["a", {"muerta": false}]}}})",
         "escena.json: teclado.teclas.0[1]: se esperaba un texto o {\"muerta\": true}"},
        {R"({"ventanas": [{"kCGWindowLayer": 0, "ventana": 1}]})",
         "escena.json: ventanas[0].ventana: clave desconocida"},
        {R"({"ventanas": [{"ref": "w"}]})",
         "escena.json: ventanas[0].ref: no hay ningún elemento con id «w»"},
        {R"({"delante": 7})", "escena.json: delante: no hay ningún programa con ese pid"},
        {R"({"reacciones": [{"cuando": {"clic": "x"}}]})",
         "escena.json: reacciones[0].cuando.clic: no hay ningún elemento con id «x»"},
        {R"({"reacciones": [{"cuando": {"texto": 1}, "hacer": [{"explotar": 1}]}]})",
         "escena.json: reacciones[0].hacer[0].explotar: efecto desconocido"},
        {R"({"reacciones": [{"cuando": {"texto": 1, "lecturas": 2}}]})",
         "escena.json: reacciones[0].cuando: se esperaba un disparador (texto, tecla, puntero, "
         "lecturas, clic, soltar, accion, poner o activar)"},
        {R"({"reacciones": [{"cuando": {"tecla": 36, "m": 2}}]})",
         "escena.json: reacciones[0].cuando.m: clave desconocida"},
        {"[1, 2]", "escena.json: la escena debe ser un objeto JSON"},
        {"{\n  \"macos\": [1e309, 0, 0]\n}", "escena.json: línea 2: número fuera de rango"},
        {R"({"programas": [{"pid": 1, "arbol": {"errores": {"AXTitle": 0}}}]})",
         "escena.json: programas[0].arbol.errores.AXTitle: se esperaba un código de error, no 0"},
        {"{\n  \"confiable\": true,\n  \"macos\": [14, 0,, 0]\n}",
         "escena.json: línea 3: JSON no válido"},
    };
    for (const auto& c : casos) EXPECT_EQ(errorDe(c.escena), c.mensaje) << c.escena;
    std::string hondo = "{}";
    for (int i = 0; i < 600; ++i) hondo.insert(0, R"({"AXChildren": [)").append("]}");
    // Brackets inside strings do not nest.
    const std::string honda =
        R"({
      "archivos": ["[[{{"],
      "programas": [{"pid": 1, "arbol": )" +
        hondo + "}]}";
    EXPECT_EQ(errorDe(honda), "escena.json: línea 3: anidamiento demasiado profundo");
}

TEST(Escena, ArchivoIlegibleNombraLaRuta) {
    try {
        EscritorioSimulado::desdeArchivo("/no/existe/escena.json");
        FAIL();
    } catch (const ErrorEscena& e) {
        EXPECT_EQ(std::string(e.what()), "/no/existe/escena.json: no se puede leer el archivo");
    }
}

TEST(Escena, ValoresPorOmision) {
    auto e = cargar("{}");
    EXPECT_TRUE(e->procesoConfiable());
    EXPECT_EQ(e->versionSistema().mayor, 14);
    EXPECT_EQ(e->versionSistema().menor, 0);
    EXPECT_EQ(e->pidPropio(), static_cast<Pid>(getpid()));
    EXPECT_EQ(e->pidPadre(), static_cast<Pid>(getppid()));
    ASSERT_EQ(e->pantallas().size(), 1u);
    EXPECT_EQ(e->pantallas()[0], (Rect{0, 0, 1440, 900}));
    EXPECT_TRUE(e->aplicaciones().empty());
    EXPECT_FALSE(e->aplicacionDelante());
    EXPECT_TRUE(e->listaVentanas().value().empty());
    EXPECT_NE(e->disposicionTeclado(), nullptr);  // "us"
}

TEST(Escena, ClavesDeNivelSuperior) {
    auto e = cargar(R"({
        "confiable": false, "macos": [12, 7, 1], "pid_propio": 10, "pid_padre": 11,
        "pantallas": [[0, 0, 800, 600], [800, 0, 1024, 768]], "teclado": null,
        "archivos": ["/x/y"],
        "programas": [
          {"pid": 20, "nombre": "Uno", "bundle": "es.uno", "ruta": "/A/Uno.app", "politica": 1},
          {"pid": 21, "ruta": "/A/Dos.app/", "electron": true}
        ],
        "delante": 21
    })");
    EXPECT_FALSE(e->procesoConfiable());
    EXPECT_EQ(e->versionSistema().mayor, 12);
    EXPECT_EQ(e->versionSistema().parche, 1);
    EXPECT_EQ(e->pidPropio(), 10);
    EXPECT_EQ(e->pidPadre(), 11);
    EXPECT_EQ(e->pantallas().size(), 2u);
    EXPECT_EQ(e->disposicionTeclado(), nullptr);
    const auto apps = e->aplicaciones();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].nombre, "Uno");
    EXPECT_EQ(apps[0].bundle, "es.uno");
    EXPECT_EQ(apps[0].politica, 1);
    EXPECT_FALSE(apps[1].nombre);
    EXPECT_EQ(e->aplicacionDelante()->pid, 21);
    EXPECT_FALSE(e->aplicacionConPid(22));
    EXPECT_TRUE(e->existeArchivo("/x/y"));
    EXPECT_FALSE(e->existeArchivo("/x"));
    EXPECT_TRUE(e->existeArchivo("/A/Dos.app/Contents/Frameworks/Electron Framework.framework"));
    EXPECT_FALSE(e->existeArchivo("/A/Uno.app/Contents/Frameworks/Electron Framework.framework"));
    // foco_sistema follows delante.
    Valor v;
    ASSERT_EQ(e->copiarAtributo(e->crearElementoSistema(), "AXFocusedApplication", v), 0);
    Pid pid = 0;
    ASSERT_EQ(e->pidDeElemento(v.elemento, pid), 0);
    EXPECT_EQ(pid, 21);
}

}  // namespace
}  // namespace tulma
