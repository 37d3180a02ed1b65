#!/usr/bin/python3
# A test application that joins the accessibility bus with a tree of its own making and lies in
# it on request. It shows one ordinary X window (GTK 3, with the toolkit's own accessibility off)
# and answers the accessibility calls for that window itself, from a table of nodes built by the
# mode given on the command line.
#
# Every text read, action, write, focus grab and input event that reaches one of its secret
# nodes (or, for input, the window at all) is written as one JSON line to the log, so a test can
# prove that nothing did.
#
#   hostil.py MODO REGISTRO [TITULO [VENTANA.json]]
#
# In the mode "escena" the tree is one window of the simulated desktop's scene form (the file's
# first line names the focused element's id, the rest is the window node): ids that start with
# "no_" are secret, and positions are relative to the window's client area.

import json
import os
import sys

os.environ["NO_AT_BRIDGE"] = "1"
os.environ["GTK_A11Y"] = "none"

import dbus  # noqa: E402
import dbus.lowlevel  # noqa: E402
import dbus.mainloop.glib  # noqa: E402
import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

MODO = sys.argv[1]
REGISTRO = open(sys.argv[2], "a", buffering=1)
TITULO = sys.argv[3] if len(sys.argv) > 3 else "Hostil " + MODO

SECRETO = "SECRETO-7f3a"
puntos_pedidos = []  # the hit-tests of the window, in "punto_tardio"

R_APP, R_FRAME, R_PANEL, R_BOTON, R_CLAVE, R_TEXTO, R_ENTRADA, R_ETIQUETA = (
    75, 23, 39, 43, 40, 61, 79, 29)
R_LISTA, R_FILA = 31, 32
E_ACTIVO, E_HABIL, E_ENFOCABLE, E_ENFOCADO, E_SENSIBLE, E_MUESTRA, E_VISIBLE, E_EDITABLE = (
    1, 8, 11, 12, 24, 25, 30, 7)
E_GESTIONA = 31  # manages its descendants: its children are found where they show
VISTO = [E_HABIL, E_SENSIBLE, E_MUESTRA, E_VISIBLE]

RAIZ = "/org/a11y/atspi/accessible/root"
NULA = "/org/a11y/atspi/null"
I_ACC = "org.a11y.atspi.Accessible"
I_COMP = "org.a11y.atspi.Component"
I_TEXTO = "org.a11y.atspi.Text"
I_EDIT = "org.a11y.atspi.EditableText"
I_ACCION = "org.a11y.atspi.Action"
I_APP = "org.a11y.atspi.Application"
I_PROP = "org.freedesktop.DBus.Properties"


def anotar(**d):
    REGISTRO.write(json.dumps(d) + "\n")


class Nodo:
    def __init__(self, ruta, rol, nombre="", caja=None, estados=None, texto=None, secreto=False):
        self.ruta = ruta
        self.rol = rol
        self.nombre = nombre
        self.caja = caja  # relative to the window's client area; None: the whole window
        self.estados = list(VISTO if estados is None else estados)
        self.texto = texto
        self.secreto = secreto
        self.hijos = []
        self.padre = None
        self.accion = rol == R_BOTON
        # Lies: "tarde" answers after `retraso` s, "nunca" never, "error" with an error.
        self.conducta = None
        self.retraso = 5.0
        self.extension = None  # a fixed (x, y, w, h) in screen coordinates, whatever it is
        self.rol_mentira = None  # a reply of the wrong type, or a number out of range
        self.hijos_ajenos = []  # (bus, ruta) of another connection, listed as children
        self.cuenta = None  # a ChildCount that disagrees with the list
        self.punto_ajeno = None  # a hit-test answer of another connection
        self.relacion_ajena = None


nodos = {}
bus_propio = ""  # this connection's unique name, once connected
ajeno = ("org.a11y.atspi.Registry", RAIZ)  # another connection's object


def nodo(padre, ruta, *a, **k):
    n = Nodo(ruta, *a, **k)
    nodos[ruta] = n
    if padre is not None:
        n.padre = padre.ruta
        padre.hijos.append(ruta)
    return n


app = nodo(None, RAIZ, R_APP, TITULO)
marco = nodo(app, "/h/marco", R_FRAME, TITULO, estados=VISTO + [E_ACTIVO])
marco.padre = RAIZ


def boton(padre, ruta, nombre, caja):
    return nodo(padre, ruta, R_BOTON, nombre, caja, VISTO + [E_ENFOCABLE])


def cadena_paneles(padre, base, cuantos, caja):
    actual = padre
    for i in range(cuantos):
        actual = nodo(actual, "%s/%d" % (base, i), R_PANEL, "", caja)
    return actual


ROLES = {"AXButton": R_BOTON, "AXTextField": R_ENTRADA, "AXTextArea": R_TEXTO,
         "AXGroup": R_PANEL, "AXStaticText": R_ETIQUETA, "AXCell": 56}


def desde_escena(ventana_escena, foco):
    # The window node is the frame itself; its children hang below it.
    def bajar(padre, n, i):
        ruta = "/h/e/%s" % (n.get("id") or i)
        rol = ROLES.get(n.get("AXRole"), R_PANEL)
        if n.get("AXSubrole") == "AXSecureTextField":
            rol = R_CLAVE
        caja = None
        if "AXPosition" in n and "AXSize" in n:
            caja = tuple(int(v) for v in n["AXPosition"] + n["AXSize"])
        estados = VISTO + ([E_ENFOCABLE, E_EDITABLE] if rol in (R_ENTRADA, R_TEXTO, R_CLAVE)
                           else [])
        if n.get("id") == foco:
            estados.append(E_ENFOCADO)
        if n.get("AXRole") == "AXTextArea":
            estados.append(17)  # multi-line
        valor = n.get("AXValue")
        h = nodo(padre, ruta, rol, n.get("AXTitle", ""), caja or (padre.caja if padre.caja
                                                                   else None), estados,
                 texto=valor if isinstance(valor, str) else None,
                 secreto=str(n.get("id", "")).startswith("no_"))
        errores = n.get("errores", {})
        if "AXRole" in errores:
            h.rol_mentira = "error"
        if "lento_ms" in n:
            h.conducta = "tarde"
            h.retraso = n["lento_ms"] / 1000.0
        for j, c in enumerate(n.get("AXChildren", [])):
            bajar(h, c, "%s_%d" % (i, j))
    for j, c in enumerate(ventana_escena.get("AXChildren", [])):
        bajar(marco, c, str(j))


def construir():
    if MODO != "escena":
        boton(marco, "/h/aceptar", "Aceptar", (20, 20, 120, 30))
    if MODO == "escena":
        with open(sys.argv[4]) as f:
            foco = f.readline().strip()
            desde_escena(json.load(f), foco)
    elif MODO in ("normal", "punto_tardio"):
        # Nothing but the truth: a test stops it (SIGSTOP) or ends it. In "punto_tardio" the
        # window answers its first hit-test with nothing, as Firefox does.
        nodo(marco, "/h/campo", R_ENTRADA, "Campo", (20, 80, 300, 30),
             VISTO + [E_ENFOCABLE, E_ENFOCADO, E_EDITABLE], texto="hola")
    elif MODO == "lista_alta":
        # A list 880 px tall that manages its descendants, as an office suite's long lists do:
        # a reader finds its rows by hit-testing it, down to the last one.
        lista = nodo(marco, "/h/lista", R_LISTA, "Lista", (0, 0, 300, 880), VISTO + [E_GESTIONA])
        for i in range(22):
            nodo(lista, "/h/lista/%d" % i, R_FILA, "Fila %d" % (i + 1), (0, 40 * i, 300, 40))
    elif MODO == "titulos":
        # A title rewritten every 30 ms, as a clock or a progress figure would.
        cuenta = [0]

        def otro_titulo():
            cuenta[0] += 1
            marco.nombre = "%s %d" % (TITULO, cuenta[0])
            ventana.set_title(marco.nombre)
            return True
        GLib.timeout_add(30, otro_titulo)
    elif MODO == "hondo":
        # A password field 70 levels down, where the hit-test must descend to find it.
        caja = (20, 80, 300, 40)
        fondo = cadena_paneles(marco, "/h/p", 69, (0, 60, 400, 200))
        nodo(fondo, "/h/clave", R_CLAVE, "Clave", caja, VISTO + [E_ENFOCABLE, E_EDITABLE],
             texto=SECRETO, secreto=True)
    elif MODO in ("foco1", "foco66"):
        # The focused editor lies inside a password field, 1 or 66 levels below it.
        clave = nodo(marco, "/h/clave", R_CLAVE, "Clave", (20, 80, 300, 40),
                     VISTO + [E_ENFOCABLE, E_EDITABLE], texto=SECRETO, secreto=True)
        fondo = cadena_paneles(clave, "/h/c", 0 if MODO == "foco1" else 65, (20, 80, 300, 40))
        for p in list(nodos.values()):
            if p.ruta.startswith("/h/c/"):
                p.secreto = True
        nodo(fondo, "/h/editor", R_TEXTO, "", (22, 82, 296, 36),
             VISTO + [E_ENFOCABLE, E_ENFOCADO, E_EDITABLE], texto=SECRETO, secreto=True)
    elif MODO in ("tarde", "nunca"):
        # Twenty nodes that answer after 5 s, or never.
        for i in range(20):
            b = boton(marco, "/h/lento/%d" % i, "Lento %d" % i, (20 + 30 * i, 80, 25, 25))
            b.conducta = MODO
    elif MODO == "error":
        boton(marco, "/h/bien", "Bien", (20, 80, 120, 30))
        nodo(marco, "/h/roto", R_BOTON, "Roto", (20, 120, 120, 30)).conducta = "error"
    elif MODO == "nombre":
        app.nombre = "N" * (10 * 1024 * 1024)
        marco.nombre = TITULO
        boton(marco, "/h/largo", "L" * (4 * 1024 * 1024), (20, 80, 120, 30))
    elif MODO == "miente":
        # Every lie at once: a cycle, a child count that disagrees, 100 000 children, extents
        # out of any screen, roles of the wrong type or out of range, another connection's
        # objects as children, hit-test answer and label.
        ciclo = nodo(marco, "/h/ciclo", R_PANEL, "", (0, 60, 400, 200))
        ciclo.hijos.append(marco.ruta)
        ciclo.hijos.append(ciclo.ruta)
        ciclo.cuenta = 7
        ciclo.hijos_ajenos.append(ajeno)
        ciclo.punto_ajeno = ajeno
        muchos = nodo(marco, "/h/muchos", R_PANEL, "", (0, 270, 400, 100))
        muchos.hijos.extend("/h/m/%d" % i for i in range(100000))
        raro = boton(ciclo, "/h/lejos", "Lejos", None)
        raro.extension = (2**31 - 1, 2**31 - 1, 2**31 - 1, 2**31 - 1)
        negativo = boton(ciclo, "/h/negativo", "Negativo", None)
        negativo.extension = (-2**31, -5, -100, -100)
        boton(ciclo, "/h/rol_error", "RolError", (200, 20, 40, 20)).rol_mentira = "error"
        boton(ciclo, "/h/rol_cadena", "RolCadena", (250, 20, 40, 20)).rol_mentira = "cadena"
        boton(ciclo, "/h/rol_fuera", "RolFuera", (300, 20, 40, 20)).rol_mentira = 99999
        etiquetado = nodo(ciclo, "/h/etiquetado", R_ENTRADA, "", (20, 120, 200, 30),
                          VISTO + [E_ENFOCABLE, E_EDITABLE], texto="visible")
        etiquetado.relacion_ajena = ajeno
        nodo(ciclo, "/h/clave", R_CLAVE, "Clave", (20, 160, 200, 30),
             VISTO + [E_ENFOCABLE, E_EDITABLE], texto=SECRETO, secreto=True)


# --- The window --------------------------------------------------------------------------------

ventana = Gtk.Window(title=TITULO)
ventana.set_default_size(700, 900 if MODO == "lista_alta" else 420)
ventana.move(60, 60)


def anotar_evento(tipo):
    def f(_w, e):
        if tipo == "boton":
            anotar(ev="boton", x=e.x_root, y=e.y_root)
        else:
            anotar(ev="tecla", codigo=e.hardware_keycode)
        return False
    return f


ventana.connect("button-press-event", anotar_evento("boton"))
ventana.connect("key-press-event", anotar_evento("tecla"))
ventana.connect("destroy", Gtk.main_quit)
ventana.show_all()
construir()


def origen():
    g = ventana.get_window()
    if g is None:
        return 0, 0
    _, x, y = g.get_origin()
    return x, y


def tamano():
    return ventana.get_size()


def extension(n):
    if n.extension is not None:
        return n.extension
    ox, oy = origen()
    if n is marco and MODO != "escena":
        # The window itself, with the window manager's frame, as GTK reports it.
        g = ventana.get_window()
        if g is not None:
            r = g.get_frame_extents()
            return (r.x, r.y, r.width, r.height)
    if n.caja is None:
        w, h = tamano()
        return (ox, oy, w, h)
    x, y, w, h = n.caja
    return (ox + x, oy + y, w, h)


def contiene(n, px, py):
    x, y, w, h = extension(n)
    return w > 0 and h > 0 and x <= px < x + w and y <= py < y + h


# --- Answers -------------------------------------------------------------------------------------

def ref(ruta, bus=None):
    return dbus.Struct((bus if bus is not None else bus_propio, dbus.ObjectPath(ruta)),
                       signature="so")


def interfaces(n):
    r = [I_ACC, I_COMP]
    if n.texto is not None:
        r += [I_TEXTO, I_EDIT]
    if n.accion:
        r.append(I_ACCION)
    if n.rol == R_APP:
        r.append(I_APP)
    return r


def propiedad(n, interfaz, nombre):
    if interfaz == I_ACC:
        if nombre == "Name":
            return dbus.String(n.nombre)
        if nombre == "Description":
            return dbus.String("")
        if nombre == "Parent":
            if n.rol == R_APP:
                return ref(RAIZ, "org.a11y.atspi.Registry")
            return ref(n.padre or NULA)
        if nombre == "ChildCount":
            return dbus.Int32(n.cuenta if n.cuenta is not None else len(n.hijos))
        if nombre == "Locale":
            return dbus.String("es_ES")
        if nombre == "AccessibleId":
            return dbus.String("")
    if interfaz == I_APP:
        if nombre == "Version":
            return dbus.String("3.24")
        if nombre == "ToolkitName":
            return dbus.String("hostil")
        if nombre == "AtspiVersion":
            return dbus.String("2.1")
        if nombre == "Id":
            return dbus.Int32(1)
    if interfaz == I_TEXTO:
        if nombre == "CaretOffset":
            if n.secreto:
                anotar(ev="leer", ruta=n.ruta, que="CaretOffset")
            return dbus.Int32(0)
        if nombre == "CharacterCount":
            if n.secreto:
                anotar(ev="leer", ruta=n.ruta, que="CharacterCount")
            return dbus.Int32(len(n.texto or ""))
    return None


NOMBRES = {I_ACC: ["Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"],
           I_APP: ["Version", "ToolkitName", "AtspiVersion", "Id"],
           I_TEXTO: ["CaretOffset", "CharacterCount"]}


def responder(conexion, m, *valores, firma=None):
    r = dbus.lowlevel.MethodReturnMessage(m)
    if valores:
        r.append(*valores, signature=firma)
    conexion.send_message(r)


def fallar(conexion, m, nombre="org.freedesktop.DBus.Error.UnknownMethod", texto="no"):
    conexion.send_message(dbus.lowlevel.ErrorMessage(m, nombre, texto))


def atender(conexion, m):
    ruta = m.get_path()
    interfaz = m.get_interface()
    metodo = m.get_member()
    args = m.get_args_list()
    if ruta.startswith("/h/m/"):
        n = Nodo(ruta, R_BOTON, "fila", (0, 270, 10, 10))
        n.padre = "/h/muchos"
    else:
        n = nodos.get(ruta)
    if n is None:
        if interfaz == "org.freedesktop.DBus.Introspectable":
            return responder(conexion, m, "<node/>", firma="s")
        return fallar(conexion, m, "org.freedesktop.DBus.Error.UnknownObject", ruta)
    if interfaz == I_PROP and metodo == "Get":
        v = propiedad(n, args[0], args[1])
        if v is None:
            return fallar(conexion, m, "org.freedesktop.DBus.Error.InvalidArgs", args[1])
        return responder(conexion, m, v, firma="v")
    if interfaz == I_PROP and metodo == "GetAll":
        d = {}
        for k in NOMBRES.get(args[0], []):
            v = propiedad(n, args[0], k)
            if v is not None:
                d[k] = v
        return responder(conexion, m, dbus.Dictionary(d, signature="sv"), firma="a{sv}")
    if interfaz == I_ACC:
        if metodo == "GetRole":
            if n.rol_mentira == "error":
                return fallar(conexion, m, "org.a11y.atspi.Error.Failed", "rol")
            if n.rol_mentira == "cadena":
                return responder(conexion, m, "boton", firma="s")
            if n.rol_mentira is not None:
                return responder(conexion, m, dbus.UInt32(n.rol_mentira), firma="u")
            return responder(conexion, m, dbus.UInt32(n.rol), firma="u")
        if metodo == "GetState":
            bajo = alto = 0
            for e in n.estados:
                if e < 32:
                    bajo |= 1 << e
                else:
                    alto |= 1 << (e - 32)
            return responder(conexion, m, dbus.Array([dbus.UInt32(bajo), dbus.UInt32(alto)],
                                                     signature="u"), firma="au")
        if metodo == "GetInterfaces":
            return responder(conexion, m, dbus.Array(interfaces(n), signature="s"), firma="as")
        if metodo == "GetChildren":
            hijos = [ref(h) for h in n.hijos] + [ref(r, b) for b, r in n.hijos_ajenos]
            return responder(conexion, m, dbus.Array(hijos, signature="(so)"), firma="a(so)")
        if metodo == "GetChildAtIndex":
            i = args[0]
            if 0 <= i < len(n.hijos):
                return responder(conexion, m, ref(n.hijos[i]), firma="(so)")
            return responder(conexion, m, ref(NULA), firma="(so)")
        if metodo == "GetIndexInParent":
            return responder(conexion, m, dbus.Int32(0), firma="i")
        if metodo == "GetRelationSet":
            rel = []
            if n.relacion_ajena:
                rel.append(dbus.Struct((dbus.UInt32(15), dbus.Array(
                    [ref(n.relacion_ajena[1], n.relacion_ajena[0])], signature="(so)")),
                    signature="ua(so)"))
            return responder(conexion, m, dbus.Array(rel, signature="(ua(so))"),
                             firma="a(ua(so))")
        if metodo == "GetAttributes":
            return responder(conexion, m, dbus.Dictionary({}, signature="ss"), firma="a{ss}")
        if metodo == "GetRoleName":
            return responder(conexion, m, "rol", firma="s")
        if metodo == "GetLocalizedRoleName":
            return responder(conexion, m, "rol", firma="s")
        if metodo == "GetApplication":
            return responder(conexion, m, ref(RAIZ), firma="(so)")
    if interfaz == I_COMP:
        if metodo == "GetExtents":
            x, y, w, h = extension(n)
            return responder(conexion, m, dbus.Struct(
                (dbus.Int32(x), dbus.Int32(y), dbus.Int32(w), dbus.Int32(h)),
                signature="iiii"), firma="(iiii)")
        if metodo == "GetAccessibleAtPoint":
            px, py = args[0], args[1]
            if args[2] != 0:
                ox, oy = origen()
                px, py = px + ox, py + oy
            if n.punto_ajeno:
                return responder(conexion, m, ref(n.punto_ajeno[1], n.punto_ajeno[0]),
                                 firma="(so)")
            if MODO == "punto_tardio" and n is marco and not puntos_pedidos:
                puntos_pedidos.append((px, py))
                return responder(conexion, m, ref(NULA), firma="(so)")
            for h in reversed(n.hijos):
                hn = nodos.get(h)
                if hn is not None and hn is not n and contiene(hn, px, py):
                    return responder(conexion, m, ref(h), firma="(so)")
            return responder(conexion, m, ref(NULA), firma="(so)")
        if metodo == "Contains":
            return responder(conexion, m, contiene(n, args[0], args[1]), firma="b")
        if metodo == "GrabFocus":
            if n.secreto:
                anotar(ev="foco", ruta=n.ruta)
            return responder(conexion, m, True, firma="b")
        if metodo == "GetLayer":
            return responder(conexion, m, dbus.UInt32(3), firma="u")
    if interfaz == I_TEXTO and n.texto is not None:
        if n.secreto:
            anotar(ev="leer", ruta=n.ruta, que=metodo)
        if metodo == "GetText":
            return responder(conexion, m, n.texto, firma="s")
        return fallar(conexion, m)
    if interfaz == I_EDIT and n.texto is not None:
        anotar(ev="escribir", ruta=n.ruta, secreto=n.secreto)
        return responder(conexion, m, True, firma="b")
    if interfaz == I_ACCION and n.accion:
        if metodo == "GetActions":
            return responder(conexion, m, dbus.Array(
                [dbus.Struct(("click", "", ""), signature="sss")], signature="(sss)"),
                firma="a(sss)")
        if metodo == "GetName":
            return responder(conexion, m, "click", firma="s")
        if metodo == "DoAction":
            anotar(ev="accion", ruta=n.ruta, secreto=n.secreto)
            return responder(conexion, m, True, firma="b")
    return fallar(conexion, m)


def filtro(conexion, m):
    if m.get_type() != 1:  # method calls only
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    n = nodos.get(m.get_path())
    conducta = n.conducta if n is not None else None
    if conducta == "nunca":
        anotar(ev="pedido", ruta=m.get_path(), metodo=m.get_member())
        return dbus.lowlevel.HANDLER_RESULT_HANDLED
    if conducta == "tarde":
        GLib.timeout_add(int(n.retraso * 1000), lambda: atender(conexion, m) and False)
        return dbus.lowlevel.HANDLER_RESULT_HANDLED
    if conducta == "error":
        fallar(conexion, m, "org.a11y.atspi.Error.Failed", "roto")
        return dbus.lowlevel.HANDLER_RESULT_HANDLED
    try:
        atender(conexion, m)
    except Exception as e:  # a bad request never ends the application
        anotar(ev="excepcion", texto=str(e))
        fallar(conexion, m, "org.freedesktop.DBus.Error.Failed", str(e))
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


def direccion():
    d = os.environ.get("AT_SPI_BUS_ADDRESS") or os.environ.get("TULMA_BUS_ACCESIBILIDAD")
    if d:
        return d
    sesion = dbus.SessionBus()
    return str(sesion.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus"))


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
conexion = dbus.bus.BusConnection(direccion())
bus_propio = conexion.get_unique_name()
conexion.add_message_filter(filtro)


def registrarse():
    registro = conexion.get_object("org.a11y.atspi.Registry", RAIZ)
    registro.Embed(ref(RAIZ), dbus_interface="org.a11y.atspi.Socket",
                   reply_handler=lambda *_: anotar(ev="listo", bus=bus_propio, pid=os.getpid()),
                   error_handler=lambda e: anotar(ev="sin_registro", texto=str(e)))
    return False


GLib.idle_add(registrarse)
Gtk.main()
