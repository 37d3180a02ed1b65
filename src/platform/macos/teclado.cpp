// The current keyboard layout and key translation through its Unicode key layout data. The
// layout services must be called on the main thread; every platform call except the job queue
// is made there.

#include <algorithm>

#include "platform/macos/interno.h"

namespace tulma::macos {

namespace {

class DisposicionMac final : public DisposicionTeclado {
public:
    DisposicionMac(RefCF<TISInputSourceRef> fuente, RefCF<CFDataRef> datos)
        : fuente_(std::move(fuente)), datos_(std::move(datos)) {}

    // `estadoModificadores` is in the translation's own encoding: the old event modifiers
    // shifted right by 8, so shift alone is 2.
    bool traducir(std::uint16_t codigo, std::uint32_t estadoModificadores,
                  std::uint32_t& estadoMuerto, std::u16string& salida) const override {
        UniChar unidades[4] = {};
        UniCharCount largo = 0;
        UInt32 muerto = estadoMuerto;
        const OSStatus estado = UCKeyTranslate(
            reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(datos_.get())), codigo,
            kUCKeyActionDown, estadoModificadores, LMGetKbdType(), 0, &muerto, 4, &largo, unidades);
        estadoMuerto = muerto;
        salida.clear();
        if (estado != noErr) return false;
        salida.assign(reinterpret_cast<const char16_t*>(unidades),
                      std::min<UniCharCount>(largo, 4));
        return true;
    }

private:
    RefCF<TISInputSourceRef> fuente_;
    RefCF<CFDataRef> datos_;  // retained on its own, not borrowed from the source
};

}  // namespace

std::shared_ptr<const DisposicionTeclado> disposicionTeclado() {
    auto fuente = RefCF<TISInputSourceRef>::adoptar(TISCopyCurrentKeyboardLayoutInputSource());
    if (!fuente) return nullptr;
    const CFTypeRef propiedad =
        TISGetInputSourceProperty(fuente.get(), kTISPropertyUnicodeKeyLayoutData);
    if (propiedad == nullptr || CFGetTypeID(propiedad) != CFDataGetTypeID()) return nullptr;
    auto datos = RefCF<CFDataRef>::retener(static_cast<CFDataRef>(propiedad));
    return std::make_shared<const DisposicionMac>(std::move(fuente), std::move(datos));
}

}  // namespace tulma::macos
