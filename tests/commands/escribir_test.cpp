#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/texto.h"
#include "actions/ayuda.h"
#include "commands/ordenes.h"
#include "commands/tabla.h"

namespace tulma {
namespace {

using prueba::Banco;
using prueba::estadoAMano;
using prueba::falloDe;
using prueba::lineas;
using prueba::pulsaciones;
using prueba::trozos;
using prueba::valorCampo;

// Editor (100), in front, one window:
//   campo (text field, focused)   otro (text field)   clave (password field)   boton
//   tabla > celda > editor (a field inside the cell)
// Navegador (200) behind it.
Json escena() {
    return Json::parse(R"({
      "pid_propio": 2, "pid_padre": 1,
      "programas": [
        {"pid": 100, "nombre": "Editor", "bundle": "com.ejemplo.editor",
         "arbol": {"AXRole": "AXApplication", "AXFocusedUIElement": {"ref": "campo"}, "AXChildren": [
           {"AXRole": "AXWindow", "id": "ventana", "AXTitle": "Notas",
            "AXPosition": [0, 0], "AXSize": [800, 600], "AXChildren": [
              {"AXRole": "AXTextField", "id": "campo", "AXValue": "", "AXFocused": true,
               "AXPosition": [10, 10], "AXSize": [300, 30]},
              {"AXRole": "AXTextField", "id": "otro", "AXValue": "",
               "AXPosition": [10, 50], "AXSize": [300, 30]},
              {"AXRole": "AXTextField", "AXSubrole": "AXSecureTextField", "id": "clave",
               "AXValue": "", "AXPosition": [10, 90], "AXSize": [300, 30]},
              {"AXRole": "AXButton", "id": "boton", "AXTitle": "Enviar",
               "AXPosition": [10, 130], "AXSize": [80, 30]},
              {"AXRole": "AXTable", "id": "tabla", "AXPosition": [10, 200], "AXSize": [400, 100],
               "AXChildren": [
                 {"AXRole": "AXCell", "id": "celda", "AXPosition": [10, 200], "AXSize": [200, 30],
                  "ajustables": ["AXFocused"],
                  "AXChildren": [
                    {"AXRole": "AXTextField", "id": "editor", "AXValue": "",
                     "AXPosition": [12, 202], "AXSize": [196, 26]}]}]}]}]}},
        {"pid": 200, "nombre": "Navegador",
         "arbol": {"AXRole": "AXApplication", "AXChildren": [
           {"AXRole": "AXWindow", "id": "vnav", "AXTitle": "Inicio",
            "AXPosition": [900, 0], "AXSize": [400, 400]}]}}
      ]})");
}

Json con(Json base, const char* clave, const char* json) {
    base[clave] = Json::parse(json);
    return base;
}

const std::vector<std::string> NUMERADOS = {"campo", "otro", "clave", "boton", "celda", "editor"};

TEST(Escribir, TrozosDeVeinteYValorReleidoPorElSiguienteEstado) {
    Banco b(escena());
    const std::string texto = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";  // 45
    std::vector<std::pair<std::int64_t, std::int64_t>> avisos;
    b.agente.progreso = [&](std::string_view paso, std::int64_t hechos, std::int64_t total) {
        if (paso == "escribir") avisos.emplace_back(hechos, total);
    };
    const Json r = ordenEscribir(b.agente, {{"texto", texto}});
    // Progress after each chunk, with the characters typed so far.
    EXPECT_EQ(avisos,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{20, 45}, {40, 45}, {45, 45}}));
    EXPECT_EQ(r["hecho"], true);
    EXPECT_EQ(r["escritos"], 45);
    EXPECT_EQ(r["programa"]["pid"], 100);
    EXPECT_EQ(r["valor_leido"], texto);
    EXPECT_EQ(trozos(*b.d), (std::vector<std::string>{texto.substr(0, 20), texto.substr(20, 20),
                                                      texto.substr(40)}));
    for (const Json& t : pulsaciones(*b.d, "texto")) EXPECT_EQ(t["destino"], "campo");

    // Each chunk is followed by its 12 ms pause; nothing else sleeps between them.
    std::vector<std::string> orden;
    for (const Json& l : lineas(*b.d)) {
        if (l["ev"] == "texto" && l["abajo"] == true) orden.push_back("texto");
        if (l["ev"] == "dormir" && l["us"] == 12000) orden.push_back("12");
    }
    EXPECT_EQ(orden, (std::vector<std::string>{"texto", "12", "texto", "12", "texto", "12"}));

    const Json estado = ordenEstado(b.agente, Json::object());
    EXPECT_NE(estado.dump().find(texto), std::string::npos) << estado.dump();
}

TEST(Escribir, SaltosDeLineaYCuentaDeCaracteres) {
    struct Caso {
        const char* texto;
        bool suave;
        std::vector<std::string> trozos;
        std::vector<std::uint64_t> banderasIntro;
        int escritos;
    };
    const std::vector<Caso> casos = {
        {"hola\nmundó", true, {"hola", "mundó"}, {0x20000}, 10},
        {"hola\nmundo", false, {"hola", "mundo"}, {0}, 10},
        {"a\r\nb", false, {"a", "b"}, {0}, 3},
        {"a\rb\n", false, {"a", "b"}, {0, 0}, 4},
        // Ten characters outside the BMP fill one chunk of 20 units and count ten.
        {"😀😀😀😀😀😀😀😀😀😀", false, {"😀😀😀😀😀😀😀😀😀😀"}, {}, 10},
        {"😀😀😀😀😀😀😀😀😀😀😀", false, {"😀😀😀😀😀😀😀😀😀😀", "😀"}, {}, 11},
        // A no-break space and a zero-width space are typed.
        {"a\u00A0b\u200Bc", false, {"a\u00A0b\u200Bc"}, {}, 5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        Banco b(escena());
        const Json r = ordenEscribir(b.agente, {{"texto", c.texto}, {"salto_suave", c.suave}});
        EXPECT_EQ(r["escritos"], c.escritos);
        EXPECT_EQ(trozos(*b.d), c.trozos);
        std::vector<std::uint64_t> intros;
        for (const Json& t : pulsaciones(*b.d, "tecla")) {
            EXPECT_EQ(t["codigo"], 36);
            intros.push_back(t["banderas"]);
        }
        EXPECT_EQ(intros, c.banderasIntro);
    }
}

// One event carries at most 20 UTF-16 units and the platform drops the rest silently, so a
// single character longer than that goes in pieces cut between code points.
TEST(Escribir, CaracterDeMasDeVeinteUnidadesVaEnPiezas) {
    std::string largo = "e";
    for (int i = 0; i < 18; ++i) largo += "\u0301";
    largo += "\U0001F3FB";  // a surrogate pair astride units 20 and 21
    for (int i = 0; i < 4; ++i) largo += "\u0301";
    ASSERT_EQ(aUtf16(largo).size(), 25u);

    Banco b(escena());
    const Json r = ordenEscribir(b.agente, {{"texto", "x" + largo + "y"}});
    EXPECT_EQ(r["escritos"], 3);
    const auto enviados = pulsaciones(*b.d, "texto");
    ASSERT_EQ(enviados.size(), 4u);
    EXPECT_EQ(enviados[0]["texto"], "x");
    EXPECT_EQ(enviados[1]["unidades"], 19);
    EXPECT_EQ(enviados[2]["unidades"], 6);
    EXPECT_EQ(enviados[3]["texto"], "y");
    EXPECT_EQ(valorCampo(*b.d, "campo"), "x" + largo + "y");
    EXPECT_EQ(r["valor_leido"], "x" + largo + "y");
}

TEST(Escribir, TextoQueNoSeEscribe) {
    struct Caso {
        Json pedido;
        const char* codigo;
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        {{{"texto", 5}}, "datos", "Falta el texto."},
        {Json::object(), "datos", "Falta el texto."},
        {{{"texto", "a\tb\u0007"}},
         "datos",
         "El texto lleva tabuladores: escribe cada campo por separado, con su n."},
        {{{"texto", "a\u0007b"}},
         "datos",
         "El texto lleva caracteres de control o invisibles: no he escrito nada."},
        {{{"texto", "a\u2028b"}},
         "datos",
         "El texto lleva caracteres de control o invisibles: no he escrito nada."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido.dump());
        Banco b(escena());
        const Fallo f = falloDe([&] { return ordenEscribir(b.agente, c.pedido); });
        EXPECT_EQ(f.codigo, c.codigo);
        EXPECT_EQ(f.mensaje, c.mensaje);
        EXPECT_TRUE(lineas(*b.d, "texto").empty());
    }
    Banco sinPermiso(con(escena(), "confiable", "false"));
    EXPECT_EQ(falloDe([&] {
                  return ejecutarOrden(sinPermiso.agente, ordenesDelAgente(), "escribir",
                                       {{"texto", "a"}});
              }).codigo,
              "sin_permiso");
}

// The password field is refused before anything is touched, even the protection check: the
// application here is a protected one, and the refusal still names the field.
TEST(Escribir, NDeCampoDeContrasenaOBotonSeRechazaSinTocarNada) {
    Json e = escena();
    e["programas"][0]["bundle"] = "com.apple.keychainaccess";
    e["delante"] = 200;
    // A password field told only by its role.
    e["programas"][0]["arbol"]["AXChildren"][0]["AXChildren"].push_back(
        {{"AXRole", "AXSecureTextField"},
         {"id", "clave2"},
         {"AXPosition", {10, 320}},
         {"AXSize", {300, 30}}});
    Banco b(e);
    std::vector<std::string> numerados = NUMERADOS;
    numerados.push_back("clave2");
    estadoAMano(b.agente, *b.d, 100, numerados);
    Fallo f;
    for (int n : {3, 7}) {
        f = falloDe([&] { return ordenEscribir(b.agente, {{"texto", "x"}, {"n", n}}); });
        EXPECT_EQ(f.codigo, "campo_seguro") << n;
        EXPECT_EQ(f.mensaje, "Es un campo de contraseña: Tulma no escribe ahí.") << n;
    }
    f = falloDe([&] { return ordenEscribir(b.agente, {{"texto", "x"}, {"n", 4}}); });
    EXPECT_EQ(f.codigo, "sin_campo");
    EXPECT_EQ(f.mensaje, "Eso no es un campo de texto: no he escrito nada.");
    for (const Json& l : lineas(*b.d)) {
        EXPECT_NE(l["ev"], "poner") << l.dump();
        EXPECT_NE(l["ev"], "activar") << l.dump();
        EXPECT_NE(l["ev"], "mover") << l.dump();
        EXPECT_NE(l["ev"], "texto") << l.dump();
    }
}

// After the first chunk the desktop moves the focus; the next check stops the command and no
// later chunk reaches any field.
TEST(Escribir, ElFocoSeVaAMitadDeTexto) {
    struct Caso {
        const char* efecto;
        const char* codigo;
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        {R"({"enfocar": "otro"})", "sin_foco",
         "El cursor ha cambiado de campo: he parado tras escribir 20 caracteres. Mira otra vez."},
        {R"({"enfocar": "clave"})", "campo_seguro",
         "El cursor ha pasado a un campo de contraseña: he parado tras escribir 20 caracteres."},
        {R"({"delante": 200})", "sin_foco",
         "El programa ha dejado de estar delante (quizá lo ha cambiado el usuario): he parado "
         "tras escribir 20 caracteres."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.efecto);
        Json e = escena();
        e["reacciones"] = Json::array(
            {{{"cuando", {{"texto", 1}}}, {"hacer", Json::array({Json::parse(c.efecto)})}}});
        Banco b(e);
        const Fallo f = falloDe([&] {
            return ordenEscribir(b.agente,
                                 {{"texto", std::string(45, 'q')}, {"intro_al_final", true}});
        });
        EXPECT_EQ(f.codigo, c.codigo);
        EXPECT_EQ(f.mensaje, c.mensaje);
        EXPECT_EQ(f.datos.value("escritos", -1), 20) << f.datos.dump();
        const auto enviados = pulsaciones(*b.d, "texto");
        ASSERT_EQ(enviados.size(), 1u);
        EXPECT_EQ(enviados[0]["destino"], "campo");
        EXPECT_TRUE(lineas(*b.d, "tecla").empty());
        EXPECT_EQ(valorCampo(*b.d, "otro"), "");
        EXPECT_EQ(valorCampo(*b.d, "clave"), "");
    }
}

TEST(Escribir, BorrarAntesPulsaLaTeclaDeLaAEnLaDisposicion) {
    struct Caso {
        const char* teclado;
        int codigoA;
    };
    for (const Caso& c : std::vector<Caso>{{"\"us\"", 0}, {"\"fr\"", 12}}) {
        SCOPED_TRACE(c.teclado);
        Json e = escena();
        e["teclado"] = Json::parse(c.teclado);
        e["programas"][0]["arbol"]["AXChildren"][0]["AXChildren"][0]["AXValue"] = "viejo";
        Banco b(e);
        const Json r = ordenEscribir(b.agente, {{"texto", ""}, {"borrar_antes", true}});
        EXPECT_EQ(r["escritos"], 0);
        const auto teclas = pulsaciones(*b.d, "tecla");
        ASSERT_EQ(teclas.size(), 2u);
        EXPECT_EQ(teclas[0]["codigo"], c.codigoA);
        EXPECT_EQ(teclas[0]["banderas"], 0x100000);
        EXPECT_EQ(teclas[1]["codigo"], 51);
        EXPECT_EQ(teclas[1]["banderas"], 0);
        EXPECT_TRUE(lineas(*b.d, "texto").empty());
        EXPECT_EQ(valorCampo(*b.d, "campo"), "");
    }
}

TEST(Escribir, IntroAlFinalNoCuenta) {
    Banco b(escena());
    const Json r = ordenEscribir(b.agente, {{"texto", "hola"}, {"intro_al_final", true}});
    EXPECT_EQ(r["escritos"], 4);
    const auto teclas = pulsaciones(*b.d, "tecla");
    ASSERT_EQ(teclas.size(), 1u);
    EXPECT_EQ(teclas[0]["codigo"], 36);
    EXPECT_EQ(teclas[0]["banderas"], 0);
}

// Putting the focus in the field named by n: through the focus attribute when the field takes
// it, else by a click at its centre.
TEST(Escribir, CampoPorNSeEnfocaOSePulsa) {
    {
        Banco b(escena());
        estadoAMano(b.agente, *b.d, 100, NUMERADOS);
        const Json r = ordenEscribir(b.agente, {{"texto", "uno"}, {"n", 2}, {"estado", "e1"}});
        EXPECT_EQ(r["escritos"], 3);
        EXPECT_TRUE(lineas(*b.d, "boton").empty());
        EXPECT_EQ(valorCampo(*b.d, "otro"), "uno");
        EXPECT_EQ(valorCampo(*b.d, "campo"), "");
    }
    {
        Json e = escena();
        // A field that refuses the focus attribute and takes the focus when clicked.
        e["programas"][0]["arbol"]["AXChildren"][0]["AXChildren"][1]["ajustables"] =
            Json::array({"AXValue"});
        e["reacciones"] =
            Json::parse(R"([{"cuando": {"clic": "otro"}, "hacer": [{"enfocar": "otro"}]}])");
        Banco b(e);
        estadoAMano(b.agente, *b.d, 100, NUMERADOS);
        const Json r = ordenEscribir(b.agente, {{"texto", "dos"}, {"n", 2}});
        EXPECT_EQ(r["escritos"], 3);
        const auto botones = lineas(*b.d, "boton");
        ASSERT_EQ(botones.size(), 2u);
        EXPECT_EQ(botones[0]["punto"], Json::array({160.0, 65.0}));
        EXPECT_EQ(botones[1]["destino"], "otro");
        EXPECT_EQ(valorCampo(*b.d, "otro"), "dos");
    }
}

// The focus is in a password field and stays there a moment after the focus write (a browser
// moves it later): the field named by n is clicked, and typing starts only once the focus is
// seen in it. A focus that never leaves the password field gets no key at all.
TEST(Escribir, ElFocoQueSigueEnUnaContrasenaSePasaAlCampoConUnClic) {
    for (const bool clicLoMueve : {true, false}) {
        SCOPED_TRACE(clicLoMueve);
        Json e = escena();
        e["programas"][0]["arbol"]["AXFocusedUIElement"] = {{"ref", "clave"}};
        e["reacciones"] = Json::parse(
            R"([{"cuando": {"poner": "AXFocused", "elemento": "otro"}, "hacer": [{"enfocar": "clave"}]}])");
        // Or the page puts the focus back into the password field at every click.
        if (!clicLoMueve)
            e["reacciones"].push_back(
                Json::parse(R"({"cuando": {"clic": "otro"}, "hacer": [{"enfocar": "clave"}]})"));
        Banco b(e);
        estadoAMano(b.agente, *b.d, 100, NUMERADOS);
        if (clicLoMueve) {
            const Json r = ordenEscribir(b.agente, {{"texto", "tres"}, {"n", 2}});
            EXPECT_EQ(r["escritos"], 4);
            EXPECT_EQ(valorCampo(*b.d, "otro"), "tres");
        } else {
            const Fallo f = falloDe([&] {
                return ordenEscribir(b.agente, {{"texto", "tres"}, {"n", 2}});
            });
            EXPECT_EQ(f.codigo, "campo_seguro");
            EXPECT_TRUE(lineas(*b.d, "texto").empty());
            EXPECT_TRUE(lineas(*b.d, "tecla").empty());
        }
        EXPECT_FALSE(lineas(*b.d, "boton").empty());
        EXPECT_EQ(valorCampo(*b.d, "clave"), "");
    }
}

TEST(Escribir, ElFocoNoEstaDondeSeEsperaba) {
    struct Caso {
        Json pedido;
        const char* codigo;
        const char* mensaje;
    };
    const std::vector<Caso> casos = {
        // n_enfocado names a field that does not hold the focus.
        {{{"texto", "x"}, {"n_enfocado", 2}},
         "sin_foco",
         "El cursor ya no está en el campo que se miró: no he escrito nada. Mira otra vez."},
        // The cell puts the focus into a field the snapshot did not list.
        {{{"texto", "x"}, {"n", 5}},
         "sin_campo",
         "Esa celda tiene dentro un campo que no estaba en la lista: no he escrito nada. Mira "
         "otra vez y usa el n del campo."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido.dump());
        Json e = escena();
        e["reacciones"] = Json::parse(
            R"([{"cuando": {"poner": "AXFocused", "elemento": "celda"}, "hacer": [{"enfocar": "editor"}]}])");
        Banco b(e);
        estadoAMano(b.agente, *b.d, 100, {"campo", "otro", "clave", "boton", "celda"});
        const Fallo f = falloDe([&] { return ordenEscribir(b.agente, c.pedido); });
        EXPECT_EQ(f.codigo, c.codigo);
        EXPECT_EQ(f.mensaje, c.mensaje);
        EXPECT_TRUE(lineas(*b.d, "texto").empty());
    }
    // The same cell, with its editor listed, is typed into.
    Json e = escena();
    e["reacciones"] = Json::parse(
        R"([{"cuando": {"poner": "AXFocused", "elemento": "celda"}, "hacer": [{"enfocar": "editor"}]}])");
    Banco b(e);
    estadoAMano(b.agente, *b.d, 100, NUMERADOS);
    EXPECT_EQ(ordenEscribir(b.agente, {{"texto", "x"}, {"n", 5}})["escritos"], 1);
    EXPECT_EQ(valorCampo(*b.d, "editor"), "x");
}

// The field turns into a password field at any moment of the command, up to the agent's last
// look at it (the moment between the last focus check and the read-back included): what it
// holds is never read back into the reply, whether the command succeeds or refuses. A change
// after that last look (its last two reads, the subrole and the role) no check can see.
TEST(Escribir, UnCampoQueSeVuelveDeContrasenaNoSeReleeEnLaRespuesta) {
    std::int64_t lecturas = 0;  // of the whole run, as the scene's trigger counts them
    {
        Banco b(escena());
        b.d->trasLeerParaPruebas([&] { ++lecturas; });
        estadoAMano(b.agente, *b.d, 100, NUMERADOS);
        EXPECT_EQ(ordenEscribir(b.agente, {{"texto", "secreto"}})["valor_leido"], "secreto");
    }
    ASSERT_GT(lecturas, 2);
    for (std::int64_t k = 1; k <= lecturas - 2; ++k) {
        SCOPED_TRACE(k);
        Json e = escena();
        e["reacciones"] = {{{"cuando", {{"lecturas", k}}},
                            {"hacer",
                             {{{"poner",
                                {{"elemento", "campo"},
                                 {"atributo", "AXSubrole"},
                                 {"valor", "AXSecureTextField"}}}}}}}};
        Banco b(e);
        estadoAMano(b.agente, *b.d, 100, NUMERADOS);
        std::string respuesta;
        try {
            respuesta = ordenEscribir(b.agente, {{"texto", "secreto"}}).dump();
        } catch (const Fallo& f) {
            respuesta = f.codigo + " " + f.mensaje;
        }
        EXPECT_EQ(respuesta.find("secreto"), std::string::npos) << respuesta;
    }
}

TEST(Escribir, ProgramaQueNoSePoneDelante) {
    Json e = escena();
    e["delante"] = 200;
    e["programas"][0]["se_activa"] = false;
    Banco b(e);
    estadoAMano(b.agente, *b.d, 100, NUMERADOS);
    const Fallo f = falloDe([&] {
        return ordenEscribir(b.agente, {{"texto", "x"}, {"estado", "e1"}});
    });
    EXPECT_EQ(f.codigo, "sin_foco");
    EXPECT_EQ(f.mensaje,
              "No he podido poner delante el programa. Usa pc_enfocar_ventana o haz clic en su "
              "ventana.");
    EXPECT_TRUE(lineas(*b.d, "texto").empty());
}

// With n, an application that refuses activation gets its field clicked instead, and the click
// is what brings it forward.
TEST(Escribir, ConNElClicPoneDelanteElPrograma) {
    Json e = escena();
    e["delante"] = 200;
    e["programas"][0]["se_activa"] = false;
    e["reacciones"] = Json::parse(
        R"([{"cuando": {"clic": "otro"}, "hacer": [{"delante": 100}, {"enfocar": "otro"}]}])");
    Banco b(e);
    estadoAMano(b.agente, *b.d, 100, NUMERADOS);
    const Json r = ordenEscribir(b.agente, {{"texto", "sí"}, {"n", 2}});
    EXPECT_EQ(r["escritos"], 2);
    EXPECT_EQ(lineas(*b.d, "boton").size(), 2u);
    EXPECT_EQ(lineas(*b.d, "poner").size(), 1u);  // AXFrontmost only: no focus write
    EXPECT_EQ(valorCampo(*b.d, "otro"), "sí");
}

TEST(Escribir, ValorLeidoLargoSeCorta) {
    Json e = escena();
    e["programas"][0]["arbol"]["AXChildren"][0]["AXChildren"][0]["AXValue"] =
        std::string(2100, 'v');
    Banco b(e);
    const Json r = ordenEscribir(b.agente, {{"texto", "w"}});
    EXPECT_EQ(r["valor_leido"], std::string(2000, 'v') + "…");
}

// A stop that arrives while the first chunk is being typed takes effect at the next checkpoint:
// the chunk already sent stays, nothing follows it.
TEST(Escribir, ParadaTrasElPrimerTrozo) {
    prueba::Banco b(escena());
    b.pararTras([](const Evento& e) { return e.clase == Evento::Clase::Texto && e.abajo; }, 1);
    auto& d = b.d;
    Agente& agente = b.agente;
    const Fallo f = falloDe([&] {
        return ordenEscribir(agente, {{"texto", std::string(45, 'p')}});
    });
    EXPECT_EQ(f.codigo, "parado");
    EXPECT_EQ(f.mensaje, "El usuario ha parado a Tulma.");
    EXPECT_EQ(trozos(*d), std::vector<std::string>{std::string(20, 'p')});
    EXPECT_EQ(valorCampo(*d, "campo"), std::string(20, 'p'));
}

TEST(Escribir, ParadaAntesDelPrimerTrozo) {
    Banco b(escena());
    b.agente.paradaHasta.poner(1);
    const Fallo f = falloDe([&] { return ordenEscribir(b.agente, {{"texto", "hola"}}); });
    EXPECT_EQ(f.codigo, "parado");
    EXPECT_TRUE(lineas(*b.d, "texto").empty());
}

}  // namespace
}  // namespace tulma
