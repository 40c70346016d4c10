// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/filtro_caracteres.h"

#include "store/cp1252.h"

namespace tulmira {

namespace {

// A character outside the BMP takes two code units; both go or stay together.
qsizetype LargoCaracter(QStringView texto, qsizetype i) {
    return texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()
               ? 2
               : 1;
}

char32_t CaracterEn(QStringView texto, qsizetype i) {
    return LargoCaracter(texto, i) == 2 ? QChar::surrogateToUcs4(texto.at(i), texto.at(i + 1))
                                        : texto.at(i).unicode();
}

void AgregarAdmitidos(QString& destino, QStringView texto) {
    for (qsizetype i = 0; i < texto.size(); i += LargoCaracter(texto, i)) {
        if (CaracterAdmitido(CaracterEn(texto, i))) {
            destino += texto.mid(i, LargoCaracter(texto, i));
        }
    }
}

}  // namespace

QString QuitarRechazados(QStringView texto, int* posicion) {
    QString admitido;
    admitido.reserve(texto.size());
    const qsizetype cursor = posicion ? *posicion : 0;
    bool cursorPuesto = false;
    qsizetype i = 0;
    while (i < texto.size()) {
        if (posicion && !cursorPuesto && i >= cursor) {
            *posicion = static_cast<int>(admitido.size());
            cursorPuesto = true;
        }
        qsizetype fin = i + LargoCaracter(texto, i);
        while (fin < texto.size() && QChar::isMark(CaracterEn(texto, fin))) {
            fin += LargoCaracter(texto, fin);
        }
        const QStringView grupo = texto.sliced(i, fin - i);
        // Below U+0300 a lone character is already composed.
        if (grupo.size() == 1 && grupo.at(0).unicode() < 0x300) {
            AgregarAdmitidos(admitido, grupo);
        } else {
            const QString compuesto = grupo.toString().normalized(QString::NormalizationForm_C);
            // A composed letter that a field cannot hold leaves its base letter as typed.
            const bool admitidoCompuesto = CaracterAdmitido(CaracterEn(compuesto, 0));
            AgregarAdmitidos(admitido, admitidoCompuesto ? QStringView(compuesto) : grupo);
        }
        i = fin;
    }
    if (posicion && !cursorPuesto) {
        *posicion = static_cast<int>(admitido.size());
    }
    return admitido;
}

QValidator::State FiltroCaracteres::validate(QString& entrada, int& posicion) const {
    entrada = QuitarRechazados(entrada, &posicion);
    return Acceptable;
}

}  // namespace tulmira
