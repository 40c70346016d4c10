// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/ventana_accesible.h"

#include <QAccessibleWidget>

#include "ui/frm_personas.h"

namespace tulmira {

namespace {

// Qt asks with the class name of each level of the object's hierarchy, most derived first.
QAccessibleInterface* FabricaVentana(const QString& clase, QObject* objeto) {
    auto* ventana = qobject_cast<frmPersonas*>(objeto);
    if (ventana == nullptr || clase != QLatin1String(frmPersonas::staticMetaObject.className())) {
        return nullptr;
    }
    return new QAccessibleWidget(ventana, QAccessible::Window);
}

}  // namespace

void InstalarVentanaAccesible() {
    QAccessible::installFactory(FabricaVentana);
}

}  // namespace tulmira
