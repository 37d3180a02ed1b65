#include <array>
#include <atomic>
#include <cstddef>

#include "core/fallo.h"

namespace tulma {

namespace {

struct Entrada {
    Motivo motivo;
    std::string_view codigo;
    std::string_view plantilla;  // "{}" where a part goes
    // The wording over MCP, where it differs: the host's tool names are not the MCP tools'.
    std::string_view plantillaMcp = {};
};

std::atomic<Vocabulario> vocabulario{Vocabulario::Anfitrion};

using M = Motivo;

// The catalogue, in the order of `Motivo`.
constexpr std::array CATALOGO = {
    Entrada{M::Ilegible, "json", "Orden ilegible"},
    Entrada{M::OrdenDesconocida, "orden_desconocida", "Orden desconocida"},
    Entrada{M::Interno, "interno", "Ha fallado algo inesperado."},
    Entrada{M::RespuestaImposible, "interno", "Respuesta imposible de codificar"},
    Entrada{M::Parado, "parado", "El usuario ha parado a Tulma."},
    Entrada{M::SinPermiso, "sin_permiso", "Falta el permiso de Accesibilidad."},

    Entrada{M::SinProgramaDelante, "sin_programa", "No hay ningún programa abierto delante."},
    Entrada{M::SinProgramaEnSitio, "sin_programa", "No hay ningún programa en ese sitio."},
    Entrada{M::SinProgramaConNombre, "sin_programa",
            "No encuentro «{}» abierto. Programas abiertos: {}."},
    Entrada{M::SinProgramaConEseNombre, "sin_programa",
            "No encuentro ese programa abierto. Programas abiertos: {}."},
    Entrada{M::SinProgramaEnPunto, "sin_programa", "No sé qué hay en ese punto: mira otra vez."},
    Entrada{M::VentanaTulma, "ventana_tulma",
            "Eso es una ventana de Tulma: Tulma no se maneja a sí mismo."},
    Entrada{M::ProgramaBloqueado, "programa_bloqueado",
            "Es una ventana de seguridad o de ajustes del sistema: Tulma no la toca."},
    Entrada{M::SinVentanaAbierta, "sin_ventana", "«{}» no tiene ninguna ventana abierta."},
    Entrada{M::VentanaSinAccesibilidad, "sin_ventana",
            "«{}» tiene la ventana abierta, pero no deja verla a la accesibilidad: ciérralo y "
            "ábrelo otra vez para que Tulma pueda verla."},
    Entrada{M::SinVentanaConTitulo, "sin_ventana",
            "Ese programa no tiene ninguna ventana con ese título."},

    Entrada{M::SinEstado, "estado_viejo", "Todavía no has mirado la ventana: usa pc_ver_ventana.",
            "Todavía no has mirado la ventana: usa estado."},
    Entrada{M::SinEstadoParaDesplazar, "estado_viejo", "Mira la ventana primero."},
    Entrada{M::EstadoViejo, "estado_viejo",
            "Ese estado ya no vale (el último es {}): mira otra vez."},
    Entrada{
        M::EstadoViejoUsaUltimo, "estado_viejo",
        "Ese estado ya no vale (el último es {}): usa los n del ÚLTIMO estado o mira otra vez."},
    Entrada{M::EstadoViejoDesplazar, "estado_viejo", "Ese estado ya no vale: mira otra vez."},
    Entrada{M::NNoExiste, "n_no_existe", "No hay ningún elemento {} en el último estado."},

    Entrada{M::FaltanCoordenadas, "datos", "Faltan las coordenadas."},
    Entrada{M::FaltaQuePulsar, "datos", "Di qué pulsar: n, o x e y."},
    Entrada{M::FaltaTexto, "datos", "Falta el texto."},
    Entrada{M::FaltaTecla, "datos", "Falta la tecla."},
    Entrada{M::TextoConTabuladores, "datos",
            "El texto lleva tabuladores: escribe cada campo por separado, con su n."},
    Entrada{M::TextoInvisible, "datos",
            "El texto lleva caracteres de control o invisibles: no he escrito nada."},
    Entrada{M::UnaTeclaCadaVez, "datos",
            "Intro y Espacio se pulsan de una en una: cada vez se comprueba qué pulsan."},

    Entrada{M::Cambiado, "cambiado",
            "Ese elemento ha cambiado desde que se miró (otro nombre, otro sitio o ya no está): no "
            "he pulsado nada. Mira otra vez con pc_ver_ventana.",
            "Ese elemento ha cambiado desde que se miró (otro nombre, otro sitio o ya no está): no "
            "he pulsado nada. Mira otra vez con estado."},
    Entrada{M::PuntoCambiado, "cambiado",
            "Lo que hay en ese punto ha cambiado desde que se miró: no he pulsado nada. Mira otra "
            "vez."},
    Entrada{M::FocoCambiado, "cambiado",
            "El foco ha cambiado desde que se miró la ventana: no he pulsado nada. Mira otra vez "
            "con pc_ver_ventana.",
            "El foco ha cambiado desde que se miró la ventana: no he pulsado nada. Mira otra vez "
            "con estado."},
    Entrada{M::TapadoPorOtraVentana, "tapado",
            "Otra ventana ({}) tapa ese elemento. Ponla detrás o mueve la ventana."},
    Entrada{M::TapadoPorTulma, "tapado", "Una ventana de Tulma tapa ese elemento."},
    Entrada{M::TapadoPorCapa, "tapado",
            "Hay otra cosa encima de ese elemento (una capa de la página, un menú o un aviso): no "
            "he pulsado nada. Mira otra vez."},
    Entrada{M::PuntoDeOtroPrograma, "tapado",
            "Lo que hay en ese punto ha cambiado (ahora es {}): mira otra vez."},
    Entrada{M::OtroElemento, "otro_elemento",
            "En ese sitio hay otro elemento dentro ({}): no he pulsado nada. Si es ese el que "
            "quieres, mira otra vez y usa su n."},
    Entrada{M::SinCaja, "sin_caja", "Ese elemento ya no está en la pantalla. Mira otra vez."},
    Entrada{M::CampoSeguroEnPunto, "campo_seguro",
            "Ahí hay un campo de contraseña: Tulma no lo toca."},
    Entrada{M::CampoSeguro, "campo_seguro", "Es un campo de contraseña: Tulma no lo toca."},
    Entrada{M::CampoSeguroConFoco, "campo_seguro",
            "El cursor está en un campo de contraseña: Tulma no escribe ahí."},
    Entrada{M::CampoSeguroNoEscribe, "campo_seguro",
            "Es un campo de contraseña: Tulma no escribe ahí."},

    Entrada{M::TeclaProhibida, "tecla_prohibida", "Esa combinación de teclas no se puede usar."},
    Entrada{M::AtajoSoloAscii, "tecla_prohibida",
            "Los atajos con ⌘, ⌃ u ⌥ solo se aceptan con letras y cifras del teclado inglés (a–z, "
            "0–9)."},
    Entrada{M::CodigoDeTeclaNoExiste, "tecla_desconocida", "Ese código de tecla no existe."},
    Entrada{M::TeclaInvisible, "tecla_desconocida",
            "Esa tecla es un carácter de control o invisible: usa su nombre (intro, retroceso…)."},
    Entrada{M::TeclaDesconocida, "tecla_desconocida", "No conozco la tecla «{}»."},
    Entrada{M::MenuAbierto, "menu_abierto",
            "Hay un menú abierto: Intro o Espacio pulsarían la opción resaltada sin comprobar cuál "
            "es. Ciérralo con escape o elige la opción con pc_clic (pide la imagen para ver dónde "
            "está).",
            "Hay un menú abierto: Intro o Espacio pulsarían la opción resaltada sin comprobar cuál "
            "es. Ciérralo con escape o elige la opción con clic (mira dónde está con estado y "
            "ver)."},

    Entrada{M::SinDelante, "sin_foco",
            "No he podido poner delante el programa. Usa pc_enfocar_ventana o haz clic en su "
            "ventana.",
            "No he podido poner delante el programa. Usa enfocar o haz clic en su ventana."},
    Entrada{M::YaNoDelante, "sin_foco", "El programa ya no está delante: he parado."},
    Entrada{
        M::YaNoDelanteNadaEscrito, "sin_foco",
        "El programa ya no está delante (quizá lo ha cambiado el usuario). No he escrito nada."},
    Entrada{M::SinCampoConCursor, "sin_campo",
            "El cursor no está en un campo de texto: no he escrito nada. Usa el n del campo."},
    Entrada{M::SinCursorEnCampo, "sin_foco",
            "No he podido poner el cursor en ese campo: no he escrito nada. Prueba a hacer clic en "
            "él."},
    Entrada{M::SinCursorEnCelda, "sin_foco",
            "El cursor no está en esa celda: no he escrito nada. Usa el n del campo."},
    Entrada{M::CeldaConOtroCampo, "sin_campo",
            "Esa celda tiene dentro un campo que no estaba en la lista: no he escrito nada. Mira "
            "otra vez y usa el n del campo."},
    Entrada{M::CursorSeFue, "sin_foco",
            "El cursor ya no está en el campo que se miró: no he escrito nada. Mira otra vez."},
    Entrada{M::NoEsCampo, "sin_campo", "Eso no es un campo de texto: no he escrito nada."},
    Entrada{M::DejoDeEstarDelanteTras, "sin_foco",
            "El programa ha dejado de estar delante (quizá lo ha cambiado el usuario): he parado "
            "tras escribir {} caracteres."},
    Entrada{M::PasoACampoSeguroTras, "campo_seguro",
            "El cursor ha pasado a un campo de contraseña: he parado tras escribir {} caracteres."},
    Entrada{
        M::CambioDeCampoTras, "sin_foco",
        "El cursor ha cambiado de campo: he parado tras escribir {} caracteres. Mira otra vez."},
    Entrada{M::DesplazadoTras, "tapado", "He desplazado {} de {} pasos y he parado: {}"},

    Entrada{M::FaltaHastaCuando, "datos", "Di hasta cuándo esperar: aparece, desaparece o cambia."},
    Entrada{M::FaltaQueEsperar, "datos", "Di qué esperar: un texto, un rol o los dos."},
    Entrada{M::FaltaDesdeDonde, "datos", "Di desde dónde arrastrar: n, o x e y."},
    Entrada{M::FaltaHastaDonde, "datos", "Di hasta dónde arrastrar: hasta_n, o hasta_x y hasta_y."},
    Entrada{M::SinListaVentanas, "estado_viejo",
            "Todavía no has pedido la lista de ventanas: pídela primero."},
    Entrada{M::ListaVentanasVieja, "estado_viejo",
            "Las ventanas han cambiado desde que pediste la lista: pídela otra vez."},
    Entrada{M::VentanaNoExiste, "n_no_existe", "No hay ninguna ventana {} en la última lista."},
    Entrada{M::VentanaSinNumero, "n_no_existe",
            "Di la ventana por su número en la última lista, desde 1."},
    Entrada{M::VentanaListadaNoEsta, "sin_ventana",
            "Esa ventana ya no está en la pantalla: pide la lista de ventanas otra vez."},
    Entrada{M::CaminoPorTulma, "ventana_tulma",
            "El camino del arrastre pasa por encima de una ventana de Tulma: no arrastro por ahí."},
    Entrada{M::CaminoPorProtegido, "programa_bloqueado",
            "El camino del arrastre pasa por encima de una ventana de seguridad o de ajustes del "
            "sistema: no arrastro por ahí."},
    Entrada{M::CaminoPorCampoSeguro, "campo_seguro",
            "El camino del arrastre pasa por encima de un campo de contraseña: no arrastro por "
            "ahí."},
    Entrada{M::ProgramaNoResponde, "no_responde",
            "«{}» no responde: no he hecho nada. Prueba otra vez cuando vuelva a responder."},
    Entrada{M::ProgramaCerrado, "sin_programa", "«{}» se ha cerrado mientras esperaba."},
    Entrada{M::EscritorioPerdido, "sin_escritorio",
            "Se ha perdido la conexión con el escritorio: Tulma no puede seguir y se cierra."},

    Entrada{M::EsperaNoAparecio, "",
            "No ha aparecido nada así en {} ms: mira la ventana con "
            "pc_ver_ventana.",
            "No ha aparecido nada así en {} ms: mira la ventana con estado."},
    Entrada{M::EsperaVentanaAMedias, "",
            "En {} ms no he podido leer toda la ventana: mira la ventana con pc_ver_ventana.",
            "En {} ms no he podido leer toda la ventana: mira la ventana con estado."},
    Entrada{M::EsperaSigueAhi, "",
            "Sigue ahí al cabo de {} ms: mira la ventana con "
            "pc_ver_ventana.",
            "Sigue ahí al cabo de {} ms: mira la ventana con estado."},
    Entrada{M::EsperaSinCambio, "", "La ventana no ha cambiado en {} ms."},

    Entrada{M::VerFotoIncompleta, "",
            "La foto no está completa y podría faltarle algún campo de contraseña."},
    Entrada{M::VerFueraDePantalla, "", "La ventana se sale de la pantalla."},
    Entrada{M::VerVentanaMovida, "",
            "La ventana ya no está donde la vio la foto (se ha movido, ha cambiado de tamaño, está "
            "minimizada o se ha cerrado): mira otra vez con pc_ver_ventana.",
            "La ventana ya no está donde la vio la foto (se ha movido, ha cambiado de tamaño, está "
            "minimizada o se ha cerrado): mira otra vez con estado."},
    Entrada{M::VerTapadoIncierto, "",
            "No se sabe qué tapa la ventana: la lista de ventanas no se ha podido leer entera."},
    Entrada{M::VerSinCaptura, "", "El escritorio no da los píxeles de la pantalla."},
    Entrada{M::VerCapturaIncompleta, "", "La captura de la pantalla no cubre toda la ventana."},
    Entrada{M::VerContrasenaPerdida, "", "Un campo de contraseña ya no dice dónde está."},
};

constexpr bool enOrden() {
    for (std::size_t i = 0; i < CATALOGO.size(); ++i)
        if (static_cast<std::size_t>(CATALOGO[i].motivo) != i) return false;
    return true;
}
static_assert(enOrden(), "the catalogue lists every Motivo once, in its order");
static_assert(CATALOGO.size() == static_cast<std::size_t>(Motivo::VerContrasenaPerdida) + 1);

}  // namespace

void elegirVocabulario(Vocabulario v) {
    vocabulario.store(v, std::memory_order_relaxed);
}

std::string texto(Motivo motivo, std::initializer_list<std::string_view> partes) {
    const Entrada& e = CATALOGO[static_cast<std::size_t>(motivo)];
    const std::string_view plantilla =
        vocabulario.load(std::memory_order_relaxed) == Vocabulario::Mcp && !e.plantillaMcp.empty()
            ? e.plantillaMcp
            : e.plantilla;
    std::string mensaje;
    mensaje.reserve(plantilla.size() + 32);
    auto parte = partes.begin();
    for (std::size_t i = 0; i < plantilla.size(); ++i) {
        if (plantilla.compare(i, 2, "{}") == 0 && parte != partes.end()) {
            mensaje += *parte++;
            ++i;
        } else {
            mensaje += plantilla[i];
        }
    }
    return mensaje;
}

Fallo fallo(Motivo motivo, std::initializer_list<std::string_view> partes) {
    const Entrada& e = CATALOGO[static_cast<std::size_t>(motivo)];
    return {std::string(e.codigo), texto(motivo, partes)};
}

}  // namespace tulma
