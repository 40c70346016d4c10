#pragma once

#include <QString>

#include "store_error.h"

namespace tulmira {

// The Spanish message for a storage error: what went wrong and in which file.
QString TextoError(const ErrorAlmacen& error);

}  // namespace tulmira
