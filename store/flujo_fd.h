// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <streambuf>
#include <string>

namespace tulmira {

// Stream buffers over a descriptor they do not own. A system error is thrown as ErrorAlmacen
// naming `archivo`; a stream with badbit in exceptions() passes it on unchanged.
// Reading from no descriptor (-1), a missing file, gives nothing.
class LecturaFd : public std::streambuf {
public:
    LecturaFd(int fd, std::string archivo) : m_fd(fd), m_archivo(std::move(archivo)) {}

protected:
    int_type underflow() override;

private:
    int m_fd;
    std::string m_archivo;
    std::array<char, 8192> m_buffer{};
};

class EscrituraFd : public std::streambuf {
public:
    EscrituraFd(int fd, std::string archivo);

    // Writes out what is buffered; throws on failure.
    void Vaciar();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    int m_fd;
    std::string m_archivo;
    std::array<char, 8192> m_buffer{};
};

}  // namespace tulmira
