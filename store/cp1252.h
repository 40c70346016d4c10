#pragma once

#include <optional>

namespace tulmira {

// Windows-1252, all 256 bytes: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, so every byte of a file round-trips.
char32_t DecodificarCp1252(unsigned char byte);
std::optional<unsigned char> CodificarCp1252(char32_t caracter);

// The byte of a character a field can hold: representable in Windows-1252 and neither the double
// quote that delimits fields nor CR or LF, which end lines.
std::optional<unsigned char> CodificarParaCampo(char32_t caracter);
inline bool CaracterAdmitido(char32_t caracter) {
    return CodificarParaCampo(caracter).has_value();
}

}  // namespace tulmira
