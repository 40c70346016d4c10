// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace tulmira {

// Reads `entrada` as a vCard stream, then exports every record it accepts, as 3.0 and as 4.0,
// and reads that back. Returns what went wrong, or an empty string: each record must come back
// equal with nothing to report (the empty record, only that it is empty), the export's lines must
// be folded whole at 75 octets, and every report text must be UTF-8 without controls.
std::string ComprobarIdaYVuelta(std::string_view entrada);

}  // namespace tulmira
