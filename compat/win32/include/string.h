/* The host's string.h plus the Windows C runtime's own string functions.  Declarations only.
   Case mapping follows the machine's ANSI code page, byte by byte for the comparisons (as the
   C runtime does); _strlwr and _strupr leave double-byte characters alone. */
#ifndef _W32_STRING_H
#define _W32_STRING_H
#include_next <string.h>
#include "w32_base.h"

W32API_FN int __cdecl _stricmp(const char *string1, const char *string2);
W32API_FN int __cdecl _strnicmp(const char *string1, const char *string2, size_t count);
W32API_FN char *__cdecl _strlwr(char *str);
W32API_FN char *__cdecl _strupr(char *str);

#endif
