// SPDX-License-Identifier: LGPL-2.1-or-later
// A process whose /proc files the kernel gives to root: it cannot dump core. Run as root it
// first becomes "nobody", the way a daemon drops privileges. Prints "ready" and waits for EOF.
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <cstdio>

int main()
{
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 2;
#if __has_include(<sys/prctl.h>)
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return 3;
#else
    return 3; // no way to give up being dumpable here
#endif
    std::puts("ready");
    std::fflush(stdout);
    char buf[64];
    while (fread(buf, 1, sizeof(buf), stdin) > 0) { }
    return 0;
}
