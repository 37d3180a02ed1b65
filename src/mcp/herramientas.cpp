#include "mcp/herramientas.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

#include "core/declaraciones.h"
#include "core/limites.h"
#include "platform/plataforma.h"

namespace tulma::mcp {

namespace {

// Schemas use only keywords that every JSON Schema dialect the clients in use read the same way
// (type, properties, required, minimum, maximum, enum, items, default, description), one
// `type` string per schema and no bare `true` or `false`, so no client drops a constraint.

// A key of that type, described.
Json dato(const char* tipo, const char* descripcion) {
    return {{"type", tipo}, {"description", descripcion}};
}

// The schema of one declared parameter.
Json esquemaDe(const Parametro& p) {
    const std::string descripcion(p.descripcion);
    Json s;
    switch (p.tipo) {
        case TipoParametro::Entero:
            s = {{"type", "integer"}, {"description", descripcion}};
            if (p.minimo != std::numeric_limits<std::int64_t>::min()) s["minimum"] = p.minimo;
            if (p.maximo != std::numeric_limits<std::int64_t>::max()) s["maximum"] = p.maximo;
            if (p.defecto) s["default"] = *p.defecto;
            break;
        case TipoParametro::Numero:
            s = dato("number", descripcion.c_str());
            break;
        case TipoParametro::Cadena:
            s = dato("string", descripcion.c_str());
            break;
        case TipoParametro::Booleano:
            s = dato("boolean", descripcion.c_str());
            break;
        case TipoParametro::Opcion:
            s = {{"type", "string"},
                 {"description", descripcion},
                 {"enum", Json::array_t(p.opciones.begin(), p.opciones.end())}};
            if (!p.opcionPorDefecto.empty()) s["default"] = p.opcionPorDefecto;
            break;
        case TipoParametro::Modificadores:
            s = {{"type", "array"},
                 {"description", descripcion},
                 {"items",
                  {{"type", "string"},
                   {"enum", Json::array_t(p.opciones.begin(), p.opciones.end())}}},
                 {"uniqueItems", true}};
            break;
        case TipoParametro::Esperado:
            // Its keys are en_punto's reply, which the model passes back as it came.
            s = {{"type", "object"}, {"description", descripcion}};
            break;
    }
    // An option's values say it all.
    if (p.descripcion.empty()) s.erase("description");
    return s;
}

// The input schema of a command: an object with exactly its declared keys, none of them else.
Json entradaDe(std::string_view orden) {
    Json propiedades = Json::object();
    Json requeridos = Json::array();
    if (const Parametros* ps = parametrosDe(orden)) {
        for (const Parametro* p : *ps) {
            propiedades[std::string(p->nombre)] = esquemaDe(*p);
            if (p->requerido == Requerido::Si) requeridos.push_back(p->nombre);
        }
    }
    Json s = {{"type", "object"},
              {"properties", std::move(propiedades)},
              {"additionalProperties", false}};
    if (!requeridos.empty()) s["required"] = std::move(requeridos);
    return s;
}

// The output schema: the success reply, or the refusal {"codigo", "error"} that a call ending
// in isError carries, so that a client validating every structured result accepts both. The
// branches only assert which keys are present; the types are declared once at the root.
// The output schema: the keys every success carries, with their JSON types, which is what a
// client needs to accept the structured result; the schema stays open, so the optional keys and
// a refusal's `codigo` and `error` pass too. What a key means is the tool description's business,
// and the list of tools stays small enough for a model's context. `codigo` is declared only
// where a success carries it too, as a number.
Json salida(std::initializer_list<std::pair<const char*, const char*>> claves,
            Json tipoCodigo = nullptr) {
    Json p = Json::object();
    Json requeridos = Json::array();
    for (const auto& [clave, tipo] : claves) {
        p[clave] = {{"type", tipo}};
        requeridos.push_back(clave);
    }
    if (!tipoCodigo.is_null()) {
        p["codigo"] = std::move(tipoCodigo);
        requeridos.push_back("codigo");
    }
    Json s = {{"type", "object"}, {"properties", std::move(p)}};
    if (!requeridos.empty())
        s["anyOf"] = {{{"required", std::move(requeridos)}}, {{"required", {"codigo", "error"}}}};
    return s;
}

struct Sugerencias {
    bool soloLectura = false;
    bool destructiva = false;
    bool idempotente = false;
    bool mundoAbierto = false;
};

Herramienta herramienta(const char* nombre, const char* titulo, const char* descripcion,
                        Json esquemaEntrada, Json esquemaSalida, Sugerencias s,
                        bool inmediata = false) {
    Json anotaciones = {{"readOnlyHint", s.soloLectura}};
    if (!s.soloLectura) {
        anotaciones["destructiveHint"] = s.destructiva;
        // Not idempotent is what a client assumes when the hint is absent.
        if (s.idempotente) anotaciones["idempotentHint"] = true;
    }
    anotaciones["openWorldHint"] = s.mundoAbierto;
    Herramienta h;
    h.nombre = nombre;
    h.inmediata = inmediata;
    for (const auto& [clave, _] : esquemaEntrada["properties"].items())
        h.argumentos.push_back(clave);
    h.parametros = parametrosDe(nombre);
    h.definicion = {{"name", nombre},
                    {"title", titulo},
                    {"description", descripcion},
                    {"inputSchema", std::move(esquemaEntrada)},
                    {"annotations", std::move(anotaciones)}};
    if (!esquemaSalida.is_null()) h.definicion["outputSchema"] = std::move(esquemaSalida);
    return h;
}

std::vector<Herramienta> construir() {
    std::vector<Herramienta> t;

    t.push_back(herramienta(
        "estado", "Mirar la ventana",
        "Instantánea de la ventana delante (o de la aplicación pid o programa): elementos "
        "interactivos y textos numerados (n), con rol, nombre y caja [x, y, ancho, alto] en puntos "
        "de pantalla, y su id. Mira antes de actuar y tras cada cambio: clic, escribir, "
        "desplazar y arrastrar usan el n de la última. No mira aplicaciones de seguridad o ajustes "
        "ni Tulma; un campo de contraseña sale seguro y sin valor. tapan: zonas cubiertas por "
        "otras ventanas.",
        entradaDe("estado"),
        salida({{"estado", "string"},
                {"programa", "object"},
                {"ventana", "object"},
                {"elementos", "array"}}),
        {.soloLectura = true}));

    Herramienta ver = herramienta(
        "ver", "Ver la instantánea",
        "Dibuja la última instantánea (o la de estado) en PNG: cada n, el foco, lo tapado "
        "rayado y las contraseñas tapadas. No toca nada. El píxel (px, py) es el punto "
        "(x + px·escala, y + py·escala). Con pixeles false es un esquema: motivo dice por qué.",
        entradaDe("ver"),
        // No output schema: a client that prefers a declared structure to the content
        // blocks would pass the model the picture's size and drop the picture. Its
        // mapping onto the screen goes in the text block beside the image.
        nullptr, {.soloLectura = true});
    ver.imagen = "png";
    t.push_back(std::move(ver));

    t.push_back(
        herramienta("en_punto", "Ver qué hay en un punto",
                    "Describe qué hay en el punto (x, y): elemento, programa, ventana y su n. "
                    "No toca nada. Para un clic por coordenadas, pasa la respuesta en esperado.",
                    entradaDe("en_punto"), salida({{"hay", "boolean"}}), {.soloLectura = true}));

    t.push_back(herramienta(
        "ventanas", "Ver las ventanas",
        "Las ventanas en pantalla de delante atrás: número, programa, título, caja, si está "
        "delante y si es protegida (nada actúa sobre ella). Pasa el número a enfocar; si cambian, "
        "enfocar se niega: pide la lista otra vez.",
        entradaDe("ventanas"), salida({{"ventanas", "array"}, {"recortado", "boolean"}}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "clic", "Pulsar",
        "Pulsa el elemento n de la última instantánea o el punto (x, y). Comprueba antes que sigue "
        "siendo lo visto, que nada lo tapa y que no es un campo de contraseña, una aplicación de "
        "seguridad o ajustes ni Tulma; si no, no pulsa y dice por qué (cambiado, tapado, "
        "campo_seguro…): vuelve a mirar.",
        entradaDe("clic"), salida({{"hecho", "boolean"}, {"metodo", "string"}}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "escribir", "Escribir texto",
        "Escribe texto en el campo n o, sin n, donde esté el cursor de la aplicación delante. Un "
        "salto de línea es Intro; otros caracteres de control se rechazan. Nunca en un campo de "
        "contraseña. Si la aplicación deja de estar delante o el cursor cambia de campo, para y "
        "dice cuántos caracteres escribió.",
        entradaDe("escribir"),
        salida({{"hecho", "boolean"}, {"escritos", "integer"}, {"programa", "object"}}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "tecla", "Pulsar una tecla",
        "Pulsa en la aplicación delante una tecla (intro, tab, espacio, retroceso, suprimir, "
        "escape, arriba, abajo, izquierda, derecha, inicio, fin, repag, avpag, f1 a f12 o un "
        "carácter) con modificadores. Se niega con atajos prohibidos y si el foco está en un campo "
        "de contraseña o cambió desde que se miró.",
        entradaDe("tecla"), salida({{"hecho", "boolean"}, {"programa", "object"}}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "desplazar", "Desplazar",
        "Desplaza con la rueda sobre el elemento n, el punto (x, y) o el centro de la última "
        "ventana mirada; nunca sobre algo tapado, protegido o de Tulma. Después, vuelve a mirar.",
        entradaDe("desplazar"),
        salida({{"hecho", "boolean"}, {"punto", "array"}, {"programa", "object"}}), {}));

    t.push_back(herramienta(
        "arrastrar", "Arrastrar",
        "Arrastra con el botón izquierdo del elemento n (o x, y) al elemento hasta_n (o hasta_x, "
        "hasta_y). Comprueba los extremos como clic, el final otra vez antes de soltar, y que el "
        "camino no cruce contraseñas, aplicaciones protegidas ni Tulma. El botón nunca queda "
        "pulsado: si algo falla o se para, lo suelta en el origen si se puede (soltado_en_origen, "
        "soltado_en). Después, vuelve a mirar.",
        entradaDe("arrastrar"),
        salida(
            {{"hecho", "boolean"}, {"desde", "array"}, {"hasta", "array"}, {"programa", "object"}}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "enfocar", "Traer al frente",
        "Trae al frente una aplicación (pid o programa), con titulo su ventana que lo contiene, o "
        "con ventana la de ese número en la última lista (si las ventanas cambiaron, se niega: "
        "pide la lista otra vez). Nunca una protegida ni Tulma. Sin hecho, aviso dice qué probar.",
        entradaDe("enfocar"), salida({{"hecho", "boolean"}, {"programa", "object"}}),
        {.idempotente = true}));

    t.push_back(herramienta(
        "esperar", "Esperar a que cambie la ventana",
        "Espera sin tocar nada, mirando cada 100 ms durante ms como mucho la ventana delante (o la "
        "de pid o programa): aparece, a que tenga un elemento cuyo nombre contenga texto (sin "
        "mayúsculas ni acentos) y de rol rol; desaparece, a que no lo tenga; cambia, a que cambien "
        "ventana, título o foco. Si no pasa a tiempo, hecho es false.",
        entradaDe("esperar"), salida({{"hecho", "boolean"}, {"ms", "integer"}}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "comprobar_tecla", "Comprobar una tecla",
        "Dice, sin pulsar nada, si tecla (o un código virtual) se puede pulsar y su código en el "
        "teclado actual.",
        entradaDe("comprobar_tecla"),
        // `codigo` is the key code on success and the refusal's code on failure.
        salida({}, {{"anyOf", {{{"type", "integer"}}, {{"type", "string"}}}}}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "pausa", "Hacer una pausa",
        "Espera ms milisegundos sin hacer nada (como mucho cinco segundos). Se puede parar o "
        "cancelar.",
        entradaDe("pausa"), salida({}), {.idempotente = true}));

    t.push_back(herramienta("permiso", "Ver el permiso",
                            "Dice si el agente tiene el permiso de Accesibilidad; sin él, lo que "
                            "mira o toca otras aplicaciones se niega con sin_permiso.",
                            entradaDe("permiso"), salida({{"accesibilidad", "boolean"}}),
                            {.soloLectura = true}));

    t.push_back(herramienta(
        "version", "Ver la versión",
        "La versión del agente, su arquitectura y la versión del sistema.", entradaDe("version"),
        salida({{"version", "string"}, {"arquitectura", "string"}, {"macos", "string"}}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "parar", "Parar",
        "Para al momento lo que está en marcha o en cola: cada llamada acaba en "
        "parado, dejando hecho lo hecho. Úsala si el usuario lo pide o algo va mal.",
        entradaDe("parar"), salida({{"parado", "boolean"}}), {.idempotente = true}, true));

    return t;
}

}  // namespace

const std::vector<Herramienta>& herramientas() {
    static const std::vector<Herramienta> tabla = construir();
    return tabla;
}

const Herramienta* buscarHerramienta(std::string_view nombre) {
    for (const Herramienta& h : herramientas())
        if (h.nombre == nombre) return &h;
    return nullptr;
}

std::optional<std::string> argumentoNoValido(const Herramienta& h, const Json& argumentos) {
    for (const auto& [clave, valor] : argumentos.items()) {
        const Parametro* p = nullptr;
        if (h.parametros)
            for (const Parametro* d : *h.parametros)
                if (d->nombre == clave) p = d;
        if (!p)
            return "La herramienta " + h.nombre + " no admite el argumento «" + clave +
                   "»: usa solo los de su esquema.";
        if (auto motivo = incumplimiento(*p, valor))
            return "Argumento no válido para " + h.nombre + ": " + *motivo;
    }
    return std::nullopt;
}

const char* instrucciones() {
    return "Estas herramientas son unas manos en el escritorio: ven una ventana cada vez y "
           "actúan sobre ella con comprobaciones de seguridad. Mira primero, luego usa el n: "
           "llama a estado, elige el elemento por su n y pásalo, con el id de la instantánea en "
           "\"estado\", a clic, escribir, desplazar o arrastrar; ver dibuja esa instantánea "
           "si quieres comprobar dónde está cada n. Para elegir ventana, pide la lista con "
           "ventanas y pasa su número a enfocar; para esperar a que algo aparezca o cambie, usa "
           "esperar en vez de mirar una y otra vez. Si una herramienta se niega (isError, con "
           "un codigo y una frase), no ha hecho nada o dice hasta dónde llegó: lee la frase, "
           "vuelve a mirar si lo pide y corrige. Nunca tocan campos de contraseña, aplicaciones "
           "de seguridad o de ajustes ni las ventanas de Tulma o del programa que las ha lanzado. "
           "Se atienden de una en una, en orden; parar detiene al momento todo lo que está en "
           "marcha.";
}

}  // namespace tulma::mcp
