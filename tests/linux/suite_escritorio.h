#pragma once
// A test suite whose tests share one agent on one private desktop: started once for the suite,
// stopped after its last test, and each test skipped (a failure where a desktop is required)
// when the desktop could not start.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "escritorio.h"

namespace tulma::pruebas {

// `Suite` is the deriving fixture, so that every suite has its own agent.
template <typename Suite>
class SuiteEnEscritorio : public ::testing::Test {
protected:
    // Called from the suite's SetUpTestSuite, after anything the applications need is ready.
    static void arrancarSuite(const std::vector<std::string>& apps) {
        entorno_ = AgenteEnEscritorio::crear(apps, motivo_);
    }
    static void TearDownTestSuite() {
        delete entorno_;
        entorno_ = nullptr;
    }
    void SetUp() override {
        if (!entorno_) TULMA_SIN_ESCRITORIO(motivo_);
    }

    static nlohmann::json pedir(nlohmann::json pedido, int ms = 15000) {
        return entorno_->pedir(std::move(pedido), ms);
    }

    static inline AgenteEnEscritorio* entorno_ = nullptr;
    static inline std::string motivo_;
};

}  // namespace tulma::pruebas
