#!/usr/bin/env python3
"""A session of the real backend that needs no permission, checked reply by reply.

    tests/macos/humo.py [--sin-permiso] [agent binary]

Sends `version`, `permiso`, an unreadable line, `estado`, `permiso` with "pedir" and `salir`,
and checks that each command gets its one reply (matched by id), that `estado` agrees with
`permiso` (refused with "sin_permiso" without the Accessibility permission), and that the agent
exits 0 after `salir` without a reply to it. It prints which branch the session took: the first
launch (no permission: the refusals and the request for the system's prompt) or a process that
has the permission. Exits non-zero, naming what failed.

macOS grants the permission to the process responsible for the agent: started from a shell, the
shell's grant covers it. A runner may grant the permission to its shell, and then the first
launch is never seen. `--sin-permiso` starts the agent through launchd instead, so that it is
responsible for itself, a binary no one has granted anything: that session must take the first
launch branch. With GITHUB_OUTPUT set the branch is written there as `permiso=true|false`.
"""
import json
import os
import platform
import plistlib
import select
import subprocess
import sys
import tempfile
import time

argumentos = [a for a in sys.argv[1:] if a != "--sin-permiso"]
sin_permiso = len(argumentos) != len(sys.argv) - 1
binario = os.path.abspath(argumentos[0] if argumentos else "build/tulma-manos")
pedidos = [
    '{"id":1,"orden":"version"}',
    '{"id":2,"orden":"permiso"}',
    '{"id":3,"orden":',
    '{"id":4,"orden":"estado"}',
    '{"id":5,"orden":"permiso","pedir":true}',
    '{"id":6,"orden":"salir"}',
]
ESPERA_S = 60
fallos = []


def comprobar(condicion, que):
    if not condicion:
        fallos.append(que)


class Directa:
    """The agent as the shell's child, over pipes."""
    como = "hijo de la shell"

    def __init__(self):
        self.p = subprocess.Popen([binario], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)

    def enviar(self, linea):
        self.p.stdin.write(linea + "\n")
        self.p.stdin.flush()

    def respuesta(self):
        listo, _, _ = select.select([self.p.stdout], [], [], ESPERA_S)
        return self.p.stdout.readline() if listo else ""

    def terminar(self):
        self.p.stdin.close()
        try:
            estado = self.p.wait(timeout=ESPERA_S)
        except subprocess.TimeoutExpired:
            self.p.kill()
            sys.exit("humo: el agente no ha terminado en %d s" % ESPERA_S)
        return estado, self.p.stderr.read()


class PorLaunchd:
    """The agent started by launchd, responsible for itself: its input a named pipe, its output
    and errors files."""

    def __init__(self):
        carpeta = tempfile.mkdtemp(prefix="tulma-humo-")
        entrada = os.path.join(carpeta, "entrada")
        self.salida = os.path.join(carpeta, "salida")
        self.errores = os.path.join(carpeta, "errores")
        os.mkfifo(entrada)
        etiqueta = "tulma-manos.humo.%d" % os.getpid()
        lista = os.path.join(carpeta, etiqueta + ".plist")
        with open(lista, "wb") as f:
            plistlib.dump({"Label": etiqueta, "ProgramArguments": [binario],
                           "StandardInPath": entrada, "StandardOutPath": self.salida,
                           "StandardErrorPath": self.errores, "RunAtLoad": True,
                           "ProcessType": "Interactive"}, f)
        self.servicio = None
        for dominio in ("gui/%d" % os.getuid(), "user/%d" % os.getuid()):
            r = subprocess.run(["launchctl", "bootstrap", dominio, lista], capture_output=True,
                               text=True)
            if r.returncode == 0:
                self.servicio = dominio + "/" + etiqueta
                break
            print("humo: launchctl bootstrap %s: %s" % (dominio, (r.stderr or r.stdout).strip()),
                  file=sys.stderr)
        if self.servicio is None:
            sys.exit("humo: launchd no ha aceptado el agente en ningún dominio")
        self.como = "lanzado por launchd (%s)" % self.servicio
        # The pipe opens for writing once the agent has it open for reading.
        limite = time.monotonic() + ESPERA_S
        while True:
            try:
                self.fd = os.open(entrada, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:
                if time.monotonic() > limite:
                    self.quitar()
                    sys.exit("humo: el agente lanzado por launchd no ha abierto su entrada")
                time.sleep(0.1)
        self.leidas = 0

    def quitar(self):
        subprocess.run(["launchctl", "bootout", self.servicio], capture_output=True)

    def enviar(self, linea):
        os.write(self.fd, (linea + "\n").encode())

    def respuesta(self):
        limite = time.monotonic() + ESPERA_S
        while time.monotonic() < limite:
            with open(self.salida) as f:
                lineas = f.read().split("\n")
            if len(lineas) - 1 > self.leidas:
                self.leidas += 1
                return lineas[self.leidas - 1] + "\n"
            time.sleep(0.05)
        return ""

    def terminar(self):
        os.close(self.fd)
        limite = time.monotonic() + ESPERA_S
        estado = -1
        try:
            while True:
                r = subprocess.run(["launchctl", "print", self.servicio], capture_output=True,
                                   text=True)
                if r.returncode == 0 and "state = running" not in r.stdout:
                    for linea in r.stdout.splitlines():
                        if "last exit code" in linea:
                            valor = linea.split("=", 1)[1].strip().split()[0]
                            estado = int(valor) if valor.lstrip("-").isdigit() else -1
                    if estado != -1:
                        break
                if time.monotonic() > limite:
                    sys.exit("humo: el agente lanzado por launchd no ha terminado en %d s:\n%s"
                             % (ESPERA_S, r.stdout))
                time.sleep(0.2)
        finally:
            self.quitar()
        with open(self.errores) as f:
            return estado, f.read()


# One request at a time, each reply awaited before the next: `salir` stops whatever is still
# queued, so a request sent with it could be answered "parado".
sesion = PorLaunchd() if sin_permiso else Directa()
como = sesion.como
lineas_salida = []
for pedido_texto in pedidos[:-1]:
    sesion.enviar(pedido_texto)
    linea = sesion.respuesta()
    if not linea:
        fallos.append("sin respuesta a %s" % pedido_texto)
        break
    lineas_salida.append(linea.rstrip("\n"))
sesion.enviar(pedidos[-1])
estado_salida, stderr = sesion.terminar()
stdout = "\n".join(lineas_salida)

respuestas = {}
for linea in stdout.splitlines():
    try:
        r = json.loads(linea)
    except ValueError:
        fallos.append("línea ilegible en la salida: %r" % linea)
        continue
    comprobar(isinstance(r, dict) and "id" in r and "ok" in r, "respuesta sin id u ok: %r" % linea)
    if isinstance(r, dict):
        comprobar(r.get("id") not in respuestas, "dos respuestas con id %r" % r.get("id"))
        respuestas[r.get("id")] = r

comprobar(estado_salida == 0, "el agente ha salido con %d" % estado_salida)
comprobar(sorted(respuestas, key=str) == sorted([1, 2, None, 4, 5], key=str),
          "ids respondidos %r, esperados 1, 2, null, 4 y 5 (salir no responde)" %
          list(respuestas))

version = respuestas.get(1, {})
comprobar(version.get("ok") is True and isinstance(version.get("version"), str),
          "version: %r" % version)
comprobar(version.get("arquitectura") == platform.machine(),
          "version: arquitectura %r en una máquina %s" % (version.get("arquitectura"),
                                                         platform.machine()))
mayor = str(version.get("macos", "")).split(".")[0]
comprobar(mayor.isdigit() and int(mayor) >= 12, "version: macos %r" % version.get("macos"))

permiso = respuestas.get(2, {})
comprobar(permiso.get("ok") is True and isinstance(permiso.get("accesibilidad"), bool),
          "permiso: %r" % permiso)
comprobar(respuestas.get(None, {}).get("codigo") == "json",
          "línea ilegible: %r" % respuestas.get(None))

concedido = permiso.get("accesibilidad") is True
estado = respuestas.get(4, {})
pedido = respuestas.get(5, {})
if not concedido:
    rama = "primer arranque: sin permiso"
    comprobar(estado.get("ok") is False and estado.get("codigo") == "sin_permiso",
              "estado sin permiso: %r" % estado)
    # The prompt is asked for; the answer stays false until the user grants it and the host
    # restarts, and no one answers a prompt on a runner.
    comprobar(pedido.get("ok") is True and pedido.get("accesibilidad") is False,
              "permiso pedido sin permiso: %r" % pedido)
else:
    rama = "con permiso"
    # A machine that grants the permission gets past it; a snapshot or any other refusal will do.
    comprobar(estado.get("codigo") != "sin_permiso", "estado con permiso: %r" % estado)
    comprobar(pedido.get("accesibilidad") is True, "permiso pedido con permiso: %r" % pedido)
if sin_permiso:
    comprobar(not concedido,
              "el agente lanzado por launchd tiene el permiso: el primer arranque no se ha "
              "probado")

print("humo: agente %s; rama: %s" % (como, rama))
if os.environ.get("GITHUB_OUTPUT"):
    with open(os.environ["GITHUB_OUTPUT"], "a") as f:
        f.write("permiso=%s\n" % ("true" if concedido else "false"))
if os.environ.get("GITHUB_STEP_SUMMARY"):
    with open(os.environ["GITHUB_STEP_SUMMARY"], "a") as f:
        f.write("- sesión del escritorio real, agente %s: **%s**\n" % (como, rama))

if fallos:
    print("humo: %d fallos" % len(fallos), file=sys.stderr)
    for f in fallos:
        print("  - " + f, file=sys.stderr)
    if stderr:
        print("salida de error del agente:\n" + stderr, file=sys.stderr)
    sys.exit(1)
print("humo: %d respuestas comprobadas" % len(respuestas))
