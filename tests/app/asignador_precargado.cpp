// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// An allocator of its own, for LD_PRELOAD: every block it hands out carries a mark just before
// it, and freeing a block without the mark, one that the C library's allocator gave, stops the
// program at once. A library that takes malloc from one allocator and free from the other is so
// caught at its first such free.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t n) noexcept;
void __libc_free(void* p) noexcept;
}

namespace {

constexpr std::uint64_t kMarca = 0x74756c6d69726121;
constexpr std::size_t kAlineacion = 16;

struct alignas(kAlineacion) Cabecera {
    std::uint64_t marca;
    std::size_t tamano;
    void* bloque;
};

Cabecera* CabeceraDe(void* p) {
    return static_cast<Cabecera*>(p) - 1;
}

void* Reservar(std::size_t alineacion, std::size_t n) {
    alineacion = alineacion < kAlineacion ? kAlineacion : alineacion;
    if (n > SIZE_MAX - sizeof(Cabecera) - alineacion) {
        errno = ENOMEM;
        return nullptr;
    }
    void* bloque = __libc_malloc(n + sizeof(Cabecera) + alineacion);
    if (bloque == nullptr) {
        return nullptr;
    }
    const std::uintptr_t inicio = reinterpret_cast<std::uintptr_t>(bloque) + sizeof(Cabecera);
    void* p = reinterpret_cast<void*>((inicio + alineacion - 1) / alineacion * alineacion);
    *CabeceraDe(p) = {kMarca, n, bloque};
    return p;
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] void* malloc(std::size_t n) noexcept {
    return Reservar(kAlineacion, n);
}

[[gnu::visibility("default")]] void free(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    Cabecera* cabecera = CabeceraDe(p);
    if (cabecera->marca != kMarca) {
        __builtin_trap();
    }
    cabecera->marca = 0;
    __libc_free(cabecera->bloque);
}

[[gnu::visibility("default")]] void* calloc(std::size_t cuantos, std::size_t n) noexcept {
    if (n != 0 && cuantos > SIZE_MAX / n) {
        errno = ENOMEM;
        return nullptr;
    }
    void* p = Reservar(kAlineacion, cuantos * n);
    if (p != nullptr) {
        std::memset(p, 0, cuantos * n);
    }
    return p;
}

[[gnu::visibility("default")]] void* realloc(void* anterior, std::size_t n) noexcept {
    if (anterior == nullptr) {
        return Reservar(kAlineacion, n);
    }
    if (n == 0) {
        free(anterior);
        return nullptr;
    }
    void* p = Reservar(kAlineacion, n);
    if (p != nullptr) {
        const std::size_t antes = CabeceraDe(anterior)->tamano;
        std::memcpy(p, anterior, antes < n ? antes : n);
        free(anterior);
    }
    return p;
}

[[gnu::visibility("default")]] void* reallocarray(void* anterior, std::size_t cuantos,
                                                  std::size_t n) noexcept {
    if (n != 0 && cuantos > SIZE_MAX / n) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(anterior, cuantos * n);
}

[[gnu::visibility("default")]] void* memalign(std::size_t alineacion, std::size_t n) noexcept {
    return Reservar(alineacion, n);
}

[[gnu::visibility("default")]] void* aligned_alloc(std::size_t alineacion, std::size_t n) noexcept {
    return Reservar(alineacion, n);
}

[[gnu::visibility("default")]] int posix_memalign(void** p, std::size_t alineacion,
                                                  std::size_t n) noexcept {
    *p = Reservar(alineacion, n);
    return *p == nullptr ? ENOMEM : 0;
}

[[gnu::visibility("default")]] void* valloc(std::size_t n) noexcept {
    return Reservar(4096, n);
}

[[gnu::visibility("default")]] void* pvalloc(std::size_t n) noexcept {
    return Reservar(4096, (n + 4095) / 4096 * 4096);
}

[[gnu::visibility("default")]] std::size_t malloc_usable_size(void* p) noexcept {
    return p == nullptr ? 0 : CabeceraDe(p)->tamano;
}

}  // extern "C"
