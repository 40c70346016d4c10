// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "store_error.h"

namespace fs = std::filesystem;

namespace tulmira {

namespace {

// Replaces a file by writing its new content to a hidden file in the same directory and renaming
// that over the name. Construction settles the real target, checks that it may be replaced and
// creates the hidden file with its final mode; the caller then writes through the stream, and
// Confirmar() makes the data durable before the rename. An object destroyed before the rename
// removes its hidden file, so a failure leaves the old content in place.
mode_t ModoPorDefecto() {
    // umask() can only be read by setting it, so it is put back at once. With a mask of 022 the
    // result is 0666 & ~022 = 0644.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return 0666 & ~mascara;
}

}  // namespace

ArchivoNuevo::ArchivoNuevo(const fs::path& destino, Enlace enlace)
    : ArchivoNuevo(destino.string(), Preparar(destino, destino.string(), enlace)) {}

// The buffer takes its descriptor number from m_fd and the stream points to the buffer, so both
// depend on the members being declared in this order.
ArchivoNuevo::ArchivoNuevo(std::string nombre, Preparado preparado)
    : m_nombre(std::move(nombre)),
      m_destino(std::move(preparado.destino)),
      m_temporal(std::move(preparado.temporal)),
      m_fd(std::move(preparado.fd)),
      m_buffer(m_fd.Fd(), m_nombre),
      m_flujo(&m_buffer) {
    m_flujo.exceptions(std::ios::badbit);
}

ArchivoNuevo::Preparado ArchivoNuevo::Preparar(const fs::path& destino, const std::string& nombre,
                                               Enlace enlace) {
    Preparado preparado{
        enlace == Enlace::ReemplazarDestino ? ResolverEnlaces(destino, nombre) : destino, {}, {}};
    struct stat actual {};
    // lstat, so that under ReemplazarNombre a link counts as existing but not regular: it gets the
    // default mode and is never opened.
    const bool existe = ::lstat(preparado.destino.c_str(), &actual) == 0;
    if (!existe && errno != ENOENT) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    if (existe && S_ISDIR(actual.st_mode)) {
        throw ErrorAlmacen::Sistema(nombre, EISDIR);
    }
    const bool regular = existe && S_ISREG(actual.st_mode);
    // A file that could not be opened for writing must not be replaced either.
    if (regular && enlace == Enlace::ReemplazarDestino) {
        // Opened without O_TRUNC, so the probe leaves the content alone. It is needed because
        // rename asks for write permission on the directory, not on the file.
        Descriptor prueba(::open(preparado.destino.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!prueba.Valido()) {
            throw ErrorAlmacen::Sistema(nombre, errno);
        }
    }

    // For personas.dat the template is .personas.dat.XXXXXX in the same directory, which keeps the
    // rename within one file system.
    std::string oculto(".");
    oculto.append(preparado.destino.filename().string()).append(".XXXXXX");
    std::string plantilla = (preparado.destino.parent_path() / oculto).string();
    preparado.fd = Descriptor(::mkostemp(plantilla.data(), O_CLOEXEC));
    if (!preparado.fd.Valido()) {
        throw ErrorAlmacen::Sistema(nombre, errno);
    }
    if (regular) {
        // Best effort: only the owner or root may give the file back to its owner.
        (void)::fchown(preparado.fd.Fd(), actual.st_uid, actual.st_gid);
    }
    // mkostemp creates the file as 0600, so the mode must be set in either case. It comes after
    // fchown, which may clear the set-user-ID and set-group-ID bits.
    const mode_t modo = regular ? actual.st_mode & 07777 : ModoPorDefecto();
    if (::fchmod(preparado.fd.Fd(), modo) != 0) {
        // Saved first, since unlink may change errno. The file is removed by hand because no
        // object exists yet whose destructor would do it.
        const int error = errno;
        ::unlink(plantilla.c_str());
        throw ErrorAlmacen::Sistema(nombre, error);
    }
    preparado.temporal = plantilla;
    return preparado;
}

ArchivoNuevo::~ArchivoNuevo() {
    if (!m_confirmado && !m_temporal.empty()) {
        ::unlink(m_temporal.c_str());
    }
}

Descriptor ArchivoNuevo::Confirmar() {
    m_buffer.Vaciar();
    if (::fsync(m_fd.Fd()) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    if (::rename(m_temporal.c_str(), m_destino.c_str()) != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    // Set right after the rename, when the hidden name is gone. If a later step throws, the new
    // content is already in place.
    m_confirmado = true;
    if (const int error = SincronizarDirectorioDe(m_destino); error != 0) {
        throw ErrorAlmacen::Sistema(m_nombre, error);
    }
    // Writing left the offset at the end, and the descriptor from mkostemp is open for reading
    // too.
    if (::lseek(m_fd.Fd(), 0, SEEK_SET) < 0) {
        throw ErrorAlmacen::Sistema(m_nombre, errno);
    }
    return std::move(m_fd);
}

}  // namespace tulmira
