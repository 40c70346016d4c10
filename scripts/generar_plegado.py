#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the table of store/plegado.cpp from this Python's unicodedata (Unicode 14, as Qt 6.4).
import unicodedata

# The marks that compose with a letter into one Windows-1252 has.
COMPONIBLES = {0x300, 0x301, 0x302, 0x303, 0x308, 0x30A, 0x30C, 0x327}
# Hungarian's double acute is folded to the diaeresis, as ő is written ö without it.
SUSTITUTAS = {0x30B: 0x308}
BLOQUES = [(0x00C0, 0x0100), (0x0100, 0x0250), (0x1E00, 0x1F00), (0x2C60, 0x2C80),
           (0xA720, 0xA800)]


def en_cp1252(c):
    try:
        c.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def compone(base, marca):
    compuesto = unicodedata.normalize("NFC", base + chr(marca))
    return len(compuesto) == 1 and en_cp1252(compuesto)


filas = []
for primero, fin in BLOQUES:
    for codigo in range(primero, fin):
        c = chr(codigo)
        if not unicodedata.name(c, "").startswith("LATIN"):
            continue
        d = unicodedata.normalize("NFD", c)
        if len(d) == 1:
            continue
        base = "s" if d[0] == "\u017F" else d[0]
        if not (en_cp1252(base) and base.isalpha()):
            continue
        marcas = [SUSTITUTAS.get(ord(m), ord(m)) for m in d[1:]]
        marca = next((m for m in marcas if m in COMPONIBLES and compone(base, m)), 0)
        filas.append((codigo, ord(base), marca))

print(f"constexpr std::array<Descomposicion, {len(filas)}> kDescomposiciones = {{{{")
for codigo, base, marca in filas:
    print(f"    {{0x{codigo:04X}, 0x{base:04X}, 0x{marca:04X}}},")
print("}};")
