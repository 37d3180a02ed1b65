// The agent's binary on a private X desktop, driving real GTK applications: the form of
// ventana-prueba (GTK 3), gtk3-widget-factory and gnome-calculator (GTK 4).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "escritorio.h"
#include "suite_escritorio.h"

namespace tulma {
namespace {

using nlohmann::json;
using pruebas::centro;
using pruebas::esperarHasta;
using pruebas::salidaDe;

class AgenteLinuxTest : public pruebas::SuiteEnEscritorio<AgenteLinuxTest> {
protected:
    static void SetUpTestSuite() {
        char plantilla[] = "/tmp/tulma-clave-XXXXXX";
        if (mkdtemp(plantilla)) carpeta_ = plantilla;
        setenv("TULMA_PRUEBA_CLAVE", (carpeta_ + "/clave").c_str(), 1);
        arrancarSuite({TULMA_VENTANA_PRUEBA, "gtk3-widget-factory", "gnome-calculator"});
    }
    static void TearDownTestSuite() {
        SuiteEnEscritorio::TearDownTestSuite();
        std::remove((carpeta_ + "/clave").c_str());
        std::remove(carpeta_.c_str());
    }

    json estado(const std::string& programa) {
        json r = pedir({{"orden", "estado"}, {"programa", programa}, {"max_elementos", 400}});
        EXPECT_TRUE(r.value("ok", false)) << r.dump();
        return r;
    }

    // The first element of a snapshot with this role whose name contains `nombre`.
    static std::optional<json> elemento(const json& e, const std::string& rol,
                                        const std::string& nombre = "") {
        for (const json& el : e.value("elementos", json::array()))
            if (el.value("rol", "") == rol &&
                el.value("nombre", "").find(nombre) != std::string::npos)
                return el;
        return std::nullopt;
    }

    void delante(const std::string& programa) {
        const json r = pedir({{"orden", "enfocar"}, {"programa", programa}});
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
    }

    bool claveIntacta() const {
        std::ifstream f(carpeta_ + "/clave");
        return !f.good();  // the test window writes the file only when the text changes
    }

    static inline std::string carpeta_;
};

TEST_F(AgenteLinuxTest, EstadoListaLoQueSeVeDentroDeLaVentana) {
    for (const std::string programa : {"gtk3-widget-factory", "gnome-calculator"}) {
        delante(programa);
        const json e = estado(programa);
        const json& caja = e["ventana"]["caja"];
        ASSERT_EQ(caja.size(), 4u) << programa;
        std::set<std::string> roles;
        for (const json& el : e["elementos"]) {
            roles.insert(el.value("rol", ""));
            const json& c = el["caja"];
            EXPECT_GE(c[0].get<double>() + 1, caja[0].get<double>()) << programa << el.dump();
            EXPECT_GE(c[1].get<double>() + 1, caja[1].get<double>()) << programa << el.dump();
            EXPECT_LE(c[0].get<double>() + c[2].get<double>(),
                      caja[0].get<double>() + caja[2].get<double>() + 1)
                << programa << el.dump();
            EXPECT_LE(c[1].get<double>() + c[3].get<double>(),
                      caja[1].get<double>() + caja[3].get<double>() + 1)
                << programa << el.dump();
        }
        EXPECT_TRUE(roles.count("AXButton")) << programa;
        if (programa == "gtk3-widget-factory") {
            EXPECT_TRUE(roles.count("AXTextField"));
            EXPECT_TRUE(roles.count("AXCheckBox"));
            EXPECT_TRUE(roles.count("AXSlider"));
        }
    }
}

TEST_F(AgenteLinuxTest, ClicEnLaCalculadoraSumaYOtroEstadoLoLee) {
    delante("gnome-calculator");
    json e = estado("gnome-calculator");
    for (const std::string tecla : {"2", "+", "3", "="}) {
        const auto b = elemento(e, "AXButton", tecla + " ");
        ASSERT_TRUE(b) << tecla << e.dump();
        const json r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*b)["n"]}});
        ASSERT_TRUE(r.value("ok", false)) << tecla << r.dump();
        e = estado("gnome-calculator");
    }
    EXPECT_TRUE(esperarHasta([&] {
        e = estado("gnome-calculator");
        return e.dump().find("\"5\"") != std::string::npos;
    })) << e.dump();

    // Typing into GTK 4: the display takes text and Return computes it.
    const auto pantalla = elemento(e, "AXTextArea");
    ASSERT_TRUE(pantalla) << e.dump();
    json r = pedir({{"orden", "escribir"},
                    {"estado", e["estado"]},
                    {"n", (*pantalla)["n"]},
                    {"texto", "12+30"}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = pedir({{"orden", "tecla"}, {"tecla", "intro"}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta([&] {
        e = estado("gnome-calculator");
        return e.dump().find("42") != std::string::npos;
    })) << e.dump();
}

TEST_F(AgenteLinuxTest, EscribirFueraDeLaDisposicionYBorrarConCmdA) {
    delante("ventana-prueba");
    json e = estado("ventana-prueba");
    const auto nombre = elemento(e, "AXTextField", "Nombre");
    ASSERT_TRUE(nombre) << e.dump();
    const std::string frase = "Año ñandú €5 — Ωmega ✓ Zürich";
    json r = pedir(
        {{"orden", "escribir"}, {"estado", e["estado"]}, {"n", (*nombre)["n"]}, {"texto", frase}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_EQ(r.value("valor_leido", ""), frase);

    // Command-A is Control-A here; then Delete clears the field that has the focus.
    r = pedir({{"orden", "tecla"}, {"tecla", "a"}, {"modificadores", {"cmd"}}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = pedir({{"orden", "tecla"}, {"tecla", "retroceso"}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    // The chords the X server acts on itself are refused, never silently dropped.
    for (const json& m : {json{"ctrl", "alt"}, json{"cmd", "alt"}})
        for (const char* t : {"retroceso", "suprimir", "f1"})
            for (const char* orden : {"tecla", "comprobar_tecla"}) {
                const json p = {{"orden", orden}, {"tecla", t}, {"modificadores", m}};
                EXPECT_EQ(pedir(p).value("codigo", ""), "tecla_prohibida") << p.dump();
            }
    EXPECT_TRUE(esperarHasta([&] {
        e = estado("ventana-prueba");
        const auto campo = elemento(e, "AXTextField", "Nombre");
        return campo && campo->value("valor", "").empty();
    })) << e.dump();
}

TEST_F(AgenteLinuxTest, LaContrasenaSeNiegaPorTodasLasVias) {
    delante("ventana-prueba");
    const json e = estado("ventana-prueba");
    std::optional<json> clave;
    for (const json& el : e["elementos"])
        if (el.value("seguro", false)) clave = el;
    ASSERT_TRUE(clave) << e.dump();
    EXPECT_FALSE(clave->contains("valor")) << clave->dump();
    EXPECT_EQ(e.dump().find("secreto"), std::string::npos);

    const auto [x, y] = centro(*clave);
    const json pedidos[] = {
        {{"orden", "escribir"}, {"estado", e["estado"]}, {"n", (*clave)["n"]}, {"texto", "abc"}},
        {{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*clave)["n"]}},
        {{"orden", "clic"}, {"x", x}, {"y", y}},
        {{"orden", "desplazar"}, {"x", x}, {"y", y}, {"direccion", "abajo"}},
    };
    for (const json& p : pedidos) {
        const json r = pedir(p);
        EXPECT_FALSE(r.value("ok", true)) << p.dump() << " → " << r.dump();
    }
    // With the focus moved there by the application itself (the label's mnemonic), neither a
    // key nor text is sent into it.
    // tecla looks at the focus once more after its key: the key went out, and the focus it
    // left in a password field makes the reply a refusal.
    json r = pedir({{"orden", "tecla"}, {"tecla", "c"}, {"modificadores", {"alt"}}});
    ASSERT_TRUE(r.value("ok", false) || r.value("codigo", "") == "campo_seguro") << r.dump();
    ASSERT_TRUE(esperarHasta([&] {
        const json f = estado("ventana-prueba");
        return f.value("enfocado", 0) != 0 &&
               f["elementos"][f.value("enfocado", 0) - 1].value("seguro", false);
    })) << estado("ventana-prueba").dump();
    for (const json& p : {json{{"orden", "tecla"}, {"tecla", "x"}},
                          json{{"orden", "escribir"}, {"texto", "abc"}}}) {
        r = pedir(p);
        EXPECT_EQ(r.value("codigo", ""), "campo_seguro") << p.dump() << " → " << r.dump();
    }
    r = pedir({{"orden", "en_punto"}, {"x", x}, {"y", y}});
    EXPECT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_EQ(r.dump().find("secreto"), std::string::npos);
    EXPECT_TRUE(claveIntacta());
}

TEST_F(AgenteLinuxTest, DesplazarMueveLaLista) {
    delante("ventana-prueba");
    json e = estado("ventana-prueba");
    const auto fila = elemento(e, "AXCell", "Fila ");
    ASSERT_TRUE(fila) << e.dump();
    const std::string primera = fila->value("nombre", "");
    const auto [x, y] = centro(*fila);
    const json r = pedir(
        {{"orden", "desplazar"}, {"x", x}, {"y", y}, {"direccion", "abajo"}, {"cantidad", 10}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta([&] {
        e = estado("ventana-prueba");
        const auto ahora = elemento(e, "AXCell", "Fila ");
        return ahora && ahora->value("nombre", "") != primera;
    })) << e.dump();
}

TEST_F(AgenteLinuxTest, EnfocarTraeLaOtraVentanaDelante) {
    for (const std::string programa : {"gnome-calculator", "ventana-prueba"}) {
        const json r = pedir({{"orden", "enfocar"}, {"programa", programa}});
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        const std::string pid = std::to_string(r["programa"]["pid"].get<int>());
        EXPECT_TRUE(esperarHasta([&] {
            const std::string activa = salidaDe(
                "xprop -id $(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*') _NET_WM_PID");
            return activa.find("= " + pid) != std::string::npos;
        })) << programa;
    }
}

TEST_F(AgenteLinuxTest, EnPuntoNombraElElementoYUnaVentanaEncimaLoTapa) {
    delante("ventana-prueba");
    json e = estado("ventana-prueba");
    const auto boton = elemento(e, "AXButton", "Aceptar");
    ASSERT_TRUE(boton) << e.dump();
    const auto [x, y] = centro(*boton);
    json r = pedir({{"orden", "en_punto"}, {"x", x}, {"y", y}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_EQ(r.value("rol", ""), "AXButton");
    EXPECT_NE(r.value("nombre", "").find("Aceptar"), std::string::npos) << r.dump();

    // A window of another process put over a text field, which is always clicked with the
    // pointer (a button's press action needs no point, so nothing can cover it). The window
    // claims to belong to the form's own process: the X server knows better.
    const auto campo = elemento(e, "AXTextField", "Nombre");
    ASSERT_TRUE(campo) << e.dump();
    const auto [cx, cy] = centro(*campo);
    entorno_->escritorio().lanzar(std::string(TULMA_VENTANA_PRUEBA) + " --tapa " +
                                  std::to_string(static_cast<int>(cx) - 40) + " " +
                                  std::to_string(static_cast<int>(cy) - 40) + " " +
                                  std::to_string(e["programa"]["pid"].get<int>()));
    ASSERT_TRUE(esperarHasta(
        [&] {
            e = estado("ventana-prueba");
            return !e.value("tapan", json::array()).empty();
        },
        5000))
        << e.dump();
    const auto tapado = elemento(e, "AXTextField", "Nombre");
    ASSERT_TRUE(tapado);
    r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*tapado)["n"]}});
    EXPECT_FALSE(r.value("ok", true)) << r.dump();
    EXPECT_EQ(r.value("codigo", ""), "tapado") << r.dump();
}

}  // namespace
}  // namespace tulma
