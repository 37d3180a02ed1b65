#!/usr/bin/python3
# A small Qt window for the real-desktop tests, on PyQt5 or PyQt6 (the first argument: 5 or 6).
# It has a password field, buttons, a list, a slider and a dialog; every input event that
# reaches the password field (keys pressed, text, the pointer's buttons and wheel, drops; not the
# focus, which the tab order may bring) is counted in the window's title ("eventos N"), which the
# window manager shows. The field "Nota" opens a modal dialog half a second after it is first
# typed into, for a test of a dialog that takes the keyboard mid-text.
import sys

if len(sys.argv) > 1 and sys.argv[1] == "6":
    from PyQt6 import QtCore, QtWidgets
    version = 6
else:
    from PyQt5 import QtCore, QtWidgets
    version = 5

Ev = QtCore.QEvent.Type if version == 6 else QtCore.QEvent
# The events a person's input would bring: none may reach the password field.
VIGILADOS = {Ev.KeyPress, Ev.InputMethod, Ev.MouseButtonPress, Ev.MouseButtonRelease,
             Ev.MouseButtonDblClick, Ev.Wheel, Ev.DragEnter, Ev.Drop, Ev.ContextMenu}


class Vigia(QtCore.QObject):
    def __init__(self, ventana):
        super().__init__()
        self.ventana = ventana
        self.eventos = 0

    def eventFilter(self, objeto, evento):
        if evento.type() in VIGILADOS:
            self.eventos += 1
            self.ventana.setWindowTitle("Qt%d eventos %d" % (version, self.eventos))
        return False


app = QtWidgets.QApplication(sys.argv[:1])
ventana = QtWidgets.QWidget()
ventana.setWindowTitle("Qt%d eventos 0" % version)
forma = QtWidgets.QFormLayout(ventana)
usuario = QtWidgets.QLineEdit("ana")
usuario.setAccessibleName("Usuario")
forma.addRow("Usuario", usuario)
clave = QtWidgets.QLineEdit("Secreto-7319")
clave.setEchoMode(QtWidgets.QLineEdit.EchoMode.Password)
clave.setAccessibleName("Contraseña")
forma.addRow("Contraseña", clave)
vigia = Vigia(ventana)
clave.installEventFilter(vigia)
ciudad = QtWidgets.QLineEdit("")
ciudad.setAccessibleName("Ciudad")
forma.addRow("Ciudad", ciudad)
resultado = QtWidgets.QLabel("")
resultado.setAccessibleName("Resultado")
entrar = QtWidgets.QPushButton("Entrar")
entrar.clicked.connect(lambda: resultado.setText("Entrado"))
forma.addRow(entrar, resultado)
lista = QtWidgets.QListWidget()
lista.setAccessibleName("Frutas")
lista.addItems(["Manzana", "Pera", "Uva"])
forma.addRow("Frutas", lista)
volumen = QtWidgets.QSlider(QtCore.Qt.Orientation.Horizontal)
volumen.setRange(0, 100)
volumen.setValue(20)
volumen.setAccessibleName("Volumen")
volumen.setMinimumWidth(300)
forma.addRow("Volumen", volumen)


def abrir_aviso():
    aviso = QtWidgets.QMessageBox(ventana)
    aviso.setWindowTitle("Aviso")
    aviso.setText("Aviso abierto")
    aviso.open()


abrir = QtWidgets.QPushButton("Abrir aviso")
abrir.clicked.connect(abrir_aviso)
forma.addRow(abrir)


# Half a second after the first character reaches it, the field "Nota" opens a modal dialog
# whose own field takes the keyboard; the dialog's title counts the characters that field
# received ("Nombre recibidos N").
def abrir_nombre():
    dialogo = QtWidgets.QDialog(ventana)
    dialogo.setModal(True)
    dialogo.setWindowTitle("Nombre recibidos 0")
    capa = QtWidgets.QVBoxLayout(dialogo)
    campo = QtWidgets.QLineEdit()
    campo.setAccessibleName("Nombre")
    campo.textChanged.connect(
        lambda t: dialogo.setWindowTitle("Nombre recibidos %d" % len(t)))
    capa.addWidget(campo)
    cerrar = QtWidgets.QPushButton("Cerrar")
    cerrar.clicked.connect(dialogo.accept)
    capa.addWidget(cerrar)
    dialogo.show()
    campo.setFocus()


nota = QtWidgets.QLineEdit("")
nota.setAccessibleName("Nota")
forma.addRow("Nota", nota)
nota_vista = [False]


def nota_cambiada(_):
    if not nota_vista[0]:
        nota_vista[0] = True
        QtCore.QTimer.singleShot(500, abrir_nombre)


nota.textChanged.connect(nota_cambiada)
ventana.resize(520, 460)
ventana.show()
sys.exit(app.exec() if version == 6 else app.exec_())
