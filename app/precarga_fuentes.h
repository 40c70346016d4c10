// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <thread>

namespace tulmira {

// The first time Qt asks for a font, fontconfig reads its configuration (dozens of XML files) and
// its caches, on the main thread, after the application object is made: a few milliseconds of
// the window's start. Started here, on a thread of its own, that reading overlaps the loading of
// Qt's platform plugin and the connection to the display instead. Esperar() joins it before the
// window asks for a font, so that Qt finds the configuration made and never makes a second one;
// the destructor joins too. Where no thread can be started, Qt reads it as it always would.
class PrecargaFuentes {
public:
    PrecargaFuentes();
    ~PrecargaFuentes();
    PrecargaFuentes(const PrecargaFuentes&) = delete;
    PrecargaFuentes& operator=(const PrecargaFuentes&) = delete;

    void Esperar();

private:
    std::thread m_hilo;
};

}  // namespace tulmira
