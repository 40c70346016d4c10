// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// Build-time tool: escalar_icono ENTRADA FACTOR SALIDA.png writes the image ENTRADA scaled up by
// a whole FACTOR, each pixel becoming a FACTOR × FACTOR block, so pixel art stays sharp.

#include <cstdio>

#include <QImage>
#include <QString>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("Uso: escalar_icono ENTRADA FACTOR SALIDA.png\n", stderr);
        return 2;
    }
    const QString entrada = QString::fromLocal8Bit(argv[1]);
    const QString salida = QString::fromLocal8Bit(argv[3]);
    bool esNumero = false;
    const int factor = QString::fromLocal8Bit(argv[2]).toInt(&esNumero);
    if (!esNumero || factor < 1 || factor > 64) {
        std::fprintf(stderr, "escalar_icono: el factor «%s» no es un entero de 1 a 64.\n", argv[2]);
        return 2;
    }
    const QImage origen = QImage(entrada).convertToFormat(QImage::Format_ARGB32);
    if (origen.isNull()) {
        std::fprintf(stderr, "escalar_icono: no se pudo leer la imagen «%s».\n", argv[1]);
        return 1;
    }

    QImage escalada(origen.size() * factor, QImage::Format_ARGB32);
    for (int y = 0; y < escalada.height(); ++y) {
        for (int x = 0; x < escalada.width(); ++x) {
            escalada.setPixel(x, y, origen.pixel(x / factor, y / factor));
        }
    }
    if (!escalada.save(salida, "PNG")) {
        std::fprintf(stderr, "escalar_icono: no se pudo escribir «%s».\n", argv[3]);
        return 1;
    }
    return 0;
}
