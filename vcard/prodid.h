// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace tulmira {

// Every card Tulmira writes names it with this PRODID prefix, whatever its version.
inline constexpr std::string_view kPrefijoProdid = "-//Tulmira//";

// "-//Tulmira//Tulmira <version>//ES"
std::string Prodid(std::string_view versionPrograma);

bool EsProdidDeTulmira(std::u32string_view prodid);

// True when the stream holds exactly one well-formed card and Tulmira wrote it, as each file of
// a vdir export does; a file Tulmira did not write is never taken for one.
bool EsArchivoDeTulmira(std::istream& entrada, const std::string& archivo);

}  // namespace tulmira
