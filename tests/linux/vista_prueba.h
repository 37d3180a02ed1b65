#pragma once
// A `ver` reply's picture, decoded, for the real-desktop tests to look at its pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "dibujo/lienzo.h"

namespace tulma::pruebas {

inline std::vector<std::uint8_t> desdeBase64(const std::string& s) {
    std::vector<std::uint8_t> r;
    std::uint32_t v = 0;
    int bits = 0;
    for (const char c : s) {
        int d;
        if (c >= 'A' && c <= 'Z')
            d = c - 'A';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            d = c - '0' + 52;
        else if (c == '+')
            d = 62;
        else if (c == '/')
            d = 63;
        else
            break;  // the padding
        v = (v << 6) | static_cast<std::uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r.push_back(static_cast<std::uint8_t>(v >> bits));
        }
    }
    return r;
}

// A picture and the place it shows: a screen point (x, y) is the pixel
// ((x - caja.x) / escala, (y - caja.y) / escala).
struct Vista {
    Imagen im;
    double x0 = 0, y0 = 0, escala = 1;

    Color en(double x, double y) const {
        const int px = static_cast<int>((x - x0) / escala),
                  py = static_cast<int>((y - y0) / escala);
        return im.pixeles[static_cast<std::size_t>(py) * static_cast<std::size_t>(im.ancho) +
                          static_cast<std::size_t>(px)];
    }
};

}  // namespace tulma::pruebas
