# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package, made by scripts/package.sh: it configures with the prefix /usr and
# Debian's build flags, then runs cpack. The doc files and lintian's overrides are installed by
# every install.
set(tulmira_maintainer "The Tulmira authors <tulmira@tulmira.github.io>")
set(tulmira_docdir ${CMAKE_INSTALL_DATADIR}/doc/tulmira)

find_program(GZIP gzip REQUIRED)
set(debian_changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
add_custom_command(OUTPUT ${debian_changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/debian
    COMMAND sh -c "exec sh \"$0\" \"$1\" \"$2\" \"$3\" \"$4\" > \"$5\""
        ${CMAKE_CURRENT_LIST_DIR}/changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        ${PROJECT_VERSION} ${TULMIRA_RELEASE_DATE} ${tulmira_maintainer} ${debian_changelog}
    COMMAND ${GZIP} -9nf ${debian_changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    VERBATIM)
add_custom_target(tulmira_debian_changelog ALL DEPENDS ${debian_changelog}.gz)
install(FILES ${debian_changelog}.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
    DESTINATION ${tulmira_docdir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tulmira)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tulmira)
set(CPACK_PACKAGE_VENDOR "The Tulmira authors")
set(CPACK_PACKAGE_CONTACT ${tulmira_maintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simple contact book for the desktop, in Spanish")
set(CPACK_PACKAGE_DESCRIPTION "\
Tulmira keeps contacts in one small window: five text boxes for the surname,
first name, address, phone number and e-mail address, buttons to add, modify
and delete a contact, and a drop-down list of surnames sorted alphabetically.
The program speaks Spanish.

Contacts are kept in a plain text file, personas.dat, in the directory the
program is started from, with fixed-width fields in Windows-1252. Every change
replaces the file whole, so a full disk or a crash never leaves it
half-written. Contacts can be imported and exported as vCard files.")
set(CPACK_TULMIRA_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tulmira.github.io")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so dpkg-shlibdeps cannot see it: without it there is no window. The
# help line's font where Tahoma is not installed is DejaVu Sans (ui/fuente_ayuda.cpp). ICU, the
# one the build found, is opened at run time too (vcard/transliteracion.cpp).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, ${tulmira_paquete_icu}")
# Qt's own dialogs (the file chooser) in Spanish; loaded at run time, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
