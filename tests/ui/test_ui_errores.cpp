// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cerrno>
#include <filesystem>
#include <future>
#include <new>
#include <stdexcept>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "store/error_almacen.h"
#include "tests/ui/base_ventana.h"
#include "textos/texto_error.h"
#include "ui/mensajes.h"

using namespace tulmira;

class PruebaErrores : public BaseVentana {
    Q_OBJECT

private slots:
    void errores_data();
    void errores();
    void textoError_data();
    void textoError();
    void errorInesperado_data();
    void errorInesperado();
};

void PruebaErrores::errores_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("mensaje");

    const QString noEncontrado = QStringLiteral("No se encontró el archivo «personas.dat».");
    QTest::newRow("cargar sin archivo") << "borrar"
                                        << "cargar" << noEncontrado;
    QTest::newRow("elegir sin archivo") << "borrar"
                                        << "elegir" << noEncontrado;
    QTest::newRow("eliminar sin archivo") << "borrar"
                                          << "eliminar" << noEncontrado;
    // The list still shows Abad, but the emptied file has no first record to read, so choosing it
    // runs past the end.
    QTest::newRow("elegir en un archivo vacío")
        << "vaciar"
        << "elegir"
        << QStringLiteral("Se intentó leer más allá del final del archivo «personas.dat».");
    // The limit is 101 contacts, so 102 is the smallest file that goes over it.
    QTest::newRow("cargar más de 101")
        << "102 registros"
        << "cargar"
        << QStringLiteral(
               "Subíndice fuera del intervalo: el archivo «personas.dat» tiene más de "
               "101 contactos, y Tulmira muestra como máximo 101.");
    // The contact file has its own sentence for this case, unlike the general input/output wording
    // that textoError expects for EISDIR.
    QTest::newRow("agregar a un directorio")
        << "directorio"
        << "agregar" << QStringLiteral("«personas.dat» es un directorio, no un archivo.");
    QTest::newRow("cargar una línea mal formada")
        << "linea mal formada"
        << "cargar"
        << QStringLiteral(
               "La línea 2 del archivo «personas.dat» no tiene el formato esperado: "
               "tiene menos de cinco valores.");
}

// Each error stops the command with a message; what the list and the boxes showed stays.
void PruebaErrores::errores() {
    QFETCH(QString, cambio);
    QFETCH(QString, accion);
    QFETCH(QString, mensaje);
    Escribir(Lineas({"Abad", "Bravo"}));
    Pulsar("cmdVerlista");
    // Deleting needs a chosen contact, and it has to be chosen while the file is still readable.
    if (accion == QLatin1String("eliminar")) {
        Elegir(1);
    }
    // Unsaved text in the last box shows whether a failed command clears or reloads the boxes.
    QTest::keyClicks(Caja(4), QStringLiteral("Texto"));
    const QStringList cajas = Cajas();

    if (cambio == QLatin1String("borrar")) {
        QVERIFY(QFile::remove(QStringLiteral("personas.dat")));
    } else if (cambio == QLatin1String("vaciar")) {
        Escribir({});
    } else if (cambio == QLatin1String("102 registros")) {
        Escribir(Lineas(Numerados(102)));
    } else if (cambio == QLatin1String("directorio")) {
        QVERIFY(QFile::remove(QStringLiteral("personas.dat")));
        QVERIFY(QDir().mkdir(QStringLiteral("personas.dat")));
    } else if (cambio == QLatin1String("linea mal formada")) {
        Escribir(Linea("Abad") + "\"Bravo\",\"\"\r\n");
    }
    // Read after the change, so the later comparison shows only what the command itself did to the
    // file.
    const QByteArray antes = Archivo();

    if (accion == QLatin1String("cargar")) {
        Pulsar("cmdVerlista");
    } else if (accion == QLatin1String("elegir")) {
        Elegir(1);
    } else if (accion == QLatin1String("eliminar")) {
        Pulsar("cmdBajas");
    } else {
        // The one action left is adding.
        Pulsar("cmdAltas");
    }

    QCOMPARE(m_mensajes.size(), 1);
    QCOMPARE(m_mensajes.first().first, Gravedad::Error);
    QCOMPARE(m_mensajes.first().second, mensaje);
    QCOMPARE(Archivo(), antes);
    // The list keeps the two contacts loaded at the start, even when the file now holds 102 or is
    // gone.
    QCOMPARE(Entradas(), (QStringList{"Abad", "Bravo"}));
    QCOMPARE(Cajas(), cajas);
}

void PruebaErrores::textoError_data() {
    QTest::addColumn<int>("numeroError");
    QTest::addColumn<QString>("motivo");
    // Two different numbers share one reason, because the user sees the same thing in both cases:
    // permission denied.
    QTest::newRow("EACCES") << EACCES << "permiso denegado";
    QTest::newRow("EPERM") << EPERM << "permiso denegado";
    QTest::newRow("ENOSPC") << ENOSPC << "no queda espacio en el disco";
    QTest::newRow("EISDIR") << EISDIR << "es un directorio";
    QTest::newRow("EFBIG") << EFBIG << "el archivo es demasiado grande";
    QTest::newRow("EROFS") << EROFS << "sistema de archivos de solo lectura";
    QTest::newRow("EIO") << EIO << "error del dispositivo";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "el nombre es demasiado largo";
    QTest::newRow("ELOOP") << ELOOP << "demasiados enlaces simbólicos encadenados";
    QTest::newRow("ENOENT") << ENOENT << "no existe";
    // EHWPOISON is a Linux error number without a wording of its own here, so the text falls back
    // to the number.
    QTest::newRow("one of ours for none: its number")
        << EHWPOISON << QStringLiteral("error del sistema número %1").arg(EHWPOISON);
}

void PruebaErrores::textoError() {
    QFETCH(int, numeroError);
    QFETCH(QString, motivo);
    // The name passed to Sistema must appear in the message as given, here temp.tmp, followed by
    // the reason and a full stop.
    QCOMPARE(QString::fromStdString(TextoError(ErrorAlmacen::Sistema("temp.tmp", numeroError))),
             QStringLiteral("Error de entrada/salida en el archivo «temp.tmp»: %1.").arg(motivo));
}

void PruebaErrores::errorInesperado_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("sin memoria") << "bad_alloc"
                                 << "Error inesperado: no queda memoria.";
    QTest::newRow("de un archivo") << "filesystem_error"
                                   << QStringLiteral(
                                          "Error inesperado en el archivo «vdir/ñu.vcf»: "
                                          "permiso denegado.");
    QTest::newRow("del sistema") << "system_error"
                                 << "Error inesperado: error del dispositivo.";
    QTest::newRow("de otra categoría") << "system_error de otra categoría"
                                       << "Error inesperado.";
    QTest::newRow("con su texto en inglés") << "runtime_error"
                                            << "Error inesperado.";
}

// A failure the store does not name still gets a message in Spanish, never what() in English.
void PruebaErrores::errorInesperado() {
    QFETCH(QString, error);
    QFETCH(QString, mensaje);
    const auto texto = [](const std::exception& e) {
        return QString::fromStdString(TextoErrorInesperado(&e));
    };
    QString dado;
    if (error == "bad_alloc") {
        dado = texto(std::bad_alloc());
    } else if (error == "filesystem_error") {
        dado = texto(std::filesystem::filesystem_error(
            "cannot open", "vdir/ñu.vcf", std::error_code(EACCES, std::generic_category())));
    } else if (error == "system_error") {
        dado = texto(std::system_error(EIO, std::system_category(), "read failed"));
    } else if (error == "system_error de otra categoría") {
        dado = texto(std::system_error(std::make_error_code(std::future_errc::broken_promise)));
    } else {
        dado = texto(std::runtime_error("something broke"));
    }
    QCOMPARE(dado, mensaje);
}

int main(int argc, char* argv[]) {
    return EjecutarPrueba<PruebaErrores>(argc, argv);
}

#include "test_ui_errores.moc"
