# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by cpack on the staged tree before it packs it: strips the program as dh_strip does,
# symbols and also the compilers' .comment and .note sections, which CPack's own strip keeps; and
# the same for the window module the program loads (app/ventana.h).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(NOT programs)
    message(FATAL_ERROR "No program to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
file(GLOB_RECURSE modules "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/*.so")
foreach(program IN LISTS programs modules)
    execute_process(
        COMMAND ${CPACK_TULMIRA_STRIP} --remove-section=.comment --remove-section=.note ${program}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
