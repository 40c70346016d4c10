#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
"""`tulmira --sincronizar-vdir` and `--exportar-vdir` against real programs, run as black boxes: a
Radicale started here on 127.0.0.1, real vdirsyncer keeping Tulmira's vdir and a phone's vdir in
step with it, the phone's edits made with vobject as a phone makes them, khard editing Tulmira's
vdir. Usage: sincronizacion_real.py TULMIRA GROUP [CASE...]. Every case of the group runs, each in
its own directories and address book; the failures are listed at the end. Exits 77 (a skip for
CTest) only when a program the group needs is missing."""

import concurrent.futures
import http.client
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from programas_reales import ANCHOS, SALTAR, linea, necesita, puerto_libre  # noqa: E402

ESTADO = ".tulmira-estado"
PRODID_MOVIL = "-//Telefono de pruebas//Agenda 4.2//ES"
NOMBRE_TARJETA = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.vcf$")
# What Tulmira maps, per field of the record: the lines it may rewrite when that field changes.
PROPIEDADES = ({"N", "FN"}, {"N", "FN"}, {"ADR"}, {"TEL"}, {"EMAIL"})
MAPEADAS = {"N", "FN", "ADR", "TEL", "EMAIL"}

A = ("Albéniz", "Isaac", "Calle Mayor, 1", "600 111 222", "isaac@example.org")
B = ("Barça; Camp\\Nou", "Lionel", "Av. Arístides, 1", "+34 934 963 600", "leo@example.com")
C = ("Ibáñez Muñoz-Ortega Peñas", "María José Ángeles", "Plaza del Sol 12 3ºB", "(91) 555-01-23",
     "mj.ibanez@correo.example")
D = ("Strauß", "Jürgen", "Königstraße 5", "", "j@strauss.de")
E = ("Ñandú", "Eva", "Rúa Nova 3", "981 000 333", "eva@example.org")
F = ("Zúñiga", "Fermín", "", "+34 622 000 444", "")
BASE = {"A": A, "B": B, "C": C, "D": D}
# Longer than their fields, of 25 and 20 characters.
APELLIDO_LARGO = "Fernández de Córdoba y Aguilar"
DIRECCION_LARGA = "Calle de Alcalá 123, 4º izquierda"


class Fallo(Exception):
    pass


def comprobar(obtenido, esperado, que):
    if obtenido != esperado:
        raise Fallo("%s:\n    obtenido %r\n    esperado %r" % (que, obtenido, esperado))


def con(registro, cambios):
    valores = list(registro)
    for campo, valor in cambios.items():
        valores[campo] = valor
    return tuple(valores)


def cortar(campos):
    return tuple(valor[:ancho] for valor, ancho in zip(campos, ANCHOS))


def vobject():
    import vobject as modulo
    return modulo


# vCard, read as a phone or khard reads it.

def texto(valor):
    if isinstance(valor, list):
        return " ".join(v for v in valor if v)
    return valor or ""


def preferida(lista):
    """The one a card prefers: the first marked PREF (3.0's TYPE=PREF, 4.0's PREF=), else the
    first."""
    for propiedad_vcard in lista:
        tipos = [t.upper() for t in propiedad_vcard.params.get("TYPE", [])]
        if "PREF" in tipos or "PREF" in propiedad_vcard.params:
            return propiedad_vcard
    return lista[0]


def cinco(tarjeta):
    """The five fields a card gives, from its N and its preferred ADR, TEL and EMAIL."""
    contenido = tarjeta.contents
    apellido = nombre = direccion = telefono = correo = ""
    if "n" in contenido:
        n = contenido["n"][0].value
        apellido = texto(n.family)
        nombre = " ".join(v for v in (texto(n.given), texto(n.additional)) if v)
    if "adr" in contenido:
        calle = preferida(contenido["adr"]).value.street
        direccion = ", ".join(v for v in calle if v) if isinstance(calle, list) else calle
    if "tel" in contenido:
        telefono = preferida(contenido["tel"]).value
    if "email" in contenido:
        correo = preferida(contenido["email"]).value
    return apellido, nombre, direccion, telefono, correo


def extras(tarjeta):
    """Every property but the five fields' own and REV, which a phone sets at each edit."""
    suyas = {id(preferida(tarjeta.contents[n.lower()])) for n in MAPEADAS
             if n.lower() in tarjeta.contents and n not in ("N", "FN")}
    salida = []
    for hijo in tarjeta.getChildren():
        nombre = hijo.name.upper()
        if nombre in ("VERSION", "REV", "N", "FN") or id(hijo) in suyas:
            continue
        parametros = tuple(sorted((k.upper(), tuple(v)) for k, v in hijo.params.items()))
        salida.append((hijo.group, nombre, parametros, repr(hijo.value)))
    return sorted(salida, key=repr)


def leer_tarjeta(ruta):
    with open(ruta, encoding="utf-8") as archivo:
        return vobject().readOne(archivo.read())


def escribir_atomico(ruta, datos):
    """As a phone or a sync client writes a file: a new one renamed over the old."""
    temporal = os.path.join(os.path.dirname(ruta), ".escribiendo-" + os.path.basename(ruta))
    with open(temporal, "wb") as archivo:
        archivo.write(datos)
    os.replace(temporal, ruta)


def lineas_logicas(datos):
    """A card's content lines, each with its continuation lines and line ends, in its own
    bytes."""
    lineas = []
    for fisica in re.findall(rb"[^\n]*\n|[^\n]+$", datos):
        if fisica[:1] in (b" ", b"\t") and lineas:
            lineas[-1] += fisica
        else:
            lineas.append(fisica)
    return lineas


def propiedad(linea_logica):
    return re.match(rb"^(?:[^.:;]+\.)?([^.:;]+)", linea_logica).group(1).decode().upper()


def comprobar_en_sitio(antes, despues, campos, que):
    """`despues` is `antes` with the lines of these fields' properties changed, every other line
    kept byte for byte and in its order, none of the changed ones lost or doubled."""
    permitidas = set().union(*(PROPIEDADES[c] for c in campos))
    a, d = lineas_logicas(antes), lineas_logicas(despues)
    resto_a = [l for l in a if not (propiedad(l) in permitidas and l not in d)]
    resto_d = [l for l in d if not (propiedad(l) in permitidas and l not in a)]
    if resto_a != resto_d:
        perdidas = [l for l in resto_a if l not in resto_d]
        nuevas = [l for l in resto_d if l not in resto_a]
        raise Fallo("%s: las líneas que Tulmira no mapea cambiaron; perdidas %r, nuevas %r, "
                    "orden %s" % (que, perdidas, nuevas,
                                  "cambiado" if not perdidas and not nuevas else "-"))
    for nombre in permitidas:
        cuenta_a = sum(1 for l in a if propiedad(l) == nombre)
        cuenta_d = sum(1 for l in d if propiedad(l) == nombre)
        if cuenta_d < cuenta_a - 1 or cuenta_d > cuenta_a + 1 or (
                cuenta_a > 1 and cuenta_d != cuenta_a):
            raise Fallo("%s: %d líneas %s antes y %d después" % (que, cuenta_a, nombre, cuenta_d))
    if a == d:
        raise Fallo(que + ": la tarjeta no cambió")


def uid_de(datos):
    for l in lineas_logicas(datos):
        if propiedad(l) == "UID":
            return l.split(b":", 1)[1].rstrip(b"\r\n").decode()
    return None


# Files and what the test compares of them.

def foto(directorio):
    """Everything a write shows in a directory: its own mtime and, for each entry, hidden ones
    included, its inode, times, mode, owner and bytes."""
    if not os.path.isdir(directorio):
        return None
    st = os.lstat(directorio)
    resultado = {".": (st.st_ino, st.st_mtime_ns)}
    for nombre in os.listdir(directorio):
        ruta = os.path.join(directorio, nombre)
        st = os.lstat(ruta)
        datos = None
        if os.path.isfile(ruta) and not os.path.islink(ruta):
            with open(ruta, "rb") as archivo:
                datos = archivo.read()
        resultado[nombre] = (st.st_ino, st.st_mtime_ns, st.st_ctime_ns, st.st_mode, st.st_uid,
                             st.st_gid, datos)
    return resultado


def diferencias(antes, despues):
    if antes == despues:
        return []
    if antes is None or despues is None:
        return ["el directorio %s" % ("apareció" if antes is None else "desapareció")]
    salida = []
    antes = {n: v for n, v in antes.items() if v is not None}
    despues = {n: v for n, v in despues.items() if v is not None}
    for nombre in sorted(set(antes) | set(despues)):
        if nombre not in antes:
            salida.append(nombre + " apareció")
        elif nombre not in despues:
            salida.append(nombre + " desapareció")
        elif antes[nombre] != despues[nombre]:
            que = ("inodo", "mtime", "ctime", "modo", "dueño", "grupo", "bytes")
            cambios = [q for q, x, y in zip(que, antes[nombre], despues[nombre]) if x != y]
            salida.append("%s: %s" % (nombre, ", ".join(cambios)))
    return salida


def comprobar_quieto(antes, despues, que):
    cambios = diferencias(antes, despues)
    if cambios:
        raise Fallo("%s: se escribió %s" % (que, "; ".join(cambios)))


def vcf(directorio):
    return sorted(n for n in os.listdir(directorio) if n.endswith(".vcf") and n[0] != ".")


def contar_lado(texto_lado):
    cuentas = []
    for raiz in ("añadid", "cambiad", "borrad"):
        m = re.search(r"(ninguno|ninguna|\d+) %s" % raiz, texto_lado)
        if not m:
            raise Fallo("el resumen no dice cuántos %ss: %r" % (raiz, texto_lado))
        cuentas.append(0 if m.group(1).startswith("ningun") else int(m.group(1)))
    return cuentas


def resumen_de(salida):
    """(records added, changed, deleted, cards added, changed, deleted) as the summary says."""
    if "ya estaban sincronizados" in salida:
        return (0,) * 6
    m = re.search(r"Contactos en «[^»]*»: (.*?)\. Tarjetas en «[^»]*»: (.*?)\.(?: |\n|$)", salida)
    if not m:
        raise Fallo("resumen que no se entiende: %r" % salida)
    return tuple(contar_lado(m.group(1)) + contar_lado(m.group(2)))


@dataclass
class Resultado:
    codigo: int
    salida: str
    errores: str


class Servidor:
    """One Radicale for the whole process, on a free port, its storage in the temporary tree."""

    def __init__(self, raiz):
        self.puerto = puerto_libre()
        almacen = os.path.join(raiz, "radicale")
        configuracion = os.path.join(raiz, "radicale.conf")
        self.registro = os.path.join(raiz, "radicale.log")
        with open(configuracion, "w") as archivo:
            archivo.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = none\n"
                          "[storage]\nfilesystem_folder = %s\n[logging]\nlevel = warning\n"
                          % (self.puerto, almacen))
        with open(self.registro, "w") as registro:
            self.proceso = subprocess.Popen(["radicale", "--config", configuracion],
                                            stdout=subprocess.DEVNULL, stderr=registro)
        limite = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.puerto), timeout=1).close()
                return
            except OSError:
                if self.proceso.poll() is not None or time.monotonic() > limite:
                    self.parar()
                    with open(self.registro) as registro:
                        sys.exit("Radicale no arrancó: " + registro.read())
                time.sleep(0.1)

    def libreta(self, nombre):
        """A new address book, made as a CardDAV client makes one: an extended MKCOL."""
        conexion = http.client.HTTPConnection("127.0.0.1", self.puerto, timeout=30)
        ruta = "/tulmira/%s/" % nombre
        conexion.request("MKCOL", ruta, body=(
            '<?xml version="1.0" encoding="utf-8"?>'
            '<mkcol xmlns="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><set><prop>'
            '<resourcetype><collection/><CR:addressbook/></resourcetype>'
            '<displayname>%s</displayname></prop></set></mkcol>' % nombre),
            headers={"Authorization": "Basic dHVsbWlyYTp4", "Content-Type": "application/xml"})
        respuesta = conexion.getresponse()
        cuerpo = respuesta.read()
        conexion.close()
        if respuesta.status != 201:
            raise Fallo("MKCOL %s: %d %r" % (ruta, respuesta.status, cuerpo))
        return "http://127.0.0.1:%d%s" % (self.puerto, ruta)

    def parar(self):
        if self.proceso.poll() is None:
            os.kill(self.proceso.pid, signal.SIGTERM)
            try:
                self.proceso.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.proceso.pid, signal.SIGKILL)
                self.proceso.wait()


# Tulmira's pair as the README gives it, with no conflict_resolution: the merge is Tulmira's, and
# a card changed on the server while Tulmira merged is reported rather than overwritten either
# way. The phone's pair does as a phone does: its own edits win.
CONFIGURACION_VDIRSYNCER = """\
[general]
status_path = "%(estado)s"

[pair tulmira]
a = "tulmira_vdir"
b = "tulmira_servidor"
collections = null

[storage tulmira_vdir]
type = "filesystem"
path = "%(vdir)s"
fileext = ".vcf"

[storage tulmira_servidor]
type = "carddav"
url = "%(url)s"
username = "tulmira"
password = "x"

[pair telefono]
a = "telefono_vdir"
b = "telefono_servidor"
collections = null
conflict_resolution = "a wins"

[storage telefono_vdir]
type = "filesystem"
path = "%(movil)s"
fileext = ".vcf"

[storage telefono_servidor]
type = "carddav"
url = "%(url)s"
username = "tulmira"
password = "x"
"""


class Escenario:
    """One case: a working directory with personas.dat, Tulmira's vdir, the phone's vdir, their
    vdirsyncer pairs with an address book of their own, and what the test expects of each
    contact, by key: the five fields its card shows and the record personas.dat holds."""

    def __init__(self, contexto, nombre):
        self.contexto = contexto
        self.raiz = os.path.join(contexto.raiz, nombre)
        self.trabajo = os.path.join(self.raiz, "trabajo")
        self.vdir = os.path.join(self.raiz, "vdir")
        self.movil = os.path.join(self.raiz, "movil")
        os.makedirs(self.trabajo)
        self.configuracion = None
        self.tarjeta = {}
        self.registro = {}
        self.vdir_archivo = {}
        self.movil_archivo = {}
        self.extras_movil = {}
        self.antes = self.despues = None
        self.datos_antes = self.datos_despues = None
        self.ultimo = None
        self.serie = 0

    # personas.dat

    def escribir(self, registros):
        with open(os.path.join(self.trabajo, "personas.dat"), "wb") as archivo:
            archivo.write(b"".join(linea(r) for r in registros))

    def lineas(self):
        with open(os.path.join(self.trabajo, "personas.dat"), "rb") as archivo:
            return archivo.read().split(b"\r\n")[:-1]

    def registros(self):
        return [tuple(v.rstrip(" ") for v in l.decode("cp1252")[1:-1].split('","'))
                for l in self.lineas()]

    def poner_lineas(self, lineas):
        with open(os.path.join(self.trabajo, "personas.dat"), "wb") as archivo:
            archivo.write(b"".join(l + b"\r\n" for l in lineas))

    # The programs

    def tulmira(self, *argumentos, codigo=0, vdir=None):
        entorno = dict(os.environ, LC_ALL="C.UTF-8")
        for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            entorno.pop(variable, None)
        try:
            hecho = subprocess.run([self.contexto.programa, *argumentos], cwd=self.trabajo,
                                   capture_output=True, env=entorno, timeout=120)
        except subprocess.TimeoutExpired:
            raise Fallo("tulmira %s no terminó en 120 s" % " ".join(argumentos))
        resultado = Resultado(hecho.returncode, hecho.stdout.decode("utf-8", "replace"),
                              hecho.stderr.decode("utf-8", "replace"))
        self.ultimo = resultado
        ocultos = [n for n in os.listdir(self.trabajo) if n.startswith(".")]
        for directorio in {self.vdir, vdir or self.vdir}:
            if os.path.isdir(directorio):
                ocultos += [os.path.join(directorio, n) for n in os.listdir(directorio)
                            if n.startswith(".") and n != ESTADO]
        if ocultos:
            raise Fallo("tulmira %s dejó %s" % (" ".join(argumentos), ", ".join(ocultos)))
        if codigo is not None and resultado.codigo != codigo:
            raise Fallo("tulmira %s salió con %d, no %d\n    salida: %s    errores: %s" % (
                " ".join(argumentos), resultado.codigo, codigo, resultado.salida,
                resultado.errores))
        return resultado

    def sincronizar(self, codigo=0, directorio=None):
        return self.tulmira("--sincronizar-vdir", directorio or self.vdir, codigo=codigo,
                            vdir=directorio)

    def conectar(self):
        os.makedirs(self.vdir, exist_ok=True)
        os.makedirs(self.movil, exist_ok=True)
        url = self.contexto.servidor.libreta(os.path.basename(self.raiz).replace("_", "-"))
        self.configuracion = os.path.join(self.raiz, "vdirsyncer.conf")
        with open(self.configuracion, "w") as archivo:
            archivo.write(CONFIGURACION_VDIRSYNCER % {
                "estado": os.path.join(self.raiz, "estado-vdirsyncer"), "vdir": self.vdir,
                "movil": self.movil, "url": url})
        self.vdirsyncer("discover")

    def vdirsyncer(self, *argumentos):
        try:
            hecho = subprocess.run(["vdirsyncer", "-c", self.configuracion, *argumentos],
                                   input="y\n" * 10, capture_output=True, text=True,
                                   timeout=180)
        except subprocess.TimeoutExpired:
            raise Fallo("vdirsyncer %s no terminó" % " ".join(argumentos))
        if hecho.returncode != 0 or "error" in hecho.stderr.lower():
            raise Fallo("vdirsyncer %s: %s%s" % (" ".join(argumentos), hecho.stdout,
                                                 hecho.stderr))

    def ronda(self, codigo=0):
        """The recipe, with the phone syncing on each side of it."""
        self.vdirsyncer("sync", "telefono")
        self.vdirsyncer("sync", "tulmira")
        self.antes, self.datos_antes = foto(self.vdir), foto(self.trabajo)
        resultado = self.sincronizar(codigo)
        self.despues, self.datos_despues = foto(self.vdir), foto(self.trabajo)
        self.vdirsyncer("sync", "tulmira")
        self.vdirsyncer("sync", "telefono")
        return resultado

    # Cards

    def tarjetas(self, directorio):
        return {n: leer_tarjeta(os.path.join(directorio, n)) for n in vcf(directorio)}

    def archivos_con(self, directorio, campos):
        return [n for n, t in self.tarjetas(directorio).items() if cinco(t) == campos]

    def localizar(self, clave, estricto=True):
        for directorio, archivos in ((self.vdir, self.vdir_archivo),
                                     (self.movil, self.movil_archivo)):
            nombres = self.archivos_con(directorio, self.tarjeta[clave])
            if len(nombres) == 1:
                archivos[clave] = nombres[0]
            elif estricto:
                raise Fallo("%d tarjetas de %r en %s" % (len(nombres), self.tarjeta[clave],
                                                         os.path.basename(directorio)))

    def recordar_extras(self):
        for clave, nombre in self.movil_archivo.items():
            ruta = os.path.join(self.movil, nombre)
            if os.path.exists(ruta):
                self.extras_movil[clave] = extras(leer_tarjeta(ruta))

    def nuevo_uid(self):
        self.serie += 1
        return "telefono-%04d@movil.example" % self.serie


def tarjeta_vobject(campos, uid, prodid=PRODID_MOVIL):
    modulo = vobject()
    apellido, nombre, direccion, telefono, correo = campos
    tarjeta = modulo.vCard()
    tarjeta.add("prodid").value = prodid
    tarjeta.add("uid").value = uid
    tarjeta.add("n").value = modulo.vcard.Name(family=apellido, given=nombre)
    tarjeta.add("fn").value = " ".join(v for v in (nombre, apellido) if v) or apellido
    if direccion:
        adr = tarjeta.add("adr")
        adr.value = modulo.vcard.Address(street=direccion, city="Sevilla")
        adr.type_param = "HOME"
    if telefono:
        tel = tarjeta.add("tel")
        tel.value = telefono
        tel.type_param = "CELL"
    if correo:
        email = tarjeta.add("email")
        email.value = correo
        email.type_param = "INTERNET"
    return tarjeta


def poner_extras(tarjeta):
    """What a phone adds to a contact: a birthday, a note, a second phone, a photo, labelled
    groups, categories and a property of its own."""
    tarjeta.add("bday").value = "1980-04-02"
    tarjeta.add("note").value = "Conocido en Granada; llamar, por la tarde"
    tel = tarjeta.add("tel")
    tel.value = "+34 699 000 111"
    tel.type_param = "WORK"
    foto_png = tarjeta.add("photo")
    foto_png.value = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 2
    foto_png.encoding_param = "b"
    foto_png.type_param = "PNG"
    url = tarjeta.add("url", group="item1")
    url.value = "https://example.org/perfil"
    tarjeta.add("x-ablabel", group="item1").value = "_$!<HomePage>!$_"
    tarjeta.add("categories").value = ["Amigos", "Trabajo"]
    tarjeta.add("x-telefono-favorito").value = "1"


def marcar_edicion(tarjeta):
    """The phone's PRODID and REV on every card it writes."""
    tarjeta.prodid.value = PRODID_MOVIL
    if "rev" in tarjeta.contents:
        del tarjeta.contents["rev"]
    tarjeta.add("rev").value = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime())


def cambiar_campos(tarjeta, cambios):
    """A phone's edit of the five fields on a card it read."""
    modulo = vobject()
    actual = cinco(tarjeta)
    nuevo = con(actual, cambios)
    if 0 in cambios or 1 in cambios:
        tarjeta.n.value = modulo.vcard.Name(family=nuevo[0], given=nuevo[1])
        tarjeta.fn.value = " ".join(v for v in (nuevo[1], nuevo[0]) if v)
    for campo, nombre in ((2, "adr"), (3, "tel"), (4, "email")):
        if campo not in cambios:
            continue
        lista = tarjeta.contents.get(nombre, [])
        if not cambios[campo]:
            lista.remove(preferida(lista))
            if not lista:
                del tarjeta.contents[nombre]
        elif lista and nombre == "adr":
            preferida(lista).value.street = cambios[campo]
        elif lista:
            preferida(lista).value = cambios[campo]
        else:
            nueva = tarjeta.add(nombre)
            nueva.value = (modulo.vcard.Address(street=cambios[campo]) if nombre == "adr"
                           else cambios[campo])
    return nuevo


# What each side does in a step. Each takes the scenario and keeps its expectations in step.

def editar_movil(clave, cambios):
    def accion(esc):
        ruta = os.path.join(esc.movil, esc.movil_archivo[clave])
        tarjeta = leer_tarjeta(ruta)
        visto = cambiar_campos(tarjeta, cambios)
        # What Tulmira changed in this same step reaches the card too.
        esc.tarjeta[clave] = con(esc.tarjeta[clave], cambios) if clave in esc.tarjeta else visto
        esc.registro[clave] = cortar(esc.tarjeta[clave])
        marcar_edicion(tarjeta)
        escribir_atomico(ruta, tarjeta.serialize().encode("utf-8"))
        esc.extras_movil[clave] = extras(tarjeta)
    return accion


def retocar_movil(clave, retoque):
    """A phone's edit the five-field form does not show: the preferred phone moved to another,
    an additional name, the FN alone."""
    def accion(esc):
        ruta = os.path.join(esc.movil, esc.movil_archivo[clave])
        tarjeta = leer_tarjeta(ruta)
        retoque(tarjeta)
        marcar_edicion(tarjeta)
        escribir_atomico(ruta, tarjeta.serialize().encode("utf-8"))
        esc.tarjeta[clave] = cinco(tarjeta)
        esc.registro[clave] = cortar(esc.tarjeta[clave])
        esc.extras_movil[clave] = extras(tarjeta)
    return accion


def preferir_segundo_telefono(tarjeta):
    tarjeta.contents["tel"][1].type_paramlist = ["WORK", "PREF"]


def poner_segundo_nombre(tarjeta):
    n = tarjeta.n.value
    tarjeta.n.value = vobject().vcard.Name(family=n.family, given=n.given, additional="Manuel")


def cambiar_solo_fn(tarjeta):
    tarjeta.fn.value = "Don Isaac"


def enriquecer_movil(clave):
    def accion(esc):
        ruta = os.path.join(esc.movil, esc.movil_archivo[clave])
        tarjeta = leer_tarjeta(ruta)
        poner_extras(tarjeta)
        marcar_edicion(tarjeta)
        escribir_atomico(ruta, tarjeta.serialize().encode("utf-8"))
        esc.extras_movil[clave] = extras(tarjeta)
    return accion


def borrar_movil(clave):
    def accion(esc):
        os.remove(os.path.join(esc.movil, esc.movil_archivo.pop(clave)))
        esc.vdir_archivo.pop(clave, None)
        esc.tarjeta.pop(clave, None)
        esc.registro.pop(clave, None)
    return accion


def alta_movil(clave, campos, archivo, con_extras=False, rechazada=False, uid=None):
    """A contact made on the phone, under a file name of the phone's own."""
    def accion(esc):
        tarjeta = tarjeta_vobject(campos, uid or esc.nuevo_uid())
        if con_extras:
            poner_extras(tarjeta)
        marcar_edicion(tarjeta)
        escribir_atomico(os.path.join(esc.movil, archivo), tarjeta.serialize().encode("utf-8"))
        esc.extras_movil[clave] = extras(tarjeta)
        esc.movil_archivo[clave] = archivo
        esc.tarjeta[clave] = campos
        esc.registro[clave] = None if rechazada else cortar(campos)
    return accion


def alta_vdir(clave, campos, archivo, uid):
    """A card another program drops into Tulmira's vdir, any name, any UID."""
    def accion(esc):
        tarjeta = tarjeta_vobject(campos, uid, prodid="-//Otro programa//Agenda 1.0//EN")
        escribir_atomico(os.path.join(esc.vdir, archivo), tarjeta.serialize().encode("utf-8"))
        esc.tarjeta[clave] = campos
        esc.registro[clave] = cortar(campos)
    return accion


def indice_de(esc, clave):
    lineas = esc.lineas()
    buscada = linea(esc.registro[clave]).rstrip(b"\r\n")
    if buscada not in lineas:
        raise Fallo("personas.dat no tiene %r" % (esc.registro[clave],))
    return lineas, lineas.index(buscada)


def cambiar_tulmira(clave, cambios, al_final=False):
    """An edit in Tulmira: the line replaced where it is, or, as the window does it, deleted and
    the new one appended."""
    def accion(esc):
        lineas, i = indice_de(esc, clave)
        esc.registro[clave] = con(esc.registro[clave], cambios)
        esc.tarjeta[clave] = con(esc.tarjeta[clave], cambios)
        nueva = linea(esc.registro[clave]).rstrip(b"\r\n")
        if al_final:
            del lineas[i]
            lineas.append(nueva)
        else:
            lineas[i] = nueva
        esc.poner_lineas(lineas)
    return accion


def borrar_tulmira(clave):
    def accion(esc):
        lineas, i = indice_de(esc, clave)
        del lineas[i]
        esc.poner_lineas(lineas)
        esc.tarjeta.pop(clave, None)
        esc.registro.pop(clave, None)
    return accion


def alta_tulmira(clave, registro):
    def accion(esc):
        esc.poner_lineas(esc.lineas() + [linea(registro).rstrip(b"\r\n")])
        esc.tarjeta[clave] = registro
        esc.registro[clave] = registro
    return accion


def khard(esc, *argumentos, entrada=None):
    configuracion = os.path.join(esc.raiz, "xdg")
    if not os.path.isdir(configuracion):
        os.makedirs(os.path.join(configuracion, "khard"))
        with open(os.path.join(configuracion, "khard", "khard.conf"), "w") as archivo:
            archivo.write("[addressbooks]\n[[tulmira]]\npath = %s\n[general]\n"
                          "editor = /bin/false\nmerge_editor = /bin/false\n" % esc.vdir)
    hecho = subprocess.run(["khard", *argumentos], input=entrada, capture_output=True, text=True,
                           timeout=60, env=dict(os.environ, XDG_CONFIG_HOME=configuracion,
                                                LC_ALL="C.UTF-8"))
    if hecho.returncode != 0:
        raise Fallo("khard %s: %s%s" % (" ".join(argumentos), hecho.stdout, hecho.stderr))
    return hecho.stdout


def khard_edita(clave, cambios):
    """khard's own edit of a card in Tulmira's vdir: its YAML, changed, given back to it."""
    def accion(esc):
        ruta = os.path.join(esc.vdir, esc.vdir_archivo[clave])
        with open(ruta, "rb") as archivo:
            uid = uid_de(archivo.read())
        yaml = khard(esc, "show", "--format", "yaml", "uid:" + uid)
        for campo, valor in cambios.items():
            viejo = esc.tarjeta[clave][campo]
            if yaml.count(viejo) != 1:
                raise Fallo("la plantilla de khard tiene %r %d veces" % (viejo, yaml.count(viejo)))
            yaml = yaml.replace(viejo, valor)
        plantilla = os.path.join(esc.raiz, "khard.yaml")
        with open(plantilla, "w") as archivo:
            archivo.write(yaml)
        khard(esc, "edit", "-i", plantilla, "uid:" + uid, entrada="y\n")
        esc.tarjeta[clave] = con(esc.tarjeta[clave], cambios)
        esc.registro[clave] = cortar(esc.tarjeta[clave])
        # khard writes the card its own way (its group names, its types): what the phone must
        # keep from now on.
        esc.extras_movil[clave] = extras(leer_tarjeta(ruta))
    return accion


def khard_nuevo(clave, campos):
    def accion(esc):
        apellido, nombre, direccion, telefono, correo = campos
        plantilla = "First name: %s\nLast name: %s\n" % (nombre, apellido)
        if telefono:
            plantilla += "Phone:\n    cell: %s\n" % telefono
        if correo:
            plantilla += "Email:\n    home: %s\n" % correo
        if direccion:
            plantilla += "Address:\n    home:\n        Street: %s\n" % direccion
        khard(esc, "new", "-a", "tulmira", entrada=plantilla)
        esc.tarjeta[clave] = campos
        esc.registro[clave] = cortar(campos)
    return accion


def khard_borra(clave):
    def accion(esc):
        with open(os.path.join(esc.vdir, esc.vdir_archivo[clave]), "rb") as archivo:
            uid = uid_de(archivo.read())
        khard(esc, "remove", "--force", "uid:" + uid)
        for mapa in (esc.tarjeta, esc.registro, esc.vdir_archivo, esc.movil_archivo):
            mapa.pop(clave, None)
    return accion


@dataclass
class Paso:
    """One round of the recipe after the changes made on each side, and what it must give."""
    tulmira: list = field(default_factory=list)  # changes of personas.dat
    vdir: list = field(default_factory=list)     # changes made in Tulmira's vdir itself
    movil: list = field(default_factory=list)    # changes made on the phone
    codigo: int = 0
    avisos: tuple = ()   # what standard error must say; nothing when empty
    salida: str = None   # what standard output must say
    # Cards of both vdirs (their five fields) and records; by default what the keys say.
    tarjetas: list = None
    registros: list = None
    resumen: tuple = None  # as resumen_de gives it, None for a count not checked
    en_sitio: dict = field(default_factory=dict)  # key: the fields changed in Tulmira
    intactas: tuple = ()  # keys whose card in Tulmira's vdir the sync does not touch
    datos_intactos: bool = False
    nada: bool = False  # nothing at all written, personas.dat, the vdir or the state


@dataclass
class Caso:
    nombre: str
    pasos: list
    base: dict = field(default_factory=lambda: dict(BASE))
    enriquecidas: tuple = ("A",)  # keys the phone adds its extras to before the steps
    estable: int = 0  # the exit status of a further sync, which must write nothing
    montaje: str = "sincronizado"  # or "vacio": no sync yet, the vdir empty


def montar(esc, caso):
    esc.escribir(list(caso.base.values()))
    for clave, registro in caso.base.items():
        esc.tarjeta[clave] = esc.registro[clave] = registro
    if caso.montaje == "vacio":
        esc.conectar()
        return
    esc.sincronizar(0)
    esc.conectar()
    esc.vdirsyncer("sync", "tulmira")
    esc.vdirsyncer("sync", "telefono")
    for clave in caso.base:
        esc.localizar(clave)
    for clave in caso.enriquecidas:
        enriquecer_movil(clave)(esc)
    if caso.enriquecidas:
        esc.ronda(0)
        for clave in caso.base:
            esc.localizar(clave)
    esc.recordar_extras()


def archivo_en(fotografia, campos):
    """The one card of a snapshot that shows these five fields, or None."""
    nombres = [n for n, v in fotografia.items() if n.endswith(".vcf") and v[-1] is not None
               and cinco(vobject().readOne(v[-1].decode("utf-8"))) == campos]
    return nombres[0] if len(nombres) == 1 else None


def ordenados(lista):
    return sorted(lista, key=repr)


def dar_paso(esc, paso, que):
    for accion in paso.tulmira + paso.vdir + paso.movil:
        accion(esc)
    vivas = [c for c in esc.tarjeta]
    tarjetas = paso.tarjetas if paso.tarjetas is not None else [esc.tarjeta[c] for c in vivas]
    registros = paso.registros
    if registros is None:
        registros = ([cortar(t) for t in paso.tarjetas] if paso.tarjetas is not None else
                     [esc.registro[c] for c in vivas if esc.registro[c] is not None])
    resultado = esc.ronda(paso.codigo)

    for patron in paso.avisos:
        if not re.search(patron, resultado.errores):
            raise Fallo("%s: la salida de errores no dice %r: %r" % (que, patron,
                                                                     resultado.errores))
    if not paso.avisos and resultado.errores:
        raise Fallo("%s: avisos que no se esperaban: %r" % (que, resultado.errores))
    if paso.salida is not None and not re.search(paso.salida, resultado.salida):
        raise Fallo("%s: la salida no dice %r: %r" % (que, paso.salida, resultado.salida))
    comprobar(ordenados(esc.registros()), ordenados(registros), que + ": personas.dat")
    for directorio, nombre in ((esc.vdir, "el vdir de Tulmira"), (esc.movil, "el móvil")):
        comprobar(ordenados(cinco(t) for t in esc.tarjetas(directorio).values()),
                  ordenados(tarjetas), "%s: las tarjetas en %s" % (que, nombre))

    antes = {n for n in esc.antes if n.endswith(".vcf")}
    despues = {n for n in esc.despues if n.endswith(".vcf")}
    nuevas = despues - antes
    for nombre in nuevas:
        if not NOMBRE_TARJETA.match(nombre):
            raise Fallo("%s: Tulmira escribió la tarjeta nueva %r, no <UID>.vcf" % (que, nombre))
        comprobar(uid_de(esc.despues[nombre][-1]), nombre[:-4], que + ": el UID de " + nombre)
    if paso.resumen is not None:
        dicho = resumen_de(resultado.salida)
        cambiadas = len([n for n in antes & despues if esc.antes[n][-1] != esc.despues[n][-1]])
        hecho = (len(nuevas), cambiadas, len(antes - despues))
        for esperado, leido in zip(paso.resumen, dicho):
            if esperado is not None and esperado != leido:
                raise Fallo("%s: el resumen dice %r, se esperaba %r: %r" % (
                    que, dicho, paso.resumen, resultado.salida))
        for esperado, real in zip(paso.resumen[3:], hecho):
            if esperado is not None and esperado != real:
                raise Fallo("%s: en el vdir de Tulmira la sincronización añadió, cambió y borró "
                            "%r tarjetas, se esperaba %r" % (que, hecho, paso.resumen[3:]))

    for clave, campos in paso.en_sitio.items():
        nombre = esc.vdir_archivo.get(clave)
        if nombre not in esc.antes or nombre not in esc.despues:
            raise Fallo("%s: la tarjeta de %s (%s) no siguió en su archivo" % (que, clave, nombre))
        comprobar_en_sitio(esc.antes[nombre][-1], esc.despues[nombre][-1], campos,
                           "%s: la tarjeta de %s en el vdir de Tulmira" % (que, clave))
        comprobar(uid_de(esc.despues[nombre][-1]), uid_de(esc.antes[nombre][-1]),
                  "%s: el UID de la tarjeta de %s" % (que, clave))
    for clave in paso.intactas:
        nombre = esc.vdir_archivo.get(clave) or archivo_en(esc.antes, esc.tarjeta[clave])
        if nombre not in esc.antes:
            raise Fallo("%s: no hay tarjeta de %s en el vdir de Tulmira" % (que, clave))
        comprobar_quieto({nombre: esc.antes[nombre]}, {nombre: esc.despues.get(nombre)},
                         "%s: la tarjeta de %s, que Tulmira no debía tocar" % (que, clave))
    for clave in list(paso.en_sitio) + list(paso.intactas):
        if clave in esc.extras_movil:
            ruta = os.path.join(esc.movil, esc.movil_archivo.get(clave, "?"))
            if not os.path.exists(ruta):
                raise Fallo("%s: el móvil perdió el archivo de %s" % (que, clave))
            comprobar(extras(leer_tarjeta(ruta)), esc.extras_movil[clave],
                      "%s: lo que el móvil tenía de más en la tarjeta de %s" % (que, clave))
    if paso.datos_intactos or paso.nada:
        comprobar_quieto(esc.datos_antes, esc.datos_despues, que + ": personas.dat")
    if paso.nada:
        comprobar_quieto(esc.antes, esc.despues, que + ": el vdir de Tulmira")

    for clave in list(esc.tarjeta):
        esc.localizar(clave, estricto=False)
    esc.recordar_extras()


def caso_con_servidor(caso):
    def correr(contexto):
        esc = Escenario(contexto, caso.nombre)
        montar(esc, caso)
        for numero, paso in enumerate(caso.pasos, 1):
            dar_paso(esc, paso, "paso %d" % numero)
        # Nothing changed since: a further sync writes nothing, the state included.
        esc.vdirsyncer("sync", "tulmira")
        antes, datos = foto(esc.vdir), foto(esc.trabajo)
        resultado = esc.sincronizar(caso.estable)
        comprobar_quieto(antes, foto(esc.vdir), "otra sincronización sin cambios: el vdir")
        comprobar_quieto(datos, foto(esc.trabajo), "otra sincronización sin cambios: el trabajo")
        if caso.estable == 0 and "ya estaban sincronizados" not in resultado.salida:
            raise Fallo("otra sincronización sin cambios dice %r" % resultado.salida)
    correr.servidor = True
    return caso.nombre, correr


# An edit of each field on each side; Tulmira's both in place and as the window makes it (delete
# and append), which pairs by name, else by phone, else by e-mail.
NUEVOS = ("Albéniz y Pascual", "Isaac Manuel", "Calle Nueva, 7", "600 999 888",
          "isaac@nuevo.example")
CAMPOS = ("apellido", "nombre", "direccion", "telefono", "correo")
EDICIONES = [
    Caso("movil_cambia_" + CAMPOS[i], [Paso(movil=[editar_movil("A", {i: NUEVOS[i]})],
                                            intactas=("A",), resumen=(0, 1, 0, 0, 0, 0))])
    for i in range(5)
] + [
    Caso("tulmira_cambia_%s_%s" % (CAMPOS[i], "al_final" if al_final else "en_sitio"),
         [Paso(tulmira=[cambiar_tulmira("A", {i: NUEVOS[i]}, al_final)], en_sitio={"A": (i,)},
               resumen=(0, 0, 0, 0, 1, 0))])
    for i in range(5) for al_final in (False, True)
] + [
    Caso("movil_cambia_solo_lo_demas", [Paso(movil=[enriquecer_movil("B")], intactas=("B",),
                                             datos_intactos=True, resumen=(0, 0, 0, 0, 0, 0))]),
    # The phone's preferred phone is now its second one; Tulmira's edit goes to that one.
    Caso("movil_cambia_telefono_preferido", [
        Paso(movil=[retocar_movil("A", preferir_segundo_telefono)], intactas=("A",),
             resumen=(0, 1, 0, 0, 0, 0)),
        Paso(tulmira=[cambiar_tulmira("A", {3: "600 555 555"})], en_sitio={"A": (3,)},
             resumen=(0, 0, 0, 0, 1, 0)),
    ]),
    # An additional name comes in as part of the first name and is not written back as one
    # while Tulmira changes something else; an FN alone changes no field and no card.
    Caso("movil_cambia_segundo_nombre", [
        Paso(movil=[retocar_movil("A", poner_segundo_nombre)], intactas=("A",),
             resumen=(0, 1, 0, 0, 0, 0)),
        Paso(tulmira=[cambiar_tulmira("A", {3: "600 555 555"}, True)], en_sitio={"A": (3,)},
             resumen=(0, 0, 0, 0, 1, 0)),
    ]),
    Caso("movil_cambia_solo_fn", [
        Paso(movil=[retocar_movil("A", cambiar_solo_fn)], intactas=("A",), datos_intactos=True,
             resumen=(0, 0, 0, 0, 0, 0)),
        Paso(tulmira=[cambiar_tulmira("A", {4: "isaac@nuevo.example"})], en_sitio={"A": (4,)},
             resumen=(0, 0, 0, 0, 1, 0)),
    ]),
    Caso("tulmira_vacia_correo", [Paso(tulmira=[cambiar_tulmira("A", {4: ""}, True)],
                                       en_sitio={"A": (4,)}, resumen=(0, 0, 0, 0, 1, 0))]),
    Caso("tulmira_cambia_nombre_y_telefono_empareja_por_correo",
         [Paso(tulmira=[cambiar_tulmira("A", {0: "Albéniz Pascual", 1: "Isaac M.",
                                              3: "600 999 888"}, True)],
               en_sitio={"A": (0, 1, 3)}, resumen=(0, 0, 0, 0, 1, 0))]),
    # Two contacts of one name, both changed at once: the name pairs neither, the phone both.
    Caso("tulmira_cambia_dos_del_mismo_nombre",
         [Paso(tulmira=[cambiar_tulmira("G1", {2: "Calle Nueva 1"}, True),
                        cambiar_tulmira("G2", {2: "Calle Nueva 2"}, True)],
               en_sitio={"G1": (2,), "G2": (2,)}, resumen=(0, 0, 0, 0, 2, 0))],
         base={"A": A, "G1": ("Gil", "Ana", "Calle A 1", "600 000 001", "ana1@example.org"),
               "G2": ("Gil", "Ana", "Calle B 2", "600 000 002", "ana2@example.org")},
         enriquecidas=("G1", "G2")),
    # Nothing in common with the contact that vanished: a delete and an add.
    Caso("tulmira_cambia_todo_es_otro",
         [Paso(tulmira=[cambiar_tulmira("A", {0: "Otero", 1: "Olga", 3: "611 000 111",
                                              4: "olga@example.org"}, True)],
               resumen=(0, 0, 0, 1, 0, 1))]),
]

T_MOVIL, T_TULMIRA = "600 222 333", "600 444 555"
CONFLICTOS = [
    Caso("conflicto_campos_distintos",
         [Paso(movil=[editar_movil("A", {3: T_MOVIL})],
               tulmira=[cambiar_tulmira("A", {4: "isaac@tulmira.example"})],
               en_sitio={"A": (4,)}, resumen=(0, 1, 0, 0, 1, 0))]),
    Caso("conflicto_campos_distintos_al_final",
         [Paso(movil=[editar_movil("A", {2: "Calle del Móvil 2"})],
               tulmira=[cambiar_tulmira("A", {4: "isaac@tulmira.example"}, True)],
               en_sitio={"A": (4,)}, resumen=(0, 1, 0, 0, 1, 0))]),
    # The phone's new lines and Tulmira's new phone number, in one card.
    Caso("conflicto_lineas_nuevas_y_campo",
         [Paso(movil=[enriquecer_movil("B")], tulmira=[cambiar_tulmira("B", {3: T_TULMIRA})],
               en_sitio={"B": (3,)}, resumen=(0, 0, 0, 0, 1, 0))]),
    Caso("conflicto_mismo_campo",
         [Paso(movil=[editar_movil("A", {3: T_MOVIL})],
               tulmira=[cambiar_tulmira("A", {3: T_TULMIRA})],
               tarjetas=[con(A, {3: T_MOVIL}), con(A, {3: T_TULMIRA}), B, C, D], codigo=3,
               avisos=("Isaac Albéniz",), intactas=("A",), resumen=(None, None, 0, 1, 0, 0))]),
    Caso("conflicto_mismo_campo_al_final",
         [Paso(movil=[editar_movil("A", {4: "isaac@movil.example"})],
               tulmira=[cambiar_tulmira("A", {4: "isaac@tulmira.example"}, True)],
               tarjetas=[con(A, {4: "isaac@movil.example"}), con(A, {4: "isaac@tulmira.example"}),
                         B, C, D], codigo=3, avisos=("Isaac Albéniz",), intactas=("A",),
               resumen=(None, None, 0, 1, 0, 0))]),
    Caso("conflicto_mismo_campo_mismo_valor",
         [Paso(movil=[editar_movil("A", {3: T_MOVIL})],
               tulmira=[cambiar_tulmira("A", {3: T_MOVIL})], intactas=("A",),
               datos_intactos=True, resumen=(0, 0, 0, 0, 0, 0))]),
    Caso("conflicto_borrada_en_movil_cambiada_en_tulmira",
         [Paso(tulmira=[cambiar_tulmira("A", {3: T_TULMIRA})], movil=[borrar_movil("A")],
               tarjetas=[con(A, {3: T_TULMIRA}), B, C, D], datos_intactos=True,
               resumen=(0, 0, 0, 1, 0, 0))]),
    Caso("conflicto_cambiada_en_movil_borrada_en_tulmira",
         [Paso(tulmira=[borrar_tulmira("A")], movil=[editar_movil("A", {3: T_MOVIL})],
               intactas=("A",), resumen=(1, 0, 0, 0, 0, 0))]),
    Caso("conflicto_borrada_en_los_dos",
         [Paso(tulmira=[borrar_tulmira("B")], movil=[borrar_movil("B")],
               datos_intactos=True, resumen=(0, 0, 0, 0, 0, 0))]),
]

ALTAS_BAJAS = [
    Caso("movil_borra", [Paso(movil=[borrar_movil("B")], resumen=(0, 0, 1, 0, 0, 0))]),
    Caso("movil_anade", [Paso(movil=[alta_movil("E", E, "Nuevo contacto 1.vcf", True)],
                              resumen=(1, 0, 0, 0, 0, 0))]),
    Caso("vdir_anade_otro_programa",
         [Paso(vdir=[alta_vdir("E", E, "contacto de Eva Ñandú (copia).vcf", "EVA-2024-0001")],
               resumen=(1, 0, 0, 0, 0, 0))]),
    # A refused card stays as it is, refused again at each sync, until the phone mends it.
    Caso("movil_anade_rechazada",
         [Paso(movil=[alta_movil("R", ("Risa 😀", "Ana", "", "600 123 123", ""), "risa.vcf",
                                 rechazada=True)],
               codigo=3, avisos=("Ana Risa",), datos_intactos=True),
          Paso(codigo=3, avisos=("Ana Risa",), nada=True),
          Paso(movil=[editar_movil("R", {0: "Risa"})], resumen=(1, 0, 0, 0, 0, 0))]),
    # A card edited into one personas.dat cannot hold: the record stays as it was, the card too.
    Caso("movil_cambia_a_rechazada",
         [Paso(movil=[editar_movil("A", {0: "Albéniz 😀"})], codigo=3, avisos=("Isaac",),
               registros=[A, B, C, D], intactas=("A",), datos_intactos=True)], estable=3),
    Caso("tulmira_borra", [Paso(tulmira=[borrar_tulmira("B")], resumen=(0, 0, 0, 0, 0, 1))]),
    Caso("tulmira_anade", [Paso(tulmira=[alta_tulmira("E", E)], resumen=(0, 0, 0, 1, 0, 0))]),
    Caso("todo_a_la_vez",
         [Paso(movil=[editar_movil("A", {3: T_MOVIL}), borrar_movil("B"),
                      alta_movil("E", E, "movil-eva.vcf", True)],
               tulmira=[cambiar_tulmira("C", {4: "mj@nuevo.example"}, True), borrar_tulmira("D"),
                        alta_tulmira("F", F)],
               en_sitio={"C": (4,)}, resumen=(1, 1, 1, 1, 1, 1))]),
]

# A value cut on its way in is never written back cut; the card's changes only when Tulmira's
# field does.
RECORTES = [
    Caso("recorte_alta_apellido", [
        Paso(movil=[alta_movil("G", (APELLIDO_LARGO, "Gonzalo", "", "600 300 300", ""),
                               "gran-capitan.vcf", True)],
             avisos=("recortado",), resumen=(1, 0, 0, 0, 0, 0)),
        Paso(tulmira=[cambiar_tulmira("G", {3: "600 300 301"}, True)], en_sitio={"G": (3,)},
             resumen=(0, 0, 0, 0, 1, 0)),
        Paso(tulmira=[cambiar_tulmira("G", {0: "Fernández de Córdoba"})], en_sitio={"G": (0,)},
             resumen=(0, 0, 0, 0, 1, 0)),
    ]),
    Caso("recorte_edicion_direccion", [
        Paso(movil=[editar_movil("A", {2: DIRECCION_LARGA})], avisos=("recortad",),
             intactas=("A",), resumen=(0, 1, 0, 0, 0, 0)),
        Paso(tulmira=[cambiar_tulmira("A", {4: "isaac@otro.example"})], en_sitio={"A": (4,)},
             resumen=(0, 0, 0, 0, 1, 0)),
        Paso(tulmira=[cambiar_tulmira("A", {0: "Albéniz Pascual"}, True)], en_sitio={"A": (0,)},
             resumen=(0, 0, 0, 0, 1, 0)),
        Paso(tulmira=[cambiar_tulmira("A", {2: "Calle Corta 2"}, True)], en_sitio={"A": (2,)},
             resumen=(0, 0, 0, 0, 1, 0)),
    ]),
]

# A first sync: no state yet, the phone already holding an equal card (with more on it) and a new
# one; equal ones pair, the others are added each way, nothing is deleted.
PRIMERA = [
    Caso("primera_sin_estado",
         [Paso(movil=[alta_movil("A", A, "movil-isaac.vcf", True), alta_movil("D", D,
                                                                               "movil-jurgen.vcf")],
               intactas=("A",), resumen=(1, 0, 0, 2, 0, 0))],
         base={"A": A, "B": B, "C": C}, enriquecidas=(), montaje="vacio"),
    # A card whose value comes in cut, the first time; and one equal to a record once cut.
    Caso("primera_con_recorte",
         [Paso(movil=[alta_movil("G", (APELLIDO_LARGO, "Gonzalo", "", "600 300 300", ""),
                                 "gran-capitan.vcf", True)],
               avisos=("recortado",), intactas=("G",), resumen=(1, 0, 0, 1, 0, 0))],
         base={"A": A}, enriquecidas=(), montaje="vacio"),
    Caso("primera_recorte_empareja",
         [Paso(movil=[alta_movil("G", (APELLIDO_LARGO, "Gonzalo", "", "600 300 300", ""),
                                 "gran-capitan.vcf", True)],
               avisos=("recortado",), intactas=("G",), datos_intactos=True,
               resumen=(0, 0, 0, 0, 0, 0))],
         base={"G": cortar((APELLIDO_LARGO, "Gonzalo", "", "600 300 300", ""))},
         enriquecidas=(), montaje="vacio"),
]

KHARD = [
    Caso("khard_edita", [Paso(vdir=[khard_edita("A", {3: "611 000 000"})], intactas=("A",),
                              resumen=(0, 1, 0, 0, 0, 0))]),
    Caso("khard_edita_direccion",
         [Paso(vdir=[khard_edita("B", {2: "Travessera Corts 1"})], intactas=("B",),
               resumen=(0, 1, 0, 0, 0, 0))]),
    Caso("khard_anade", [Paso(vdir=[khard_nuevo("E", E)], resumen=(1, 0, 0, 0, 0, 0))]),
    Caso("khard_borra", [Paso(vdir=[khard_borra("C")], resumen=(0, 0, 1, 0, 0, 0))]),
]


def khard_telefono_uri(contexto):
    """A phone Tulmira changes on a card khard wrote in 4.0, where TEL is a tel: URI, reads back
    as the record: a first sync (the state deleted) pairs them instead of adding a contact."""
    esc = Escenario(contexto, "khard_telefono_uri")
    esc.escribir([])
    os.makedirs(esc.vdir)
    khard(esc, "new", "--vcard-version", "4.0", "-a", "tulmira",
          entrada="First name: Zoë\nLast name: Ñúñez\nPhone:\n    cell: +34 600 123 456\n")
    esc.sincronizar(0)
    zoe = ("Ñúñez", "Zoë", "", "+34 600 123 456", "")
    comprobar(esc.registros(), [zoe], "personas.dat tras khard")
    cambiado = con(zoe, {3: "+34 600 999 888"})
    esc.escribir([cambiado])
    esc.sincronizar(0)
    os.remove(os.path.join(esc.vdir, ESTADO))
    esc.sincronizar(0)
    comprobar(esc.registros(), [cambiado], "personas.dat tras una primera sincronización")
    comprobar(len(vcf(esc.vdir)), 1, "las tarjetas del vdir")


def capacidad(contexto):
    """personas.dat holds at most 101 contacts: cards that would make more change nothing
    anywhere and say how many wait and how many fit."""
    base = {"K%03d" % i: ("Contacto %03d" % i, "Ana", "", "600 000 %03d" % i, "")
            for i in range(100)}
    nuevas = {"N%d" % i: ("Nuevo %d" % i, "Eva", "", "", "nuevo%d@example.org" % i)
              for i in range(3)}
    caso = Caso("capacidad", [], base=base, enriquecidas=("K001",))
    esc = Escenario(contexto, "capacidad")
    montar(esc, caso)
    cien = [esc.tarjeta[c] for c in base]
    dar_paso(esc, Paso(movil=[alta_movil(c, r, "nuevo-%s.vcf" % c) for c, r in nuevas.items()],
                       codigo=1, nada=True, registros=cien, tarjetas=cien + list(nuevas.values()),
                       salida=r"\b3 tarjetas esperan\b.*\bsolo cabe 1\b"), "3 de más")
    dar_paso(esc, Paso(movil=[borrar_movil("N1"), borrar_movil("N2")],
                       resumen=(1, 0, 0, 0, 0, 0)), "justo 101")
    # Two in, two out in the same sync: still 101.
    dar_paso(esc, Paso(movil=[alta_movil("N3", ("Nuevo 3", "Eva", "", "", "n3@example.org"),
                                         "nuevo-N3.vcf"),
                              alta_movil("N4", ("Nuevo 4", "Eva", "", "", "n4@example.org"),
                                         "nuevo-N4.vcf")],
                       tulmira=[borrar_tulmira("K002"), borrar_tulmira("K003")],
                       resumen=(2, 0, 0, 0, 0, 2)), "dos entran y dos salen")
    # The conflict would keep Tulmira's version as a 102nd contact.
    dar_paso(esc, Paso(movil=[editar_movil("K001", {3: T_MOVIL})],
                       tulmira=[cambiar_tulmira("K001", {3: T_TULMIRA})], codigo=1, nada=True,
                       registros=[con(r, {3: T_TULMIRA}) if c == "K001" else r
                                  for c, r in esc.registro.items()],
                       tarjetas=[con(r, {3: T_MOVIL}) if c == "K001" else r
                                 for c, r in esc.tarjeta.items()],
                       salida=r"^No se cambió nada"), "un conflicto de más")
    # The numbers of the previous step are not the keys' any more; a sync changes nothing still.
    esc.vdirsyncer("sync", "tulmira")
    antes, datos = foto(esc.vdir), foto(esc.trabajo)
    esc.sincronizar(1)
    comprobar_quieto(antes, foto(esc.vdir), "de nuevo sin sitio: el vdir")
    comprobar_quieto(datos, foto(esc.trabajo), "de nuevo sin sitio: personas.dat")


capacidad.servidor = True


def primera_estado_de_otro(contexto):
    """A state another personas.dat made with this vdir makes the next sync a first one: each
    working directory gets the other's contacts, nothing is deleted on either side."""
    uno = Escenario(contexto, "primera_estado_de_otro")
    otro = Escenario(contexto, "primera_estado_de_otro_2")
    uno.escribir([A, B])
    uno.sincronizar(0)
    otro.escribir([C, A, D])
    otro.sincronizar(0, directorio=uno.vdir)
    comprobar(ordenados(cinco(t) for t in uno.tarjetas(uno.vdir).values()),
              ordenados([A, B, C, D]), "el vdir tras el segundo directorio")
    comprobar(ordenados(otro.registros()), ordenados([A, B, C, D]), "el segundo personas.dat")
    uno.sincronizar(0)
    comprobar(ordenados(uno.registros()), ordenados([A, B, C, D]), "el primer personas.dat")
    comprobar(ordenados(cinco(t) for t in uno.tarjetas(uno.vdir).values()),
              ordenados([A, B, C, D]), "el vdir tras volver al primero")


def primera_tras_exportar(contexto):
    """A vdir exported with no state (as an earlier Tulmira exported), then the first sync: every
    card pairs, no card and not personas.dat is touched."""
    esc = Escenario(contexto, "primera_tras_exportar")
    esc.escribir([A, B, C])
    esc.tulmira("--exportar-vdir", esc.vdir)
    if os.path.exists(os.path.join(esc.vdir, ESTADO)):
        os.remove(os.path.join(esc.vdir, ESTADO))
    antes, datos = foto(esc.vdir), foto(esc.trabajo)
    esc.sincronizar(0)
    despues = foto(esc.vdir)
    if ESTADO not in despues:
        raise Fallo("la primera sincronización no dejó " + ESTADO)
    comprobar_quieto({n: v for n, v in antes.items() if n.endswith(".vcf")},
                     {n: v for n, v in despues.items() if n.endswith(".vcf")},
                     "las tarjetas exportadas")
    comprobar_quieto(datos, foto(esc.trabajo), "personas.dat")


# --exportar-vdir: never another program's data.

def editar_en(directorio, nombre, cambios=None, prodid=PRODID_MOVIL, mas=True):
    """Another program's edit of a card in a vdir: its PRODID, more properties, maybe fields."""
    ruta = os.path.join(directorio, nombre)
    tarjeta = leer_tarjeta(ruta)
    if cambios:
        cambiar_campos(tarjeta, cambios)
    if mas:
        poner_extras(tarjeta)
    marcar_edicion(tarjeta)
    if prodid:
        tarjeta.prodid.value = prodid
    escribir_atomico(ruta, tarjeta.serialize().encode("utf-8"))


def exportar(esc, directorio=None):
    return esc.tulmira("--exportar-vdir", directorio or esc.vdir, vdir=directorio)


def exportar_editada(contexto):
    """A card another program edited: untouched while its five fields equal the contact; when the
    contact changes, the same file with every line but the changed one kept."""
    esc = Escenario(contexto, "exportar_editada")
    esc.escribir([A, B])
    exportar(esc)
    ajena = "ajena.vcf"
    escribir_atomico(os.path.join(esc.vdir, ajena),
                     tarjeta_vobject(E, "ajena-1").serialize().encode("utf-8"))
    (archivo,) = esc.archivos_con(esc.vdir, A)
    editar_en(esc.vdir, archivo)
    antes = foto(esc.vdir)
    exportar(esc)
    despues = foto(esc.vdir)
    for nombre in vcf(esc.vdir):
        comprobar_quieto({nombre: antes.get(nombre)}, {nombre: despues[nombre]},
                         "una exportación sin cambios: " + nombre)
    esc.poner_lineas([linea(con(A, {3: "600 999 888"})).rstrip(b"\r\n"), linea(B).rstrip(b"\r\n")])
    exportar(esc)
    final = foto(esc.vdir)
    comprobar(vcf(esc.vdir), sorted(n for n in antes if n.endswith(".vcf")), "los archivos")
    comprobar_en_sitio(antes[archivo][-1], final[archivo][-1], (3,), "la tarjeta editada")
    comprobar(cinco(leer_tarjeta(os.path.join(esc.vdir, archivo))), con(A, {3: "600 999 888"}),
              "la tarjeta editada")
    comprobar_quieto({ajena: antes[ajena]}, {ajena: final[ajena]}, "la tarjeta ajena")


def exportar_copia(contexto):
    """A user's copy of a card survives when its contact is deleted; Tulmira's own card goes."""
    esc = Escenario(contexto, "exportar_copia")
    esc.escribir([A, B])
    exportar(esc)
    (archivo,) = esc.archivos_con(esc.vdir, A)
    copia = "copia de Ana.vcf"
    subprocess.run(["cp", os.path.join(esc.vdir, archivo), os.path.join(esc.vdir, copia)],
                   check=True)
    antes = foto(esc.vdir)
    esc.escribir([B])
    exportar(esc)
    despues = foto(esc.vdir)
    if archivo in despues:
        raise Fallo("la tarjeta de Tulmira del contacto borrado sigue ahí")
    comprobar_quieto({copia: antes[copia]}, {copia: despues.get(copia)}, "la copia del usuario")


def exportar_khard(contexto):
    """khard's edit keeps Tulmira's PRODID: the export puts the contact's field back and keeps
    khard's other lines; once the contact is deleted the card stays, as khard left it."""
    esc = Escenario(contexto, "exportar_khard")
    esc.escribir([A, B])
    exportar(esc)
    for clave, registro in (("A", A), ("B", B)):
        esc.tarjeta[clave] = esc.registro[clave] = registro
        esc.vdir_archivo[clave] = esc.archivos_con(esc.vdir, registro)[0]
    archivo = esc.vdir_archivo["A"]
    khard_edita("A", {3: "611 000 000"})(esc)
    antes = foto(esc.vdir)
    if b"PRODID:-//Tulmira//" not in antes[archivo][-1]:
        raise Fallo("khard no guardó el PRODID de Tulmira: %r" % antes[archivo][-1])
    exportar(esc)
    despues = foto(esc.vdir)
    comprobar_en_sitio(antes[archivo][-1], despues[archivo][-1], (3,), "la tarjeta de khard")
    comprobar(cinco(leer_tarjeta(os.path.join(esc.vdir, archivo))), A, "la tarjeta de khard")
    esc.tarjeta["A"] = A
    khard_edita("A", {4: "isaac@khard.example"})(esc)
    antes = foto(esc.vdir)
    esc.escribir([B])
    exportar(esc)
    comprobar_quieto({archivo: antes[archivo]}, {archivo: foto(esc.vdir).get(archivo)},
                     "la tarjeta que khard editó, su contacto borrado")


def exportar_dos_directorios(contexto):
    """Two working directories exporting to one vdir never delete each other's cards."""
    uno = Escenario(contexto, "exportar_dos_directorios")
    otro = Escenario(contexto, "exportar_dos_directorios_2")
    uno.escribir([A, B])
    otro.escribir([C, D])
    for numero, esc in enumerate((uno, otro, uno, otro)):
        exportar(esc, uno.vdir)
        comprobar(ordenados(cinco(t) for t in uno.tarjetas(uno.vdir).values()),
                  ordenados([A, B, C, D] if numero else [A, B]),
                  "el vdir compartido tras la exportación %d" % (numero + 1))
    suyas = foto(uno.vdir)
    uno.escribir([A])
    exportar(uno)
    otro.escribir([C, D, E])
    exportar(otro, uno.vdir)
    final = foto(uno.vdir)
    for nombre in uno.archivos_con(uno.vdir, A) + otro.archivos_con(uno.vdir, C) + \
            otro.archivos_con(uno.vdir, D):
        comprobar_quieto({nombre: suyas.get(nombre)}, {nombre: final.get(nombre)},
                         "la tarjeta " + nombre)
    comprobar(ordenados(cinco(t) for t in uno.tarjetas(uno.vdir).values()
                        if cinco(t) != B), ordenados([A, C, D, E]), "el vdir compartido")


def conserva_modo(orden, nombre_caso, modo):
    """A card rewritten by an export or a sync keeps its mode, owner and group."""
    def correr(contexto):
        esc = Escenario(contexto, nombre_caso)
        esc.escribir([A, B])
        esc.tulmira(orden, esc.vdir)
        (archivo,) = esc.archivos_con(esc.vdir, A)
        ruta = os.path.join(esc.vdir, archivo)
        if orden == "--exportar-vdir":
            # Someone else changed the phone on the card: the export puts personas.dat's back.
            editar_en(esc.vdir, archivo, {3: "699 999 999"})
            esperado = A
        else:
            esc.poner_lineas([linea(con(A, {3: "600 999 888"})).rstrip(b"\r\n"),
                              linea(B).rstrip(b"\r\n")])
            esperado = con(A, {3: "600 999 888"})
        os.chmod(ruta, modo)
        if os.geteuid() == 0:
            os.chown(ruta, 1234, 5678)
        antes = os.stat(ruta)
        esc.tulmira(orden, esc.vdir)
        despues = os.stat(ruta)
        comprobar(cinco(leer_tarjeta(ruta)), esperado, "la tarjeta reescrita")
        comprobar((oct(despues.st_mode), despues.st_uid, despues.st_gid),
                  (oct(antes.st_mode), antes.st_uid, antes.st_gid), "modo, dueño y grupo")
    return nombre_caso, correr


def conserva_fines_de_linea(orden, nombre_caso):
    """A card another program wrote with bare LF line ends: a rewrite by an export or a sync
    keeps every other line as it was, its line end included."""
    def correr(contexto):
        esc = Escenario(contexto, nombre_caso)
        esc.escribir([A, B])
        esc.tulmira(orden, esc.vdir)
        (archivo,) = esc.archivos_con(esc.vdir, A)
        ruta = os.path.join(esc.vdir, archivo)
        tarjeta = leer_tarjeta(ruta)
        poner_extras(tarjeta)
        marcar_edicion(tarjeta)
        if orden == "--exportar-vdir":
            cambiar_campos(tarjeta, {3: "699 999 999"})
            esperado = A
        else:
            esperado = con(A, {3: "600 999 888"})
            esc.poner_lineas([linea(esperado).rstrip(b"\r\n"), linea(B).rstrip(b"\r\n")])
        escribir_atomico(ruta, tarjeta.serialize().replace("\r\n", "\n").encode("utf-8"))
        with open(ruta, "rb") as archivo_vcf:
            antes = archivo_vcf.read()
        esc.tulmira(orden, esc.vdir)
        with open(ruta, "rb") as archivo_vcf:
            despues = archivo_vcf.read()
        comprobar_en_sitio(antes, despues, (3,), "la tarjeta de finales LF")
        comprobar(cinco(leer_tarjeta(ruta)), esperado, "la tarjeta de finales LF")
    return nombre_caso, correr


def linea_de_ordenes(contexto):
    """A wrong command line is 2 and an error before anything is written is 1; neither makes
    a file."""
    esc = Escenario(contexto, "linea_de_ordenes")
    esc.escribir([A, B])
    casos = [
        (("--sincronizar-vdir",), 2),
        (("--sincronizar-vdir", "a", "b"), 2),
        (("--sincronizar-vdir", "a", "--exportar-vdir", "b"), 2),
        (("--sincronizar-vdir", "no/existe/vdir"), 1),
        (("--sincronizar-vdir", "personas.dat"), 1),
    ]
    for argumentos, codigo in casos:
        datos = foto(esc.trabajo)
        resultado = esc.tulmira(*argumentos, codigo=codigo)
        if not resultado.errores:
            raise Fallo("tulmira %s no dijo nada en la salida de errores" % " ".join(argumentos))
        comprobar_quieto(datos, foto(esc.trabajo), "tulmira " + " ".join(argumentos))
    # A malformed personas.dat: the vdir and its state as they were.
    esc.sincronizar(0)
    esc.poner_lineas(esc.lineas() + [b'"corta"'])
    antes, datos = foto(esc.vdir), foto(esc.trabajo)
    esc.sincronizar(1)
    comprobar_quieto(antes, foto(esc.vdir), "con personas.dat mal formado: el vdir")
    comprobar_quieto(datos, foto(esc.trabajo), "con personas.dat mal formado: personas.dat")


GRUPOS = {
    "ediciones": [caso_con_servidor(c) for c in EDICIONES],
    "conflictos": [caso_con_servidor(c) for c in CONFLICTOS],
    "altas_bajas": [caso_con_servidor(c) for c in ALTAS_BAJAS],
    "recortes": [caso_con_servidor(c) for c in RECORTES],
    "primera": [caso_con_servidor(c) for c in PRIMERA] + [
        ("primera_estado_de_otro", primera_estado_de_otro),
        ("primera_tras_exportar", primera_tras_exportar)],
    "capacidad": [("capacidad", capacidad)],
    "khard": [caso_con_servidor(c) for c in KHARD] + [("khard_telefono_uri", khard_telefono_uri)],
    "exportar": [
        ("exportar_editada", exportar_editada),
        ("exportar_copia", exportar_copia),
        ("exportar_khard", exportar_khard),
        ("exportar_dos_directorios", exportar_dos_directorios),
    ] + [conserva_modo("--%s-vdir" % orden, "%s_conserva_modo_%o" % (orden, modo), modo)
         for orden in ("exportar", "sincronizar") for modo in (0o600, 0o444)] + [
        conserva_fines_de_linea("--%s-vdir" % orden, "%s_conserva_finales_lf" % orden)
        for orden in ("exportar", "sincronizar")],
    "linea_de_ordenes": [("linea_de_ordenes", linea_de_ordenes)],
}
NECESITA = {"khard": ("khard",), "exportar": ("khard",)}


class Contexto:
    def __init__(self, programa, raiz):
        self.programa = programa
        self.raiz = raiz
        self.servidor = None


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in GRUPOS:
        sys.exit("uso: sincronizacion_real.py TULMIRA {%s} [CASO...]" % ",".join(GRUPOS))
    casos = GRUPOS[sys.argv[2]]
    if sys.argv[3:]:
        casos = [(n, f) for n, f in casos if n in sys.argv[3:]]
    con_servidor = any(getattr(f, "servidor", False) for _, f in casos)
    necesita(*(("radicale", "vdirsyncer") if con_servidor else ()),
             *NECESITA.get(sys.argv[2], ()))
    try:
        vobject()
    except ImportError:
        print("SKIP: falta python3-vobject; scripts/install-deps.sh lo instala")
        return SALTAR
    with tempfile.TemporaryDirectory(prefix="tulmira-sincronizacion-") as raiz:
        contexto = Contexto(os.path.abspath(sys.argv[1]), raiz)
        if con_servidor:
            contexto.servidor = Servidor(raiz)
        fallos = []

        def correr(nombre, funcion):
            inicio = time.monotonic()
            try:
                funcion(contexto)
            except Fallo as fallo:
                fallos.append(nombre)
                return "FALLO %s: %s" % (nombre, fallo)
            except Exception:
                fallos.append(nombre)
                return "FALLO %s: %s" % (nombre, traceback.format_exc())
            return "ok %s (%.0f s)" % (nombre, time.monotonic() - inicio)

        try:
            with concurrent.futures.ThreadPoolExecutor(max_workers=8) as grupo:
                for linea_informe in grupo.map(lambda c: correr(*c), casos):
                    print(linea_informe, flush=True)
        finally:
            if contexto.servidor:
                contexto.servidor.parar()
    print("%d de %d casos fallaron: %s" % (len(fallos), len(casos), " ".join(sorted(fallos)))
          if fallos else "OK")
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main())
