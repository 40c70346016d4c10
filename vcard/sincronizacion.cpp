// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/sincronizacion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <initializer_list>
#include <istream>
#include <memory>
#include <numeric>
#include <optional>
#include <streambuf>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/archivo_entrada.h"
#include "store/archivo_nuevo.h"
#include "store/bloqueo.h"
#include "store/error_almacen.h"
#include "store/flujo_fd.h"
#include "store/ordenar.h"
#include "store/posix.h"
#include "vcard/edicion_tarjeta.h"
#include "vcard/estado_sincronizacion.h"
#include "vcard/lector.h"
#include "vcard/plan_pendiente.h"
#include "vcard/uid.h"
#include "vcard/utf16.h"
#include "vcard/utf8.h"
#include "vcard/vdir.h"

namespace fs = std::filesystem;

namespace tulmira {

bool ResultadoSincronizacion::Cambios() const {
    return registrosAgregados + registrosCambiados + registrosBorrados + tarjetasAgregadas +
               tarjetasCambiadas + tarjetasBorradas >
           0;
}

namespace {

// A card file past this is a photo album, not a contact: it is left alone.
constexpr std::size_t kLimiteArchivo = std::size_t{16} * 1024 * 1024;

bool Iguales(std::u32string_view a, std::u32string_view b) {
    // Equal or not is all that is asked: bytes compare faster than characters one at a time.
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(char32_t)) == 0;
}

bool MismoCampo(const Persona& a, const Persona& b, std::size_t campo) {
    const std::u32string_view x = TextoCampo(a, campo);
    const std::u32string_view y = TextoCampo(b, campo);
    return Iguales(x, y) || Iguales(Recortar(x), Recortar(y));
}

// Equal on screen, as ClaveMostrada tells them, without making the keys.
bool MismosCampos(const Persona& a, const Persona& b) {
    for (std::size_t campo = 0; campo < kNumeroCampos; ++campo) {
        if (!MismoCampo(a, b, campo)) {
            return false;
        }
    }
    return true;
}

// The whole of a regular file the name itself holds, if it is one of at most `limite` bytes.
std::optional<std::string> LeerEntero(const fs::path& ruta, struct stat& estado,
                                      std::size_t limite) {
    const Descriptor fd = AbrirSinEnlace(ruta, estado);
    if (!fd.Valido() || static_cast<std::size_t>(estado.st_size) > limite) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(estado.st_size));
    char bloque[65536];
    for (;;) {
        const std::size_t n = LeerHasta(fd.Fd(), bloque, sizeof bloque, ruta.string());
        if (n == 0) {
            return bytes;
        }
        if (bytes.size() + n > limite) {
            return std::nullopt;
        }
        bytes.append(bloque, n);
    }
}

// A `*.vcf` of the directory holding one card.
struct Tarjeta {
    std::string archivo;
    std::string texto;  // as UTF-8, as the reader saw it
    ResumenSha1 resumen{};
    struct stat estado {};
    TarjetaImportada importada;  // what it gives; named, and its file named, only if reported
    std::string uid;
    HuellaArchivo huella;
    // False for a file the state already knows unchanged: only what the state says is there, and
    // it is read in full if it is to be changed.
    bool completa = true;

    bool Da() const { return importada.persona.has_value(); }
};

HuellaArchivo Huella(const struct stat& estado) {
    constexpr std::int64_t kNano = 1000000000;
    return {static_cast<std::uint64_t>(estado.st_dev), static_cast<std::uint64_t>(estado.st_ino),
            static_cast<std::int64_t>(estado.st_size),
            estado.st_mtim.tv_sec * kNano + estado.st_mtim.tv_nsec,
            estado.st_ctim.tv_sec * kNano + estado.st_ctim.tv_nsec};
}

// Bytes already in memory, read as a stream without a copy.
class Memoria : public std::streambuf {
public:
    void Mostrar(std::string_view texto) {
        char* inicio = const_cast<char*>(texto.data());
        setg(inicio, inicio, inicio + texto.size());
    }
};

// Room the cards are read and mapped in, kept from one card to the next, the stream they are read
// from included: a card's reading is only wanted while its record is taken, or while it is edited.
struct Lectura {
    Memoria memoria;
    std::istream flujo{&memoria};
    TarjetaLeida leida;
    EspacioMapeo mapeo;
};

// Whether `texto` holds one card, then read into `lectura.leida`.
bool UnicaTarjeta(std::string_view texto, const std::string& nombre, Lectura& lectura) {
    lectura.memoria.Mostrar(texto);
    lectura.flujo.clear();
    LectorVcard lector(lectura.flujo, nombre);
    return lector.Siguiente(lectura.leida) && !lector.Siguiente(lectura.leida);
}

// A UID as UTF-8; one in ASCII, as most are, is its bytes.
std::string UidUtf8(std::u32string_view uid) {
    if (std::all_of(uid.begin(), uid.end(), [](char32_t c) { return c < 0x80; })) {
        return {uid.begin(), uid.end()};
    }
    return Utf8(uid);
}

// What the card just read into `lectura` gives `tarjeta`. Only a card reported on is named, as
// the import names it.
void Tomar(Tarjeta& tarjeta, const std::string& nombre, Lectura& lectura) {
    const TarjetaLeida& leida = lectura.leida;
    tarjeta.importada = Mapear(leida, std::string(), lectura.mapeo);
    if (!tarjeta.Da() || !tarjeta.importada.avisos.empty()) {
        tarjeta.importada.origen = nombre;
        tarjeta.importada.nombre = NombreVisible(leida);
    }
    tarjeta.uid = leida.uid ? UidUtf8(*leida.uid) : std::string();
}

// The file `archivo` of `directorio`. `conocida`: what the state, written at `escrito` (ns), says
// of the file; its bytes are not read again when the file is still the one the state saw. A file
// whose times are not older than the state's may have changed again within the same clock tick,
// so they cannot vouch for it. Read into `tarjeta`, new, in place, and a file read into
// `lectura`; false for a file that holds no one contact's card, `tarjeta` then to be dropped.
bool LeerTarjeta(const fs::path& directorio, const std::string& archivo,
                 const EntradaEstado* conocida, std::int64_t escrito, Tarjeta& tarjeta,
                 Lectura& lectura) {
    const fs::path ruta = directorio / archivo;
    if (conocida != nullptr) {
        const std::optional<struct stat> estado = EstadoPropioDe(ruta, ruta.string());
        if (estado && S_ISREG(estado->st_mode) && Huella(*estado) == conocida->huella &&
            conocida->huella.cambiado < escrito && conocida->huella.modificado < escrito) {
            tarjeta.archivo = conocida->archivo;
            tarjeta.resumen = conocida->resumen;
            tarjeta.estado = *estado;
            tarjeta.huella = conocida->huella;
            tarjeta.uid = conocida->uid;
            tarjeta.importada.persona = conocida->tarjeta;
            tarjeta.completa = false;
            return true;
        }
    }
    std::optional<std::string> bytes = LeerEntero(ruta, tarjeta.estado, kLimiteArchivo);
    if (!bytes) {
        return false;
    }
    if (DecodificadorUtf16::PorBom(*bytes)) {
        return false;  // its lines are not its bytes, so it cannot be edited in place
    }
    tarjeta.archivo = archivo;
    tarjeta.huella = Huella(tarjeta.estado);
    tarjeta.resumen = Sha1(*bytes);
    tarjeta.texto = std::move(*bytes);
    const std::string nombre = ruta.string();
    if (!UnicaTarjeta(tarjeta.texto, nombre, lectura)) {
        return false;  // several cards, or none: not one contact's file
    }
    Tomar(tarjeta, nombre, lectura);
    return true;
}

std::string IdentidadDatos(const fs::path& datos) {
    std::error_code error;
    fs::path absoluta = fs::weakly_canonical(fs::absolute(datos, error), error);
    if (error) {
        absoluta = fs::absolute(datos, error).lexically_normal();
    }
    return absoluta.string();
}

// The states, and when their file was written (ns).
std::vector<EstadoSincronizacion> LeerEstadosDe(const fs::path& directorio, std::int64_t& escrito) {
    struct stat estado {};
    const std::optional<std::string> bytes =
        LeerEntero(directorio / kArchivoEstado, estado, kLimiteArchivo);
    if (!bytes) {
        return {};
    }
    escrito = Huella(estado).modificado;
    return LeerEstados(*bytes);
}

// This personas.dat's state; another's is as if there were none.
const EstadoSincronizacion* EstadoPara(const std::vector<EstadoSincronizacion>& estados,
                                       const std::string& datos) {
    for (const EstadoSincronizacion& estado : estados) {
        if (estado.datos == datos) {
            return &estado;
        }
    }
    return nullptr;
}

// A name an export gives a new card: `<UID>.vcf`, the UID in lower-case 8-4-4-4-12 form.
bool EsNombreDeTarjeta(std::string_view nombre) {
    constexpr std::string_view kForma = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.vcf";
    if (nombre.size() != kForma.size() || !nombre.ends_with(".vcf")) {
        return false;
    }
    for (std::size_t i = 0; i + 4 < kForma.size(); ++i) {
        const char c = nombre[i];
        const bool hexadecimal = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (kForma[i] == '-' ? c != '-' : !hexadecimal) {
            return false;
        }
    }
    return true;
}

// A table of records equal in all five fields, as ClaveRegistro tells them, without making the key:
// hashed by the name alone, which few records share.
struct HashRegistro {
    std::size_t operator()(const Persona* p) const noexcept {
        std::size_t hash = 0;
        for (const std::u32string_view campo : {p->Apellido.Texto(), p->Nombre.Texto()}) {
            for (const char32_t c : campo) {
                hash = hash * 31 + c;
            }
        }
        return hash;
    }
};

struct MismoRegistro {
    bool operator()(const Persona* a, const Persona* b) const noexcept { return *a == *b; }
};

// One contact of the result: what pairs it across the state, personas.dat and the directory.
struct Par {
    std::optional<std::size_t> entrada;
    std::optional<std::size_t> registro;
    std::optional<std::size_t> tarjeta;
};

struct Edicion {
    std::size_t tarjeta;
    Persona persona;  // the record the card is to give
    CamposCambiados campos;
};

// A record the card of `tarjeta` goes with once written, or a new card for `persona`.
struct Destino {
    Persona persona;
    std::optional<std::size_t> tarjeta;  // nothing: a new card
    bool propia = false;                 // Tulmira wrote every byte of that card
};

struct Plan {
    std::vector<Persona> tabla;  // personas.dat as it is to be, unsorted
    bool cambiaDatos = false;
    std::vector<Edicion> ediciones;
    std::vector<std::size_t> quitar;
    std::vector<Destino> pares;  // every pair of the new state
    // Contacts whose card is there but cannot be taken as one now: both sides wait as they are.
    std::vector<EntradaEstado> enEspera;
    ResultadoSincronizacion resultado;
};

class Sincronizacion {
public:
    // Holds `tarjetas` and `estado` by reference: planning only reads them.
    Sincronizacion(ModoSincronizacion modo, const OpcionesVcard& opciones,
                   const std::vector<Tarjeta>& tarjetas, std::unordered_set<std::string> ilegibles,
                   const EstadoSincronizacion* estado)
        : m_modo(modo),
          m_opciones(opciones),
          m_tarjetas(tarjetas),
          m_ilegibles(std::move(ilegibles)),
          m_estado(estado) {}

    Plan Planear(const std::vector<Persona>& registros) const;

private:
    const std::vector<EntradaEstado>& Entradas() const {
        static const std::vector<EntradaEstado> kNinguna;
        return m_estado ? m_estado->entradas : kNinguna;
    }
    bool SinCambioFuera(const Par& par) const {
        return m_tarjetas[*par.tarjeta].resumen == Entradas()[*par.entrada].resumen;
    }
    std::vector<Par> Emparejar(const std::vector<Persona>& registros) const;
    // Whether the card is, byte for byte, the one Tulmira writes for the record under its name.
    bool EsPropia(const Tarjeta& tarjeta, const Persona& registro) const;

    ModoSincronizacion m_modo;
    const OpcionesVcard& m_opciones;
    const std::vector<Tarjeta>& m_tarjetas;
    std::unordered_set<std::string> m_ilegibles;  // `*.vcf` names that hold no one card now
    const EstadoSincronizacion* m_estado;
};

// Appends a field as the window shows it, its length first, so that keys of several fields made so
// are equal exactly when each field is.
void AnadirClave(std::u32string& clave, const Persona& p, std::size_t campo) {
    const std::u32string_view texto = Recortar(TextoCampo(p, campo));
    clave += static_cast<char32_t>(texto.size());
    clave += texto;
}

// Pairs the free items of two lists that are each other's only match, items matching when their
// keys are equal; an item of A without a key matches none. Each pair made is the only match of
// both, so the pairs do not depend on the order they are made in: found by counting keys, the
// pairs come in A's order.
template <typename ClaveA, typename ClaveB>
void Unicos(std::vector<Par>& pares, std::vector<std::size_t>& libresA,
            std::vector<std::size_t>& libresB, ClaveA claveA, ClaveB claveB) {
    struct Clase {
        std::size_t enA = 0;
        std::size_t enB = 0;
        std::size_t b = 0;  // the place in libresB of the last item of B with the key
    };
    std::unordered_map<std::u32string, Clase> clases;
    std::vector<std::optional<std::u32string>> clavesA;
    clavesA.reserve(libresA.size());
    for (const std::size_t a : libresA) {
        clavesA.push_back(claveA(a));
        if (clavesA.back()) {
            ++clases[*clavesA.back()].enA;
        }
    }
    for (std::size_t j = 0; j < libresB.size(); ++j) {
        const auto clase = clases.find(claveB(libresB[j]));
        if (clase != clases.end()) {
            ++clase->second.enB;
            clase->second.b = j;
        }
    }
    std::vector<std::size_t> quedanA;
    std::vector<bool> tomadoB(libresB.size(), false);
    for (std::size_t i = 0; i < libresA.size(); ++i) {
        const Clase* clase = clavesA[i] ? &clases.at(*clavesA[i]) : nullptr;
        if (clase == nullptr || clase->enA != 1 || clase->enB != 1) {
            quedanA.push_back(libresA[i]);
            continue;
        }
        tomadoB[clase->b] = true;
        pares.push_back({});
        pares.back().entrada = libresA[i];
        pares.back().registro = libresB[clase->b];
    }
    libresA = std::move(quedanA);
    std::vector<std::size_t> quedanB;
    for (std::size_t j = 0; j < libresB.size(); ++j) {
        if (!tomadoB[j]) {
            quedanB.push_back(libresB[j]);
        }
    }
    libresB = std::move(quedanB);
}

std::vector<Par> Sincronizacion::Emparejar(const std::vector<Persona>& registros) const {
    const std::vector<EntradaEstado>& entradas = Entradas();
    std::vector<Par> pares;

    // The state and personas.dat: a record as it was, then one the window rewrote.
    std::vector<std::size_t> entradasLibres;
    std::vector<std::size_t> registrosLibres;
    pares.reserve(registros.size() + entradas.size() + m_tarjetas.size());
    {
        // The entries of each record, first to last: the first free one in the table, the one
        // after each in `siguiente`.
        constexpr std::size_t kNinguna = SIZE_MAX;
        std::unordered_map<const Persona*, std::size_t, HashRegistro, MismoRegistro> primera;
        primera.reserve(entradas.size());
        std::vector<std::size_t> siguiente(entradas.size(), kNinguna);
        for (std::size_t e = entradas.size(); e-- > 0;) {
            const auto [igual, nueva] = primera.try_emplace(&entradas[e].registro, e);
            if (!nueva) {
                siguiente[e] = igual->second;
                igual->second = e;
            }
        }
        std::vector<bool> usada(entradas.size(), false);
        for (std::size_t r = 0; r < registros.size(); ++r) {
            const auto igual = primera.find(&registros[r]);
            if (igual == primera.end() || igual->second == kNinguna) {
                registrosLibres.push_back(r);
                continue;
            }
            const std::size_t e = igual->second;
            igual->second = siguiente[e];
            usada[e] = true;
            pares.push_back({e, r, std::nullopt});
        }
        for (std::size_t e = 0; e < entradas.size(); ++e) {
            if (!usada[e]) {
                entradasLibres.push_back(e);
            }
        }
    }

    // The state and the directory: by file name and UID, then by UID (a renamed file).
    std::vector<std::optional<std::size_t>> tarjetaDe(entradas.size());
    std::vector<bool> tarjetaUsada(m_tarjetas.size(), false);
    {
        std::unordered_map<std::string_view, std::size_t> porArchivo;
        std::unordered_multimap<std::string_view, std::size_t> porUid;
        porArchivo.reserve(m_tarjetas.size());
        porUid.reserve(m_tarjetas.size());
        for (std::size_t t = 0; t < m_tarjetas.size(); ++t) {
            porArchivo.emplace(m_tarjetas[t].archivo, t);
            if (!m_tarjetas[t].uid.empty()) {
                porUid.emplace(m_tarjetas[t].uid, t);
            }
        }
        for (std::size_t e = 0; e < entradas.size(); ++e) {
            const auto t = porArchivo.find(entradas[e].archivo);
            if (t != porArchivo.end() && !tarjetaUsada[t->second] &&
                m_tarjetas[t->second].uid == entradas[e].uid) {
                tarjetaUsada[t->second] = true;
                tarjetaDe[e] = t->second;
            }
        }
        for (std::size_t e = 0; e < entradas.size(); ++e) {
            if (tarjetaDe[e]) {
                continue;
            }
            const auto [desde, hasta] = porUid.equal_range(entradas[e].uid);
            for (auto t = desde; t != hasta && !tarjetaDe[e]; ++t) {
                if (!tarjetaUsada[t->second]) {
                    tarjetaUsada[t->second] = true;
                    tarjetaDe[e] = t->second;
                }
            }
        }
    }

    const auto tarjetaActual = [&](std::size_t e) -> const Persona* {
        if (!tarjetaDe[e] || !m_tarjetas[*tarjetaDe[e]].Da()) {
            return nullptr;
        }
        return &*m_tarjetas[*tarjetaDe[e]].importada.persona;
    };
    const auto claveCampos = [](const Persona& p, std::initializer_list<std::size_t> campos) {
        std::u32string clave;
        for (const std::size_t campo : campos) {
            AnadirClave(clave, p, campo);
        }
        return clave;
    };
    const auto noVacio = [](const Persona& p, std::size_t campo) {
        return !Recortar(TextoCampo(p, campo)).empty();
    };
    // A contact that left personas.dat and one that came in are the same when they are each
    // other's only match: as the card now is (a merge killed half-way), by name, by phone, by
    // e-mail.
    // Each pair made can leave another one the only match, so the steps run until none pairs.
    for (std::size_t antes = pares.size() + 1; antes != pares.size();) {
        antes = pares.size();
        Unicos(
            pares, entradasLibres, registrosLibres,
            [&](std::size_t e) -> std::optional<std::u32string> {
                const Persona* actual = tarjetaActual(e);
                if (actual == nullptr) {
                    return std::nullopt;
                }
                return claveCampos(*actual, {0, 1, 2, 3, 4});
            },
            [&](std::size_t r) {
                return claveCampos(registros[r], {0, 1, 2, 3, 4});
            });
        Unicos(
            pares, entradasLibres, registrosLibres,
            [&](std::size_t e) -> std::optional<std::u32string> {
                const Persona& previo = entradas[e].registro;
                if (!noVacio(previo, 0) && !noVacio(previo, 1)) {
                    return std::nullopt;
                }
                return claveCampos(previo, {0, 1});
            },
            [&](std::size_t r) {
                return claveCampos(registros[r], {0, 1});
            });
        for (const std::size_t campo : {std::size_t{3}, std::size_t{4}}) {
            Unicos(
                pares, entradasLibres, registrosLibres,
                [&](std::size_t e) -> std::optional<std::u32string> {
                    const Persona& previo = entradas[e].registro;
                    if (!noVacio(previo, campo)) {
                        return std::nullopt;
                    }
                    return claveCampos(previo, {campo});
                },
                [&](std::size_t r) { return claveCampos(registros[r], {campo}); });
        }
    }
    for (const std::size_t e : entradasLibres) {
        pares.push_back({e, std::nullopt, std::nullopt});
    }
    for (Par& par : pares) {
        par.tarjeta = tarjetaDe[*par.entrada];
    }

    // Records and cards the state does not know: the same five fields make one contact; an
    // export also takes back the `<UID>.vcf` an export without a state named for the record.
    std::vector<std::size_t> tarjetasLibres;
    for (std::size_t t = 0; t < m_tarjetas.size(); ++t) {
        if (!tarjetaUsada[t]) {
            tarjetasLibres.push_back(t);
        }
    }
    std::vector<std::string> nombres(registros.size());
    if (m_modo == ModoSincronizacion::Exportar && !registrosLibres.empty()) {
        GeneradorUid uids;
        for (std::size_t r = 0; r < registros.size(); ++r) {
            nombres[r] = uids.Siguiente(registros[r]) + ".vcf";
        }
    }
    for (const std::size_t r : registrosLibres) {
        const auto libre =
            std::find_if(tarjetasLibres.begin(), tarjetasLibres.end(), [&](std::size_t t) {
                const Tarjeta& tarjeta = m_tarjetas[t];
                return (tarjeta.Da() && MismosCampos(*tarjeta.importada.persona, registros[r])) ||
                       (!nombres[r].empty() && tarjeta.archivo == nombres[r]);
            });
        pares.push_back({std::nullopt, r, std::nullopt});
        if (libre != tarjetasLibres.end()) {
            pares.back().tarjeta = *libre;
            tarjetasLibres.erase(libre);
        }
    }
    for (const std::size_t t : tarjetasLibres) {
        pares.push_back({std::nullopt, std::nullopt, t});
    }
    return pares;
}

bool Sincronizacion::EsPropia(const Tarjeta& tarjeta, const Persona& registro) const {
    const std::string_view nombre = tarjeta.archivo;
    return EsNombreDeTarjeta(nombre) &&
           tarjeta.texto == TarjetaVcard(registro, nombre.substr(0, nombre.size() - 4), m_opciones);
}

Plan Sincronizacion::Planear(const std::vector<Persona>& registros) const {
    const std::vector<EntradaEstado>& entradas = Entradas();
    const bool exportar = m_modo == ModoSincronizacion::Exportar;
    Plan plan;
    ResultadoSincronizacion& resultado = plan.resultado;
    std::vector<std::optional<Persona>> tabla(registros.begin(), registros.end());
    std::vector<Persona> agregados;

    const auto anotar = [&](const Tarjeta& tarjeta) {
        if (!tarjeta.Da() || !tarjeta.importada.avisos.empty()) {
            resultado.anotadas.push_back(tarjeta.importada);
        }
    };
    // A card's record comes into personas.dat.
    const auto traer = [&](std::size_t t) {
        const Tarjeta& tarjeta = m_tarjetas[t];
        anotar(tarjeta);
        if (tarjeta.Da()) {
            agregados.push_back(*tarjeta.importada.persona);
            plan.pares.push_back({*tarjeta.importada.persona, t, false});
        }
    };

    for (const Par& par : Emparejar(registros)) {
        const EntradaEstado* entrada = par.entrada ? &entradas[*par.entrada] : nullptr;
        const Tarjeta* tarjeta = par.tarjeta ? &m_tarjetas[*par.tarjeta] : nullptr;

        // A card grown too big, become a link or several cards, or one that no longer reads
        // as a contact: it is not gone, so nothing is deleted or written for it until it is.
        if (entrada &&
            ((!tarjeta && m_ilegibles.contains(entrada->archivo)) || (tarjeta && !tarjeta->Da()))) {
            if (tarjeta) {
                anotar(*tarjeta);
            }
            plan.enEspera.push_back(*entrada);
            continue;
        }

        if (par.registro && tarjeta) {
            const Persona& registro = registros[*par.registro];
            // What the card gave at the last sync and what it gives now; a card that no longer
            // gives a record counts as not changed in its fields.
            const Persona antesTarjeta = entrada ? entrada->tarjeta : registro;
            const bool cambioFuera = entrada == nullptr || !SinCambioFuera(par);
            if (cambioFuera) {
                anotar(*tarjeta);
            }
            const Persona ahora =
                cambioFuera && tarjeta->Da() ? *tarjeta->importada.persona : antesTarjeta;

            CamposCambiados enTarjeta;  // what Tulmira's side writes to the card
            CamposCambiados enRegistro;
            bool conflicto = false;
            for (std::size_t c = 0; c < kNumeroCampos; ++c) {
                if (exportar || !entrada) {
                    // No base to tell who changed what: the record is written where they differ.
                    // An export writes what changed in Tulmira since the state, or where a card
                    // changed elsewhere now differs: never again what a removed line uncovered.
                    enTarjeta[c] = exportar && (entrada && !cambioFuera
                                                    ? !MismoCampo(registro, entrada->registro, c)
                                                    : !MismoCampo(registro, ahora, c));
                    continue;
                }
                const bool tulmira = !MismoCampo(registro, entrada->registro, c);
                const bool fuera = !MismoCampo(ahora, antesTarjeta, c);
                if (tulmira && fuera) {
                    conflicto = conflicto || !MismoCampo(registro, ahora, c);
                } else if (tulmira) {
                    enTarjeta[c] = true;
                } else if (fuera) {
                    enRegistro[c] = true;
                }
            }
            if (conflicto) {
                // The card keeps its version, as does its record; Tulmira's stays beside them.
                Persona version = entrada->registro;
                for (std::size_t c = 0; c < kNumeroCampos; ++c) {
                    if (!MismoCampo(ahora, antesTarjeta, c)) {
                        AsignarCampo(version, c, TextoCampo(ahora, c));
                    }
                }
                resultado.conflictos.push_back({version, registro});
                agregados.push_back(version);
                plan.pares.push_back({version, par.tarjeta, false});
                plan.pares.push_back({registro, std::nullopt, true});
                continue;
            }
            Persona final = registro;
            for (std::size_t c = 0; c < kNumeroCampos; ++c) {
                if (enRegistro[c]) {
                    AsignarCampo(final, c, TextoCampo(ahora, c));
                }
            }
            if (enRegistro.any()) {
                tabla[*par.registro] = final;
                ++resultado.registrosCambiados;
            }
            if (enTarjeta.any()) {
                plan.ediciones.push_back({*par.tarjeta, final, enTarjeta});
            }
            // Still all Tulmira's if it was and only Tulmira changed it since; without a state,
            // if it is what Tulmira writes (a kill before the state was written, or an export by
            // an earlier version).
            const bool propia = entrada ? entrada->propia && !cambioFuera
                                        : enTarjeta.none() && EsPropia(*tarjeta, registro);
            plan.pares.push_back({final, par.tarjeta, propia});
        } else if (par.registro) {
            // New in Tulmira, or its card is gone: deleted elsewhere, unless Tulmira changed it.
            const Persona& registro = registros[*par.registro];
            if (entrada && !exportar && registro == entrada->registro) {
                tabla[*par.registro].reset();
                ++resultado.registrosBorrados;
            } else {
                plan.pares.push_back({registro, std::nullopt, true});
            }
        } else if (tarjeta && entrada) {
            // Gone from personas.dat: its card goes too, unless changed elsewhere.
            const bool intacta = SinCambioFuera(par);
            if (exportar ? intacta && entrada->propia : intacta) {
                plan.quitar.push_back(*par.tarjeta);
            } else if (!exportar) {
                traer(*par.tarjeta);
            }
        } else if (tarjeta && !exportar) {
            traer(*par.tarjeta);
        }
    }

    std::size_t quedan = 0;
    for (const std::optional<Persona>& registro : tabla) {
        if (registro) {
            plan.tabla.push_back(*registro);
            ++quedan;
        }
    }
    if (!agregados.empty() && quedan + agregados.size() > static_cast<std::size_t>(kCapacidad)) {
        resultado = {};
        resultado.cabe = false;
        resultado.esperando = agregados.size();
        resultado.caben = quedan < static_cast<std::size_t>(kCapacidad)
                              ? static_cast<std::size_t>(kCapacidad) - quedan
                              : 0;
        return plan;
    }
    plan.tabla.insert(plan.tabla.end(), agregados.begin(), agregados.end());
    resultado.registrosAgregados = agregados.size();
    plan.cambiaDatos =
        resultado.registrosAgregados + resultado.registrosCambiados + resultado.registrosBorrados >
        0;
    resultado.contactos = plan.tabla.size();
    resultado.tarjetas = plan.pares.size() + plan.enEspera.size();
    return plan;
}

// The writes of a sync, decided in full before the first: what each card file becomes.
class Escritura {
public:
    // `tarjetas`: the cards as read, which stay so; `nombres`: what the directory holds, so that
    // a new card takes a name nothing has.
    Escritura(const fs::path& directorio, const std::vector<Tarjeta>& tarjetas,
              const OpcionesVcard& opciones, const std::unordered_set<std::string>& nombres,
              Lectura& lectura)
        : m_directorio(directorio),
          m_leidas(tarjetas),
          m_opciones(opciones),
          m_nombres(nombres),
          m_lectura(lectura) {}

    // Card `t` as it will be: as read, as edited, or new.
    const Tarjeta& Final(std::size_t t) const {
        if (t >= m_leidas.size()) {
            return m_nuevas[t - m_leidas.size()];
        }
        const auto editada = m_editadas.find(t);
        return editada != m_editadas.end() ? editada->second : m_leidas[t];
    }

    // Card `t` with `persona`'s values in `campos`.
    void Editar(std::size_t t, const Persona& persona, CamposCambiados campos) {
        const Tarjeta& leida = m_leidas[t];
        const std::string nombre = (m_directorio / leida.archivo).string();
        // The card read again for the editor, in full if the state knew it unchanged: it must
        // still be what the state said.
        Tarjeta entera;
        const Tarjeta* tarjeta = &leida;
        if (leida.completa) {
            UnicaTarjeta(leida.texto, nombre, m_lectura);
        } else {
            if (!LeerTarjeta(m_directorio, leida.archivo, nullptr, 0, entera, m_lectura) ||
                entera.resumen != leida.resumen) {
                throw ErrorAlmacen(TipoError::ArchivoEnUso, nombre);
            }
            tarjeta = &entera;
        }
        std::string texto = EditarTarjeta(tarjeta->texto, m_lectura.leida, persona, campos);
        m_operaciones.push_back({tarjeta->archivo, tarjeta->resumen, texto});
        m_leidos.emplace(tarjeta->archivo, tarjeta->estado);
        Tarjeta& editada = m_editadas[t];
        editada.archivo = tarjeta->archivo;
        editada.estado = tarjeta->estado;
        editada.importada = tarjeta->importada;
        editada.uid = tarjeta->uid;
        Volver(editada, std::move(texto));
    }

    // A new `<UID>.vcf` for `p`, under a name nothing has.
    std::size_t Nueva(const Persona& p) {
        std::string uid;
        for (std::size_t ocurrencia = 0;; ++ocurrencia) {
            uid = UidRegistro(p, ocurrencia);
            const std::string archivo = uid + ".vcf";
            if (!m_nombres.contains(archivo) && !m_tomados.contains(archivo)) {
                break;
            }
        }
        Tarjeta& tarjeta = m_nuevas.emplace_back();
        tarjeta.archivo = uid + ".vcf";
        m_tomados.insert(tarjeta.archivo);
        std::string texto = TarjetaVcard(p, uid, m_opciones);
        m_operaciones.push_back({tarjeta.archivo, std::nullopt, texto});
        Volver(tarjeta, std::move(texto));
        return m_leidas.size() + m_nuevas.size() - 1;
    }

    void Quitar(std::size_t t) {
        const Tarjeta& tarjeta = Final(t);
        m_operaciones.push_back({tarjeta.archivo, tarjeta.resumen, std::nullopt});
    }

    const std::vector<OperacionTarjeta>& Operaciones() const { return m_operaciones; }
    std::vector<OperacionTarjeta> SacarOperaciones() { return std::move(m_operaciones); }
    // The stat of an edited card's file as it was read, by its name.
    const std::unordered_map<std::string, struct stat>& Leidos() const { return m_leidos; }

private:
    // The card as it will be, read as the next sync will read it; its file's times are not
    // known until it is written.
    void Volver(Tarjeta& tarjeta, std::string texto) {
        const std::string nombre = (m_directorio / tarjeta.archivo).string();
        tarjeta.huella = {};
        tarjeta.resumen = Sha1(texto);
        tarjeta.texto = std::move(texto);
        if (UnicaTarjeta(tarjeta.texto, nombre, m_lectura)) {
            Tomar(tarjeta, nombre, m_lectura);
        }
    }

    const fs::path& m_directorio;
    const std::vector<Tarjeta>& m_leidas;
    std::unordered_map<std::size_t, Tarjeta> m_editadas;
    std::deque<Tarjeta> m_nuevas;  // a deque, so that a card added leaves the others in place
    const OpcionesVcard& m_opciones;
    const std::unordered_set<std::string>& m_nombres;
    std::unordered_set<std::string> m_tomados;  // by the new cards
    std::vector<OperacionTarjeta> m_operaciones;
    std::unordered_map<std::string, struct stat> m_leidos;
    Lectura& m_lectura;
};

enum class Reanudacion {
    No,  // a plan's own run: a file that is not as planned stops it
    Si,  // finishing a killed run's plan: such a file was changed since, and is left as it is
};

// Whether a card file not read by this run still needs what the plan says, with the stat of the
// file there now in `estado`: false when it is done already or, finishing a killed run's plan, was
// changed since; a file that is neither as read nor as planned stops a plan's own run.
bool FaltaEn(const fs::path& ruta, const std::string& nombre, const OperacionTarjeta& operacion,
             Reanudacion reanudacion, struct stat& estado) {
    const std::optional<std::string> actual = LeerEntero(ruta, estado, kLimiteArchivo);
    const bool existe = EstadoPropioDe(ruta, nombre).has_value();
    const std::optional<ResumenSha1> resumen = actual ? std::optional(Sha1(*actual)) : std::nullopt;
    if (operacion.texto ? resumen && *resumen == Sha1(*operacion.texto) : !existe) {
        return false;  // already done
    }
    const bool comoSeLeyo = operacion.antes ? resumen == operacion.antes : !existe;
    if (!comoSeLeyo) {
        if (reanudacion == Reanudacion::Si) {
            return false;
        }
        throw ErrorAlmacen(TipoError::ArchivoEnUso, nombre);
    }
    return true;
}

// Card files written before the first of them is fsynced and renamed, so that the disk takes
// their data together; within what the signal handler's table of hidden files holds.
constexpr std::size_t kLoteTarjetas = 8;

// Makes the card files what the plan says, in its order, keeping an edited file's mode, owner and
// group. `leidos`: the stat of each file this run read and edits, replaced only if still that very
// file. A batch's new files are all written and on their way to the disk before the first is
// fsynced and renamed; each is fsynced before its own rename, and a removal is checked when its
// turn comes. A file that fails leaves those before it made, as one at a time would. Returns
// whether it wrote or removed anything.
bool Aplicar(const fs::path& directorio, const std::vector<OperacionTarjeta>& operaciones,
             const std::unordered_map<std::string, struct stat>& leidos, Reanudacion reanudacion) {
    struct Cambio {
        std::unique_ptr<ArchivoNuevo> nuevo;
        struct stat estado {};
        std::optional<Identidad> esperado;  // the file it replaces; nothing: a new name
    };
    bool escrito = false;
    for (std::size_t inicio = 0; inicio < operaciones.size(); inicio += kLoteTarjetas) {
        const std::size_t fin = std::min(operaciones.size(), inicio + kLoteTarjetas);
        std::vector<Cambio> cambios(fin - inicio);
        const auto escribir = [&](std::size_t i) {
            const OperacionTarjeta& operacion = operaciones[i];
            if (!operacion.texto) {
                return;
            }
            const fs::path ruta = directorio / operacion.archivo;
            const std::string nombre = ruta.string();
            Cambio& cambio = cambios[i - inicio];
            const struct stat* modelo = nullptr;
            if (const auto leido = leidos.find(operacion.archivo); leido != leidos.end()) {
                // Its identity says it is still the file read, without reading it.
                modelo = &leido->second;
            } else if (!FaltaEn(ruta, nombre, operacion, reanudacion, cambio.estado)) {
                return;
            } else if (operacion.antes) {
                modelo = &cambio.estado;
            }
            if (modelo != nullptr) {
                cambio.esperado = IdentidadDe(*modelo);
            }
            cambio.nuevo = std::make_unique<ArchivoNuevo>(ruta, nombre, modelo);
            cambio.nuevo->Flujo().write(operacion.texto->data(),
                                        static_cast<std::streamsize>(operacion.texto->size()));
            cambio.nuevo->Adelantar();
        };
        const auto poner = [&](std::size_t i) {
            const OperacionTarjeta& operacion = operaciones[i];
            const fs::path ruta = directorio / operacion.archivo;
            Cambio& cambio = cambios[i - inicio];
            if (!operacion.texto) {
                if (FaltaEn(ruta, ruta.string(), operacion, reanudacion, cambio.estado)) {
                    BorrarArchivo(ruta);
                    escrito = true;
                }
                return;
            }
            if (!cambio.nuevo) {
                return;
            }
            const bool puesto =
                cambio.esperado
                    ? cambio.nuevo->ConfirmarSi(*cambio.esperado, DirectorioSincronizado::Despues)
                    : cambio.nuevo->ConfirmarNuevo(DirectorioSincronizado::Despues);
            if (!puesto && reanudacion == Reanudacion::No) {
                throw ErrorAlmacen(TipoError::ArchivoEnUso, ruta.string());
            }
            escrito = escrito || puesto;
        };
        std::size_t escritos = inicio;
        std::exception_ptr fallo;
        try {
            for (; escritos < fin; ++escritos) {
                escribir(escritos);
            }
        } catch (...) {
            fallo = std::current_exception();
        }
        // The files before one that failed are made all the same, as they would be one at a
        // time: a failure costs the files from it on, not the rest of its batch.
        for (std::size_t i = inicio; i < escritos; ++i) {
            poner(i);
        }
        if (fallo) {
            std::rethrow_exception(fallo);
        }
    }
    return escrito;
}

// The cards' renames and removals made lasting at once, before the state that records them.
void SincronizarDirectorio(const fs::path& directorio) {
    if (const int error = SincronizarDirectorioDe(directorio / "."); error != 0) {
        throw ErrorAlmacen::Sistema(directorio.string(), error);
    }
}

void EscribirArchivo(const fs::path& ruta, std::string_view texto) {
    ArchivoNuevo nuevo(ruta, ruta.string(), nullptr);
    nuevo.Flujo().write(texto.data(), static_cast<std::streamsize>(texto.size()));
    nuevo.Confirmar();
}

bool MismaTabla(std::vector<Persona> a, std::vector<Persona> b) {
    const auto porClave = [](const Persona& x, const Persona& y) {
        return ClaveRegistro(x) < ClaveRegistro(y);
    };
    std::sort(a.begin(), a.end(), porClave);
    std::sort(b.begin(), b.end(), porClave);
    return a == b;
}

std::vector<Persona> LeerRegistros(const fs::path& datos) {
    ArchivoEntrada entrada(datos);
    std::vector<Persona> registros;
    while (!entrada.Fin()) {
        registros.push_back(entrada.Leer());
    }
    return registros;
}

}  // namespace

// Finishes what a run killed half-way had planned, and then forgets the plan: personas.dat as
// planned, unless it is neither as that run read it nor as it planned it (then another program
// changed it since, and the plan is dropped for a new one); each card as planned, unless it was
// changed since; then the state that run would have written.
void Reanudar(const fs::path& datos, const fs::path& directorio, const std::string& identidad) {
    const fs::path ruta = directorio / kArchivoPendiente;
    struct stat estado {};
    constexpr std::size_t kLimitePlan = std::size_t{512} * 1024 * 1024;
    const std::optional<std::string> bytes = LeerEntero(ruta, estado, kLimitePlan);
    if (!bytes) {
        return;
    }
    const std::optional<PlanPendiente> plan = LeerPlan(*bytes);
    if (plan && plan->datos != identidad) {
        return;  // another personas.dat's, for its own next run
    }
    bool sigue = plan.has_value();
    if (plan && plan->registrosDespues) {
        RehacerYOrdenar(datos, [&](const std::vector<Persona>& existentes) {
            std::optional<std::vector<Persona>> tabla;
            if (MismaTabla(existentes, plan->registrosAntes)) {
                tabla = plan->registrosDespues;
            } else if (!MismaTabla(existentes, *plan->registrosDespues)) {
                sigue = false;
            }
            return tabla;
        });
    }
    if (sigue) {
        if (Aplicar(directorio, plan->tarjetas, {}, Reanudacion::Si)) {
            SincronizarDirectorio(directorio);
        }
        EscribirArchivo(directorio / kArchivoEstado, plan->estado);
    }
    BorrarArchivo(ruta);
}

ResultadoSincronizacion SincronizarVdir(const fs::path& datos, const fs::path& directorio,
                                        ModoSincronizacion modo, const OpcionesVcard& opciones) {
    const bool exportar = modo == ModoSincronizacion::Exportar;
    // An export reads all of personas.dat first: a malformed line leaves the directory alone.
    std::optional<std::vector<Persona>> leidos;
    if (exportar) {
        leidos = LeerRegistros(datos);
    }

    const std::string nombre = directorio.string();
    CrearDirectorioSiFalta(directorio, nombre);
    ComprobarVdir(directorio);
    const Bloqueo bloqueo(directorio / ".", nombre);
    const std::string identidad = IdentidadDatos(datos);
    Reanudar(datos, directorio, identidad);
    std::int64_t escrito = 0;
    std::vector<EstadoSincronizacion> estados = LeerEstadosDe(directorio, escrito);
    const EstadoSincronizacion* anterior = EstadoPara(estados, identidad);
    std::vector<Tarjeta> tarjetas;
    Lectura lectura;
    std::unordered_set<std::string> ilegibles;
    std::unordered_map<std::string_view, const EntradaEstado*> conocidas;
    if (anterior) {
        conocidas.reserve(anterior->entradas.size());
        for (const EntradaEstado& entrada : anterior->entradas) {
            conocidas.emplace(entrada.archivo, &entrada);
        }
    }
    // Listed under the lock: only what is there now counts.
    std::vector<std::string> archivos = NombresDe(directorio, nombre);
    std::unordered_set<std::string> nombres;
    nombres.reserve(archivos.size());
    tarjetas.reserve(archivos.size());
    bool ocultos = false;
    for (std::string& archivo : archivos) {
        ocultos = ocultos || (archivo.front() == '.' && archivo != kArchivoEstado &&
                              archivo != kArchivoPendiente);
        if (EsArchivoVcf(archivo)) {
            const auto conocida = conocidas.find(archivo);
            const EntradaEstado* vista = conocida == conocidas.end() ? nullptr : conocida->second;
            if (!LeerTarjeta(directorio, archivo, vista, escrito, tarjetas.emplace_back(),
                             lectura)) {
                tarjetas.pop_back();
                ilegibles.insert(archivo);
            }
        }
        nombres.insert(std::move(archivo));
    }
    if (ocultos) {
        // What a sync killed mid-write left: only beside names Tulmira writes.
        BorrarAbandonados(directorio, [anterior](std::string_view destino) {
            return EsNombreDeTarjeta(destino) || destino == kArchivoEstado ||
                   destino == kArchivoPendiente ||
                   (anterior && std::any_of(anterior->entradas.begin(), anterior->entradas.end(),
                                            [destino](const EntradaEstado& entrada) {
                                                return entrada.archivo == destino;
                                            }));
        });
    }
    const Sincronizacion sincronizacion(modo, opciones, tarjetas, std::move(ilegibles), anterior);

    if (!exportar) {
        // A personas.dat gone since the last sync is no deletion of every contact.
        if (anterior && !anterior->entradas.empty() && !EstadoDe(datos, datos.string())) {
            throw ErrorAlmacen(TipoError::ArchivoNoEncontrado, datos.string());
        }
        // What a sync killed while writing personas.dat left beside it.
        BorrarAbandonados(datos);
    }

    // Every write, decided and put in the plan file before the first is made (under
    // personas.dat's lock, so on what it holds then).
    Plan plan;
    std::optional<Escritura> escritura;
    std::optional<PlanPendiente> pendiente;
    // This personas.dat's new state, and every state of the file once written: the others as read.
    EstadoSincronizacion nuestro;
    std::vector<const EstadoSincronizacion*> finales;
    const auto preparar = [&](const std::vector<Persona>& registros) {
        pendiente.reset();
        plan = sincronizacion.Planear(registros);
        if (!plan.resultado.cabe) {
            return;
        }
        escritura.emplace(directorio, tarjetas, opciones, nombres, lectura);
        for (const Edicion& edicion : plan.ediciones) {
            escritura->Editar(edicion.tarjeta, edicion.persona, edicion.campos);
        }
        // Each pair's card as it will be, the new ones named in the pairs' order.
        std::vector<const Tarjeta*> tarjetasFinales;
        tarjetasFinales.reserve(plan.pares.size());
        for (const Destino& destino : plan.pares) {
            tarjetasFinales.push_back(&escritura->Final(
                destino.tarjeta ? *destino.tarjeta : escritura->Nueva(destino.persona)));
        }
        for (const std::size_t t : plan.quitar) {
            escritura->Quitar(t);
        }
        // The entries in a fixed order, so that a run with nothing to change writes the same
        // bytes: their places sorted first, and each entry made in its place.
        const std::size_t pares = plan.pares.size();
        const auto clave = [&](std::size_t i) {
            return i < pares
                       ? std::tie(tarjetasFinales[i]->archivo, tarjetasFinales[i]->uid)
                       : std::tie(plan.enEspera[i - pares].archivo, plan.enEspera[i - pares].uid);
        };
        std::vector<std::size_t> orden(pares + plan.enEspera.size());
        std::iota(orden.begin(), orden.end(), std::size_t{0});
        std::sort(orden.begin(), orden.end(),
                  [&](std::size_t a, std::size_t b) { return clave(a) < clave(b); });
        EstadoSincronizacion estado;
        estado.datos = identidad;
        estado.entradas.reserve(orden.size());
        for (const std::size_t i : orden) {
            if (i >= pares) {
                estado.entradas.push_back(plan.enEspera[i - pares]);
                continue;
            }
            const Destino& destino = plan.pares[i];
            const Tarjeta& tarjeta = *tarjetasFinales[i];
            estado.entradas.push_back({tarjeta.archivo, tarjeta.uid, destino.persona,
                                       tarjeta.Da() ? *tarjeta.importada.persona : destino.persona,
                                       tarjeta.resumen, tarjeta.huella, destino.propia});
        }
        // Nothing new to say: a first sync that paired nothing leaves no state either.
        const bool igual = anterior ? *anterior == estado : estado.entradas.empty();
        if (igual && escritura->Operaciones().empty() && !plan.cambiaDatos) {
            return;
        }
        nuestro = std::move(estado);
        finales.clear();
        for (const EstadoSincronizacion& otro : estados) {
            finales.push_back(&otro == anterior ? &nuestro : &otro);
        }
        if (!anterior) {
            finales.push_back(&nuestro);
        }
        pendiente = PlanPendiente{identidad, registros,
                                  plan.cambiaDatos ? std::optional(plan.tabla) : std::nullopt,
                                  escritura->SacarOperaciones(), TextoEstados(finales)};
        EscribirArchivo(directorio / kArchivoPendiente, TextoPlan(*pendiente));
    };
    if (exportar) {
        preparar(*leidos);
    } else {
        RehacerYOrdenar(datos, [&](const std::vector<Persona>& registros) {
            preparar(registros);
            return pendiente && plan.cambiaDatos ? std::optional(plan.tabla) : std::nullopt;
        });
    }
    ResultadoSincronizacion resultado = std::move(plan.resultado);
    if (!pendiente) {
        return resultado;
    }

    Aplicar(directorio, pendiente->tarjetas, escritura->Leidos(), Reanudacion::No);
    for (const OperacionTarjeta& operacion : pendiente->tarjetas) {
        if (!operacion.texto) {
            ++resultado.tarjetasBorradas;
        } else if (operacion.antes) {
            ++resultado.tarjetasCambiadas;
        } else {
            ++resultado.tarjetasAgregadas;
        }
    }
    if (!pendiente->tarjetas.empty()) {
        SincronizarDirectorio(directorio);
    }
    // The state with the times of the files just written, so that the next run need not read them.
    bool vistas = false;
    for (EntradaEstado& entrada : nuestro.entradas) {
        if (entrada.huella == HuellaArchivo{}) {
            const fs::path ruta = directorio / entrada.archivo;
            if (const std::optional<struct stat> visto = EstadoPropioDe(ruta, ruta.string())) {
                entrada.huella = Huella(*visto);
                vistas = true;
            }
        }
    }
    EscribirArchivo(directorio / kArchivoEstado,
                    vistas ? TextoEstados(finales) : std::move(pendiente->estado));
    BorrarArchivo(directorio / kArchivoPendiente);
    return resultado;
}

}  // namespace tulmira
