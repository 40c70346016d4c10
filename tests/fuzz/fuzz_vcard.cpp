// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/oracle.h"

// Hands one fuzzer input to the round-trip oracle. A failure is printed and then aborts, since
// libFuzzer saves an input that crashes, not a message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string fallo =
        tulmira::ComprobarIdaYVuelta({reinterpret_cast<const char*>(datos), n});
    if (!fallo.empty()) {
        std::fprintf(stderr, "%s\n", fallo.c_str());
        std::abort();
    }
    return 0;
}
