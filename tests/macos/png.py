#!/usr/bin/env python3
"""The picture `--ver` writes, read back without the platform's image library.

    tests/macos/png.py [agent binary]

Draws the built-in demo scene (`--escritorio demo --ver`) and decodes the PNG with zlib alone:
it must be 8-bit RGB without alpha, every row unfiltered, and it must hold the picture's own
colours exactly, channels in their order (the title strip #37474F and the window's background
#F5F5F5 cover large areas; a swap of red and blue would show #4F4737). The same holds for the
cairo path and the Quartz one. Exits non-zero, naming what failed.
"""
import collections
import os
import struct
import subprocess
import sys
import tempfile
import zlib

binario = sys.argv[1] if len(sys.argv) > 1 else "build/tulma-manos"
ruta = os.path.join(tempfile.mkdtemp(prefix="tulma-png-"), "demo.png")
fin = subprocess.run([binario, "--escritorio", "demo", "--ver", ruta], capture_output=True,
                     text=True, timeout=60)
if fin.returncode != 0:
    sys.exit("png: --ver ha salido con %d: %s" % (fin.returncode, fin.stderr.strip()))
with open(ruta, "rb") as f:
    datos = f.read()

fallos = []
if datos[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("png: no es un PNG")
trozos = []
pos = 8
while pos + 8 <= len(datos):
    largo, tipo = struct.unpack(">I4s", datos[pos:pos + 8])
    trozos.append((tipo, datos[pos + 8:pos + 8 + largo]))
    pos += 12 + largo
ihdr = dict(trozos)[b"IHDR"]
ancho, alto, profundidad, tipo_color = struct.unpack(">IIBB", ihdr[:10])
if profundidad != 8 or tipo_color != 2:
    fallos.append("profundidad %d y tipo de color %d, se esperaba 8 y 2 (RGB sin alfa)" %
                  (profundidad, tipo_color))
else:
    crudo = zlib.decompress(b"".join(d for t, d in trozos if t == b"IDAT"))
    paso = 1 + ancho * 3
    if len(crudo) != paso * alto:
        fallos.append("%d bytes descomprimidos para %d x %d" % (len(crudo), ancho, alto))
    else:
        filtros = collections.Counter(crudo[y * paso] for y in range(alto))
        if set(filtros) != {0}:
            fallos.append("filas con filtro: %r" % dict(filtros))
        colores = collections.Counter()
        for y in range(0, alto, 4):
            fila = crudo[y * paso + 1:(y + 1) * paso]
            for x in range(0, ancho * 3, 12):
                colores[fila[x:x + 3].hex()] += 1
        total = sum(colores.values())
        for color in ("37474f", "f5f5f5"):
            if colores[color] < total // 50:
                fallos.append("el color #%s cubre %d de %d muestras" %
                              (color, colores[color], total))
        if colores["4f4737"] > 0:
            fallos.append("#4F4737 en la imagen: rojo y azul cambiados")

if fallos:
    print("png: %d fallos" % len(fallos), file=sys.stderr)
    for f in fallos:
        print("  - " + f, file=sys.stderr)
    sys.exit(1)
print("png: %d x %d RGB sin filtro, colores en su sitio" % (ancho, alto))
