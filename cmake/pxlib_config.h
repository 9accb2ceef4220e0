// SPDX-License-Identifier: MIT
/* pxlib's configuration for the MinGW-w64 build: what the C run time of
   Windows offers, and no recode, iconv or gsf. */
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
