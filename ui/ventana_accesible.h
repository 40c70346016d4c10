// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace tulmira {

// Shows frmPersonas to assistive technology as a frame named by its title; for a plain QWidget
// Qt reports a client area, which a screen reader calls a filler. Installing it again does nothing.
void InstalarVentanaAccesible();

}  // namespace tulmira
