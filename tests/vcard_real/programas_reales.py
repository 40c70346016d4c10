#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tulmira's vCard against real programs: khard, vobject, Radicale and vdirsyncer, run as black
boxes. Usage: programas_reales.py TULMIRA TEST, TEST one of the names in PRUEBAS. Exits 77 (a
skip for CTest) only when a program the test needs is missing."""

import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SALTAR = 77

# Sorted by surname, distinct, no leading spaces: what an export and an import give back byte for
# byte. Each field is at most its width; values use the escapes and the code page's corners.
REGISTROS = [
    ("", "", "", "", ""),
    ("Albéniz", "Isaac", "Calle Mayor, 1", "600 111 222", "isaac@example.org"),
    ("Barça; Camp\\Nou", "Lionel", "Av. Arístides, 1", "+34 934 963 600", "leo@example.com"),
    ("Ibáñez Muñoz-Ortega Peñas", "María José Ángeles", "Plaza del Sol 12 3ºB", "(91) 555-01-23",
     "mj.ibanez@correo.example"),
    ("O'Brien", "Seán", "", "", ""),
    ("Strauß", "Jürgen", "Königstraße 5", "", "j@strauss.de"),
    ("Zúñiga € Œuvre “Š”", "Ÿves", "", "‰ 1", ""),
    ("Ñandú", "", "", "", "nandu@example.org"),
]
ANCHOS = (25, 20, 20, 15, 25)


def linea(registro):
    campos = ('"' + valor.ljust(ancho) + '"' for valor, ancho in zip(registro, ANCHOS))
    return (",".join(campos) + "\r\n").encode("cp1252")


def datos(registros=REGISTROS):
    return b"".join(linea(r) for r in registros)


def falla(texto):
    print("FALLO: " + texto)
    sys.exit(1)


def tulmira(programa, directorio, *argumentos, entrada=None, codigo=0):
    entorno = dict(os.environ)
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        entorno.pop(variable, None)
    resultado = subprocess.run([programa, *argumentos], cwd=directorio, input=entrada,
                               capture_output=True, env=entorno, timeout=60)
    if resultado.returncode != codigo:
        falla("tulmira %s salió con %d, no %d: %s" % (" ".join(argumentos), resultado.returncode,
                                                       codigo, resultado.stderr.decode()))
    return resultado


def necesita(*programas):
    for programa in programas:
        if shutil.which(programa) is None:
            print("SKIP: falta %s; scripts/install-deps.sh lo instala" % programa)
            sys.exit(SALTAR)


def vobject():
    try:
        import vobject as modulo
    except ImportError:
        print("SKIP: falta python3-vobject; scripts/install-deps.sh lo instala")
        sys.exit(SALTAR)
    return modulo


def registros_de(directorio):
    with open(os.path.join(directorio, "personas.dat"), "rb") as archivo:
        contenido = archivo.read().decode("cp1252")
    registros = []
    for texto in contenido.split("\r\n")[:-1]:
        registros.append(tuple(v.rstrip(" ") for v in texto[1:-1].split('","')))
    return registros


def comparar(obtenido, esperado, que):
    if obtenido != esperado:
        falla("%s:\n  obtenido %r\n  esperado %r" % (que, obtenido, esperado))


def exportar_vdir(programa, trabajo, registros=REGISTROS):
    with open(os.path.join(trabajo, "personas.dat"), "wb") as archivo:
        archivo.write(datos(registros))
    tulmira(programa, trabajo, "--exportar-vdir", "vdir")
    return os.path.join(trabajo, "vdir")


def entorno_khard(trabajo, nombre, libreta):
    """An environment in which khard knows one address book, `libreta`, and nothing else."""
    configuracion = os.path.join(trabajo, "xdg")
    os.makedirs(os.path.join(configuracion, "khard"))
    with open(os.path.join(configuracion, "khard", "khard.conf"), "w") as archivo:
        archivo.write("[addressbooks]\n[[%s]]\npath = %s\n[general]\n"
                      "editor = /bin/false\nmerge_editor = /bin/false\n" % (nombre, libreta))
    return dict(os.environ, XDG_CONFIG_HOME=configuracion, LC_ALL="C.UTF-8")


def prueba_khard_lista(programa, trabajo):
    """khard, pointed at an exported vdir, lists every contact with its name, phone and e-mail."""
    necesita("khard")
    vdir = exportar_vdir(programa, trabajo)
    entorno = entorno_khard(trabajo, "tulmira", vdir)

    def khard(*argumentos):
        resultado = subprocess.run(["khard", *argumentos], capture_output=True, env=entorno,
                                   text=True, timeout=60)
        if resultado.returncode != 0:
            falla("khard %s: %s" % (" ".join(argumentos), resultado.stderr))
        # Its parsable lines have tabs; "searching for ..." has none.
        return sorted(tuple(l.split("\t")[:2]) for l in resultado.stdout.splitlines() if "\t" in l)

    def nombre(r):
        return " ".join(v for v in (r[1], r[0]) if v)

    comparar(sorted(n for _, n in khard("list", "--parsable")),
             sorted(nombre(r) for r in REGISTROS),
             "los nombres que lista khard")
    comparar(khard("phone", "--parsable"), sorted((r[3], nombre(r)) for r in REGISTROS if r[3]),
             "los teléfonos que lista khard")
    comparar(khard("email", "--parsable"), sorted((r[4], nombre(r)) for r in REGISTROS if r[4]),
             "los correos que lista khard")


def prueba_vobject_lee(programa, trabajo):
    """Every exported card parses with vobject, 3.0 and 4.0, to the record's values."""
    modulo = vobject()
    with open(os.path.join(trabajo, "personas.dat"), "wb") as archivo:
        archivo.write(datos())
    for version in ("3.0", "4.0"):
        salida = tulmira(programa, trabajo, "--exportar-vcard", "-", "--version-vcard",
                         version).stdout.decode("utf-8")
        tarjetas = list(modulo.readComponents(salida, validate=True))
        comparar(len(tarjetas), len(REGISTROS), "tarjetas %s que lee vobject" % version)
        uids = set()
        for tarjeta, registro in zip(tarjetas, REGISTROS):
            apellido, nombre, direccion, telefono, correo = registro
            comparar(tarjeta.version.value, version, "VERSION")
            comparar((tarjeta.n.value.family, tarjeta.n.value.given), (apellido, nombre), "N")
            comparar(tarjeta.fn.value, " ".join(v for v in (nombre, apellido) if v), "FN")
            leidos = {}
            for propiedad in ("adr", "tel", "email"):
                lista = tarjeta.contents.get(propiedad, [])
                comparar(len(lista), 0 if not registro[("adr", "tel", "email").index(
                    propiedad) + 2] else 1, propiedad.upper() + " de " + repr(registro))
                leidos[propiedad] = lista[0].value if lista else None
            comparar(leidos["adr"].street if leidos["adr"] else "", direccion, "ADR")
            comparar(leidos["tel"] or "", telefono, "TEL")
            comparar(leidos["email"] or "", correo, "EMAIL")
            comparar(tarjeta.prodid.value.startswith("-//Tulmira//"), True, "PRODID")
            uid = tarjeta.uid.value
            comparar(uid.startswith("urn:uuid:"), version == "4.0", "UID " + uid)
            uids.add(uid)
        comparar(len(uids), len(REGISTROS), "UID distintos")


def prueba_khard_escribe(programa, trabajo):
    """Cards that khard writes (khard new from a YAML template) import with the right fields."""
    necesita("khard")
    libreta = os.path.join(trabajo, "khard")
    os.makedirs(libreta)
    entorno = entorno_khard(trabajo, "nueva", libreta)
    plantillas = [
        ("3.0", "First name : Íñigo\nAdditional : José\nLast name  : Martínez de la Torre\n"
                "Phone :\n    home : 91 555 00 00\n    cell : +34 600 123 456\n"
                "Email :\n    work : inigo@example.org\n"
                "Address :\n    home :\n        Street : Calle del Pez, 3\n"
                "        Code : 28004\n        City : Madrid\n"),
        # khard writes a 4.0 phone as a tel: URI.
        ("4.0", "First name : Zoë\nLast name  : Ñúñez\nPhone :\n    cell : +34 600 123 456\n"
                "Email :\n    home : zoe@example.org\n"),
        ("3.0", "Organisation : Cerrajería Díaz\nPhone :\n    work : 912 345 678\n"),
    ]
    for version, plantilla in plantillas:
        resultado = subprocess.run(["khard", "new", "--vcard-version", version, "-a", "nueva"],
                                   input=plantilla, capture_output=True, text=True, env=entorno,
                                   timeout=60)
        if resultado.returncode != 0:
            falla("khard new: " + resultado.stderr)
    destino = os.path.join(trabajo, "importado")
    os.makedirs(destino)
    salida = tulmira(programa, destino, "--importar-vdir", libreta).stdout.decode()
    comparar(salida, "Se importaron 3 contactos.\n", "el resumen")
    comparar(registros_de(destino), [
        ("Cerrajería Díaz", "", "", "912 345 678", ""),
        ("Martínez de la Torre", "Íñigo José", "Calle del Pez, 3", "91 555 00 00",
         "inigo@example.org"),
        ("Ñúñez", "Zoë", "", "+34 600 123 456", "zoe@example.org"),
    ], "lo importado de khard")


def prueba_vobject_escribe(programa, trabajo):
    """Cards that vobject serializes import with the right fields, the preferred ones chosen."""
    modulo = vobject()
    texto = ""
    tarjeta = modulo.vCard()
    tarjeta.add("n").value = modulo.vcard.Name(family=["García", "Lorca"], given="Federico",
                                               additional="del Sagrado Corazón")
    tarjeta.add("fn").value = "Federico García Lorca"
    for valor, tipos in (("958 000 001", ["home"]), ("600 000 002", ["cell", "pref"])):
        tel = tarjeta.add("tel")
        tel.value = valor
        tel.type_paramlist = tipos
    tarjeta.add("email").value = "federico@example.org"
    tarjeta.add("adr").value = modulo.vcard.Address(street="Acera del Casino; 2", city="Granada")
    tarjeta.add("note").value = "Una nota larga, que no se importa, " * 5
    texto += tarjeta.serialize()
    otra = modulo.vCard()
    otra.add("n").value = modulo.vcard.Name(family="", given="")
    otra.add("fn").value = "Solo «FN»"
    otra.add("email").value = "solo@example.org"
    texto += otra.serialize()
    destino = os.path.join(trabajo, "importado")
    os.makedirs(destino)
    salida = tulmira(programa, destino, "--importar-vcard", "-", entrada=texto.encode("utf-8"))
    comparar(salida.stdout.decode(), "Se importaron 2 contactos.\n", "el resumen")
    comparar(salida.stderr.decode(), "Tarjeta 1 de «entrada estándar» (Federico García Lorca): "
             "el nombre queda recortado a 20 caracteres.\n", "los avisos")
    comparar(registros_de(destino), [
        ("García Lorca", "Federico del Sagrado", "Acera del Casino; 2", "600 000 002",
         "federico@example.org"),
        ("Solo «FN»", "", "", "", "solo@example.org"),
    ], "lo importado de vobject")


def prueba_ida_y_vuelta(programa, trabajo):
    """Export, then import into an empty directory: personas.dat back byte for byte, through a
    file in each version, standard input and a vdir."""
    original = datos()
    with open(os.path.join(trabajo, "personas.dat"), "wb") as archivo:
        archivo.write(original)
    maneras = []
    for version in ("3.0", "4.0"):
        tulmira(programa, trabajo, "--exportar-vcard", "v%s.vcf" % version, "--version-vcard",
                version)
        maneras.append(("--importar-vcard", os.path.join(trabajo, "v%s.vcf" % version)))
    tulmira(programa, trabajo, "--exportar-vdir", "vdir")
    maneras.append(("--importar-vdir", os.path.join(trabajo, "vdir")))
    for opcion, fuente in maneras:
        destino = tempfile.mkdtemp(dir=trabajo)
        tulmira(programa, destino, opcion, fuente)
        with open(os.path.join(destino, "personas.dat"), "rb") as archivo:
            comparar(archivo.read(), original, "personas.dat tras " + fuente)


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def prueba_radicale(programa, trabajo):
    """An exported vdir pushed with vdirsyncer to a real CardDAV server (Radicale), read back with
    a second vdirsyncer pair into a fresh vdir and imported: the same records."""
    necesita("radicale", "vdirsyncer")
    puerto = puerto_libre()
    almacen = os.path.join(trabajo, "radicale")
    with open(os.path.join(trabajo, "radicale.conf"), "w") as archivo:
        archivo.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = none\n"
                      "[storage]\nfilesystem_folder = %s\n[logging]\nlevel = warning\n"
                      % (puerto, almacen))
    servidor = subprocess.Popen(["radicale", "--config", os.path.join(trabajo, "radicale.conf")],
                                stdout=subprocess.DEVNULL, stderr=open(
                                    os.path.join(trabajo, "radicale.log"), "w"))
    try:
        limite = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", puerto), timeout=1).close()
                break
            except OSError:
                if servidor.poll() is not None or time.monotonic() > limite:
                    falla("Radicale no arrancó: " + open(
                        os.path.join(trabajo, "radicale.log")).read())
                time.sleep(0.1)
        # The address book, made as a CardDAV client makes one: an extended MKCOL.
        conexion = http.client.HTTPConnection("127.0.0.1", puerto, timeout=30)
        conexion.request("MKCOL", "/tulmira/contactos/", body=(
            '<?xml version="1.0" encoding="utf-8"?>'
            '<mkcol xmlns="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><set><prop>'
            '<resourcetype><collection/><CR:addressbook/></resourcetype>'
            '<displayname>Tulmira</displayname></prop></set></mkcol>'),
            headers={"Authorization": "Basic dHVsbWlyYTp4", "Content-Type": "application/xml"})
        respuesta = conexion.getresponse()
        if respuesta.status != 201:
            falla("MKCOL: %d %s" % (respuesta.status, respuesta.read()))
        conexion.close()

        vdir = exportar_vdir(programa, trabajo)
        copia = os.path.join(trabajo, "copia")
        os.makedirs(copia)
        url = "http://127.0.0.1:%d/tulmira/contactos/" % puerto
        configuracion = os.path.join(trabajo, "vdirsyncer.conf")
        with open(configuracion, "w") as archivo:
            archivo.write(CONFIGURACION_VDIRSYNCER % {
                "estado": os.path.join(trabajo, "estado"), "vdir": vdir, "copia": copia,
                "url": url})

        def vdirsyncer(*argumentos):
            resultado = subprocess.run(["vdirsyncer", "-c", configuracion, *argumentos],
                                       input="y\n" * 10, capture_output=True, text=True,
                                       timeout=120)
            if resultado.returncode != 0:
                falla("vdirsyncer %s: %s%s" % (" ".join(argumentos), resultado.stdout,
                                               resultado.stderr))

        vdirsyncer("discover")
        vdirsyncer("sync", "subir")
        vdirsyncer("sync", "bajar")
        comparar(len([n for n in os.listdir(copia) if n.endswith(".vcf")]), len(REGISTROS),
                 "tarjetas bajadas del servidor")
        destino = os.path.join(trabajo, "importado")
        os.makedirs(destino)
        tulmira(programa, destino, "--importar-vdir", copia)
        with open(os.path.join(destino, "personas.dat"), "rb") as archivo:
            comparar(archivo.read(), datos(), "personas.dat tras el servidor")
    finally:
        servidor.terminate()
        try:
            servidor.wait(timeout=10)
        except subprocess.TimeoutExpired:
            servidor.kill()
            servidor.wait()


# As the README shows it, with the test's own paths and port.
CONFIGURACION_VDIRSYNCER = """\
[general]
status_path = "%(estado)s"

[pair subir]
a = "tulmira"
b = "servidor"
collections = null
conflict_resolution = "a wins"

[storage tulmira]
type = "filesystem"
path = "%(vdir)s"
fileext = ".vcf"

[storage servidor]
type = "carddav"
url = "%(url)s"
username = "tulmira"
password = "x"

[pair bajar]
a = "servidor"
b = "copia"
collections = null

[storage copia]
type = "filesystem"
path = "%(copia)s"
fileext = ".vcf"
"""

PRUEBAS = {
    "khard_lista": prueba_khard_lista,
    "vobject_lee": prueba_vobject_lee,
    "khard_escribe": prueba_khard_escribe,
    "vobject_escribe": prueba_vobject_escribe,
    "ida_y_vuelta": prueba_ida_y_vuelta,
    "radicale": prueba_radicale,
}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in PRUEBAS:
        sys.exit("uso: programas_reales.py TULMIRA {%s}" % ",".join(PRUEBAS))
    with tempfile.TemporaryDirectory() as directorio:
        PRUEBAS[sys.argv[2]](os.path.abspath(sys.argv[1]), directorio)
    print("OK")
