# SPDX-License-Identifier: LGPL-2.1-or-later
# Linux- and glibc-only interfaces, found at configure time. Each code path that uses one has a
# fallback it also takes at run time (an old kernel, a file system without the feature), so a C
# library without them still builds. Preset a result (-DTESSEL_HAVE_INOTIFY=OFF) to build the
# fallback here. The results go to tessel_config_p.h, in the build tree only: not installed.
include(CheckCXXSymbolExists)
include(CheckIncludeFileCXX)

set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
set(CMAKE_REQUIRED_QUIET ON)
# rename() that refuses to replace (Linux 3.15, glibc 2.28).
check_cxx_symbol_exists(renameat2 "cstdio;fcntl.h" TESSEL_HAVE_RENAMEAT2_FUNCTION)
check_cxx_symbol_exists(RENAME_NOREPLACE "cstdio;fcntl.h" TESSEL_HAVE_RENAME_NOREPLACE)
if(TESSEL_HAVE_RENAMEAT2_FUNCTION AND TESSEL_HAVE_RENAME_NOREPLACE)
    set(TESSEL_HAVE_RENAMEAT2 ON CACHE BOOL "renameat2() with RENAME_NOREPLACE")
else()
    set(TESSEL_HAVE_RENAMEAT2 OFF CACHE BOOL "renameat2() with RENAME_NOREPLACE")
endif()
check_include_file_cxx(sys/sysmacros.h TESSEL_HAVE_SYS_SYSMACROS_H)
check_cxx_symbol_exists(prctl "sys/prctl.h" TESSEL_HAVE_PRCTL)
check_cxx_symbol_exists(mallinfo2 "malloc.h" TESSEL_HAVE_MALLINFO2)
check_cxx_symbol_exists(inotify_init1 "sys/inotify.h" TESSEL_HAVE_INOTIFY)
check_cxx_symbol_exists(statfs "sys/vfs.h" TESSEL_HAVE_STATFS)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_QUIET)

foreach(_v RENAMEAT2 SYS_SYSMACROS_H PRCTL MALLINFO2 INOTIFY STATFS)
    if(TESSEL_HAVE_${_v})
        set(TESSEL_HAVE_${_v} 1)
    else()
        set(TESSEL_HAVE_${_v} 0)
    endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tessel_config_p.h.in
    ${PROJECT_BINARY_DIR}/include/tessel_config_p.h @ONLY)
