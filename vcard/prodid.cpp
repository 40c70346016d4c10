// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/prodid.h"

#include "vcard/lector.h"

namespace tulmira {

// Builds the PRODID written into cards and recognises it again by its prefix alone. A stream
// passes only when its first card has no defect, bears that prefix and is the only one.
std::string Prodid(std::string_view versionPrograma) {
    return std::string(kPrefijoProdid).append("Tulmira ").append(versionPrograma).append("//ES");
}

bool EsProdidDeTulmira(std::u32string_view prodid) {
    if (prodid.size() < kPrefijoProdid.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kPrefijoProdid.size(); ++i) {
        if (prodid[i] != static_cast<char32_t>(kPrefijoProdid[i])) {
            return false;
        }
    }
    return true;
}

bool EsArchivoDeTulmira(std::istream& entrada, const std::string& archivo) {
    LectorVcard lector(entrada, archivo);
    const auto tarjeta = lector.Siguiente();
    if (!tarjeta || tarjeta->defecto != DefectoTarjeta::Ninguno ||
        !EsProdidDeTulmira(tarjeta->prodid)) {
        return false;
    }
    // Asking for one more card proves the first was alone; any card returned here, even a
    // defective one, gives false.
    return !lector.Siguiente().has_value();
}

}  // namespace tulmira
