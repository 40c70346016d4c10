// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's seventeen controls as stock Qt widgets, with the same texts and places, and no
// program behind them: no icon, no fonts of their own, no module. The baseline for opening the
// window (bench/apertura_ventana.sh).
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    const QApplication aplicacion(argc, argv);
    QWidget ventana;
    ventana.setWindowTitle(QStringLiteral("Tulmira"));
    ventana.setFixedSize(418, 369);
    for (const QRect& rect :
         {QRect(24, 32, 107, 28), QRect(24, 88, 105, 33), QRect(24, 144, 105, 33),
          QRect(24, 208, 105, 33), QRect(24, 272, 105, 33)}) {
        (new QLineEdit(&ventana))->setGeometry(rect);
    }
    int top = 40;
    for (const char* texto : {"Agregar contacto", "Modificar contacto", "Eliminar contacto",
                              "Cargar lista de contactos", "Limpiar"}) {
        (new QPushButton(QString::fromUtf8(texto), &ventana))->setGeometry(152, top, 105, 33);
        top += 40;
    }
    auto* lista = new QComboBox(&ventana);
    lista->setEditable(true);
    lista->setGeometry(296, 88, 97, 21);
    const std::pair<const char*, QRect> etiquetas[] = {
        {"Apellido:", {24, 16, 97, 17}},
        {"Nombre:", {24, 72, 105, 17}},
        {"Dirección:", {24, 128, 105, 17}},
        {"Teléfono", {24, 184, 97, 17}},
        {"E-mail", {24, 248, 97, 17}},
        {"Para obtener ayuda, visite https://tulmira.github.io/ayuda", {0, 336, 417, 25}},
    };
    for (const auto& [texto, rect] : etiquetas) {
        (new QLabel(QString::fromUtf8(texto), &ventana))->setGeometry(rect);
    }
    ventana.show();
    return QApplication::exec();
}
