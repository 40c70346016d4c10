// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

#include <QWidget>

#include "persona.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tulmira {

class BotonAjustado;
class ListaDesplegable;

// Where the help line at the bottom of the window sends the user.
inline constexpr char kDireccionAyuda[] = "https://tulmira.github.io/ayuda";

// The one window. Its controls are the only state kept between events; each handler opens the
// files it needs and closes them before it returns.
class frmPersonas : public QWidget {
    Q_OBJECT

public:
    explicit frmPersonas(QWidget* padre = nullptr);

    // The handlers. Those that run one another let a storage error or a refusal pass, so a
    // chain stops at the failing step; only the connections to user actions catch.
    void Form_Load();
    void cmdLimpiar_Click();
    void cmdAltas_Click();
    void cmdVerlista_Click();
    void list1_Click();
    void cmdModificar_Click();
    void cmdBajas_Click();

private:
    void CrearControles();
    void OrdenarTabulacion();
    void ConectarEventos();

    // Runs a handler for a user action and reports whatever stopped it.
    void Ejecutar(void (frmPersonas::*manejador)());

    // Steps 1 to 4 of add, shared with modify: append the boxes' contact, then empty the boxes.
    void AgregarDesdeCajas();
    // Refuses an append that would leave more contacts in the file than the list can load.
    void ComprobarCapacidad();
    // Whether record k of the file is still, field by field, the record list entry k was loaded
    // from.
    bool ListaAlDia(int k);
    // Says the list no longer matches the file and loads it again.
    void RecargarListaDesactualizada(int k);

    std::array<QLineEdit*, kNumeroCampos> Text1{};
    BotonAjustado* cmdAltas = nullptr;
    BotonAjustado* cmdModificar = nullptr;
    BotonAjustado* cmdBajas = nullptr;
    BotonAjustado* cmdVerlista = nullptr;
    BotonAjustado* cmdLimpiar = nullptr;
    ListaDesplegable* list1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
};

}  // namespace tulmira
