// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <streambuf>

// A stream buffer that accepts `capacidad` bytes and then fails, as a full disk would.
class FallaTras : public std::streambuf {
public:
    explicit FallaTras(std::size_t capacidad) : m_capacidad(capacidad) {}

protected:
    int_type overflow(int_type c) override {
        if (m_escritos == m_capacidad) {
            return traits_type::eof();
        }
        ++m_escritos;
        return traits_type::not_eof(c);
    }

private:
    std::size_t m_capacidad;
    std::size_t m_escritos = 0;
};
