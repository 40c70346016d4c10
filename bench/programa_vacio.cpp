// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The least a C++ command-line program does: print a line and end. The baseline for the start-up
// of `tulmira --exportar-vcard -` (bench/arranque.sh), which is built the same way and links the
// same standard library.
#include <cstdio>

int main() {
    std::puts("BEGIN:VCARD");
    return 0;
}
