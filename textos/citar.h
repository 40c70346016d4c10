// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace tulmira {

// A name or a value inside a sentence, between Spanish quotation marks: «texto».
std::string Citar(std::string_view texto);

}  // namespace tulmira
