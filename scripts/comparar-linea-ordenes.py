#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs two builds of the program on the same command lines (every one and two of some 165
# arguments, 6000 of three to six drawn at random, some written out), each in a fresh copy of one
# fixture at the same path, with no display, under C.UTF-8, C and an ISO-8859-1 locale it builds,
# and compares standard output, standard error, exit status and the files left, byte for byte.
# A difference the first program also makes with itself is shown as noise. Usage:
#   scripts/comparar-linea-ordenes.py OLD/app/tulmira NEW/app/tulmira [WORK_DIR]
import hashlib, itertools, os, random, resource, shutil, subprocess, sys, tempfile, threading
from concurrent.futures import ThreadPoolExecutor

VIEJO, NUEVO = sys.argv[1], sys.argv[2]
BASE = sys.argv[3] if len(sys.argv) > 3 else '/dev/shm/comparar-tulmira'
shutil.rmtree(BASE, ignore_errors=True)
os.makedirs(BASE)

def linea(ap, nom=b'', tel=b''):
    c = lambda v, w: b'"' + v.ljust(w) + b'"'
    return c(ap, 25) + b',' + c(nom, 20) + b',' + c(b'', 20) + b',' + c(tel, 15) + b',' + c(b'', 25) + b'\r\n'

def tarjeta(ap, nom):
    return b'BEGIN:VCARD\r\nVERSION:3.0\r\nN:' + ap + b';' + nom + b';;;\r\nFN:' + nom + b' ' + ap + b'\r\nEND:VCARD\r\n'

fixture = os.path.join(BASE, 'fixture')
os.makedirs(os.path.join(fixture, 'd'))
def poner(nombre, datos):
    with open(os.path.join(fixture.encode(), nombre), 'wb') as f:
        f.write(datos)
poner(b'personas.dat', linea(b'Uno', b'Ana', b'600 111 222') + linea(b'Dos', b'Bea'))
poner(b'a.vcf', tarjeta(b'Tres', b'Carla'))
poner(b'b.vcf', tarjeta(b'Cuatro', b'Dora'))
poner(b'mal.vcf', b'BEGIN:VCARD\r\nVERSION:3.0\r\nfin\r\nEND:VCARD\r\n')
poner(b'd/x.vcf', tarjeta(b'Cinco', b'Eva'))
poner('é.vcf'.encode(), tarjeta(b'Seis', b'Fe'))
poner(b'\xe9.vcf', tarjeta(b'Siete', b'Gil'))
poner(b'\xef\xbb\xbfbom.vcf', tarjeta(b'Ocho', b'Hugo'))
poner(b'bom.vcf', tarjeta(b'Nueve', b'Ines'))
poner(b'\xc3\x83\xc2\xa9.vcf', tarjeta(b'Diez', b'Juan'))
os.symlink('falta', os.path.join(fixture, 'roto'))
entrada = os.path.join(BASE, 'entrada.vcf')
with open(entrada, 'wb') as f:
    f.write(tarjeta(b'Once', b'Kiko'))

# The ISO-8859-1 locale, built for this run as tests/app/test_codificacion_local.cpp does.
locpath = os.path.join(BASE, 'locales')
os.makedirs(locpath)
subprocess.run(['localedef', '-i', 'es_ES', '-f', 'ISO-8859-1', os.path.join(locpath, 'es_ES.ISO-8859-1')],
               check=True, capture_output=True)
LOCALES = {'C.UTF-8': {}, 'C': {}, 'es_ES.ISO-8859-1': {'LOCPATH': locpath}}

b = lambda s: s.encode() if isinstance(s, str) else s
OPCIONES = ['help', 'h', 'version', 'v', 'exportar-vcard', 'version-vcard', 'exportar-vdir',
            'importar-vcard', 'importar-vdir', 'sincronizar-vdir', 'platform', 'reverse',
            'widgetcount', 'session', 'display', 'style', 'name', 'geometry', 'stylesheet', 'qwindowtitle']
TOKENS = []
for o in OPCIONES:
    TOKENS += ['--' + o, '-' + o, '--' + o + '=', '-' + o + '=x']
TOKENS += ['--exportar-vcard=-', '--exportar-vcard=nuevo.vcf', '--exportar-vdir=d', '--importar-vcard=a.vcf',
           '--version-vcard=4.0', '--version-vcard=3.0', '--importar-vdir=d', '--sincronizar-vdir=d',
           '--help=sí', '-h=1', '-v=', '--reverse=1', '-platform=xcb', '--display=:97']
TOKENS += ['--x', '-x', '--desconocida', '-hx', '--helpx', '-vh', '--exportar', '-é', '--é', '--𝄞', '-𝄞',
           '-=', '--=', '--=x', '-=x', '--x=1', '--x=', '---', '---help', '--help--', '-\x1b[2J', '--a=b=c',
           '--', '-', '', ' ', '=', "--'x'", '-%1', '--%2']
TOKENS += ['a.vcf', 'b.vcf', 'mal.vcf', 'falta.vcf', 'd', 'd2', 'nuevo.vcf', 'nuevo', '3.0', '4.0', '2.1',
           'é.vcf', b'\xe9.vcf', b'\xef\xbb\xbfbom.vcf', b'\xef\xbb\xbf\xef\xbb\xbfbom.vcf', b'\xef\xbb\xbf--help',
           b'\xef\xbb\xbf', b'\xf1.vcf', b'\xed\xa0\x80', b'\xc0\x80', b'\xf4\x90\x80\x80', b'\xef\xbf\xbe.vcf',
           b'\xc3\x83\xc2\xa9.vcf', 'x\x1b[2J.vcf', 'roto', 'personas.dat', './-', '%1', b'\xf1%1', 'xcb',
           'wayland', ':97', 'fusion', '/dev/stdout', '/dev/null', '--exportar-vcard', "it's", '«»', 'ARCHIVO…']
TOKENS = [b(t) for t in TOKENS]

casos = [[]]
casos += [[t] for t in TOKENS]
casos += [[t, u] for t in TOKENS for u in TOKENS]
azar = random.Random(17)
for _ in range(6000):
    casos.append([azar.choice(TOKENS) for _ in range(azar.randint(3, 6))])
a_mano = [
    ['--exportar-vcard', '-', '--version-vcard', '4.0'], ['--exportar-vdir', 'd', '--version-vcard', '4.0', '--version-vcard', '4.0'],
    ['--importar-vcard', 'a.vcf', 'b.vcf', '-', 'mal.vcf'], ['--importar-vcard', '-', '-'], ['--importar-vcard=a.vcf', '--importar-vcard', 'b.vcf'],
    ['--sincronizar-vdir', 'd'], ['--sincronizar-vdir', 'nuevo'], ['--exportar-vdir', 'nuevo'], ['--importar-vdir', 'd', '--', 'x'],
    ['--exportar-vcard', 'nuevo.vcf', '-platform', 'xcb', '-style', 'fusion'], ['-platform', 'xcb', 'a.vcf', 'b.vcf'],
    ['-reverse', '-widgetcount', 'a.vcf'], ['--', '--help'], ['--', '-'], ['--', ''], ['-', '--'], ['a.vcf', '--', '--x'],
    ['--exportar-vcard', '--', '--x', '-x'], ['--importar-vdir', '-x', '--x'], ['--exportar-vcard', '-', '--', '-x'],
    ['-x', '-y', '--z=1', '--', '-w'], ['--help=1', '--version=2'], ['-style=', 'a.vcf'], ['--display'], ['-display', ':97', 'a.vcf'],
    ['--exportar-vcard', 'a', '--exportar-vcard', 'b', '--importar-vcard', 'c'], ['--version-vcard', '4.0'],
    ['--exportar-vcard', '-', '--version-vcard', ''], ['--exportar-vdir', '-'], ['--sincronizar-vdir', '-'], ['--importar-vdir', '-'],
    ['--exportar-vdir', 'roto'], ['--exportar-vdir', 'personas.dat'], ['--exportar-vcard', 'personas.dat'], ['--exportar-vcard', './personas.dat'],
    ['--exportar-vcard', 'n' * 245 + '.vcf'], ['--exportar-vcard', 'n' * 251 + '.vcf'], ['--importar-vcard', 'n' * 300],
    ['-h', '-x'], ['--version', '--help'], ['-v', '-h'], ['--exportar-vcard', '-', '--help'], ['--importar-vdir', 'd', '--version'],
    ['--exportar-vcard'] * 5, ['-'] * 4, [''] * 3, ['--importar-vcard', '', 'a.vcf'], ['--importar-vcard', 'a.vcf', ''],
    ['--exportar-vcard=', '--x'], ['--x', '--exportar-vcard='], ['-style'], ['-style', '--x'], ['-session'], ['-platform'],
]
casos += [[b(t) for t in c] for c in a_mano]

def ejecutar(binario, argumentos, locale, trabajo):
    shutil.rmtree(trabajo, ignore_errors=True)
    shutil.copytree(fixture, trabajo, symlinks=True)
    entorno = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'LANG', 'LANGUAGE', 'XDG_SESSION_TYPE')
               and not k.startswith('LC_')}
    entorno['LC_ALL'] = locale
    entorno.update(LOCALES[locale])
    def limites():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    with open(entrada, 'rb') as stdin:
        try:
            p = subprocess.run([binario.encode()] + argumentos, cwd=trabajo, env=entorno, stdin=stdin,
                               capture_output=True, timeout=30, preexec_fn=limites)
            r = (p.returncode, p.stdout, p.stderr)
        except subprocess.TimeoutExpired:
            r = ('timeout', b'', b'')
    archivos = []
    for raiz, dirs, ficheros in os.walk(trabajo.encode()):
        dirs.sort()
        for nombre in sorted(ficheros + [d for d in dirs]):
            ruta = os.path.join(raiz, nombre)
            rel = os.path.relpath(ruta, trabajo.encode())
            if os.path.islink(ruta) or os.path.isdir(ruta):
                archivos.append((rel, 'd/l'))
            elif nombre == b'.tulmira-estado':
                archivos.append((rel, 'estado'))
            else:
                with open(ruta, 'rb') as f:
                    archivos.append((rel, hashlib.sha1(f.read()).hexdigest()))
    return r + (tuple(archivos),)

def caso(indice):
    argumentos, locale = trabajos[indice]
    # One directory per thread, the same for both programs.
    trabajo = os.path.join(BASE, 'trabajo-%d' % threading.get_ident())
    # Alternating which runs first.
    primero, segundo = (VIEJO, NUEVO) if indice % 2 == 0 else (NUEVO, VIEJO)
    r1 = ejecutar(primero, argumentos, locale, trabajo)
    r2 = ejecutar(segundo, argumentos, locale, trabajo)
    viejo, nuevo = (r1, r2) if indice % 2 == 0 else (r2, r1)
    return indice, viejo, nuevo

trabajos = [(c, l) for l in LOCALES for c in casos]
# Mixed, so that any part of the run covers every locale and kind of case.
random.Random(3).shuffle(trabajos)
print('casos: %d líneas de órdenes x %d locales = %d' % (len(casos), len(LOCALES), len(trabajos)), flush=True)
distintos = 0
codigos = {}
with ThreadPoolExecutor(max_workers=int(os.environ.get('HILOS', '8'))) as hilos:
    hechos = 0
    for indice, viejo, nuevo in hilos.map(caso, range(len(trabajos)), chunksize=16):
        hechos += 1
        if hechos % 5000 == 0:
            print('hechos', hechos, 'distintos', distintos, flush=True)
        codigos[viejo[0]] = codigos.get(viejo[0], 0) + 1
        if viejo != nuevo:
            # The old program twice more: a difference it makes with itself is noise.
            otra = ejecutar(VIEJO, trabajos[indice][0], trabajos[indice][1], os.path.join(BASE, 'trabajo-otra'))
            ruido = otra != viejo
            distintos += 0 if ruido else 1
            print('RUIDO' if ruido else 'DISTINTO', trabajos[indice], '\n  viejo', viejo, '\n  nuevo', nuevo, flush=True)
print('estados de salida (viejo):', codigos)
print('distintos: %d de %d' % (distintos, len(trabajos)))
with open(os.path.join(BASE, 'casos.txt'), 'w') as f:
    for c, l in trabajos:
        f.write('LC_ALL=%s tulmira %s\n' % (l, ' '.join(repr(x)[1:] for x in c)))
sys.exit(1 if distintos else 0)
