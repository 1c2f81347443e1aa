// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VINOTIFY_P_H
#define VINOTIFY_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

// The kernel's inotify where the C library has it (found at configure time). Elsewhere the same
// names stand in and every call fails with ENOSYS, so the watchers take the fallback they take
// when the kernel refuses a descriptor: polling with stat().

#include "tessel_config_p.h"

#if TESSEL_HAVE_INOTIFY
#include <sys/inotify.h>
#else
#include <cerrno>
#include <cstdint>

#include <fcntl.h>

struct inotify_event
{
    int wd;
    uint32_t mask;
    uint32_t cookie;
    uint32_t len;
    char name[];
};

enum : uint32_t {
    IN_MODIFY = 0x2,
    IN_ATTRIB = 0x4,
    IN_CLOSE_WRITE = 0x8,
    IN_MOVED_FROM = 0x40,
    IN_MOVED_TO = 0x80,
    IN_CREATE = 0x100,
    IN_DELETE = 0x200,
    IN_DELETE_SELF = 0x400,
    IN_MOVE_SELF = 0x800,
    IN_UNMOUNT = 0x2000,
    IN_Q_OVERFLOW = 0x4000,
    IN_IGNORED = 0x8000,
    IN_ONLYDIR = 0x01000000,
    IN_EXCL_UNLINK = 0x04000000,
    IN_ISDIR = 0x40000000,
};
enum : int { IN_NONBLOCK = O_NONBLOCK, IN_CLOEXEC = O_CLOEXEC };

inline int inotify_init1(int)
{
    errno = ENOSYS;
    return -1;
}

inline int inotify_add_watch(int, const char *, uint32_t)
{
    errno = ENOSYS;
    return -1;
}

inline int inotify_rm_watch(int, int)
{
    errno = ENOSYS;
    return -1;
}
#endif

#endif
