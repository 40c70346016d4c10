// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>

namespace tulmira {

// The envelope at 16 × 16 and 32 × 32, for the window and the program. Needs a QGuiApplication.
QIcon IconoTulmira();

}  // namespace tulmira
