// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "store/persona.h"
#include "vcard/lector.h"

namespace tulmira {

// The fields of a record, in the text boxes' order, that a change touches.
using CamposCambiados = std::bitset<kNumeroCampos>;

// `texto` with the card `tarjeta` (read from it) changed to give `p`'s values in `campos`, and
// nothing else: a surname or first name rewrites N (its other components kept) and FN; the
// address rewrites the street of the ADR the reader maps; phone and e-mail the TEL and EMAIL it
// maps, keeping their group, parameters and a tel: or mailto: form. A property that is missing is
// added before END, and one left with nothing is removed. Every other line, its bytes and its
// order, stays; a changed line ends as the card's lines end. Values are written trimmed, as an
// export writes them.
std::string EditarTarjeta(std::string_view texto, const TarjetaLeida& tarjeta, const Persona& p,
                          CamposCambiados campos);

// `texto` without the lines of `tarjeta`.
std::string QuitarTarjeta(std::string_view texto, const TarjetaLeida& tarjeta);

}  // namespace tulmira
