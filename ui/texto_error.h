// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "store/error_almacen.h"

namespace tulmira {

// The Spanish message for a storage error: what went wrong and in which file.
QString TextoError(const ErrorAlmacen& error);

}  // namespace tulmira
