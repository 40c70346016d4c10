// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/transliteracion.h"

#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "store/cp1252.h"

namespace tulmira {

namespace {

// Rewrites text towards Windows-1252 with ICU. TransliterarALatin cuts out the runs that are
// neither in that code page nor Latin and sends them through both transliterators, while
// TransliterarLoQueFalta puts a whole text through the second one only. Both share one
// Transliterador, built on first use, whose mutex admits one thread at a time, and both return the
// text unchanged if it could not be built.
struct Intervalo {
    char32_t desde;
    char32_t hasta;
};

// Latin letters, the modifier letters beside them and the combining marks: the folding's share.
constexpr Intervalo kLatinoYMarcas[] = {
    {0x0100, 0x036F},  // Latin Extended-A and B, IPA, modifier letters, combining marks
    {0x1AB0, 0x1AFF}, {0x1D00, 0x1EFF}, {0x20D0, 0x20FF}, {0x2C60, 0x2C7F},
    {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06}, {0xFE20, 0xFE2F},
};

bool LatinoOMarca(char32_t caracter) {
    return std::any_of(std::begin(kLatinoYMarcas), std::end(kLatinoYMarcas),
                       [caracter](Intervalo intervalo) {
                           return caracter >= intervalo.desde && caracter <= intervalo.hasta;
                       });
}

bool CaracterATransliterar(char32_t caracter) {
    return !CodificarCp1252(caracter) && !LatinoOMarca(caracter);
}

// Marks alone, without the Latin letters LatinoOMarca also accepts: a mark may prolong a run, but
// a Latin letter has to end it.
bool MarcaCombinante(char32_t caracter) {
    return (caracter >= 0x0300 && caracter <= 0x036F) ||
           (caracter >= 0x1AB0 && caracter <= 0x1AFF) ||
           (caracter >= 0x1DC0 && caracter <= 0x1DFF) ||
           (caracter >= 0x20D0 && caracter <= 0x20FF) || (caracter >= 0xFE20 && caracter <= 0xFE2F);
}

// ICU's transliterators are not safe to share between threads, and building them loads rule
// tables, so one pair serves the whole process, one caller at a time.
class Transliterador {
public:
    // Ends with both pointers set or both null, so a partial failure counts as no transliterator
    // at all and Disponible tells the two outcomes apart.
    Transliterador() {
        UErrorCode estado = U_ZERO_ERROR;
        m_aLatin.reset(
            icu::Transliterator::createInstance("Any-Latin; NFC", UTRANS_FORWARD, estado));
        if (U_FAILURE(estado)) {
            m_aLatin.reset();
            return;
        }
        m_aAscii.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, estado));
        // Collects what the 256 bytes decode to, then complements the set. As a filter it keeps
        // Latin-ASCII off characters the code page already has: é stays é, while ł becomes l.
        auto fueraDeCp1252 = std::make_unique<icu::UnicodeSet>();
        for (int byte = 0; byte <= 0xFF; ++byte) {
            fueraDeCp1252->add(
                static_cast<UChar32>(DecodificarCp1252(static_cast<unsigned char>(byte))));
        }
        fueraDeCp1252->complement().freeze();
        if (U_FAILURE(estado) || m_aAscii == nullptr || fueraDeCp1252->isBogus()) {
            m_aLatin.reset();
            m_aAscii.reset();
            return;
        }
        // The transliterator takes ownership of the filter, hence the release.
        m_aAscii->adoptFilter(fueraDeCp1252.release());
    }

    bool Disponible() const { return m_aLatin != nullptr && m_aAscii != nullptr; }

    void Transliterar(std::u32string_view tramo, std::u32string& salida) {
        Aplicar(tramo, salida, true);
    }

    void SoloAscii(std::u32string_view tramo, std::u32string& salida) {
        Aplicar(tramo, salida, false);
    }

private:
    void Aplicar(std::u32string_view tramo, std::u32string& salida, bool aLatin) {
        icu::UnicodeString texto;
        for (const char32_t caracter : tramo) {
            texto.append(static_cast<UChar32>(caracter));
        }
        {
            // Covers only the ICU calls; the conversions before and after work on the caller's own
            // strings and need no lock.
            const std::lock_guard<std::mutex> cerrojo(m_mutex);
            if (aLatin) {
                m_aLatin->transliterate(texto);
            }
            m_aAscii->transliterate(texto);
        }
        // ICU holds UTF-16, so this steps by code point, not by unit: a character past U+FFFF
        // takes two units there and must come back as one char32_t.
        for (int32_t i = 0; i < texto.length(); i = texto.moveIndex32(i, 1)) {
            salida += static_cast<char32_t>(texto.char32At(i));
        }
    }

    std::mutex m_mutex;
    std::unique_ptr<icu::Transliterator> m_aLatin;
    std::unique_ptr<icu::Transliterator> m_aAscii;
};

Transliterador& TransliteradorDelProceso() {
    // C++ runs this initialisation once even if several threads arrive together, so the
    // constructor needs no lock.
    static Transliterador transliterador;
    return transliterador;
}

}  // namespace

bool NecesitaTransliteracion(std::u32string_view texto) {
    return std::any_of(texto.begin(), texto.end(), CaracterATransliterar);
}

std::u32string TransliterarALatin(std::u32string_view texto) {
    if (!NecesitaTransliteracion(texto)) {
        return std::u32string(texto);
    }
    // Fetched only after the test above, so a text with nothing to transliterate does not make
    // this function load ICU's rules.
    Transliterador& transliterador = TransliteradorDelProceso();
    if (!transliterador.Disponible()) {
        return std::u32string(texto);
    }
    std::u32string salida;
    salida.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        if (!CaracterATransliterar(texto[i])) {
            salida += texto[i++];
            continue;
        }
        const std::size_t inicio = i;
        // A mark prolongs a run but never starts one, so a letter reaches ICU together with its
        // marks. In "a", U+0438, U+0306, "b" the run is the middle two. The character at `inicio`
        // has already passed the test, so the run is never empty and the outer loop advances.
        while (i < texto.size() && (CaracterATransliterar(texto[i]) || MarcaCombinante(texto[i]))) {
            ++i;
        }
        transliterador.Transliterar(texto.substr(inicio, i - inicio), salida);
    }
    return salida;
}

std::u32string TransliterarLoQueFalta(std::u32string_view texto) {
    Transliterador& transliterador = TransliteradorDelProceso();
    if (std::all_of(texto.begin(), texto.end(),
                    [](char32_t c) { return CodificarCp1252(c).has_value(); }) ||
        !transliterador.Disponible()) {
        return std::u32string(texto);
    }
    std::u32string salida;
    salida.reserve(texto.size());
    // The whole text can go in at once because the filter, not a search for runs, protects what
    // Windows-1252 has.
    transliterador.SoloAscii(texto, salida);
    return salida;
}

}  // namespace tulmira
