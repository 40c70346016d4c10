// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The export of 101 contacts to a vCard file and their import into an empty directory, each
// beside a baseline that reads its input and writes the same number of bytes through the same
// atomic replace (fsync, rename, fsync of the directory), so the ratio shows what the vCard work
// costs. Each case runs twice, in a fresh directory on the disk (under $TULMIRA_BENCH_DIR, default
// the working directory) and on tmpfs (/dev/shm), where fsync costs next to nothing, so that the
// ratio there is the CPU's work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include "bench/directorio_bench.h"
#include "store/archivo_nuevo.h"
#include "store/formato_linea.h"
#include "store/ordenar.h"
#include "vcard/exportar.h"
#include "vcard/importacion.h"

namespace fs = std::filesystem;
using namespace tulmira;

namespace {

// Contacts with every field used, accents included, in descending order: the import sorts them.
std::string Registros(int cuantos = kCapacidad) {
    std::string bytes;
    for (int k = cuantos - 1; k >= 0; --k) {
        Persona p;
        std::u32string numero;
        for (const char c : std::to_string(1000 + k)) {
            numero += static_cast<char32_t>(c);
        }
        p.Apellido.Asignar(U"Muñoz Ibáñez " + numero);
        p.Nombre.Asignar(U"José María");
        p.Direccion.Asignar(U"Calle Mayor, " + numero);
        p.Telefono.Asignar(U"+34 600 00" + numero);
        p.Email.Asignar(U"jose" + numero + U"@example.org");
        bytes += CodificarLinea(p);
    }
    return bytes;
}

void Escribir(const fs::path& archivo, const std::string& bytes) {
    std::ofstream(archivo, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Leer(const fs::path& archivo) {
    std::ifstream entrada(archivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

// A standard output that takes every byte at no cost, so that only the export's own work shows.
class SalidaNula : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char* /*datos*/, std::streamsize n) override { return n; }
};

// The baseline's write: `n` bytes of `bytes` in place of `destino`, as every write here goes.
void Reemplazar(const fs::path& destino, const std::string& bytes, std::size_t n) {
    ArchivoNuevo nuevo(destino, destino.string(), nullptr);
    nuevo.Flujo().write(bytes.data(), static_cast<std::streamsize>(std::min(n, bytes.size())));
    for (std::size_t hechos = bytes.size(); hechos < n; hechos += bytes.size()) {
        nuevo.Flujo().write(bytes.data(),
                            static_cast<std::streamsize>(std::min(bytes.size(), n - hechos)));
    }
    nuevo.Confirmar();
}

// A fresh directory holding the 101 records and their vCard export.
class Directorio : public DirectorioBench {
public:
    explicit Directorio(Soporte soporte) : DirectorioBench(soporte) {
        Escribir(kArchivoDatos, Registros());
        ExportarArchivo(kArchivoDatos, "contactos.vcf");
    }
};

void BM_ExportarVcard(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    for (auto _ : estado) {
        benchmark::DoNotOptimize(ExportarArchivo(kArchivoDatos, "salida.vcf"));
    }
}

void BM_ExportarBase(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    const std::size_t bytes = fs::file_size("contactos.vcf");
    for (auto _ : estado) {
        Reemplazar("salida.vcf", Leer(kArchivoDatos), bytes);
    }
}

// To a stream, as `--exportar-vcard -` writes: every line is checked before the first byte goes
// out. The argument is the number of records; past the capacity only an export reads them all.
void BM_ExportarFlujo(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    Escribir("grande.dat", Registros(static_cast<int>(estado.range(0))));
    SalidaNula nula;
    std::ostream salida(&nula);
    for (auto _ : estado) {
        benchmark::DoNotOptimize(ExportarFlujo("grande.dat", salida, "salida"));
    }
}

// Into an empty directory: read, map and plan the 101 cards, then add them sorted.
void BM_ImportarVcard(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    fs::create_directory("vacio");
    for (auto _ : estado) {
        estado.PauseTiming();
        fs::remove("vacio/personas.dat");
        estado.ResumeTiming();
        Importacion importacion("vacio/personas.dat");
        importacion.LeerArchivo("contactos.vcf");
        benchmark::DoNotOptimize(importacion.Escribir());
    }
}

void BM_ImportarBase(benchmark::State& estado, Soporte soporte) {
    Directorio directorio(soporte);
    fs::create_directory("vacio");
    const std::size_t bytes = fs::file_size(kArchivoDatos);
    for (auto _ : estado) {
        estado.PauseTiming();
        fs::remove("vacio/personas.dat");
        estado.ResumeTiming();
        Reemplazar("vacio/personas.dat", Leer("contactos.vcf"), bytes);
    }
}

}  // namespace

// On the disk, where fsync shows, then on tmpfs, where the CPU's work does.
BENCHMARK_CAPTURE(BM_ExportarVcard, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExportarBase, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExportarFlujo, disco, Soporte::Disco)
    ->Arg(kCapacidad)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ImportarVcard, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ImportarBase, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExportarVcard, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExportarBase, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExportarFlujo, tmpfs, Soporte::Tmpfs)
    ->Arg(kCapacidad)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ImportarVcard, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ImportarBase, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
