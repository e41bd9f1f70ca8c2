/* The host's stdlib.h plus the Windows C runtime's own conversions.  Declarations only.  The
   Windows C runtime's long is 32 bits: _ltoa and _ultoa take 32-bit values. */
#ifndef _W32_STDLIB_H
#define _W32_STDLIB_H
#include_next <stdlib.h>
#include "w32_base.h"

/* The digits of a value rounded to count decimals (_fcvt) or to count significant digits
   (_ecvt), without a point; *decpt receives the position of the point, *sign 1 for a negative
   value.  The text is kept per thread until the next call. */
W32API_FN char *__cdecl _fcvt(double value, int count, int *decpt, int *sign);
W32API_FN char *__cdecl _ecvt(double value, int count, int *decpt, int *sign);
/* Radix 2 to 36, lower-case digits; a minus sign only in radix 10. */
W32API_FN char *__cdecl _itoa(int value, char *buffer, int radix);
W32API_FN char *__cdecl _ltoa(int32_t value, char *buffer, int radix);
W32API_FN char *__cdecl _ultoa(uint32_t value, char *buffer, int radix);
W32API_FN char *__cdecl _i64toa(int64_t value, char *buffer, int radix);
W32API_FN char *__cdecl _ui64toa(uint64_t value, char *buffer, int radix);
W32API_FN int64_t __cdecl _atoi64(const char *str);
W32API_FN uint64_t __cdecl _strtoui64(const char *str, char **endptr, int base);

#endif
