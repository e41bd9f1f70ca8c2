// The program's own INI-style text reader and writer.
#ifndef FILESIG_INI_H
#define FILESIG_INI_H

#include <stdio.h>
#include <windows.h>

// Looks up or sets one key of a file named by its path, opened anew on each call; the line reader
// instead works on a FILE its caller opened.
bool IniReadLine(FILE *pFile, char *pszBuffer, int nCapacity);
LONG IniGetInt(const char *pszSection, const char *pszKey, LONG nDefault, const char *pszPath);
DWORD IniGetString(const char *pszSection, const char *pszKey, const char *pszDefault, char *pszBuffer,
                   DWORD dwCapacity, const char *pszPath);
bool IniWriteString(const char *pszSection, const char *pszKey, const char *pszValue, const char *pszPath);

#endif
