// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <exception>
#include <string>

#include "store/error_almacen.h"

namespace tulmira {

// The message for a storage error: what went wrong and in which file.
std::string TextoError(const ErrorAlmacen& error);

// A summary of a change already made that `error` kept from its reader: the error, and that the
// change stands.
std::string TextoResumenPerdido(const ErrorAlmacen& error);

// The message for anything else that stopped a command: what `error` is, in Spanish (a system
// error's cause and file, no memory left), never its own English text; null for no exception of
// the standard library's.
std::string TextoErrorInesperado(const std::exception* error);

}  // namespace tulmira
