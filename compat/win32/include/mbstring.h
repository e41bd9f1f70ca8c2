/* The C runtime's multibyte string functions, in the machine's ANSI code page: a lead byte and
   the byte after it are one character; case mapping leaves double-byte characters alone. */
#ifndef _W32_MBSTRING_H
#define _W32_MBSTRING_H

#include "w32_base.h"

W32API_FN int __cdecl _ismbblead(unsigned int c);
W32API_FN int __cdecl _ismbbtrail(unsigned int c);
W32API_FN size_t __cdecl _mbclen(const unsigned char *c);
W32API_FN size_t __cdecl _mbslen(const unsigned char *str);
W32API_FN unsigned char *__cdecl _mbsinc(const unsigned char *current);
/* NULL when current is at or before start. */
W32API_FN unsigned char *__cdecl _mbsdec(const unsigned char *start, const unsigned char *current);
W32API_FN int __cdecl _mbscmp(const unsigned char *string1, const unsigned char *string2);
W32API_FN int __cdecl _mbsicmp(const unsigned char *string1, const unsigned char *string2);
/* Compares at most count bytes (never half of a character). */
W32API_FN int __cdecl _mbsnbcmp(const unsigned char *string1, const unsigned char *string2, size_t count);
W32API_FN int __cdecl _mbsnbicmp(const unsigned char *string1, const unsigned char *string2, size_t count);
/* c is a single byte or a double-byte character (lead << 8 | trail). */
W32API_FN unsigned char *__cdecl _mbschr(const unsigned char *str, unsigned int c);
W32API_FN unsigned char *__cdecl _mbsrchr(const unsigned char *str, unsigned int c);
/* Matches only at character boundaries. */
W32API_FN unsigned char *__cdecl _mbsstr(const unsigned char *str, const unsigned char *strSearch);
W32API_FN unsigned char *__cdecl _mbslwr(unsigned char *str);
W32API_FN unsigned char *__cdecl _mbsupr(unsigned char *str);

#endif
