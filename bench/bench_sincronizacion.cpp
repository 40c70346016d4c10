// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The two-way sync of 101 contacts with a vdir: with nothing changed since the last sync, with
// every card changed on the phone's side (one of the five fields and a property Tulmira does not
// map), and with every record changed in Tulmira (every card edited in place), beside a baseline
// that reads personas.dat and every card of the directory, which any sync must do at least. Each
// runs on the disk, in a fresh directory under $TULMIRA_BENCH_DIR (default: the working
// directory), where fsync costs what it costs the program, and on tmpfs, where the CPU's work
// shows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/directorio_bench.h"
#include "store/archivos.h"
#include "store/formato_linea.h"
#include "store/ordenar.h"
#include "store/posix.h"
#include "vcard/sincronizacion.h"

namespace fs = std::filesystem;
using namespace tulmira;

namespace {

const fs::path kVdir = "contactos.vdir";
const fs::path kPlantilla = "plantilla";

std::u32string Numero(int k) {
    std::u32string numero;
    for (const char c : std::to_string(1000 + k)) {
        numero += static_cast<char32_t>(c);
    }
    return numero;
}

// Contacts with every field used, accents included.
std::string Registros() {
    std::string bytes;
    for (int k = 0; k < kCapacidad; ++k) {
        Persona p;
        p.Apellido.Asignar(U"Muñoz Ibáñez " + Numero(k));
        p.Nombre.Asignar(U"José María");
        p.Direccion.Asignar(U"Calle Mayor, " + Numero(k));
        p.Telefono.Asignar(U"+34 600 00" + Numero(k));
        p.Email.Asignar(U"jose" + Numero(k) + U"@example.org");
        bytes += CodificarLinea(p);
    }
    return bytes;
}

void Escribir(const fs::path& archivo, const std::string& bytes) {
    std::ofstream(archivo, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Leer(const fs::path& archivo) {
    std::string bytes;
    const Descriptor fd(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd.Fd(), buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// The card with the value of its first `propiedad` line replaced.
std::string CambiarValor(std::string tarjeta, std::string_view propiedad, std::string_view valor) {
    const std::size_t linea = tarjeta.find("\r\n" + std::string(propiedad)) + 2;
    const std::size_t dosPuntos = tarjeta.find(':', linea) + 1;
    tarjeta.replace(dosPuntos, tarjeta.find("\r\n", dosPuntos) - dosPuntos, valor);
    return tarjeta;
}

// What a phone leaves of a card: one of the five fields changed, taking turns, and a note added.
std::string CambiadaEnElTelefono(std::string tarjeta, int k) {
    const std::string n = std::to_string(1000 + k);
    switch (k % 5) {
        case 0:
            tarjeta = CambiarValor(tarjeta, "N:", "Ibáñez Muñoz " + n + ";José María;;;");
            tarjeta = CambiarValor(tarjeta, "FN:", "José María Ibáñez Muñoz " + n);
            break;
        case 1:
            tarjeta = CambiarValor(tarjeta, "N:", "Muñoz Ibáñez " + n + ";Josefa;;;");
            tarjeta = CambiarValor(tarjeta, "FN:", "Josefa Muñoz Ibáñez " + n);
            break;
        case 2:
            tarjeta = CambiarValor(tarjeta, "ADR", ";;Calle Menor\\, " + n + ";;;;");
            break;
        case 3:
            tarjeta = CambiarValor(tarjeta, "TEL", "+34 611 11" + n);
            break;
        default:
            tarjeta = CambiarValor(tarjeta, "EMAIL", "movil" + n + "@example.org");
            break;
    }
    const std::size_t fin = tarjeta.rfind("END:VCARD");
    return tarjeta.insert(fin, "NOTE:Añadida en el teléfono\r\n");
}

bool EsTarjeta(const fs::path& archivo) {
    return archivo.extension() == ".vcf" && !archivo.filename().string().starts_with('.');
}

int ContarTarjetas() {
    int tarjetas = 0;
    if (!fs::is_directory(kVdir)) {
        return tarjetas;
    }
    for (const fs::directory_entry& entrada : fs::directory_iterator(kVdir)) {
        tarjetas += EsTarjeta(entrada.path()) ? 1 : 0;
    }
    return tarjetas;
}

// A fresh directory holding the 101 records and the vdir of their first sync.
class Directorio : public DirectorioBench {
public:
    Directorio(benchmark::State& estado, Soporte soporte) : DirectorioBench(soporte) {
        Escribir(kArchivoDatos, Registros());
        SincronizarVdir(kArchivoDatos, kVdir);
        if (ContarTarjetas() != kCapacidad) {
            estado.SkipWithError("the first sync did not write a card for every record");
        }
    }
};

// Puts personas.dat and the vdir back as `kPlantilla` holds them.
void Restaurar() {
    fs::remove_all(kVdir);
    fs::copy(kPlantilla / kVdir, kVdir, fs::copy_options::recursive);
    fs::copy_file(kPlantilla / kArchivoDatos, kArchivoDatos, fs::copy_options::overwrite_existing);
}

void BM_SincronizarSinCambios(benchmark::State& estado, Soporte soporte) {
    const Directorio directorio(estado, soporte);
    for (auto _ : estado) {
        const ResultadoSincronizacion resultado = SincronizarVdir(kArchivoDatos, kVdir);
        if (resultado.Cambios()) {
            estado.SkipWithError("a sync with nothing changed wrote something");
            break;
        }
    }
}

// Keeps personas.dat and the vdir as they are now in `kPlantilla`, then times syncs that each
// start from them, checking that each changes all 101 of what `cambiados` counts.
void SincronizarDesdePlantilla(benchmark::State& estado,
                               std::size_t ResultadoSincronizacion::*cambiados, const char* fallo) {
    fs::create_directory(kPlantilla);
    fs::copy(kVdir, kPlantilla / kVdir, fs::copy_options::recursive);
    fs::copy_file(kArchivoDatos, kPlantilla / kArchivoDatos);
    for (auto _ : estado) {
        estado.PauseTiming();
        Restaurar();
        estado.ResumeTiming();
        const ResultadoSincronizacion resultado = SincronizarVdir(kArchivoDatos, kVdir);
        if (resultado.*cambiados != static_cast<std::size_t>(kCapacidad)) {
            estado.SkipWithError(fallo);
            break;
        }
    }
}

// Every card changed by the phone since the last sync: every record changes.
void BM_SincronizarTodoCambiado(benchmark::State& estado, Soporte soporte) {
    const Directorio directorio(estado, soporte);
    if (estado.error_occurred()) {
        return;
    }
    int k = 0;
    for (const fs::directory_entry& entrada : fs::directory_iterator(kVdir)) {
        if (EsTarjeta(entrada.path())) {
            Escribir(entrada.path(), CambiadaEnElTelefono(Leer(entrada.path()), k++));
        }
    }
    SincronizarDesdePlantilla(estado, &ResultadoSincronizacion::registrosCambiados,
                              "the sync did not change every record");
}

// Every record changed in Tulmira since the last sync: every card is edited in place.
void BM_SincronizarTodoCambiadoEnTulmira(benchmark::State& estado, Soporte soporte) {
    const Directorio directorio(estado, soporte);
    if (estado.error_occurred()) {
        return;
    }
    std::string registros = Leer(kArchivoDatos);
    for (std::size_t linea = 0; linea < registros.size(); linea += kLongitudLinea) {
        // The telephone's first digit after "+34 ": 6 becomes 7.
        registros[registros.find("+34 6", linea) + 4] = '7';
    }
    Escribir(kArchivoDatos, registros);
    SincronizarDesdePlantilla(estado, &ResultadoSincronizacion::tarjetasCambiadas,
                              "the sync did not change every card");
}

// What any sync must do at least: list the vdir, read personas.dat and every card.
void BM_LecturaBase(benchmark::State& estado, Soporte soporte) {
    const Directorio directorio(estado, soporte);
    for (auto _ : estado) {
        benchmark::DoNotOptimize(Leer(kArchivoDatos));
        for (const fs::directory_entry& entrada : fs::directory_iterator(kVdir)) {
            if (EsTarjeta(entrada.path())) {
                benchmark::DoNotOptimize(Leer(entrada.path()));
            }
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_LecturaBase, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SincronizarSinCambios, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SincronizarTodoCambiado, disco, Soporte::Disco)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SincronizarTodoCambiadoEnTulmira, disco, Soporte::Disco)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LecturaBase, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SincronizarSinCambios, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SincronizarTodoCambiado, tmpfs, Soporte::Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SincronizarTodoCambiadoEnTulmira, tmpfs, Soporte::Tmpfs)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
