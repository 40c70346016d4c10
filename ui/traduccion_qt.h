// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace tulmira {

// Qt's own texts (the file dialogs, the text boxes' menu) in Spanish whatever the locale, as the
// window speaks; without Debian's qt6-translations-l10n they stay in English. Needs the
// application object; installing it again does nothing.
void InstalarTraduccionQt();

}  // namespace tulmira
