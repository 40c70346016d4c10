// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/filtro_caracteres.h"

#include <string>

#include "store/composicion.h"
#include "store/cp1252.h"
#include "store/plegado.h"
#include "vcard/transliteracion.h"

namespace tulmira {

namespace {

// A character outside the BMP takes two code units; both go or stay together.
qsizetype LargoCaracter(QStringView texto, qsizetype i) {
    // The size is tested before i + 1 is read, so a high surrogate at the very end counts as one
    // unit, like any unpaired one.
    return texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()
               ? 2
               : 1;
}

char32_t CaracterEn(QStringView texto, qsizetype i) {
    return LargoCaracter(texto, i) == 2 ? QChar::surrogateToUcs4(texto.at(i), texto.at(i + 1))
                                        : texto.at(i).unicode();
}

// The group folded as an import folds it: a Latin letter the folding has no nearest letter for
// is written as ICU's Latin-ASCII writes it (Ĳ gives IJ); other scripts stay, to be dropped.
std::u32string Plegado(const std::u32string& grupo) {
    std::u32string plegado = PlegarGrupo(grupo);
    if (!NecesitaTransliteracion(plegado)) {
        plegado = TransliterarLoQueFalta(plegado);
    }
    return plegado;
}

}  // namespace

QString QuitarRechazados(QStringView texto, int* posicion) {
    QString admitido;
    admitido.reserve(texto.size());
    const qsizetype cursor = posicion ? *posicion : 0;
    bool cursorPuesto = false;
    std::u32string grupo;
    qsizetype i = 0;
    while (i < texto.size()) {
        if (posicion && !cursorPuesto && i >= cursor) {
            *posicion = static_cast<int>(admitido.size());
            cursorPuesto = true;
        }
        grupo.assign(1, CaracterEn(texto, i));
        qsizetype fin = i + LargoCaracter(texto, i);
        while (fin < texto.size() && Combinante(CaracterEn(texto, fin))) {
            grupo += CaracterEn(texto, fin);
            fin += LargoCaracter(texto, fin);
        }
        for (const char32_t caracter : Plegado(grupo)) {
            if (CaracterAdmitido(caracter)) {
                // Windows-1252 lies in the BMP: one code unit each.
                admitido += QChar(static_cast<char16_t>(caracter));
            }
        }
        i = fin;
    }
    if (posicion && !cursorPuesto) {
        *posicion = static_cast<int>(admitido.size());
    }
    return admitido;
}

QValidator::State FiltroCaracteres::validate(QString& entrada, int& posicion) const {
    // Repairs the input in place and accepts it; answering Invalid would make QLineEdit discard
    // the whole edit.
    entrada = QuitarRechazados(entrada, &posicion);
    return Acceptable;
}

}  // namespace tulmira
