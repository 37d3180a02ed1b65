// The agent's binary on a private X desktop, driving office applications and editors: a word
// processor's and a spreadsheet's documents (LibreOffice with its GTK 3 plugin), gedit (GTK 3),
// gnome-text-editor (GTK 4) and the scrolled list of ventana-prueba. The documents are written
// by the tests into a folder of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "escritorio.h"
#include "suite_escritorio.h"

namespace tulma {
namespace {

using nlohmann::json;
using pruebas::esperarHasta;

constexpr int FILAS_HOJA = 50;
constexpr int COLUMNAS_HOJA = 20;
constexpr int TOPE_MS = 5000;

std::string leerArchivo(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void escribirArchivo(const std::string& ruta, const std::string& texto) {
    std::ofstream(ruta, std::ios::binary) << texto;
}

// A flat OpenDocument text with two paragraphs: saved in its own format, so saving asks
// nothing.
std::string documentoDeTexto() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>Primer párrafo de la prueba.</text:p>
<text:p>Segundo párrafo, el del final.</text:p>
</office:text></office:body></office:document>
)";
}

// A flat OpenDocument spreadsheet of 50 rows by 20 columns, each cell "f<row>c<column>".
std::string hojaDeCalculo() {
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Hoja">
)";
    for (int f = 1; f <= FILAS_HOJA; ++f) {
        s += "<table:table-row>";
        for (int c = 1; c <= COLUMNAS_HOJA; ++c)
            s += "<table:table-cell office:value-type=\"string\"><text:p>f" + std::to_string(f) +
                 "c" + std::to_string(c) + "</text:p></table:table-cell>";
        s += "</table:table-row>\n";
    }
    return s + "</table:table></office:spreadsheet></office:body></office:document>\n";
}

// The resident memory of a process, in kB; 0 when it cannot be read.
long memoriaKb(long pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(f, l);)
        if (l.rfind("VmRSS:", 0) == 0) return std::stol(l.substr(6));
    return 0;
}

class OficinaLinuxTest : public pruebas::SuiteEnEscritorio<OficinaLinuxTest> {
protected:
    static void SetUpTestSuite() {
        char plantilla[] = "/tmp/tulma-oficina-XXXXXX";
        if (mkdtemp(plantilla)) carpeta_ = plantilla;
        escribirArchivo(carpeta_ + "/notas.fodt", documentoDeTexto());
        escribirArchivo(carpeta_ + "/cuentas.fods", hojaDeCalculo());
        escribirArchivo(carpeta_ + "/apunte.txt", "Línea primera\n");
        arrancarSuite({TULMA_VENTANA_PRUEBA, "gedit " + carpeta_ + "/apunte.txt",
                       "gnome-text-editor --standalone"});
        if (!entorno_) return;
        // The office suite starts slowly the first time on a fresh profile: it is waited for
        // here, not by the desktop's start.
        entorno_->escritorio().lanzar("env SAL_USE_VCLPLUGIN=gtk3 soffice --norestore --nologo " +
                                      carpeta_ + "/notas.fodt " + carpeta_ + "/cuentas.fods");
        const auto abiertas = [] {
            const json v = entorno_->pedir({{"orden", "ventanas"}});
            int n = 0;
            for (const json& w : v.value("ventanas", json::array())) {
                const std::string t = w.value("titulo", "");
                if (t.find("notas") != std::string::npos || t.find("cuentas") != std::string::npos)
                    ++n;
            }
            return n == 2;
        };
        // Its windows come before their documents have loaded and their frames have their
        // titles: the text document is waited for as a user would, until its text shows.
        const auto cargado = [] {
            const json r = entorno_->pedir(
                {{"orden", "enfocar"}, {"programa", "soffice"}, {"titulo", "notas"}});
            if (!r.value("ok", false)) return false;
            const json e = entorno_->pedir({{"orden", "estado"}, {"tope_ms", TOPE_MS}});
            return e.dump().find("Primer párrafo") != std::string::npos;
        };
        if (!esperarHasta(abiertas, 120000) || !esperarHasta(cargado, 60000))
            motivo_ = "LibreOffice no ha abierto sus documentos";
    }
    static void TearDownTestSuite() {
        SuiteEnEscritorio::TearDownTestSuite();
        std::system(("rm -rf '" + carpeta_ + "'").c_str());
    }
    void SetUp() override {
        if (!entorno_) TULMA_SIN_ESCRITORIO(motivo_);
        if (!motivo_.empty()) FAIL() << motivo_;
    }

    json pedir(json pedido, int ms = 30000) { return entorno_->pedir(std::move(pedido), ms); }

    json estado(int maximo = 300) {
        // The longest walk allowed: the machine is shared, and the office suite's menus alone
        // hold a thousand nodes.
        json r = pedir({{"orden", "estado"}, {"max_elementos", maximo}, {"tope_ms", TOPE_MS}});
        EXPECT_TRUE(r.value("ok", false)) << r.dump();
        return r;
    }

    void delante(const std::string& programa, const std::string& titulo = "") {
        json p = {{"orden", "enfocar"}, {"programa", programa}};
        if (!titulo.empty()) p["titulo"] = titulo;
        const json r = pedir(p);
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
    }

    // The first element with this role whose name, or else value, contains `texto`.
    static std::optional<json> elemento(const json& e, const std::string& rol,
                                        const std::string& texto = "") {
        for (const json& el : e.value("elementos", json::array())) {
            if (el.value("rol", "") != rol) continue;
            const std::string valor = el.contains("valor") && el["valor"].is_string()
                                          ? el["valor"].get<std::string>()
                                          : "";
            if (el.value("nombre", "").find(texto) != std::string::npos ||
                valor.find(texto) != std::string::npos)
                return el;
        }
        return std::nullopt;
    }

    json pulsar(const std::string& tecla, std::vector<std::string> modificadores = {}) {
        json p = {{"orden", "tecla"}, {"tecla", tecla}};
        if (!modificadores.empty()) p["modificadores"] = modificadores;
        return pedir(p);
    }

    json esperar(const std::string& texto, const std::string& rol, int ms = 15000) {
        json p = {{"orden", "esperar"}, {"hasta", "aparece"}, {"ms", ms}};
        if (!texto.empty()) p["texto"] = texto;
        if (!rol.empty()) p["rol"] = rol;
        return pedir(p, ms + 15000);
    }

    static inline std::string carpeta_;
};

// The document's paragraphs are in the snapshot with their text, the focused element is the
// paragraph with the caret, text typed by n after the command's own click lands in the
// paragraph it names, and ⌘S saves it: the file on disk holds it.
TEST_F(OficinaLinuxTest, WriterLeeEscribeYGuarda) {
    delante("soffice", "notas");
    json e = estado();
    const auto primero = elemento(e, "AXTextArea", "Primer párrafo de la prueba.");
    const auto segundo = elemento(e, "AXTextArea", "Segundo párrafo");
    ASSERT_TRUE(primero && segundo) << e.dump();
    ASSERT_GT(e.value("enfocado", 0), 0) << e.dump();
    const json& enfocado = e["elementos"][e.value("enfocado", 0) - 1];
    EXPECT_EQ(enfocado.value("rol", ""), "AXTextArea") << enfocado.dump();
    EXPECT_EQ(enfocado.value("valor", ""), "Primer párrafo de la prueba.") << enfocado.dump();

    json r = pedir({{"orden", "escribir"},
                    {"estado", e["estado"]},
                    {"n", (*segundo)["n"]},
                    {"texto", " Añadido ñ€."}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    e = estado();
    const auto cambiado = elemento(e, "AXTextArea", "Añadido ñ€.");
    ASSERT_TRUE(cambiado) << e.dump();
    EXPECT_NE(cambiado->value("valor", "").find("Segundo párrafo"), std::string::npos);

    r = pulsar("s", {"cmd"});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta(
        [&] {
            return leerArchivo(carpeta_ + "/notas.fodt").find("Añadido ñ€.") != std::string::npos;
        },
        15000))
        << leerArchivo(carpeta_ + "/notas.fodt");
}

// A toolbar button pressed by n: checked, then no longer.
TEST_F(OficinaLinuxTest, WriterBotonDeLaBarraPorNumero) {
    delante("soffice", "notas");
    const auto marcado = [](const std::optional<json>& el) {
        const json estados = el ? el->value("estados", json::array()) : json::array();
        return std::find(estados.begin(), estados.end(), "marcado") != estados.end();
    };
    for (const bool esperado : {true, false}) {
        const json e = estado();
        const auto negrita = elemento(e, "AXCheckBox", "Bold");
        ASSERT_TRUE(negrita) << e.dump();
        ASSERT_NE(marcado(negrita), esperado) << negrita->dump();
        const json r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*negrita)["n"]}});
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        EXPECT_TRUE(esperarHasta(
            [&] { return marcado(elemento(estado(), "AXCheckBox", "Bold")) == esperado; }, 5000));
    }
}

// A menu of the menu bar opened by n: its items, drawn in a popup over the window, are in the
// snapshot and awaited; one pressed by n opens its dialog, closed again by n.
TEST_F(OficinaLinuxTest, WriterMenuPorNumero) {
    delante("soffice", "notas");
    json e = estado();
    const auto archivo = elemento(e, "AXMenuBarItem", "File");
    ASSERT_TRUE(archivo) << e.dump();
    json r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*archivo)["n"]}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = esperar("Properties...", "AXMenuItem");
    ASSERT_EQ(r.value("hecho", false), true) << r.dump();
    e = estado();
    const auto propiedades = elemento(e, "AXMenuItem", "Properties...");
    ASSERT_TRUE(propiedades) << e.dump();
    r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*propiedades)["n"]}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = esperar("Reset Properties", "AXButton");
    ASSERT_EQ(r.value("hecho", false), true) << r.dump();
    e = estado();
    EXPECT_NE(e["ventana"].value("titulo", "").find("Properties of"), std::string::npos)
        << e.dump();
    const auto cancelar = elemento(e, "AXButton", "Cancel");
    ASSERT_TRUE(cancelar) << e.dump();
    r = pedir({{"orden", "clic"}, {"estado", e["estado"]}, {"n", (*cancelar)["n"]}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta(
        [&] {
            const json v = pedir({{"orden", "ventanas"}});
            return v.dump().find("Properties of") == std::string::npos;
        },
        10000));
}

// A sheet of 50 × 20 filled cells: the snapshot names and values the cells in view within its
// caps and time, the application's memory stays where it was, and a cell takes typed text.
TEST_F(OficinaLinuxTest, CalcSinHincharLaAplicacion) {
    delante("soffice", "cuentas");
    json e = estado();
    const long pid = e["programa"].value("pid", 0L);
    const long antes = memoriaKb(pid);
    ASSERT_GT(antes, 0);
    e = estado(300);
    EXPECT_LE(e["elementos"].size(), 300u);
    // Within its time, give or take the last node's reads.
    EXPECT_LT(e.value("ms", 0), TOPE_MS + 2000) << e.dump();
    const auto a1 = elemento(e, "AXCell", "A1");
    ASSERT_TRUE(a1) << e.dump();
    EXPECT_EQ(a1->value("valor", ""), "f1c1") << a1->dump();
    const auto b2 = elemento(e, "AXCell", "B2");
    ASSERT_TRUE(b2) << e.dump();
    EXPECT_EQ(b2->value("valor", ""), "f2c2") << b2->dump();
    // Given time to grow, if it were going to.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long despues = memoriaKb(pid);
    EXPECT_LT(despues, antes + 150 * 1024) << antes << " kB → " << despues << " kB";

    const auto c3 = elemento(e, "AXCell", "C3");
    ASSERT_TRUE(c3) << e.dump();
    json r = pedir(
        {{"orden", "escribir"}, {"estado", e["estado"]}, {"n", (*c3)["n"]}, {"texto", "4321"}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    pulsar("intro");
    EXPECT_TRUE(esperarHasta(
        [&] {
            const auto ahora = elemento(estado(), "AXCell", "C3");
            return ahora && ahora->value("valor", "") == "4321";
        },
        5000));
}

// gedit: typed text saved byte-exact, the find bar awaited, and a copy saved through the Save
// As dialog, awaited and given a new name.
TEST_F(OficinaLinuxTest, GeditEscribeGuardaYEspera) {
    delante("gedit");
    // gedit does not show the file's last line feed: the caret at the end is after "primera".
    json r = pulsar("fin", {"cmd"});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = pedir({{"orden", "escribir"}, {"texto", "\nSegunda línea: ñandú €"}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = pulsar("s", {"cmd"});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta(
        [&] {
            const std::string t = leerArchivo(carpeta_ + "/apunte.txt");
            return t == "Línea primera\nSegunda línea: ñandú €\n";
        },
        10000))
        << leerArchivo(carpeta_ + "/apunte.txt");

    r = pulsar("f", {"cmd"});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = esperar("", "AXTextField");
    EXPECT_EQ(r.value("hecho", false), true) << r.dump();
    pulsar("escape");

    // Save As: its dialog awaited, a new name typed over the one it offers, the copy on disk.
    r = pulsar("s", {"cmd", "mayus"});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = esperar("Save", "AXButton");
    ASSERT_EQ(r.value("hecho", false), true) << r.dump();
    r = esperar("", "AXTextField");
    ASSERT_EQ(r.value("hecho", false), true) << r.dump();
    r = pulsar("a", {"cmd"});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    const std::string copia = carpeta_ + "/copia ñ.txt";
    r = pedir({{"orden", "escribir"}, {"texto", copia}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = pulsar("intro");
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta(
        [&] { return leerArchivo(copia) == "Línea primera\nSegunda línea: ñandú €\n"; }, 10000))
        << leerArchivo(copia);
}

// gnome-text-editor (GTK 4): closing an unsaved document opens "Save Changes?", which the
// snapshot reads and esperar finds, though GTK 4 marks it neither showing nor active.
TEST_F(OficinaLinuxTest, DialogoModalDeGtk4) {
    delante("gnome-text-editor");
    json r = pedir({{"orden", "escribir"}, {"texto", "sin guardar"}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = pulsar("w", {"cmd"});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    r = esperar("Discard", "AXButton");
    EXPECT_EQ(r.value("hecho", false), true) << r.dump();
    const json e = estado();
    EXPECT_TRUE(elemento(e, "AXStaticText", "Save Changes?")) << e.dump();
    EXPECT_TRUE(elemento(e, "AXButton", "Discard")) << e.dump();
    pulsar("escape");
}

// A row of a scrolled list by n, several steps: the rows move under the pointer, and every
// step goes out.
TEST_F(OficinaLinuxTest, FilaDeUnaListaPorNumeroConVariosPasos) {
    delante("ventana-prueba");
    json e = estado(400);
    const auto fila = elemento(e, "AXCell", "Fila 1");
    ASSERT_TRUE(fila) << e.dump();
    json r = pedir({{"orden", "desplazar"},
                    {"estado", e["estado"]},
                    {"n", (*fila)["n"]},
                    {"direccion", "abajo"},
                    {"cantidad", 4}});
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_TRUE(esperarHasta([&] {
        e = estado(400);
        const auto primera = elemento(e, "AXCell", "Fila ");
        return primera && primera->value("nombre", "") != "Fila 1";
    })) << e.dump();
}

}  // namespace
}  // namespace tulma
