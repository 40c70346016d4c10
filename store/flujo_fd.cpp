// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/flujo_fd.h"

#include "store/error_almacen.h"
#include "store/posix.h"

namespace tulmira {

// Buffers stream reads and writes over a file descriptor. A read refills the buffer only once it
// is used up, and a negative descriptor reads as empty; a full buffer and a flush both write
// through Vaciar.
LecturaFd::int_type LecturaFd::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (m_fd < 0) {
        return traits_type::eof();
    }
    const std::size_t leido = LeerHasta(m_fd, m_buffer.data(), m_buffer.size(), m_archivo);
    if (leido == 0) {
        return traits_type::eof();
    }
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + leido);
    return traits_type::to_int_type(*gptr());
}

EscrituraFd::EscrituraFd(int fd, std::string archivo) : m_fd(fd), m_archivo(std::move(archivo)) {
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

void EscrituraFd::Vaciar() {
    const auto pendiente = static_cast<std::size_t>(pptr() - pbase());
    const int error = EscribirTodo(m_fd, pbase(), pendiente);
    // Reset before the error is thrown, so a later flush does not write the same bytes again.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    if (error != 0) {
        throw ErrorAlmacen::Sistema(m_archivo, error);
    }
}

EscrituraFd::int_type EscrituraFd::overflow(int_type c) {
    Vaciar();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // Returning `c` itself would report failure when it is eof, which here only asks for a flush.
    return traits_type::not_eof(c);
}

int EscrituraFd::sync() {
    Vaciar();
    return 0;
}

}  // namespace tulmira
