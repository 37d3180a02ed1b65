#!/usr/bin/python3
"""A plain pyatspi walk of one application's first window, reading of every node what the
snapshot reads: role, name, description, states, extents, text, value and children.

Serves the benchmark over standard input and output, one line each way: it reads the name of
an application as the registry lists it and answers "MS NODOS" for one walk of its window, with
the client's cache emptied first (a walk as a fresh client makes it), or "- 0" when there is no
such window. Run with Debian's /usr/bin/python3, which has pyatspi."""

import sys
import time

import pyatspi

TOPE_PROFUNDIDAD = 60
TOPE_HIJOS = 2000


def recorrer(nodo, profundidad):
    if nodo is None or profundidad > TOPE_PROFUNDIDAD:
        return 0
    cuenta = 1
    try:
        nodo.getRole()
        nodo.name
        nodo.description
        nodo.getState()
    except Exception:
        return cuenta
    try:
        nodo.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        pass
    except Exception:
        pass
    try:
        texto = nodo.queryText()
        texto.getText(0, -1)
    except NotImplementedError:
        pass
    except Exception:
        pass
    try:
        nodo.queryValue().currentValue
    except NotImplementedError:
        pass
    except Exception:
        pass
    try:
        n = nodo.childCount
    except Exception:
        return cuenta
    for i in range(min(n, TOPE_HIJOS)):
        try:
            hijo = nodo.getChildAtIndex(i)
        except Exception:
            continue
        cuenta += recorrer(hijo, profundidad + 1)
    return cuenta


def ventana_de(programa):
    escritorio = pyatspi.Registry.getDesktop(0)
    for app in escritorio:
        if app is not None and app.name == programa and app.childCount > 0:
            return app.getChildAtIndex(0)
    return None


def main():
    for linea in sys.stdin:
        programa = linea.strip()
        if not programa:
            continue
        ventana = ventana_de(programa)
        if ventana is None:
            print("- 0", flush=True)
            continue
        ventana.clearCache()
        inicio = time.perf_counter()
        nodos = recorrer(ventana, 0)
        ms = (time.perf_counter() - inicio) * 1000
        print(f"{ms:.3f} {nodos}", flush=True)


if __name__ == "__main__":
    main()
