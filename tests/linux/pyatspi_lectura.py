#!/usr/bin/python3
# Prints, one JSON object a line, the role and name of every showing node under the windows of
# the application with the given process id, read with pyatspi (libatspi), for comparison with
# what the agent lists.
import json
import sys

import pyatspi

pid = int(sys.argv[1])


def recorrer(nodo, profundidad):
    if nodo is None or profundidad > 60:
        return
    try:
        estados = nodo.getState()
        if not estados.contains(pyatspi.STATE_SHOWING):
            return
        print(json.dumps({"rol": nodo.getRoleName(), "nombre": nodo.name}), flush=True)
        for i in range(min(nodo.childCount, 500)):
            recorrer(nodo.getChildAtIndex(i), profundidad + 1)
    except Exception:  # a node gone while read
        return


for app in pyatspi.Registry.getDesktop(0):
    try:
        if app is not None and app.get_process_id() == pid:
            for i in range(app.childCount):
                recorrer(app.getChildAtIndex(i), 0)
    except Exception:
        pass
