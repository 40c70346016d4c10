// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "filtro_caracteres.h"

#include <algorithm>

#include "cp1252.h"

namespace tulmira {

QString QuitarRechazados(QStringView texto, int* posicion) {
    QString admitido;
    admitido.reserve(texto.size());
    const int cursor = posicion ? *posicion : 0;
    qsizetype i = 0;
    while (i < texto.size()) {
        // A character outside the BMP takes two code units; both go or stay together.
        const bool par = texto.at(i).isHighSurrogate() && i + 1 < texto.size() &&
                         texto.at(i + 1).isLowSurrogate();
        const qsizetype largo = par ? 2 : 1;
        const char32_t caracter =
            par ? QChar::surrogateToUcs4(texto.at(i), texto.at(i + 1)) : texto.at(i).unicode();
        if (CaracterAdmitido(caracter)) {
            admitido += texto.mid(i, largo);
        } else if (posicion && i < cursor) {
            *posicion -= static_cast<int>(std::min<qsizetype>(largo, cursor - i));
        }
        i += largo;
    }
    return admitido;
}

QValidator::State FiltroCaracteres::validate(QString& entrada, int& posicion) const {
    entrada = QuitarRechazados(entrada, &posicion);
    return Acceptable;
}

}  // namespace tulmira
