// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#include "store/error_almacen.h"

namespace tulmira {

namespace {

// The one list behind the blocked mask, the handler's own mask and the handlers installed; a
// signal added here reaches all three.
constexpr std::array<int, 3> kSenalesDeFin = {SIGINT, SIGTERM, SIGHUP};

sigset_t SenalesDeFin() {
    sigset_t senales;
    sigemptyset(&senales);
    for (const int senal : kSenalesDeFin) {
        sigaddset(&senales, senal);
    }
    return senales;
}

// A hidden file in flight, for the handler: its name is read only once `estado` says it is whole.
struct OcultoEnCurso {
    // A slot goes from kLibre to kEscribiendose, which claims it while the path is being copied,
    // then to kAnotado, and back to kLibre when forgotten. The handler passes over the first two,
    // so it does not use a half-copied path.
    enum : int { kLibre, kEscribiendose, kAnotado };
    std::atomic<int> estado{kLibre};
    std::array<char, PATH_MAX> ruta{};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

// As many as a process writes at once, with room to spare: one export or change at a time each.
std::array<OcultoEnCurso, 16> g_ocultosEnCurso;

// Runs in signal context, so it keeps to lock-free atomics and calls that POSIX allows there: no
// allocation, locks or exceptions. Raising the signal again under its default action lets the
// parent process see a death by that signal and not an ordinary exit.
extern "C" void BorrarOcultosYTerminar(int senal) {
    for (OcultoEnCurso& oculto : g_ocultosEnCurso) {
        // The acquire pairs with the release in AnotarOculto: whoever sees kAnotado also sees the
        // whole path.
        if (oculto.estado.load(std::memory_order_acquire) == OcultoEnCurso::kAnotado) {
            ::unlink(oculto.ruta.data());
        }
    }
    // Blocked while this runs: the default action comes as soon as it returns.
    struct sigaction porDefecto {};
    porDefecto.sa_handler = SIG_DFL;
    ::sigaction(senal, &porDefecto, nullptr);
    ::raise(senal);
}

// This process's own descriptor directories, by the device and node they lead to.
struct DirectorioDeDescriptores {
    const char* ruta;
    dev_t dispositivo;
    ino_t nodo;
};

std::vector<DirectorioDeDescriptores> DirectoriosDeDescriptores() {
    std::vector<DirectorioDeDescriptores> directorios;
    for (const char* propio : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat estado {};
        if (::stat(propio, &estado) == 0) {
            directorios.push_back({propio, estado.st_dev, estado.st_ino});
        }
    }
    return directorios;
}

// Whether `directorio` is one of `propios` as the kernel names them once resolved. Only one
// that is the same directory can be, so a path is resolved, which costs a system call for each
// of its components, only then.
bool EsDeDescriptores(const std::filesystem::path& directorio,
                      const std::vector<DirectorioDeDescriptores>& propios) {
    struct stat estado {};
    if (::stat(directorio.c_str(), &estado) != 0) {
        return false;
    }
    for (const DirectorioDeDescriptores& propio : propios) {
        if (propio.dispositivo != estado.st_dev || propio.nodo != estado.st_ino) {
            continue;
        }
        std::error_code sinDirectorio;
        const std::filesystem::path real = std::filesystem::canonical(directorio, sinDirectorio);
        std::error_code sinPropio;
        if (!sinDirectorio && real == std::filesystem::canonical(propio.ruta, sinPropio) &&
            !sinPropio) {
            return true;
        }
    }
    return false;
}

// The descriptor a name in a descriptor directory stands for, as the kernel reads it: decimal,
// no sign and no leading zero.
std::optional<int> NumeroDeDescriptor(const std::string& texto) {
    int fd = -1;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), fd);
    // from_chars stops at the first character that does not fit, so "3x" fails on `fin`; "-3"
    // fails on the range and "03" on the leading zero. Empty text is already an error.
    if (error != std::errc() || fin != texto.data() + texto.size() || fd < 0 ||
        (texto.size() > 1 && texto.front() == '0')) {
        return std::nullopt;
    }
    return fd;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& otro) noexcept {
    // Without this test a self-assignment would close the descriptor and then keep its number.
    if (this != &otro) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = otro.Soltar();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Hands ownership to the caller, who must close the descriptor; at -1 the destructor does nothing.
int Descriptor::Soltar() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Returns 0 or the errno, and does not throw. A write may take only part: of 10000 bytes, if the
// first call takes 4096, the next starts there with 5904 left. After a failure, some of the data
// may already be written.
int EscribirTodo(int fd, const char* datos, std::size_t n) {
    while (n > 0) {
        const ssize_t escrito = ::write(fd, datos, n);
        if (escrito < 0) {
            // Interrupted before anything was written, so the same bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        datos += escrito;
        n -= static_cast<std::size_t>(escrito);
    }
    return 0;
}

// Makes a single successful read, so it can return fewer than `n` bytes before the end of the
// file; for a nonzero `n`, 0 means the end. A caller that needs more must call again.
std::size_t LeerHasta(int fd, char* datos, std::size_t n, const std::string& nombre) {
    ssize_t leido = 0;
    do {
        leido = ::read(fd, datos, n);
    } while (leido < 0 && errno == EINTR);
    if (leido < 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    return static_cast<std::size_t>(leido);
}

// A bare name such as "a.txt" has an empty parent path, which the system calls would refuse, so it
// becomes ".".
std::filesystem::path DirectorioDe(const std::filesystem::path& archivo) {
    return archivo.has_parent_path() ? archivo.parent_path() : std::filesystem::path(".");
}

Descriptor AbrirDirectorioDe(const std::filesystem::path& archivo) {
    return Descriptor(::open(DirectorioDe(archivo).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void AdelantarEscritura(int fd) {
    // A failure here is not one of the data: the fsync that follows reports it.
    static_cast<void>(::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE));
}

// Syncing a file does not by itself make its directory entry durable; after a create or a rename
// the directory needs its own fsync. Returns 0 or the errno.
int SincronizarDirectorioDe(const std::filesystem::path& archivo) {
    const Descriptor dir = AbrirDirectorioDe(archivo);
    if (!dir.Valido()) {
        return errno;
    }
    // The result is worked out before `dir` is destroyed, so the close cannot change the errno
    // returned.
    return ::fsync(dir.Fd()) == 0 ? 0 : errno;
}

// Follows links in the last component only, one at a time, to the name where the file is or would
// be. A link to a missing file therefore gives the target's path and not an error.
std::filesystem::path ResolverEnlaces(std::filesystem::path ruta, const std::string& nombre) {
    constexpr int kMaximoSaltos = 40;  // as the kernel's own limit
    for (int salto = 0; salto < kMaximoSaltos; ++salto) {
        struct stat estado {};
        // lstat looks at the link itself; stat would follow the whole chain and hide each step.
        if (::lstat(ruta.c_str(), &estado) != 0) {
            if (errno == ENOENT) {
                return ruta;
            }
            throw ErrorAlmacen::Sistema(nombre, errno);
        }
        if (!S_ISLNK(estado.st_mode)) {
            return ruta;
        }
        std::error_code error;
        std::filesystem::path destino = std::filesystem::read_symlink(ruta, error);
        if (error) {
            throw ErrorAlmacen::Sistema(nombre, error.value());
        }
        // A relative target counts from the link's own directory: /a/b pointing to c gives /a/c.
        ruta = destino.is_absolute() ? destino : ruta.parent_path() / destino;
    }
    throw ErrorAlmacen::Sistema(nombre, ELOOP);
}

std::optional<int> DescriptorNombrado(std::filesystem::path ruta, const std::string& nombre) {
    const std::vector<DirectorioDeDescriptores> propios = DirectoriosDeDescriptores();
    if (propios.empty()) {
        return std::nullopt;
    }
    constexpr int kMaximoSaltos = 40;  // as the kernel's own limit
    for (int salto = 0; salto < kMaximoSaltos; ++salto) {
        // Told by the directory, before the link is read: what a descriptor's link says is no
        // name to write to (a pipe's, a deleted file's).
        if (EsDeDescriptores(DirectorioDe(ruta), propios)) {
            const std::optional<int> fd = NumeroDeDescriptor(ruta.filename().string());
            if (!fd || ::fcntl(*fd, F_GETFD) < 0) {
                throw ErrorAlmacen::Sistema(nombre, EBADF);
            }
            return fd;
        }
        struct stat estado {};
        if (::lstat(ruta.c_str(), &estado) != 0 || !S_ISLNK(estado.st_mode)) {
            return std::nullopt;
        }
        std::error_code error;
        const std::filesystem::path destino = std::filesystem::read_symlink(ruta, error);
        if (error) {
            return std::nullopt;
        }
        ruta = destino.is_absolute() ? destino : ruta.parent_path() / destino;
    }
    return std::nullopt;
}

// Fails on what cannot seek, such as a pipe.
void Rebobinar(int fd, const std::string& nombre) {
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
}

std::size_t LargoMaximoNombre(const std::filesystem::path& directorio) {
    // A result of -1 stands for an error as well as for no fixed limit; both fall back to
    // NAME_MAX.
    const long largo = ::pathconf(directorio.c_str(), _PC_NAME_MAX);
    return largo > 0 ? static_cast<std::size_t>(largo) : NAME_MAX;
}

Descriptor AbrirRegular(const std::filesystem::path& ruta, const std::string& nombre,
                        struct stat& estado, SiFalta siFalta) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which is
    // refused further on; O_NOCTTY keeps a terminal from becoming the controlling one.
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valido()) {
        // Kept now, since the stat below can overwrite errno.
        const int error = errno;
        if (error == ENOENT) {
            if (siFalta == SiFalta::Vacio) {
                // The invalid descriptor stands for a missing file, and `estado` is not filled in.
                return fd;
            }
            throw ErrorAlmacen(TipoError::ArchivoNoEncontrado, nombre);
        }
        // A socket cannot even be opened (ENXIO): still, say what it is.
        if (::stat(ruta.c_str(), &estado) == 0 && !S_ISREG(estado.st_mode)) {
            throw ErrorAlmacen(TipoError::NoEsArchivoRegular, nombre);
        }
        throw ErrorAlmacen::Sistema(nombre, error);
    }
    // Asked of the open descriptor and not of the path, so `estado` describes the file actually
    // opened even if the name is replaced meanwhile.
    if (::fstat(fd.Fd(), &estado) != 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    ComprobarRegular(estado, nombre);
    return fd;
}

void ComprobarRegular(const struct stat& estado, const std::string& nombre) {
    // Tested first because a directory also fails the regular-file test, and would lose its EISDIR
    // cause.
    if (S_ISDIR(estado.st_mode)) {
        throw ErrorAlmacen::ConCausa(TipoError::NoEsArchivoRegular, nombre, EISDIR);
    }
    if (!S_ISREG(estado.st_mode)) {
        throw ErrorAlmacen(TipoError::NoEsArchivoRegular, nombre);
    }
}

// For names where anything but a regular file is to be passed over: missing, a link (ELOOP), a
// socket (ENXIO) or not permitted gives an empty descriptor, and other errors throw.
Descriptor AbrirSinEnlace(const std::filesystem::path& ruta, struct stat& estado) {
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valido()) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EACCES ||
            errno == EPERM) {
            return {};
        }
        throw ErrorAlmacen::Sistema(ruta.string(), errno);
    }
    if (::fstat(fd.Fd(), &estado) != 0) {
        throw ErrorAlmacen::Sistema(ruta.string(), errno);
    }
    // A descriptor that is not for a regular file is closed as `fd` goes out of scope, though
    // `estado` has been filled in by then.
    return S_ISREG(estado.st_mode) ? std::move(fd) : Descriptor();
}

void ComprobarEscritura(const std::filesystem::path& ruta, const std::string& nombre) {
    // AT_EACCESS checks with the effective user and group, the ones an open would use; the default
    // is the real ones.
    if (::faccessat(AT_FDCWD, ruta.c_str(), W_OK, AT_EACCESS) != 0) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
}

namespace {

std::optional<struct stat> Estado(int (*llamada)(const char*, struct stat*),
                                  const std::filesystem::path& ruta, const std::string& nombre) {
    struct stat estado {};
    if (llamada(ruta.c_str(), &estado) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    return estado;
}

}  // namespace

std::optional<struct stat> EstadoDe(const std::filesystem::path& ruta, const std::string& nombre) {
    return Estado(::stat, ruta, nombre);
}

std::optional<struct stat> EstadoPropioDe(const std::filesystem::path& ruta,
                                          const std::string& nombre) {
    return Estado(::lstat, ruta, nombre);
}

// Device and inode together identify a file: two hard links match, and a link matches its target.
// A path that cannot be examined counts as different.
bool MismoArchivo(const std::filesystem::path& ruta, const struct stat& estado) {
    struct stat otro {};
    return ::stat(ruta.c_str(), &otro) == 0 && otro.st_dev == estado.st_dev &&
           otro.st_ino == estado.st_ino;
}

bool MismoArchivo(const std::filesystem::path& ruta, int fd) {
    struct stat estado {};
    return ::fstat(fd, &estado) == 0 && MismoArchivo(ruta, estado);
}

bool MismoArchivo(int fd, int otro) {
    struct stat uno {};
    struct stat dos {};
    return ::fstat(fd, &uno) == 0 && ::fstat(otro, &dos) == 0 && uno.st_dev == dos.st_dev &&
           uno.st_ino == dos.st_ino;
}

bool EsEnlaceSimbolico(const std::filesystem::path& ruta) {
    struct stat estado {};
    return ::lstat(ruta.c_str(), &estado) == 0 && S_ISLNK(estado.st_mode);
}

// Any doubt gives false: a failed lstat, a link, something not regular, or another user's file.
bool ArchivoPropioMasViejoQue(const std::filesystem::path& ruta, std::chrono::seconds edad) {
    struct stat estado {};
    if (::lstat(ruta.c_str(), &estado) != 0 || !S_ISREG(estado.st_mode) ||
        estado.st_uid != ::geteuid()) {
        return false;
    }
    const auto cambiado = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(estado.st_mtim.tv_sec) +
            std::chrono::nanoseconds(estado.st_mtim.tv_nsec)));
    // A modification time in the future gives a negative age, so for any `edad` of zero or more
    // the file does not count as old.
    return std::chrono::system_clock::now() - cambiado > edad;
}

// Inferred from the present state: a shell's > leaves size 0 without O_APPEND, while >> sets
// O_APPEND. It checks nothing else, so a file that was already empty gives true as well.
bool VaciadoAlAbrir(int fd) {
    struct stat estado {};
    const int modo = ::fcntl(fd, F_GETFL);
    return ::fstat(fd, &estado) == 0 && estado.st_size == 0 && modo >= 0 && (modo & O_APPEND) == 0;
}

void CrearDirectorioSiFalta(const std::filesystem::path& directorio, const std::string& nombre) {
    // Tries the mkdir without looking first, so another process creating the directory at the same
    // moment ends in EEXIST, which counts as success. The umask narrows the 0777.
    if (::mkdir(directorio.c_str(), 0777) == 0 || errno == EEXIST) {
        return;
    }
    const int error = errno;
    // With a trailing slash there is no file name, so that slash is dropped first: a/b/ and a/b
    // both name a as missing.
    if (error == ENOENT) {
        // Named as what is missing: the directory above, which is not made.
        const std::filesystem::path arriba =
            DirectorioDe(directorio.has_filename() ? directorio : directorio.parent_path());
        throw ErrorAlmacen(
            EsEnlaceSimbolico(arriba) ? TipoError::EnlaceRoto : TipoError::DirectorioNoEncontrado,
            arriba.string());
    }
    throw ErrorAlmacen::Sistema(nombre, error);
}

std::vector<std::string> NombresDe(const std::filesystem::path& directorio,
                                   const std::string& nombre) {
    DIR* lista = ::opendir(directorio.c_str());
    if (lista == nullptr) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    std::vector<std::string> nombres;
    for (;;) {
        errno = 0;
        const dirent* entrada = ::readdir(lista);
        if (entrada == nullptr) {
            break;
        }
        const std::string_view nombreEntrada = entrada->d_name;
        if (nombreEntrada != "." && nombreEntrada != "..") {
            nombres.emplace_back(nombreEntrada);
        }
    }
    const int error = errno;
    ::closedir(lista);
    if (error != 0) {
        throw ErrorAlmacen::Sistema(nombre, error);
    }
    return nombres;
}

std::vector<std::filesystem::path> EntradasDe(const std::filesystem::path& directorio,
                                              const std::string& nombre) {
    std::vector<std::filesystem::path> entradas;
    for (const std::string& entrada : NombresDe(directorio, nombre)) {
        entradas.push_back(directorio / entrada);
    }
    return entradas;
}

// Removes a link itself and not its target; a file already gone is an error too.
void BorrarArchivo(const std::filesystem::path& ruta) {
    if (::unlink(ruta.c_str()) != 0) {
        throw ErrorAlmacen::Sistema(ruta.string(), errno);
    }
}

std::optional<Identidad> IdentidadActual(const std::filesystem::path& ruta,
                                         const std::string& nombre) {
    struct stat estado {};
    // Describes the name itself: for a link, the link's own identity and not its target's.
    if (::lstat(ruta.c_str(), &estado) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    return IdentidadDe(estado);
}

// Holds the termination signals back for the calling thread only; one that arrives meanwhile stays
// pending and is delivered once unblocked.
SenalesRetenidas::SenalesRetenidas() {
    const sigset_t senales = SenalesDeFin();
    ::pthread_sigmask(SIG_BLOCK, &senales, &m_antes);
}

// Puts back the earlier mask instead of unblocking, so nested holds work and the outermost one
// releases. It must run on the thread that built the object.
SenalesRetenidas::~SenalesRetenidas() {
    ::pthread_sigmask(SIG_SETMASK, &m_antes, nullptr);
}

// Returns the slot to pass to OlvidarOculto, or -1 when the path is too long or all slots are
// taken; the file is then simply not removed on a signal.
int AnotarOculto(const std::filesystem::path& ruta) {
    // Absolute, so that a later change of the working directory does not lead the handler astray.
    std::error_code error;
    const std::filesystem::path absoluta = std::filesystem::absolute(ruta, error);
    const std::string& texto = (error ? ruta : absoluta).native();
    // A length equal to PATH_MAX is refused as well, since the terminating null needs a place.
    if (texto.size() >= PATH_MAX) {
        return -1;
    }
    for (std::size_t i = 0; i < g_ocultosEnCurso.size(); ++i) {
        OcultoEnCurso& oculto = g_ocultosEnCurso[i];
        // Set afresh for each slot: a failed exchange overwrites it with the state it found.
        int libre = OcultoEnCurso::kLibre;
        if (oculto.estado.compare_exchange_strong(libre, OcultoEnCurso::kEscribiendose)) {
            std::memcpy(oculto.ruta.data(), texto.c_str(), texto.size() + 1);
            // Stored last, with release, so that the path is complete before the handler can see
            // the slot as noted.
            oculto.estado.store(OcultoEnCurso::kAnotado, std::memory_order_release);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void OlvidarOculto(int anotacion) {
    // Accepts the -1 of a failed AnotarOculto, so callers need not test for it. Until the slot is
    // freed, a termination signal still unlinks the noted path.
    if (anotacion >= 0 && static_cast<std::size_t>(anotacion) < g_ocultosEnCurso.size()) {
        g_ocultosEnCurso[static_cast<std::size_t>(anotacion)].estado.store(OcultoEnCurso::kLibre);
    }
}

// Run once as every start begins: placed with main's code, so that a start that writes nothing
// (the window's) pages in none of the store's.
[[gnu::section(".text.startup")]] void InstalarBorradoDeOcultos() {
    struct sigaction borrar {};
    borrar.sa_handler = BorrarOcultosYTerminar;
    borrar.sa_mask = SenalesDeFin();
    for (const int senal : kSenalesDeFin) {
        struct sigaction actual {};
        if (::sigaction(senal, nullptr, &actual) == 0 && actual.sa_handler != SIG_IGN) {
            ::sigaction(senal, &borrar, nullptr);
        }
    }
}

// Device and inode reveal a file replaced under the same name; size and modification time, down to
// the nanosecond field, reveal one rewritten in place.
Identidad IdentidadDe(const struct stat& estado) {
    return {estado.st_dev, estado.st_ino, estado.st_size, estado.st_mtim.tv_sec,
            estado.st_mtim.tv_nsec};
}

}  // namespace tulmira
