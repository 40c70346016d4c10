// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/transliteracion.h"

// ICU's C API alone: its library is opened when first needed, never linked.
#define U_SHOW_CPLUSPLUS_API 0

#include <dlfcn.h>
#include <unicode/utrans.h>
#include <unicode/utypes.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>

#include "store/cp1252.h"
#include "vcard/utf16.h"

// A name as ICU's headers spell it once their macros are expanded: the functions carry the
// version (utrans_openU_72), and the library's soname its major number.
#define TULMIRA_CADENA(x) #x
#define TULMIRA_CADENA_EXPANDIDA(x) TULMIRA_CADENA(x)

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

// As ICU holds text. A code point beyond Unicode is dropped, as ICU drops it; a lone surrogate
// goes as it is.
std::u16string Utf16(std::u32string_view texto) {
    std::u16string utf16;
    utf16.reserve(texto.size());
    for (const char32_t caracter : texto) {
        if (caracter <= 0xFFFF) {
            utf16 += static_cast<char16_t>(caracter);
        } else if (caracter <= 0x10FFFF) {
            utf16 += static_cast<char16_t>(0xD7C0 + (caracter >> 10U));
            utf16 += static_cast<char16_t>(0xDC00 + (caracter & 0x3FFU));
        }
    }
    return utf16;
}

// Back from ICU's UTF-16, a lone surrogate as itself, as ICU reads it.
void AnadirUtf16(std::u16string_view utf16, std::u32string& salida) {
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        if (EsSustitutoAlto(utf16[i]) && i + 1 < utf16.size() && EsSustitutoBajo(utf16[i + 1])) {
            salida += UnirSustitutos(utf16[i], utf16[i + 1]);
            ++i;
        } else {
            salida += utf16[i];
        }
    }
}

// ICU's set of every character outside Windows-1252: the 256 it has, each escaped, negated.
std::u16string PatronFueraDeCp1252() {
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string patron = u"[^";
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const char32_t caracter = DecodificarCp1252(static_cast<unsigned char>(byte));
        patron += u"\\u";
        for (unsigned desplazamiento = 16; desplazamiento > 0; desplazamiento -= 4) {
            patron += kHex[(caracter >> (desplazamiento - 4)) & 0xFU];
        }
    }
    patron += u']';
    return patron;
}

// ICU's functions, looked up in its library under the names its headers give them.
struct Icu {
    decltype(&utrans_openU) abrir = nullptr;
    decltype(&utrans_setFilter) filtrar = nullptr;
    decltype(&utrans_transUChars) transliterar = nullptr;
    decltype(&utrans_close) cerrar = nullptr;

    bool Cargar() {
        // Transliteration lives in libicui18n, which brings ICU's common library and its data.
        // Bound whole on opening, so that a broken ICU fails here, not in the middle of a text.
        // Never closed once used: the transliterators keep their tables in it.
        void* biblioteca =
            ::dlopen("libicui18n.so." TULMIRA_CADENA_EXPANDIDA(U_ICU_VERSION_MAJOR_NUM),
                     RTLD_NOW | RTLD_LOCAL);
        if (biblioteca == nullptr) {
            return false;
        }
        Buscar(biblioteca, TULMIRA_CADENA_EXPANDIDA(utrans_openU), abrir);
        Buscar(biblioteca, TULMIRA_CADENA_EXPANDIDA(utrans_setFilter), filtrar);
        Buscar(biblioteca, TULMIRA_CADENA_EXPANDIDA(utrans_transUChars), transliterar);
        Buscar(biblioteca, TULMIRA_CADENA_EXPANDIDA(utrans_close), cerrar);
        if (abrir == nullptr || filtrar == nullptr || transliterar == nullptr ||
            cerrar == nullptr) {
            ::dlclose(biblioteca);
            return false;
        }
        return true;
    }

    template <typename Funcion>
    static void Buscar(void* biblioteca, const char* nombre, Funcion& funcion) {
        funcion = reinterpret_cast<Funcion>(::dlsym(biblioteca, nombre));
    }
};

// ICU's transliterators are not safe to share between threads, and building them loads rule
// tables, so one pair serves the whole process, one caller at a time.
class Transliterador {
public:
    Transliterador() {
        if (!m_icu.Cargar()) {
            return;
        }
        UParseError error{};
        UErrorCode estado = U_ZERO_ERROR;
        m_aLatin = m_icu.abrir(u"Any-Latin; NFC", -1, UTRANS_FORWARD, nullptr, -1, &error, &estado);
        if (U_FAILURE(estado)) {
            m_aLatin = nullptr;
            return;
        }
        m_aAscii = m_icu.abrir(u"Latin-ASCII", -1, UTRANS_FORWARD, nullptr, -1, &error, &estado);
        if (U_SUCCESS(estado)) {
            const std::u16string fueraDeCp1252 = PatronFueraDeCp1252();
            m_icu.filtrar(m_aAscii, fueraDeCp1252.data(),
                          static_cast<int32_t>(fueraDeCp1252.size()), &estado);
        }
        if (U_FAILURE(estado) || m_aAscii == nullptr) {
            Cerrar();
        }
    }

    Transliterador(const Transliterador&) = delete;
    Transliterador& operator=(const Transliterador&) = delete;

    ~Transliterador() { Cerrar(); }

    bool Disponible() const { return m_aLatin != nullptr && m_aAscii != nullptr; }

    void Transliterar(std::u32string_view tramo, std::u32string& salida) {
        Aplicar(tramo, salida, true);
    }

    void SoloAscii(std::u32string_view tramo, std::u32string& salida) {
        Aplicar(tramo, salida, false);
    }

private:
    void Aplicar(std::u32string_view tramo, std::u32string& salida, bool aLatin) {
        std::u16string texto = Utf16(tramo);
        {
            const std::lock_guard<std::mutex> cerrojo(m_mutex);
            if (aLatin) {
                Ejecutar(m_aLatin, texto);
            }
            Ejecutar(m_aAscii, texto);
        }
        AnadirUtf16(texto, salida);
    }

    // ICU writes the result over the text, in the room it is given; when that is too little it
    // says how much it needs, and the text is transliterated again in that much.
    void Ejecutar(UTransliterator* transliterador, std::u16string& texto) const {
        if (texto.size() > INT32_MAX) {
            return;
        }
        const std::u16string entrada = texto;
        const auto largoEntrada = static_cast<int32_t>(entrada.size());
        int32_t capacidad = largoEntrada < (INT32_MAX - 16) / 4 ? largoEntrada * 4 + 16 : INT32_MAX;
        for (;;) {
            texto = entrada;
            texto.resize(static_cast<std::size_t>(capacidad));
            int32_t largo = largoEntrada;
            int32_t limite = largoEntrada;
            UErrorCode estado = U_ZERO_ERROR;
            m_icu.transliterar(transliterador, texto.data(), &largo, capacidad, 0, &limite,
                               &estado);
            if (estado == U_BUFFER_OVERFLOW_ERROR && largo > capacidad) {
                capacidad = largo;
                continue;
            }
            if (U_FAILURE(estado)) {
                texto = entrada;
                return;
            }
            texto.resize(static_cast<std::size_t>(largo));
            return;
        }
    }

    void Cerrar() {
        if (m_aAscii != nullptr) {
            m_icu.cerrar(m_aAscii);
            m_aAscii = nullptr;
        }
        if (m_aLatin != nullptr) {
            m_icu.cerrar(m_aLatin);
            m_aLatin = nullptr;
        }
    }

    std::mutex m_mutex;
    Icu m_icu;
    UTransliterator* m_aLatin = nullptr;
    UTransliterator* m_aAscii = nullptr;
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
    // Tested first, so that ICU is opened only for a text that has such a character.
    if (std::all_of(texto.begin(), texto.end(),
                    [](char32_t c) { return CodificarCp1252(c).has_value(); })) {
        return std::u32string(texto);
    }
    Transliterador& transliterador = TransliteradorDelProceso();
    if (!transliterador.Disponible()) {
        return std::u32string(texto);
    }
    std::u32string salida;
    salida.reserve(texto.size());
    transliterador.SoloAscii(texto, salida);
    return salida;
}

}  // namespace tulmira
