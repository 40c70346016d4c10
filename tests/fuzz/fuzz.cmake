# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later

# The fuzzing configuration (TULMIRA_FUZZ=ON, clang): only the store, the vCard library and the
# fuzz target, every one instrumented for libFuzzer, ASan and UBSan. No Qt is looked for.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TULMIRA_FUZZ needs clang (libFuzzer); configure with CXX=clang++-14")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
add_subdirectory(${PROJECT_SOURCE_DIR}/store ${PROJECT_BINARY_DIR}/store)
add_subdirectory(${PROJECT_SOURCE_DIR}/vcard ${PROJECT_BINARY_DIR}/vcard)
add_subdirectory(${PROJECT_SOURCE_DIR}/textos ${PROJECT_BINARY_DIR}/textos)
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/fuzz ${PROJECT_BINARY_DIR}/tests/fuzz)
