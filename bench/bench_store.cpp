// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The sort, the deletion and the append on a full table of 101 records, each beside a baseline
// that moves the same bytes with the same fsyncs and renames, so the ratio shows what the record
// handling costs; and the sort of a file already in order, which writes nothing, beside reading it.
// Each case runs twice, in a fresh directory on the disk (under $TULMIRA_BENCH_DIR, default the
// working directory), where fsync meets the disk the program would use, and on tmpfs (/dev/shm),
// where it costs next to nothing, so that the ratio there is the CPU's work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/directorio_bench.h"
#include "store/agregar.h"
#include "store/archivo_entrada.h"
#include "store/archivo_nuevo.h"
#include "store/borrar.h"
#include "store/formato_linea.h"
#include "store/ordenar.h"

namespace fs = std::filesystem;
using namespace tulmira;

namespace {

// Surnames in descending order, the sort's worst case: every comparison exchanges; or ascending.
std::string Registros(bool ascendente = false) {
    std::string bytes;
    for (int k = 0; k < kCapacidad; ++k) {
        const int i = ascendente ? k : kCapacidad - 1 - k;
        Persona p;
        std::u32string apellido = U"Apellido ";
        for (const char c : std::to_string(1000 + i)) {
            apellido += static_cast<char32_t>(c);
        }
        p.Apellido.Asignar(apellido);
        p.Nombre.Asignar(U"Nombre");
        p.Direccion.Asignar(U"Calle Mayor, 1");
        p.Telefono.Asignar(U"600 000 000");
        p.Email.Asignar(U"nombre@example.org");
        bytes += CodificarLinea(p);
    }
    return bytes;
}

const std::string& Contenido() {
    static const std::string contenido = Registros();
    return contenido;
}

const std::string& Ordenado() {
    static const std::string contenido = Registros(true);
    return contenido;
}

Persona Nuevo() {
    Persona p;
    p.Apellido.Asignar(U"Zurita");
    p.Telefono.Asignar(U"600 111 222");
    return p;
}

void Escribir(const fs::path& archivo, const std::string& bytes) {
    std::ofstream(archivo, std::ios::binary | std::ios::trunc) << bytes;
}

// Replaces `destino` with `bytes` exactly as the store's rewrites do, with the mode and owner of
// `modelo`; returns the new file.
Descriptor Reemplazar(const fs::path& destino, const fs::path& modelo, const std::string& bytes) {
    struct stat estado {};
    ::stat(modelo.c_str(), &estado);
    ArchivoNuevo nuevo(destino, destino.string(), &estado);
    nuevo.Flujo().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    nuevo.Confirmar();
    return nuevo.Releer();
}

std::string LeerDescriptor(Descriptor fd) {
    std::string bytes;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd.Fd(), buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string Leer(const fs::path& archivo) {
    return LeerDescriptor(Descriptor(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC)));
}

using Directorio = DirectorioBench;

void Preparar(benchmark::State& estado, const std::string& contenido = Contenido()) {
    estado.PauseTiming();
    Escribir(kArchivoDatos, contenido);
    estado.ResumeTiming();
}

void BM_OrdenarArchivo(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    for (auto _ : estado) {
        Preparar(estado);
        OrdenarArchivo(kArchivoDatos);
    }
}

void BM_ReescrituraBase(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    for (auto _ : estado) {
        Preparar(estado);
        Reemplazar(kArchivoDatos, kArchivoDatos, Leer(kArchivoDatos));
    }
}

// A list load's sort of a file already in order: read, sort, compare, no write.
void BM_OrdenarOrdenado(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    Escribir(kArchivoDatos, Ordenado());
    for (auto _ : estado) {
        OrdenarArchivo(kArchivoDatos);
    }
}

// What any list load must do at least: read every record of the file.
void BM_LecturaRegistros(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    Escribir(kArchivoDatos, Ordenado());
    for (auto _ : estado) {
        ArchivoEntrada entrada(kArchivoDatos);
        while (!entrada.Fin()) {
            benchmark::DoNotOptimize(entrada.Leer());
        }
    }
}

// The bytes alone, with read(2).
void BM_LecturaPlana(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    Escribir(kArchivoDatos, Ordenado());
    for (auto _ : estado) {
        benchmark::DoNotOptimize(Leer(kArchivoDatos));
    }
}

// An append to a file of 100 records, through its read-and-replace.
void BM_AgregarRegistro(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    const std::string cien = Contenido().substr(kLongitudLinea);
    for (auto _ : estado) {
        Preparar(estado, cien);
        AgregarRegistro(kArchivoDatos, Nuevo());
    }
}

void BM_AgregadoBase(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    const std::string cien = Contenido().substr(kLongitudLinea);
    const std::string linea = CodificarLinea(Nuevo());
    for (auto _ : estado) {
        Preparar(estado, cien);
        Reemplazar(kArchivoDatos, kArchivoDatos, Leer(kArchivoDatos) + linea);
    }
}

void BM_BorrarRegistro(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    for (auto _ : estado) {
        Preparar(estado);
        BorrarRegistro(kCapacidad / 2);
    }
}

void BM_BorradoBase(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    for (auto _ : estado) {
        Preparar(estado);
        Descriptor copia = Reemplazar(kArchivoTemporal, kArchivoDatos, Leer(kArchivoDatos));
        Reemplazar(kArchivoDatos, kArchivoDatos, LeerDescriptor(std::move(copia)));
    }
}

}  // namespace

// On the disk, where fsync shows, then on tmpfs, where the CPU's work does.
BENCHMARK_CAPTURE(BM_OrdenarArchivo, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReescrituraBase, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BorrarRegistro, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BorradoBase, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OrdenarOrdenado, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LecturaRegistros, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LecturaPlana, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AgregarRegistro, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AgregadoBase, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OrdenarArchivo, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReescrituraBase, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BorrarRegistro, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BorradoBase, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OrdenarOrdenado, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LecturaRegistros, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LecturaPlana, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AgregarRegistro, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AgregadoBase, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
