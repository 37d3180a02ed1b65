// The drawing surface over the system's own graphics on Apple: a CoreGraphics bitmap context
// drawing into memory laid out as the other backend's (rows top to bottom, native 32-bit
// premultiplied 0xAARRGGBB words), CoreText for the labels in the system font, and ImageIO for
// PNG. No extra library ships with the agent there.
//
// Ownership: every Create and Copy result is adopted by a `Propio` and released exactly once;
// nothing here holds a Get result beyond the call that returned it.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dibujo/lienzo_interno.h"
#include "dibujo/macos/sistema_dibujo.h"

namespace tulma {

namespace {

// Owns one CoreFoundation-style reference and releases it once.
template <typename T>
class Propio {
public:
    Propio() = default;
    explicit Propio(T ref) : ref_(ref) {}
    ~Propio() {
        if (ref_) CFRelease(ref_);
    }
    Propio(const Propio&) = delete;
    Propio& operator=(const Propio&) = delete;
    Propio(Propio&& o) noexcept : ref_(o.ref_) { o.ref_ = nullptr; }
    Propio& operator=(Propio&& o) noexcept {
        if (this != &o) {
            if (ref_) CFRelease(ref_);
            ref_ = o.ref_;
            o.ref_ = nullptr;
        }
        return *this;
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    T ref_ = nullptr;
};

// Native 32-bit words with premultiplied alpha in the top byte: on the little-endian machines
// the agent is built for, the bytes run B, G, R, A, which is "alpha first, 32-bit little".
constexpr CGBitmapInfo FORMATO =
    static_cast<CGBitmapInfo>(kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Little;
constexpr CGBitmapInfo FORMATO_OPACO =
    static_cast<CGBitmapInfo>(kCGImageAlphaNoneSkipFirst) | kCGBitmapByteOrder32Little;

CGFloat canal(Color c, int d) {
    return static_cast<CGFloat>((c >> d) & 0xFF) / 255.0;
}

CGRect cg(const Rect& r) {
    return CGRectMake(r.x, r.y, r.ancho, r.alto);
}

// Colours are given in sRGB, the context's own space, so that they reach memory unconverted.
Propio<CGColorRef> colorCG(Color c) {
    return Propio<CGColorRef>(
        CGColorCreateSRGB(canal(c, 16), canal(c, 8), canal(c, 0), canal(c, 24)));
}

class LienzoQuartz final : public Lienzo {
public:
    LienzoQuartz(int ancho, int alto)
        : ancho_(ancho),
          alto_(alto),
          paso_(ancho * 4),
          memoria_(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto)) {
        espacio_ = Propio<CGColorSpaceRef>(CGColorSpaceCreateWithName(kCGColorSpaceSRGB));
        if (!espacio_) return;
        ctx_ = Propio<CGContextRef>(CGBitmapContextCreate(
            memoria_.data(), static_cast<size_t>(ancho), static_cast<size_t>(alto), 8,
            static_cast<size_t>(paso_), espacio_.get(), FORMATO));
        if (!ctx_) return;
        // Picture coordinates: origin at the top left, y downwards. The first row in memory is
        // the top row of the image, so the flip also keeps memory and picture rows in step.
        CGContextTranslateCTM(ctx_.get(), 0, alto);
        CGContextScaleCTM(ctx_.get(), 1, -1);
        normal_ =
            Propio<CTFontRef>(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 11, nullptr));
        negrita_ = Propio<CTFontRef>(
            CTFontCreateUIFontForLanguage(kCTFontUIFontEmphasizedSystem, 11, nullptr));
    }

    bool bien() const { return ctx_ && normal_ && negrita_; }

    int ancho() const override { return ancho_; }
    int alto() const override { return alto_; }

    Pixeles pixeles() {
        return {reinterpret_cast<std::uint8_t*>(memoria_.data()), paso_, ancho_, alto_};
    }

    void bloque(const Rect& r, Color color) override {
        // The context draws straight into `memoria_` and keeps no copy: writing the memory
        // between drawing calls is what a bitmap context allows.
        CGContextFlush(ctx_.get());
        pintarBloque(pixeles(), r, color);
    }

    void rellenar(const Rect& r, Color color) override {
        if (!finito(r)) return;
        const Propio<CGColorRef> tinta = colorCG(color);
        if (!tinta) return;
        CGContextSetFillColorWithColor(ctx_.get(), tinta.get());
        CGContextFillRect(ctx_.get(), cg(acotar(r, ancho_, alto_, 2)));
    }

    void contorno(const Rect& r, Color color, double grosor) override {
        if (!finito(r) || !(grosor > 0)) return;
        const Rect s = acotar(r, ancho_, alto_, grosor + 2);
        if (s.ancho < grosor || s.alto < grosor) {
            rellenar(s, color);
            return;
        }
        const Propio<CGColorRef> tinta = colorCG(color);
        if (!tinta) return;
        CGContextSetStrokeColorWithColor(ctx_.get(), tinta.get());
        CGContextSetLineWidth(ctx_.get(), grosor);
        CGContextStrokeRect(ctx_.get(), CGRectMake(s.x + grosor / 2, s.y + grosor / 2,
                                                   s.ancho - grosor, s.alto - grosor));
    }

    void rayado(const Rect& r, Color color, double paso, double grosor) override {
        if (!finito(r) || !(paso >= 2) || !(grosor > 0)) return;
        const Rect s = acotar(r, ancho_, alto_, paso + grosor);
        if (s.ancho <= 0 || s.alto <= 0) return;
        const Propio<CGColorRef> tinta = colorCG(color);
        if (!tinta) return;
        CGContextRef c = ctx_.get();
        CGContextSaveGState(c);
        CGContextClipToRect(c, cg(s));
        CGContextSetStrokeColorWithColor(c, tinta.get());
        CGContextSetLineWidth(c, grosor);
        CGContextBeginPath(c);
        lineasDeRayado(s, paso, [&](double x0, double y0, double x1, double y1) {
            CGContextMoveToPoint(c, x0, y0);
            CGContextAddLineToPoint(c, x1, y1);
        });
        CGContextStrokePath(c);
        CGContextRestoreGState(c);
    }

    MedidaTexto medir(std::string_view texto, const Fuente& fuente) override {
        const Propio<CTLineRef> linea = lineaDe(texto, fuente, 0xFF000000u);
        if (!linea) return {};
        CGFloat ascenso = 0, descenso = 0, interlineado = 0;
        const double avance =
            CTLineGetTypographicBounds(linea.get(), &ascenso, &descenso, &interlineado);
        return {avance, ascenso, descenso};
    }

    void texto(Punto origen, std::string_view texto, const Fuente& fuente, Color color,
               const std::optional<Rect>& recorte) override {
        if (!std::isfinite(origen.x) || !std::isfinite(origen.y)) return;
        if (origen.x > ancho_ || origen.y < 0 || origen.y > alto_ + 2 * fuente.tamano) return;
        if (recorte && !finito(*recorte)) return;
        const Propio<CTLineRef> linea = lineaDe(texto, fuente, color);
        if (!linea) return;
        CGContextRef c = ctx_.get();
        CGContextSaveGState(c);
        if (recorte) CGContextClipToRect(c, cg(acotar(*recorte, ancho_, alto_, 2)));
        // The context is flipped; the text matrix flips the glyphs back upright.
        CGContextSetTextMatrix(c, CGAffineTransformMakeScale(1, -1));
        CGContextSetTextPosition(c, std::max(origen.x, -1e6), origen.y);
        CTLineDraw(linea.get(), c);
        CGContextRestoreGState(c);
    }

    void imagen(const Imagen& im, const Rect& destino) override {
        if (!imagenValida(im) || !finito(destino)) return;
        const Rect d = destino.estandar();
        if (d.ancho <= 0 || d.alto <= 0) return;
        const std::size_t bytes = im.pixeles.size() * sizeof(std::uint32_t);
        // No copy and no release callback: the image is drawn and dropped before `im` can go.
        const Propio<CGDataProviderRef> datos(
            CGDataProviderCreateWithData(nullptr, im.pixeles.data(), bytes, nullptr));
        if (!datos) return;
        const Propio<CGImageRef> imagen(
            CGImageCreate(static_cast<size_t>(im.ancho), static_cast<size_t>(im.alto), 8, 32,
                          static_cast<size_t>(im.ancho) * 4, espacio_.get(), FORMATO_OPACO,
                          datos.get(), nullptr, true, kCGRenderingIntentDefault));
        if (!imagen) return;
        CGContextRef c = ctx_.get();
        CGContextSaveGState(c);
        CGContextClipToRect(c, cg(acotar(d, ancho_, alto_, 2)));
        CGContextSetInterpolationQuality(c, kCGInterpolationHigh);
        // An image is drawn with its first row at the top of the rectangle in unflipped space;
        // in this flipped context it is flipped once more so that its top stays at the top.
        CGContextTranslateCTM(c, d.x, d.y + d.alto);
        CGContextScaleCTM(c, 1, -1);
        CGContextDrawImage(c, CGRectMake(0, 0, d.ancho, d.alto), imagen.get());
        CGContextRestoreGState(c);
    }

    // The picture as an RGB PNG with unfiltered rows, as the other backend writes it: every
    // picture is opaque (its background is), so the alpha byte is skipped, and an opaque
    // premultiplied colour is the colour itself. Letting the encoder try every row filter costs
    // several times the whole encoding for a file a few per cent smaller.
    std::vector<std::uint8_t> png() override {
        CGContextFlush(ctx_.get());
        // No copy and no release callback: the image is encoded and dropped before the memory
        // can change.
        const Propio<CGDataProviderRef> pixeles(CGDataProviderCreateWithData(
            nullptr, memoria_.data(), memoria_.size() * sizeof(std::uint32_t), nullptr));
        if (!pixeles) return {};
        const Propio<CGImageRef> imagen(
            CGImageCreate(static_cast<size_t>(ancho_), static_cast<size_t>(alto_), 8, 32,
                          static_cast<size_t>(paso_), espacio_.get(), FORMATO_OPACO, pixeles.get(),
                          nullptr, false, kCGRenderingIntentDefault));
        if (!imagen) return {};
        const SInt64 sinFiltro = IMAGEIO_PNG_FILTER_NONE;
        const Propio<CFNumberRef> filtro(
            CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &sinFiltro));
        if (!filtro) return {};
        const void* clavePng[] = {kCGImagePropertyPNGCompressionFilter};
        const void* valorPng[] = {filtro.get()};
        const Propio<CFDictionaryRef> opcionesPng(
            CFDictionaryCreate(kCFAllocatorDefault, clavePng, valorPng, 1,
                               &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        if (!opcionesPng) return {};
        const void* clave[] = {kCGImagePropertyPNGDictionary};
        const void* valor[] = {opcionesPng.get()};
        const Propio<CFDictionaryRef> propiedades(
            CFDictionaryCreate(kCFAllocatorDefault, clave, valor, 1, &kCFTypeDictionaryKeyCallBacks,
                               &kCFTypeDictionaryValueCallBacks));
        if (!propiedades) return {};
        const Propio<CFMutableDataRef> datos(CFDataCreateMutable(kCFAllocatorDefault, 0));
        if (!datos) return {};
        const Propio<CGImageDestinationRef> destino(
            CGImageDestinationCreateWithData(datos.get(), CFSTR("public.png"), 1, nullptr));
        if (!destino) return {};
        CGImageDestinationAddImage(destino.get(), imagen.get(), propiedades.get());
        if (!CGImageDestinationFinalize(destino.get())) return {};
        const UInt8* p = CFDataGetBytePtr(datos.get());
        return std::vector<std::uint8_t>(p, p + CFDataGetLength(datos.get()));
    }

private:
    Propio<CTLineRef> lineaDe(std::string_view texto, const Fuente& fuente, Color color) {
        const std::string t = textoDibujable(texto);
        const Propio<CFStringRef> cadena(
            CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(t.data()),
                                    static_cast<CFIndex>(t.size()), kCFStringEncodingUTF8, false));
        if (!cadena) return {};
        const CGFloat tamano = std::clamp(fuente.tamano, 1.0, 200.0);
        // A copy at the wanted size of the font made once at 11 points.
        const Propio<CTFontRef> letra(CTFontCreateCopyWithAttributes(
            (fuente.negrita ? negrita_ : normal_).get(), tamano, nullptr, nullptr));
        const Propio<CGColorRef> tinta = colorCG(color);
        if (!letra || !tinta) return {};
        const void* claves[] = {kCTFontAttributeName, kCTForegroundColorAttributeName};
        const void* valores[] = {letra.get(), tinta.get()};
        const Propio<CFDictionaryRef> atributos(
            CFDictionaryCreate(kCFAllocatorDefault, claves, valores, 2,
                               &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        if (!atributos) return {};
        const Propio<CFAttributedStringRef> conAtributos(
            CFAttributedStringCreate(kCFAllocatorDefault, cadena.get(), atributos.get()));
        if (!conAtributos) return {};
        return Propio<CTLineRef>(CTLineCreateWithAttributedString(conAtributos.get()));
    }

    int ancho_;
    int alto_;
    int paso_;
    std::vector<std::uint32_t> memoria_;
    Propio<CGColorSpaceRef> espacio_;
    Propio<CGContextRef> ctx_;
    Propio<CTFontRef> normal_;
    Propio<CTFontRef> negrita_;
};

}  // namespace

std::unique_ptr<Lienzo> crearLienzo(int ancho, int alto, Color fondo) {
    if (ancho < 1 || alto < 1 || ancho > (1 << 14) || alto > (1 << 14)) return nullptr;
    auto lienzo = std::make_unique<LienzoQuartz>(ancho, alto);
    if (!lienzo->bien()) return nullptr;
    llenar(lienzo->pixeles(), fondo);
    return lienzo;
}

std::optional<Imagen> leerPng(const std::uint8_t* datos, std::size_t tamano) {
    if (datos == nullptr || tamano == 0) return std::nullopt;
    const Propio<CFDataRef> bytes(
        CFDataCreate(kCFAllocatorDefault, datos, static_cast<CFIndex>(tamano)));
    if (!bytes) return std::nullopt;
    const Propio<CGImageSourceRef> fuente(CGImageSourceCreateWithData(bytes.get(), nullptr));
    if (!fuente) return std::nullopt;
    const Propio<CGImageRef> imagen(CGImageSourceCreateImageAtIndex(fuente.get(), 0, nullptr));
    if (!imagen) return std::nullopt;
    const auto ancho = CGImageGetWidth(imagen.get());
    const auto alto = CGImageGetHeight(imagen.get());
    if (ancho < 1 || alto < 1 || ancho > (1u << 14) || alto > (1u << 14)) return std::nullopt;
    // Drawn 1:1 into memory of the common layout, then taken out of premultiplied form.
    std::vector<std::uint32_t> memoria(ancho * alto, 0);
    const Propio<CGColorSpaceRef> espacio(CGColorSpaceCreateWithName(kCGColorSpaceSRGB));
    if (!espacio) return std::nullopt;
    const Propio<CGContextRef> ctx(
        CGBitmapContextCreate(memoria.data(), ancho, alto, 8, ancho * 4, espacio.get(), FORMATO));
    if (!ctx) return std::nullopt;
    CGContextSetBlendMode(ctx.get(), kCGBlendModeCopy);
    CGContextDrawImage(ctx.get(), CGRectMake(0, 0, ancho, alto), imagen.get());
    CGContextFlush(ctx.get());
    return sinPremultiplicar({reinterpret_cast<std::uint8_t*>(memoria.data()),
                              static_cast<int>(ancho * 4), static_cast<int>(ancho),
                              static_cast<int>(alto)});
}

}  // namespace tulma
