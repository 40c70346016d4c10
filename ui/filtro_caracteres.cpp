#include "filtro_caracteres.h"

#include <QStringView>

#include <algorithm>

#include "cp1252.h"

namespace tulmira {

QValidator::State FiltroCaracteres::validate(QString& entrada, int& posicion) const {
    QString admitido;
    admitido.reserve(entrada.size());
    int nuevaPosicion = posicion;
    qsizetype i = 0;
    while (i < entrada.size()) {
        // A character outside the BMP takes two code units; both go or stay together.
        const bool par = entrada.at(i).isHighSurrogate() && i + 1 < entrada.size() &&
                         entrada.at(i + 1).isLowSurrogate();
        const qsizetype largo = par ? 2 : 1;
        const char32_t caracter = par ? QChar::surrogateToUcs4(entrada.at(i), entrada.at(i + 1))
                                      : entrada.at(i).unicode();
        if (CaracterAdmitido(caracter)) {
            admitido += QStringView(entrada).mid(i, largo);
        } else if (i < posicion) {
            nuevaPosicion -= static_cast<int>(std::min<qsizetype>(largo, posicion - i));
        }
        i += largo;
    }
    entrada = admitido;
    posicion = nuevaPosicion;
    return Acceptable;
}

}  // namespace tulmira
