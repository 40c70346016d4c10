// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

namespace tulmira {

// Whether Qt, given these arguments and this environment, would find no display to open the
// window on, where it would print its own English and abort: then the message to give instead,
// UTF-8. Tries each platform as Qt chooses them (-platform, QT_QPA_PLATFORM, the session type,
// then xcb) the way its plugin connects: an X server through libxcb (-display or DISPLAY), a
// Wayland compositor through its socket. Other platforms (offscreen, vnc, ...) are left to Qt.
std::optional<std::string> SinPantalla(int argc, char** argv);

}  // namespace tulmira
