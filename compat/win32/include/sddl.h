/* Security descriptor definition language: text forms of security identifiers. */
#ifndef _SDDL_H_
#define _SDDL_H_

#include <windows.h>

/* The text form "S-1-5-21-...".  The result is freed with LocalFree. */
W32API_FN BOOL WINAPI ConvertSidToStringSidA(PSID Sid, LPSTR *StringSid);
/* Reads "S-R-A-S..." (or a two-letter alias such as "SY", "BA", "WD").  Freed with LocalFree. */
W32API_FN BOOL WINAPI ConvertStringSidToSidA(LPCSTR StringSid, PSID *Sid);
#define ConvertSidToStringSid ConvertSidToStringSidA
#define ConvertStringSidToSid ConvertStringSidToSidA

#endif
