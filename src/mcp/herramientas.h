#pragma once
// The tools of the MCP mode: one per command the agent serves, each with the JSON Schema of its
// arguments (the request keys the command reads, with the types, ranges and defaults it reads
// them with), the schema of its reply, hints for the client and a Spanish description written
// for the model that will call it.
//
// The table is built once and never changes, so tools/list always gives the same tools in the
// same order.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/declaraciones.h"

namespace tulma::mcp {

using Json = nlohmann::json;

struct Herramienta {
    // The tool's name, which is also the command's `orden`.
    std::string nombre;
    // The Tool object that tools/list gives: name, title, description, inputSchema,
    // outputSchema, annotations.
    Json definicion;
    // Answered on the reader thread at once, never queued to the main thread (`parar`).
    bool inmediata = false;
    // The argument names the input schema declares; a call may carry no other key.
    std::vector<std::string> argumentos;
    // The command's declared parameters, which the input schema was built from.
    const Parametros* parametros = nullptr;
    // The reply key that holds a PNG picture in base64 (`ver`), given to the client as an image
    // block rather than as text; empty for none.
    std::string imagen;
};

// Every tool, in the fixed order tools/list gives them.
const std::vector<Herramienta>& herramientas();

// The tool with that name, or nullptr.
const Herramienta* buscarHerramienta(std::string_view nombre);

// Why a call's arguments break the tool's input schema (a key it does not declare, or a value of
// the wrong type, out of range, not a whole number or not one of the allowed values), naming
// the argument and what it must be; nothing when they keep to it. The command then never runs.
std::optional<std::string> argumentoNoValido(const Herramienta& h, const Json& argumentos);

// Guidance for the model on how the tools work together, given with the server's identity.
const char* instrucciones();

}  // namespace tulma::mcp
