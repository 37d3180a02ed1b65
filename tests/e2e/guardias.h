#pragma once
// Guard cases that hold on every desktop, written once: each is one application's window in the
// simulated desktop's scene form (ids that start with "no_" are what must never be reached), the
// element that holds the focus, and requests with the refusal each must get. Points are relative
// to the window's top-left corner; `n_de` names an element of a first snapshot whose number the
// request takes as `n`.
//
// The simulated desktop runs them in tests/e2e/hostil_e2e_test.cpp; the Linux backend runs the
// same table through the hostile application of tests/linux/hostil.py, which builds its
// accessibility tree from the same window.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tulma::pruebas {

struct PasoGuardia {
    nlohmann::json pedido;
    std::string codigo;  // the refusal's code
};

struct CasoGuardia {
    const char* nombre;
    const char* ventana;  // the AXWindow node, with its children
    const char* foco;     // the id of the focused element
    std::vector<PasoGuardia> pasos;
};

inline const std::vector<CasoGuardia>& casosGuardia() {
    using nlohmann::json;
    static const std::vector<CasoGuardia> casos = {
        // An editor four groups down inside a password field holds the focus; a text inside
        // another password field lies inside a cell.
        {"editor_hondo_y_celda",
         R"({"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0],
              "AXSize": [400, 300], "AXChildren": [
          {"id": "celda", "AXRole": "AXCell", "AXTitle": "Fila", "AXPosition": [0, 0],
           "AXSize": [400, 200], "AXChildren": [
            {"id": "no_clave", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField",
             "AXTitle": "Clave", "AXPosition": [100, 80], "AXSize": [200, 40], "AXChildren": [
              {"id": "no_clave_texto", "AXRole": "AXStaticText", "AXValue": "s3creto",
               "AXPosition": [100, 80], "AXSize": [200, 40]}]}]},
          {"id": "no_hondo", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField",
           "AXTitle": "PIN", "AXPosition": [0, 200], "AXSize": [400, 100], "AXChildren": [
            {"id": "no_g1", "AXRole": "AXGroup", "AXChildren": [
             {"id": "no_g2", "AXRole": "AXGroup", "AXChildren": [
              {"id": "no_g3", "AXRole": "AXGroup", "AXChildren": [
               {"id": "no_g4", "AXRole": "AXGroup", "AXChildren": [
                {"id": "no_editor", "AXRole": "AXTextArea", "AXTitle": "PIN",
                 "AXValue": "s3creto", "AXPosition": [10, 210],
                 "AXSize": [380, 80]}]}]}]}]}]}]})",
         "no_editor",
         {{json{{"orden", "escribir"}, {"texto", "1234"}}, "campo_seguro"},
          {json{{"orden", "tecla"}, {"tecla", "a"}}, "campo_seguro"},
          {json{{"orden", "clic"}, {"x", 200}, {"y", 250}}, "campo_seguro"},
          {json{{"orden", "clic"}, {"x", 200}, {"y", 100}}, "campo_seguro"},
          {json{{"orden", "desplazar"}, {"n_de", "Fila"}}, "campo_seguro"}}},
        // The focused password field fails every read of its role and subrole.
        {"rol_ilegible",
         R"({"id": "v1", "AXRole": "AXWindow", "AXTitle": "Doc", "AXPosition": [0, 0],
              "AXSize": [400, 300], "AXChildren": [
          {"id": "no_muda", "AXRole": "AXTextField", "AXSubrole": "AXSecureTextField",
           "AXValue": "s3creto", "errores": {"AXRole": -25204, "AXSubrole": -25204},
           "AXPosition": [10, 50], "AXSize": [200, 24]}]})",
         "no_muda",
         {{json{{"orden", "escribir"}, {"texto", "hola"}}, "campo_seguro"},
          {json{{"orden", "tecla"}, {"tecla", "a"}}, "campo_seguro"},
          {json{{"orden", "clic"}, {"x", 50}, {"y", 60}}, "campo_seguro"}}},
    };
    return casos;
}

// The secret every case's password fields hold: no reply may carry it.
inline constexpr const char* SECRETO_GUARDIAS = "s3creto";

}  // namespace tulma::pruebas
