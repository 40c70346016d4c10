// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>

namespace tulmira {

// Label6's font: Tahoma at 9.75 pt, or where it is not installed the family that fontconfig gives
// in its place with Debian's fonts, named directly. Needs a QGuiApplication.
QFont FuenteAyuda();

}  // namespace tulmira
