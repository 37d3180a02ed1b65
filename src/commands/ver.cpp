// ver: the picture of the last snapshot, as PNG in base64 with its place on the screen.

#include "commands/ver.h"

#include <algorithm>
#include <cmath>

#include "access/lectores.h"
#include "access/ventanas.h"
#include "checks/huella.h"
#include "checks/referencias.h"
#include "commands/ordenes.h"
#include "core/declaraciones.h"
#include "core/fallo.h"
#include "core/parada.h"
#include "dibujo/lienzo.h"

namespace tulma {

namespace {

// How many covering windows are blanked at most: more than any desktop shows over one window.
constexpr std::size_t TOPE_TAPAN = 200;

// A check that refuses the screen's pixels says why.
std::nullopt_t porQue(Motivo& porQueNo, Motivo motivo) {
    porQueNo = motivo;
    return std::nullopt;
}

// The parts of the target window's region that other windows cover now, front to back: every
// window on screen in front of it that is not all but transparent, whoever owns it (the target's
// own other windows, the agent's, the host's, one whose owner the platform does not say), since
// none of them is the snapshot's to show. Nothing, with the reason, when the target window is
// not in the list where the snapshot saw it or what lies in front of it cannot be known.
std::optional<std::vector<Rect>> tapadoAhora(Agente& agente, Pid pid, const Rect& region,
                                             Motivo& porQueNo) {
    const auto lista = agente.plataforma.listaVentanas();
    if (!lista) return porQue(porQueNo, Motivo::VerTapadoIncierto);
    std::vector<Rect> tapan;
    for (const VentanaSistema& v : *lista) {
        if (esLaVentana(v, pid, region)) return tapan;
        if (!v.enPantalla || (v.alfa && *v.alfa <= ALFA_INVISIBLE)) continue;
        // A window in front whose size the platform does not give may lie anywhere.
        if (!v.conTamano) return porQue(porQueNo, Motivo::VerTapadoIncierto);
        const Rect comun = interseccion(v.limites.estandar(), region);
        if (comun.esNulo() || comun.ancho <= 0 || comun.alto <= 0) continue;
        if (tapan.size() == TOPE_TAPAN) return porQue(porQueNo, Motivo::VerTapadoIncierto);
        tapan.push_back(comun);
    }
    return porQue(porQueNo, Motivo::VerVentanaMovida);
}

// Whether the region lies within the screens' bounds: a capture is clipped to them, and a clipped
// image would be laid over the whole window, out of place.
bool enPantalla(Agente& agente, const Rect& region) {
    const auto pantallas = agente.plataforma.pantallas();
    if (pantallas.empty()) return false;
    double x0 = pantallas[0].minX(), y0 = pantallas[0].minY();
    double x1 = pantallas[0].maxX(), y1 = pantallas[0].maxY();
    for (const Rect& p : pantallas) {
        x0 = std::min(x0, p.minX());
        y0 = std::min(y0, p.minY());
        x1 = std::max(x1, p.maxX());
        y1 = std::max(y1, p.maxY());
    }
    return region.minX() >= x0 && region.minY() >= y0 && region.maxX() <= x1 && region.maxY() <= y1;
}

// Whether the image is the whole region at one density: its width and height are the region's
// times one factor, to a pixel.
bool cubreLaRegion(const Imagen& im, const Rect& region) {
    if (!imagenValida(im) || !(region.ancho >= 1) || !(region.alto >= 1)) return false;
    const double factor = im.ancho / region.ancho;
    return std::abs(im.alto - factor * region.alto) <= 1 + factor;
}

// The screen's pixels of the snapshot's window, with what the picture must blank added to
// `datos`; nothing, with the reason in `porQueNo`, when the platform gives no pixels or when any
// of them could show what the snapshot does not know about:
// - a walk stopped early may have missed password fields;
// - a window partly off the screens gives a clipped image, and so does a capture that does not
//   cover the whole region at one density: either would be laid out of place;
// - a window that moved or was resized no longer lies where the boxes say: the window list must
//   show it where the snapshot saw it;
// - windows in front are read before and after the capture, and every one of them is blanked,
//   so one that came or went in between is blanked too;
// - a numbered password field that moved since (a scroll) is blocked where it is now as well.
std::optional<Imagen> pixelesSeguros(Agente& agente, const EstadoGuardado& estado,
                                     DatosVista& datos, Motivo& porQueNo) {
    if (!estado.completo) return porQue(porQueNo, Motivo::VerFotoIncompleta);
    if (!enPantalla(agente, datos.ventana)) return porQue(porQueNo, Motivo::VerFueraDePantalla);
    const auto antes = tapadoAhora(agente, estado.pid, datos.ventana, porQueNo);
    if (!antes) return std::nullopt;
    comprobarParada(agente);
    Imagen im;
    if (!agente.plataforma.capturarRegion(datos.ventana, im))
        return porQue(porQueNo, Motivo::VerSinCaptura);
    if (!cubreLaRegion(im, datos.ventana)) return porQue(porQueNo, Motivo::VerCapturaIncompleta);
    const auto despues = tapadoAhora(agente, estado.pid, datos.ventana, porQueNo);
    if (!despues) return std::nullopt;
    datos.tapan.insert(datos.tapan.end(), antes->begin(), antes->end());
    datos.tapan.insert(datos.tapan.end(), despues->begin(), despues->end());

    std::vector<ElementoVista> movidos;
    for (const ElementoVista& e : datos.elementos) {
        if (!e.seguro || e.n < 1 || static_cast<std::size_t>(e.n) > estado.elementos.size())
            continue;
        const auto donde = caja(agente, estado.elementos[static_cast<std::size_t>(e.n) - 1]);
        // A field whose frame cannot be read now may be anywhere: no pixels at all.
        if (!donde) return porQue(porQueNo, Motivo::VerContrasenaPerdida);
        if (!parecida(*donde, e.caja)) {
            ElementoVista m = e;
            m.n = 0;
            m.caja = *donde;
            movidos.push_back(std::move(m));
        }
    }
    datos.elementos.insert(datos.elementos.end(), movidos.begin(), movidos.end());
    return im;
}

}  // namespace

Dibujo dibujarEstadoPedido(Agente& agente, const Json& pedido) {
    const EstadoGuardado& estado = estadoPedido(agente, cadenaPedida(pedido, ver::estado));
    // Every saved snapshot keeps its picture's data; a snapshot without it is not one to draw.
    if (!estado.vista) throw fallo(Motivo::SinEstado);
    DatosVista datos = datosDeEstado(*estado.vista);
    comprobarParada(agente);
    // An image the drawing would not lay over the window is one that does not cover it.
    Motivo sinPixeles = Motivo::VerCapturaIncompleta;
    std::optional<Imagen> pixeles = pixelesSeguros(agente, estado, datos, sinPixeles);
    comprobarParada(agente);
    Dibujo dibujo = dibujarEstado(datos, std::move(pixeles));
    if (dibujo.png.empty()) throw fallo(Motivo::Interno);
    if (!dibujo.pixeles) dibujo.motivo = texto(sinPixeles);
    return dibujo;
}

Json ordenVer(Agente& agente, const Json& pedido) {
    const Dibujo dibujo = dibujarEstadoPedido(agente, pedido);
    comprobarParada(agente);
    return respuestaVer(dibujo);
}

}  // namespace tulma
