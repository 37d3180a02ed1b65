// The job queue, the end of the process and the two clocks.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "cargar.h"

namespace tulma {
namespace {

TEST(Proceso, ColaEnOrdenDesdeOtroHilo) {
    auto e = cargar("{}");
    std::vector<int> hechos;
    std::thread lector([&] {
        for (int i = 0; i < 100; ++i) e->encolarEnPrincipal([&hechos, i] { hechos.push_back(i); });
    });
    lector.join();
    // A job may queue another: it runs after those already waiting.
    e->encolarEnPrincipal([&] { e->encolarEnPrincipal([&] { hechos.push_back(-1); }); });
    EXPECT_EQ(e->ejecutarPendientesParaPruebas(), 102u);
    ASSERT_EQ(hechos.size(), 101u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(hechos[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(hechos.back(), -1);
    EXPECT_EQ(e->ejecutarPendientesParaPruebas(), 0u);
}

TEST(Proceso, BuclePrincipalSirveLoQueLlega) {
    OpcionesEscritorio o;
    o.relojVirtual = true;
    o.rutaRegistro = testing::TempDir() + "registro_bucle.jsonl";
    std::remove(o.rutaRegistro.c_str());
    const std::string ruta = o.rutaRegistro;
    EXPECT_EXIT(
        {
            auto e = EscritorioSimulado::desdeTexto("{}", "escena.json", o);
            Plataforma* p = e.release();
            std::thread([p] {
                p->encolarEnPrincipal([p] { p->dormirMicros(7); });
                p->encolarEnPrincipal([p] { p->terminar(3); });
            }).detach();
            p->ejecutarBuclePrincipal();
        },
        testing::ExitedWithCode(3), "");
    // The log line written just before the end is on disk.
    std::ifstream archivo(ruta);
    std::string linea;
    std::getline(archivo, linea);
    EXPECT_EQ(linea, R"({"ev":"dormir","us":7})");
}

TEST(Proceso, RelojVirtualYReal) {
    auto virtual_ = cargar("{}");
    EXPECT_EQ(virtual_->relojMs(), 0);
    virtual_->dormirMicros(2500);
    EXPECT_EQ(virtual_->relojMs(), 2.5);
    auto real = EscritorioSimulado::desdeTexto("{}", "escena.json");
    const double a = real->relojMs();
    real->dormirMicros(1);
    EXPECT_GE(real->relojMs(), a);
}

}  // namespace
}  // namespace tulma
