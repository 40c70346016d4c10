// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tulmira {

// The encoding of what the system gives and takes as bytes (file names, arguments, what a
// terminal shows): the codeset of the LC_CTYPE locale the program set. The C locale's ASCII
// says nothing of the bytes past it and is taken as UTF-8, which it is a part of.

// The UTF-8 text that bytes in the locale's encoding stand for; nothing if they are not valid in
// it.
std::optional<std::string> Utf8DesdeLocal(std::string_view bytes);

// The bytes of UTF-8 text in the locale's encoding; nothing if a character has none there.
std::optional<std::string> LocalDesdeUtf8(std::string_view utf8);

// UTF-8 text for a reader in the locale's encoding: a character it has no bytes for becomes its
// nearest there, or "?".
std::string TextoLocal(std::string_view utf8);

// A name from the system (bytes in the locale's encoding) as UTF-8 text safe to show, as
// TextoMostrable makes it: bytes the encoding cannot read become U+FFFD.
std::string NombreMostrable(std::string_view nombre,
                            std::size_t maximo = std::numeric_limits<std::size_t>::max());

}  // namespace tulmira
