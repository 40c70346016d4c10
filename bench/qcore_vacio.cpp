// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The least a Qt command-line program does: start a QCoreApplication, print a line and end. The
// baseline for the start-up of `tulmira --exportar-vcard -` (bench/arranque.sh).
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const QCoreApplication aplicacion(argc, argv);
    std::puts("BEGIN:VCARD");
    return 0;
}
