/* The host's stdio.h plus the Windows C runtime's own stdio functions.  Declarations only: the
   standard names keep their host declarations; fopen, remove and rename of system code reach
   the layer at link time (see compat/win32/README.md). */
#ifndef _W32_STDIO_H
#define _W32_STDIO_H
#include_next <stdio.h>
#include <stdarg.h>
#include "w32_base.h"

/* Formatting with the Windows C runtime's rules: 'l' and "I32" are 32 bits, "I64" 64 bits.
   _snprintf and _vsnprintf return -1 and leave the buffer unterminated when the output does not
   fit; when it fits exactly they return the count, also unterminated. */
W32API_FN int __cdecl _snprintf(char *buffer, size_t count, const char *format, ...);
W32API_FN int __cdecl _vsnprintf(char *buffer, size_t count, const char *format, va_list args);
/* The length of the output, without writing it. */
W32API_FN int __cdecl _scprintf(const char *format, ...);
W32API_FN int __cdecl _vscprintf(const char *format, va_list args);

/* Descriptor of a stream opened by fopen (also for streams in text mode). */
W32API_FN int __cdecl _fileno(FILE *stream);
/* fopen with a share flag (_SH_DENYNO ...). */
W32API_FN FILE *__cdecl _fsopen(const char *filename, const char *mode, int shflag);
/* A stream over a descriptor of _open, in the mode's text or binary form. */
W32API_FN FILE *__cdecl _fdopen(int fd, const char *mode);

#endif
