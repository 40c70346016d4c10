// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor of a first vdir export: writes the files of one directory into a new one, each with
// one fsync, then one fsync of the directory (bench/vdir.sh).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        return 2;
    }
    const std::filesystem::path destino = argv[2];
    if (::mkdir(argv[2], 0755) != 0) {
        return 1;
    }
    for (const auto& entrada : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream origen(entrada.path(), std::ios::binary);
        const std::string datos{std::istreambuf_iterator<char>(origen), {}};
        const int fd = ::open((destino / entrada.path().filename()).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 ||
            ::write(fd, datos.data(), datos.size()) != static_cast<ssize_t>(datos.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0) {
            return 1;
        }
    }
    const int directorio = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return directorio >= 0 && ::fsync(directorio) == 0 && ::close(directorio) == 0 ? 0 : 1;
}
