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

Json entero(const char* descripcion, std::optional<std::int64_t> minimo = std::nullopt,
            std::optional<std::int64_t> maximo = std::nullopt,
            std::optional<std::int64_t> defecto = std::nullopt) {
    Json s = {{"type", "integer"}, {"description", descripcion}};
    if (minimo) s["minimum"] = *minimo;
    if (maximo) s["maximum"] = *maximo;
    if (defecto) s["default"] = *defecto;
    return s;
}

// A key of that type, described.
Json dato(const char* tipo, const char* descripcion) {
    return {{"type", tipo}, {"description", descripcion}};
}

Json cadena(const char* descripcion) {
    return dato("string", descripcion);
}

// One of `valores`; `defecto` null for a key without a default.
Json opciones(const char* descripcion, std::initializer_list<const char*> valores,
              const char* defecto) {
    Json s = {{"type", "string"},
              {"description", descripcion},
              {"enum", Json::array_t(valores.begin(), valores.end())}};
    if (defecto) s["default"] = defecto;
    return s;
}

// A fixed number of numbers: a box, a point, a size.
Json numeros(const char* descripcion, int cuantos, const char* tipo = "number") {
    return {{"type", "array"},
            {"description", descripcion},
            {"items", {{"type", tipo}}},
            {"minItems", cuantos},
            {"maxItems", cuantos}};
}

Json caja(const char* descripcion) {
    return numeros(descripcion, 4);
}

Json programa() {
    return {{"type", "object"},
            {"description", "El programa: su pid, su nombre y, si lo tiene, su identificador."},
            {"properties",
             {{"pid", {{"type", "integer"}}},
              {"nombre", {{"type", "string"}}},
              {"bundle", {{"type", "string"}}}}},
            {"required", {"pid", "nombre"}}};
}

using Propiedades = std::initializer_list<std::pair<const char*, Json>>;

Json objeto(Propiedades propiedades) {
    Json p = Json::object();
    for (const auto& [clave, esquema] : propiedades) p[clave] = esquema;
    return p;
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
            s = {{"type", "boolean"}, {"description", descripcion}, {"default", false}};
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
            s = {{"type", "object"},
                 {"description", descripcion},
                 {"properties",
                  {{"hay", {{"type", "boolean"}}},
                   {"rol", {{"type", "string"}}},
                   {"nombre", {{"type", "string"}}},
                   {"caja", caja("[x, y, ancho, alto] en puntos.")}}}};
            break;
    }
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
Json salida(Propiedades propiedades, std::initializer_list<const char*> requeridos = {},
            Json tipoCodigo = {{"type", "string"}}) {
    Json p = objeto(propiedades);
    p["codigo"] = std::move(tipoCodigo);
    if (!p["codigo"].contains("description"))
        p["codigo"]["description"] =
            "Con isError: el código estable del motivo (sin_permiso, tapado…).";
    p["error"] = cadena("Con isError: la frase que explica el motivo y qué hacer.");
    Json s = {{"type", "object"}, {"properties", std::move(p)}};
    if (requeridos.size() > 0) {
        s["anyOf"] = {{{"required", Json::array_t(requeridos.begin(), requeridos.end())}},
                      {{"required", {"codigo", "error"}}}};
    }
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
    Json anotaciones = {{"title", titulo}, {"readOnlyHint", s.soloLectura}};
    if (!s.soloLectura) {
        anotaciones["destructiveHint"] = s.destructiva;
        anotaciones["idempotentHint"] = s.idempotente;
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

    const Json elemento = {{"type", "object"},
                           {"properties",
                            {{"n", {{"type", "integer"}}},
                             {"rol", {{"type", "string"}}},
                             {"subrol", {{"type", "string"}}},
                             {"nombre", {{"type", "string"}}},
                             {"valor", {{"type", "string"}}},
                             {"caja", caja("[x, y, ancho, alto] en puntos de pantalla.")},
                             {"estados", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                             {"seguro", {{"type", "boolean"}}},
                             {"editable", {{"type", "boolean"}}},
                             {"o", {{"type", "integer"}}}}},
                           {"required", {"rol", "nombre", "caja"}}};

    t.push_back(herramienta(
        "estado", "Mirar la ventana",
        "Mira una ventana: toma una instantánea de los elementos interactivos y los textos de la "
        "ventana delante (o de la aplicación que indiquen pid o programa), numerados en orden de "
        "lectura. Devuelve el id de la instantánea (\"e1\", \"e2\"…) y, por elemento, su número "
        "n, rol, nombre y caja [x, y, ancho, alto] en puntos de pantalla. Mira primero, luego usa "
        "el n: clic, escribir, desplazar y arrastrar actúan sobre el elemento n de la última "
        "instantánea, y conviene darles también su id en \"estado\"; ver la dibuja. Cada "
        "llamada sustituye a la anterior; tras cualquier cambio en pantalla, vuelve a mirar. No "
        "mira aplicaciones de seguridad ni de ajustes del sistema ni las ventanas de Tulma; un "
        "campo de contraseña sale marcado como seguro y sin valor. \"tapan\" son zonas que "
        "cubren otras ventanas: lo que hay debajo no se puede pulsar tal como aparece.",
        entradaDe("estado"),
        salida({{"estado", cadena("Id de esta instantánea; pásalo en \"estado\".")},
                {"programa", programa()},
                {"ventana",
                 {{"type", "object"},
                  {"properties",
                   {{"titulo", {{"type", "string"}}},
                    {"caja", caja("El marco de la ventana.")},
                    {"subrol", {{"type", "string"}}},
                    {"modal", {{"type", "boolean"}}},
                    {"dialogo", {{"type", "boolean"}}},
                    {"boton_defecto", {{"type", "string"}}}}}}},
                {"elementos", {{"type", "array"}, {"items", elemento}}},
                {"resto", {{"type", "array"}, {"items", elemento}}},
                {"recortado", {{"type", "boolean"}}},
                {"completo", {{"type", "boolean"}}},
                {"visitados", {{"type", "integer"}}},
                {"ms", {{"type", "integer"}}},
                {"mejorados", {{"type", "array"}, {"items", {{"type", "integer"}}}}},
                {"botones_fuera", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                {"enfocado", entero("El n del elemento que tiene el foco.")},
                {"tapan", {{"type", "array"}, {"items", caja("Una zona tapada.")}}}},
               {"estado", "programa", "ventana", "elementos"}),
        {.soloLectura = true}));

    Herramienta ver = herramienta(
        "ver", "Ver la instantánea",
        "Dibuja la última instantánea (o la que nombra \"estado\") y la devuelve como imagen "
        "PNG: la ventana, la caja de cada elemento numerado con su n, el elemento con el foco "
        "marcado, rayadas las zonas que tapan otras ventanas y cada campo de contraseña tapado "
        "por un bloque. Sirve para comprobar dónde está cada n antes de actuar; no pulsa ni "
        "cambia nada. Donde el sistema lo permite lleva los píxeles de la pantalla; si no, un "
        "esquema dibujado con los datos de la instantánea. Un píxel (px, py) de la imagen es el "
        "punto de pantalla (x + px·escala, y + py·escala), con x e y los de caja. Si la "
        "instantánea ya no es la última, se niega con estado_viejo: vuelve a mirar con estado.",
        entradaDe("ver"),
        // No output schema: a client that prefers a declared structure to the content blocks
        // would pass the model the picture's size and drop the picture. Its mapping onto the
        // screen goes in the text block beside the image.
        nullptr, {.soloLectura = true});
    ver.imagen = "png";
    t.push_back(std::move(ver));

    t.push_back(herramienta(
        "en_punto", "Ver qué hay en un punto",
        "Describe lo que hay en un punto de la pantalla (x, y en puntos, origen arriba a la "
        "izquierda): el elemento, su programa y su ventana, y su n si está en la última "
        "instantánea. No pulsa nada. Antes de un clic por coordenadas, pasa esta respuesta a clic "
        "en \"esperado\" para que compruebe que ahí sigue lo mismo.",
        entradaDe("en_punto"),
        salida({{"hay", {{"type", "boolean"}}},
                {"rol", {{"type", "string"}}},
                {"subrol", {{"type", "string"}}},
                {"nombre", {{"type", "string"}}},
                {"valor", {{"type", "string"}}},
                {"seguro", {{"type", "boolean"}}},
                {"caja", caja("[x, y, ancho, alto] en puntos de pantalla.")},
                {"programa", programa()},
                {"es_tulma", {{"type", "boolean"}}},
                {"ventana", {{"type", "string"}}},
                {"n", {{"type", "integer"}}}},
               {"hay"}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "ventanas", "Ver las ventanas",
        "Lista las ventanas que se ven en pantalla, de delante atrás: de cada una, su número en "
        "\"ventana\", su programa, su título (vacío si no se puede leer), su caja, si es del "
        "programa que está delante y si es de una aplicación protegida (se lista, pero ninguna "
        "herramienta actúa sobre ella). No salen las ventanas de Tulma ni las del programa que "
        "ha lanzado el agente. No toca nada. Para traer una al frente, pasa su número a enfocar "
        "en \"ventana\"; si las ventanas cambian entretanto, enfocar se niega y hay que pedir "
        "la lista otra vez. Como mucho 100; recortado dice si había más.",
        entradaDe("ventanas"),
        salida({{"ventanas",
                 {{"type", "array"},
                  {"items",
                   {{"type", "object"},
                    {"properties",
                     {{"ventana", entero("Su número en la lista, desde 1; pásalo a enfocar.")},
                      {"programa", programa()},
                      {"titulo", {{"type", "string"}}},
                      {"caja", caja("El marco de la ventana.")},
                      {"delante", dato("boolean", "Es del programa que está delante.")},
                      {"protegida", dato("boolean",
                                         "Es de una aplicación protegida: no se "
                                         "actúa sobre ella.")}}},
                    {"required",
                     {"ventana", "programa", "titulo", "caja", "delante", "protegida"}}}}}},
                {"recortado", {{"type", "boolean"}}}},
               {"ventanas", "recortado"}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "clic", "Pulsar",
        "Pulsa un elemento de la última instantánea (n, con su id en \"estado\") o un punto "
        "(x, y). Mira primero con estado, luego usa el n. Antes de pulsar comprueba que el "
        "elemento sigue siendo el que se vio, que nada lo tapa y que no es un campo de "
        "contraseña, una aplicación de seguridad o de ajustes ni una ventana de Tulma; si algo "
        "no cuadra no pulsa nada y dice por qué (cambiado, tapado, campo_seguro…). Un clic "
        "izquierdo simple sobre un botón se hace por accesibilidad, sin mover el ratón; los "
        "demás mueven el puntero, esperan y vuelven a comprobar antes de pulsar. Con n, se "
        "ignoran x, y, pid y esperado.",
        entradaDe("clic"),
        salida({{"hecho", {{"type", "boolean"}}},
                {"metodo", opciones("Cómo se pulsó.", {"accesibilidad", "raton"}, "accesibilidad")},
                {"punto", {{"type", "array"}, {"items", {{"type", "number"}}}}},
                {"programa", programa()}},
               {"hecho", "metodo"}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "escribir", "Escribir texto",
        "Escribe texto en un campo: en el elemento n de la última instantánea (primero lo "
        "enfoca) o, sin n, donde esté el cursor de la aplicación delante (o de la instantánea "
        "que nombra \"estado\"). Los saltos de línea se pulsan como Intro; tabuladores y otros "
        "caracteres de control se rechazan. Nunca escribe en un campo de contraseña. Antes de "
        "cada trozo comprueba que la aplicación sigue delante y el cursor en el mismo campo; si "
        "no, para y dice cuántos caracteres llegó a escribir. Con n_enfocado (el n que tenía el "
        "foco al mirar) comprueba además que el foco no se ha movido desde entonces.",
        entradaDe("escribir"),
        salida({{"hecho", {{"type", "boolean"}}},
                {"escritos", entero("Caracteres escritos, saltos de línea incluidos.")},
                {"programa", programa()},
                {"valor_leido", cadena("Lo que el campo contiene después de escribir.")}},
               {"hecho", "escritos", "programa"}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "tecla", "Pulsar una tecla",
        "Pulsa una tecla o un atajo en la aplicación delante (o en la de la instantánea que "
        "nombra \"estado\"): una tecla con nombre (intro, tab, espacio, retroceso, suprimir, "
        "escape, arriba, abajo, izquierda, derecha, inicio, fin, repag, avpag, f1 a f12) o un "
        "carácter, con modificadores. Se niega con los atajos prohibidos (como forzar la salida "
        "de aplicaciones) y no pulsa nada si el foco está en un campo de contraseña o ha "
        "cambiado desde que se miró (n_enfocado, sin_enfocado).",
        entradaDe("tecla"),
        salida({{"hecho", {{"type", "boolean"}}}, {"programa", programa()}}, {"hecho", "programa"}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "desplazar", "Desplazar",
        "Desplaza con la rueda sobre el elemento n de la última instantánea, sobre un punto "
        "(x, y) o, sin ninguno de los dos, sobre el centro de la ventana de la última "
        "instantánea. Comprueba antes que el punto no está tapado ni es de una aplicación "
        "protegida o de Tulma. Tras desplazar, lo visto ya no vale: vuelve a mirar con estado.",
        entradaDe("desplazar"),
        salida({{"hecho", {{"type", "boolean"}}},
                {"punto", {{"type", "array"}, {"items", {{"type", "number"}}}}},
                {"programa", programa()}},
               {"hecho", "punto", "programa"}),
        {}));

    t.push_back(herramienta(
        "arrastrar", "Arrastrar",
        "Arrastra con el botón izquierdo en un solo paso: desde el elemento n de la última "
        "instantánea (con su id en \"estado\") o desde un punto (x, y), hasta el elemento "
        "hasta_n de la misma instantánea o hasta un punto (hasta_x, hasta_y). Mira primero con "
        "estado, luego usa los n. Antes de pulsar comprueba los dos extremos como clic comprueba "
        "lo que pulsa (que siguen siendo lo que se vio, que nada los tapa, que no son campos de "
        "contraseña, aplicaciones de seguridad o de ajustes ni ventanas de Tulma), y el final "
        "otra vez justo antes de soltar; el camino tampoco puede pasar por encima de nada de "
        "eso. El botón nunca se queda pulsado: si algo falla o se para a medio camino, lo suelta "
        "(de vuelta en el origen siempre que se puede) y soltado_en_origen lo dice. Con n, se "
        "ignoran x, y, pid y esperado; con hasta_n, hasta_x, hasta_y, hasta_pid y "
        "hasta_esperado. Tras arrastrar, lo visto ya no vale: vuelve a mirar con estado.",
        entradaDe("arrastrar"),
        salida({{"hecho", {{"type", "boolean"}}},
                {"desde", numeros("[x, y] donde se pulsó el botón.", 2)},
                {"hasta", numeros("[x, y] donde se soltó.", 2)},
                {"programa", programa()},
                {"soltado_en_origen",
                 dato("boolean",
                      "Con isError, si el botón llegó a bajar: true si se soltó de "
                      "vuelta en el origen, false si donde estaba el puntero.")}},
               {"hecho", "desde", "hasta", "programa"}),
        {.destructiva = true, .mundoAbierto = true}));

    t.push_back(herramienta(
        "enfocar", "Traer al frente",
        "Trae al frente una aplicación (por pid o por nombre en programa) y, con titulo, su "
        "ventana cuyo título contiene ese texto; o, con ventana, la ventana de ese número en la "
        "última lista que dio la herramienta ventanas (entonces se ignoran pid, programa y "
        "titulo). Si las ventanas han cambiado desde esa lista, se niega: pide la lista otra "
        "vez. No enfoca aplicaciones protegidas ni las de Tulma. hecho dice si la aplicación ha "
        "quedado delante; si no, aviso dice qué probar.",
        entradaDe("enfocar"),
        salida({{"hecho", {{"type", "boolean"}}},
                {"programa", programa()},
                {"ventana", cadena("El título de la ventana que ha quedado delante.")},
                {"aviso", cadena("Sin hecho: qué probar.")}},
               {"hecho", "programa"}),
        {.idempotente = true}));

    t.push_back(herramienta(
        "esperar", "Esperar a que cambie la ventana",
        "Espera, sin tocar nada, a que cambie la ventana, en vez de mirar una y otra vez con "
        "estado. Con hasta \"aparece\" termina en cuanto la ventana tiene un elemento cuyo "
        "nombre contiene texto (sin distinguir mayúsculas ni acentos) y cuyo rol es rol, si se "
        "da, y dice su nombre, su rol y su caja; con \"desaparece\", cuando ya no tiene "
        "ninguno; con \"cambia\", cuando cambian la ventana delante, su título o el elemento "
        "con el foco, y dice qué ha cambiado. Mira la ventana de la aplicación delante (o de la "
        "que indiquen pid o programa) cada 100 ms, durante ms milisegundos como mucho; si se "
        "acaba el tiempo, hecho es false y aviso dice qué hacer. No mira aplicaciones de "
        "seguridad ni de ajustes del sistema ni las ventanas de Tulma. Se puede parar o "
        "cancelar. Después, vuelve a mirar con estado antes de usar un n.",
        entradaDe("esperar"),
        salida({{"hecho", dato("boolean", "Ha pasado lo esperado antes de acabarse el tiempo.")},
                {"ms", entero("Milisegundos esperados.")},
                {"nombre", cadena("Con aparece: el nombre del elemento hallado.")},
                {"rol", cadena("Con aparece: su rol.")},
                {"caja", caja("Con aparece: su caja, [x, y, ancho, alto] en puntos de pantalla.")},
                {"cambio", opciones("Con cambia: qué ha cambiado.",
                                    {"programa", "ventana", "titulo", "foco"}, nullptr)},
                {"aviso", cadena("Sin hecho: por qué y qué hacer.")}},
               {"hecho", "ms"}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "comprobar_tecla", "Comprobar una tecla",
        "Comprueba, sin pulsar nada, si una tecla (o un código de tecla virtual) se puede "
        "pulsar con tecla, y qué código le corresponde en la distribución de teclado actual.",
        entradaDe("comprobar_tecla"),
        // `codigo` is the key code on success and the refusal's code on failure.
        salida({}, {"codigo"},
               {{"anyOf", {{{"type", "integer"}}, {{"type", "string"}}}},
                {"description",
                 "El código de tecla virtual; con isError, el código estable del motivo."}}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "pausa", "Hacer una pausa",
        "Espera ms milisegundos sin hacer nada (como mucho cinco segundos). Se puede parar o "
        "cancelar.",
        entradaDe("pausa"), salida({}), {.idempotente = true}));

    t.push_back(herramienta(
        "permiso", "Ver el permiso",
        "Dice si el agente tiene el permiso de Accesibilidad; sin él, las herramientas que miran "
        "o tocan otras aplicaciones se niegan con sin_permiso.",
        entradaDe("permiso"), salida({{"accesibilidad", {{"type", "boolean"}}}}, {"accesibilidad"}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "version", "Ver la versión",
        "La versión del agente, la arquitectura para la que se construyó y la versión del "
        "sistema.",
        entradaDe("version"),
        salida({{"version", {{"type", "string"}}},
                {"arquitectura", {{"type", "string"}}},
                {"macos", {{"type", "string"}}}},
               {"version", "arquitectura", "macos"}),
        {.soloLectura = true}));

    t.push_back(herramienta(
        "parar", "Parar",
        "Para todo lo que está en marcha o en cola: cada llamada parada termina con el código "
        "parado, dejando hecho lo que ya hizo. Se contesta al momento, aunque otra herramienta "
        "esté trabajando. Úsala en cuanto el usuario pida detenerse o algo vaya mal.",
        entradaDe("parar"), salida({{"parado", {{"type", "boolean"}}}}, {"parado"}),
        {.idempotente = true}, true));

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
