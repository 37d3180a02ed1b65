/*
 * Prepares programs on a simulated desktop for web accessibility, restores them, and checks which
 * attributes get written and which sleeps follow. The fixture's helpers run one action and return
 * just the effects it added to the log, so consecutive calls can be compared one by one. The agent
 * carries state between calls: pidsPreparados remembers the programs already handled, even when
 * nothing could be written, and pidsMejorados those whose switch has to be turned off again.
 */
#include "actions/web.h"

#include <gtest/gtest.h>

#include "access/programas.h"
#include "comun/banco.h"
#include "platform/simulado/escritorio.h"

namespace tulma {
namespace {

// Three applications whose element accepts the switches: a browser of the family, one whose
// identifier differs only in case, and a web-based (Electron) application.
const char* ESCENA = R"({
    "programas": [
        {"pid": 300, "nombre": "Navegador", "bundle": "com.google.Chrome",
         "arbol": {"AXRole": "AXApplication", "ajustables": ["AXEnhancedUserInterface"]}},
        {"pid": 301, "nombre": "Parecido", "bundle": "com.google.chrome",
         "arbol": {"AXRole": "AXApplication", "ajustables": ["AXEnhancedUserInterface"]}},
        {"pid": 302, "nombre": "Chat", "bundle": "com.ejemplo.chat", "ruta": "/Applications/Chat.app",
         "electron": true,
         "arbol": {"AXRole": "AXApplication", "ajustables": ["AXManualAccessibility", "AXEnhancedUserInterface"]}},
        {"pid": 303, "nombre": "Terco", "bundle": "com.brave.Browser"},
        {"pid": 304, "nombre": "Editor", "bundle": "com.ejemplo.editor"}
    ]})";

// The writes and sleeps logged since `desde`, as short strings.
std::vector<std::string> efectos(EscritorioSimulado& d, std::size_t& desde) {
    std::vector<std::string> r;
    const auto& log = d.registroParaPruebas();
    // `desde` is a reference and finishes at the log's size, so the next call starts after what
    // this one has read.
    for (; desde < log.size(); ++desde) {
        const Json l = Json::parse(log[desde]);
        if (l["ev"] == "poner")
            r.push_back(l["elemento"].dump() + " " + l["atributo"].get<std::string>() + "=" +
                        l["valor"].dump());
        else if (l["ev"] == "dormir")
            r.push_back("dormir " + l["us"].dump());
    }
    return r;
}

using Lista = std::vector<std::string>;

struct Web : ::testing::Test, prueba::Banco {
    Web() : Banco(std::string(ESCENA), "web") {}
    std::size_t visto = 0;

    Lista preparar(Pid pid) {
        prepararAccesibilidadWeb(agente, pid, elementoAplicacion(agente, pid));
        return efectos(*d, visto);
    }
    Lista restaurarCon(const std::vector<Pid>& pids) {
        restaurar(agente, pids);
        return efectos(*d, visto);
    }
};

TEST_F(Web, NavegadorUnaVezHastaRestaurar) {
    EXPECT_EQ(preparar(300), (Lista{"\"300\" AXEnhancedUserInterface=true", "dormir 300000"}));
    EXPECT_EQ(agente.pidsMejorados, (std::set<Pid>{300}));
    EXPECT_EQ(preparar(300), Lista{});
    // The list passed is empty, so the switch-off comes from pidsMejorados alone; both sets are
    // then cleared, and preparing 300 again repeats the write and the wait.
    EXPECT_EQ(restaurarCon({}), (Lista{"\"300\" AXEnhancedUserInterface=false"}));
    EXPECT_TRUE(agente.pidsMejorados.empty());
    EXPECT_TRUE(agente.pidsPreparados.empty());
    EXPECT_EQ(preparar(300), (Lista{"\"300\" AXEnhancedUserInterface=true", "dormir 300000"}));
}

TEST_F(Web, MayusculasDistintasNoEsNavegador) {
    // The element would accept the attribute, so the empty result shows the identifier is compared
    // with its case.
    EXPECT_EQ(preparar(301), Lista{});
    EXPECT_EQ(agente.pidsPreparados, (std::set<Pid>{301}));
    EXPECT_EQ(restaurarCon({301}), Lista{});
}

TEST_F(Web, ElectronSeQuedaEncendido) {
    // Both attributes are settable here, yet one is written. It stays out of pidsMejorados, so
    // restoring leaves it on but still forgets the preparation.
    EXPECT_EQ(preparar(302), (Lista{"\"302\" AXManualAccessibility=true", "dormir 300000"}));
    EXPECT_TRUE(agente.pidsMejorados.empty());
    EXPECT_EQ(restaurarCon({302}), Lista{});
    EXPECT_EQ(preparar(302), (Lista{"\"302\" AXManualAccessibility=true", "dormir 300000"}));
}

TEST_F(Web, EscrituraRechazadaNiEsperaNiSeReintenta) {
    const Lista rechazada = preparar(303);
    ASSERT_EQ(rechazada.size(), 1u);  // the write is tried, refused, and not waited for
    EXPECT_TRUE(agente.pidsMejorados.empty());
    EXPECT_EQ(preparar(303), Lista{});
    EXPECT_EQ(preparar(999), Lista{});  // no application with that id
    EXPECT_TRUE(agente.pidsPreparados.count(999));
}

TEST_F(Web, RestaurarListadosSoloSiSonNavegadores) {
    // A listed browser the agent never switched is switched off all the same; the rest are left.
    EXPECT_EQ(restaurarCon({300, 304, 302, 999, 0}),
              (Lista{"\"300\" AXEnhancedUserInterface=false"}));
}

}  // namespace
}  // namespace tulma
