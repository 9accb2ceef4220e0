// SPDX-License-Identifier: MIT
/* pxlib's configuration for the builds that compile it (MinGW-w64, and Linux
   with the bundled libraries): what the C run times of Windows and of glibc
   both offer, no recode, iconv or gsf, and no translated messages. */
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_STDINT_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_FCNTL_H 1
#define HAVE_UNISTD_H 1
#define HAVE_STDARG_H 1
#define HAVE_STDDEF_H 1
#define HAVE_INTTYPES_H 1
#define PACKAGE "pxlib"
#define VERSION "0.6.8"
#define PX_MEMORY_DEBUGGING 0
