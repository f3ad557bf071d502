#pragma once
// Put before every source of the tool's areas except the platform gate (the
// build passes it with -include): the tool reaches the host only through
// src/platform, so the host's calls and the headers that declare them do
// not compile there.

// Read as a system header, so that the refusals below draw no warnings.
#pragma GCC system_header

// The C library's headers that the standard headers the tool uses (<string>
// above all) bring along, and the forward declarations of the streams: read
// before the names below are refused, so their own mentions pass and a
// later include is a no-op. A standard header added to the tool that
// clashes with a refused name has what it brings along put here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iosfwd>

// Headers of the host's files, clock, streams, threads, processes and
// environment: each tests its include guard first, and a refused guard
// stops the include there. So open, read, write, close, time, localtime,
// stat and the rest stay undeclared; the names themselves cannot be
// refused, since the gate's DOS and the tool's records use them.
#pragma GCC poison _GLIBCXX_FSTREAM _GLIBCXX_IOSTREAM _GLIBCXX_ISTREAM _GLIBCXX_OSTREAM
#pragma GCC poison _GLIBCXX_SSTREAM _GLIBCXX_FILESYSTEM _GLIBCXX_THREAD _GLIBCXX_MUTEX
#pragma GCC poison _GLIBCXX_FUTURE _GLIBCXX_CONDITION_VARIABLE _GLIBCXX_CHRONO _GLIBCXX_CHRONO_H
#pragma GCC poison _GLIBCXX_RANDOM _GLIBCXX_CTIME _GLIBCXX_CSIGNAL
#pragma GCC poison _TIME_H _UNISTD_H _FCNTL_H _SYS_STAT_H _DIRENT_H _PTHREAD_H _SIGNAL_H
#pragma GCC poison _DLFCN_H _ICONV_H

// What the C library's headers above declare of streams, the environment,
// processes and random numbers, and the unbounded copies the tool's texts
// never use (core/bounded_text.h holds the bounded ones).
#pragma GCC poison printf fprintf vprintf vfprintf puts fputs putchar fputc perror
#pragma GCC poison fopen freopen fclose fread fwrite fgets fgetc getchar fflush fseek ftell
#pragma GCC poison tmpfile tmpnam snprintf
#pragma GCC poison getenv setenv putenv unsetenv system popen pclose
#pragma GCC poison exit _Exit quick_exit atexit abort rand srand
#pragma GCC poison strcpy strcat sprintf vsprintf
#pragma GCC poison cout cerr clog cin ifstream ofstream fstream filesystem
#pragma GCC poison thread jthread this_thread chrono
