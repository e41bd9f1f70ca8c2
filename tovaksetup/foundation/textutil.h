// Small text functions of the setup program: stored passwords and Base64, strings from the
// resources in one exact language, numbers in the locale's format, GUID texts, paths, text
// replacement, duplicates and durations.  They keep no state.
#ifndef TOVAKSETUP_TEXTUTIL_H
#define TOVAKSETUP_TEXTUTIL_H

#include <windows.h>
#include <string>

// --- Base64 (RFC 4648, "=" padding, no line breaks) ---

// Bytes the encoded text of nLen bytes needs, with its terminating NUL.
DWORD Base64Size(DWORD nLen);
// Writes the encoded text and a NUL; pszOut must hold Base64Size(nLen) bytes.
void Base64Encode(const BYTE *pData, DWORD nLen, char *pszOut);
// Decodes up to the end of the text or the first "="; characters outside the alphabet are
// skipped.  Returns 0, 87 (the text ends inside a group), 122 (*pdwSize too small: nothing is
// copied) or 8 (no memory).  *pdwSize receives the number of decoded bytes in every case; with
// 87 the complete groups are still copied.
DWORD Base64Decode(const char *pszText, BYTE *pOut, DWORD *pdwSize);

// --- Stored passwords ---
// "p?" + Base64 of the data-protection blob made for the local machine, "b?" + Base64 of the
// bytes, or any other text taken as it is; the prefix is compared without regard to case.

// "b?" form; the empty text for an absent or empty password.  pszOut must hold
// 2 + Base64Size(strlen(pszPassword)) bytes.
void EncodePassword(char *pszOut, const char *pszPassword);
// "p?" form where the system's data protection exists and works, else the "b?" form; the
// empty text for an empty password or an output too small for the form.
void ProtectPassword(char *pszOut, DWORD cbOut, const char *pszPassword);
// Any of the three forms back to the password (the empty password when it cannot be read or
// does not fit with its NUL).  Returns the decoder's result (0 when nothing was decoded).
DWORD DecodePassword(char *pszOut, const char *pszStored, DWORD cbOut);

// --- Strings ---

// String nId of the module's string tables in exactly that language (with the system's
// matching of a neutral sub-language), converted to the ANSI code page and cut to cbBuffer - 1
// bytes, never inside a double-byte character.  Returns its length in UTF-16 units, or 0 when
// the language has no such string; the buffer then stays as it was.
int LoadStringLang(HMODULE hModule, UINT nId, char *pszBuffer, int cbBuffer, LANGID wLanguage);
// ANSI code page to UTF-16; returns the units written with the terminator, 0 on failure.
int AnsiToWide(const char *pszText, WCHAR *pwszOut, int cchOut);

// --- Numbers and identifiers ---

// The number in the locale's format (no decimals); pFormat null builds the format from the
// locale.  Falls back to the plain digits (cut to the output) when the formatting fails.
// Returns GetNumberFormatA's count (with the NUL), or the length of the plain digits.
int FormatNumberInt64(LCID lcid, DWORD dwFlags, ULONGLONG ullValue, const NUMBERFMTA *pFormat,
                      char *pszOut, int cchOut);
// As FormatNumberInt64 for a value with nDecimals decimals.
int FormatNumberDouble(LCID lcid, DWORD dwFlags, double dValue, const NUMBERFMTA *pFormat,
                       char *pszOut, int cchOut, int nDecimals);

// Length of a GUID text without braces, with its NUL.
#define GUID_STRING_SIZE 37
// Writes a new identifier, lower-case "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", into pszOut
// (GUID_STRING_SIZE bytes).  Returns 0, or the UUID functions' error; on an error the text is
// all zeros, except for 1739 (no network address): see the source.
DWORD CreateGuidString(char *pszOut);

// --- Paths and texts ---

// Overwrites memory that held a secret (the compiler cannot drop it as a dead store).
void WipeSecret(void *p, size_t n);

// Copies the text into cbOut bytes, cut to cbOut - 1 bytes but never inside a double-byte
// character, and always terminated (when cbOut is not 0).  Returns false when it had to be cut.
bool CopyTextCut(char *pszOut, DWORD cbOut, const char *pszText);

// Folder + "\" + name, the backslash only when the folder does not end with one and the name
// does not begin with one; an empty folder gives the name alone; a null or empty name gives the
// folder.  pszOut may be pszFolder.  The result is cut to cbOut - 1 bytes (never inside a
// double-byte character); returns false when it had to be cut.
bool JoinPath(char *pszOut, DWORD cbOut, const char *pszFolder, const char *pszName);
std::string JoinPath(const std::string &strFolder, const char *pszName);

// True when an OEM id may name a registry key and be part of a file name: no "..", no path
// separator, none of the characters a file name cannot hold (: * ? " < > |), no control
// characters.
bool IsSafeOemId(const char *pszOemId);

// Replaces every occurrence of a character (never a trail byte of a double-byte character).
void ReplaceChar(char *pszText, char chFind, char chReplace);

// Replaces every occurrence of pszFind by pszReplace, left to right, continuing after each
// inserted replacement.  When the replacement contains pszFind and the text already holds the
// replacement, those are first turned back into pszFind, so "\n" -> "\r\n" does not double
// existing "\r\n".  Searches respect double-byte characters.  Nothing happens when either text
// is null or pszFind is empty.
void ReplaceAll(std::string &strText, const char *pszFind, const char *pszReplace);
// The same in a buffer of cbText bytes; when the result does not fit, the text stays as it was
// and the result is false.
bool ReplaceAll(char *pszText, DWORD cbText, const char *pszFind, const char *pszReplace);

// A copy of the text in a block of length + 1 + nExtra bytes, the rest zero; null for a null
// text, or when no memory is left (last error 8).  Release it with FreeDupString.
char *DupStringEx(const char *pszText, DWORD nExtra);
void FreeDupString(char *pBlock);

// The hexadecimal number at the start of a text: digits in either case up to the first other
// character (0 when there is none); a number too large for 32 bits gives 0xFFFFFFFF, as the C
// runtime's strtoul does.
DWORD LeadingHexNumber(const char *pszText);

// "m:ss" for at least one minute, else "s s", of the seconds modulo 3600 (hours are dropped).
void FormatDuration(char *pszBuffer, int cbBuffer, DWORD dwSeconds);

#endif
