#pragma once

#include <QIcon>

namespace tulmira {

// The envelope at 16 × 16 and 32 × 32, for the window and the program.
QIcon IconoTulmira();

}  // namespace tulmira
