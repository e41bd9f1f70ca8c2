// The program's own INI-style text reader and writer.
#ifndef FILESIG_INI_H
#define FILESIG_INI_H

#include <stdio.h>
#include <windows.h>

#include <string>

bool IniReadLine(FILE *pFile, char *pszBuffer, int nCapacity);
LONG IniGetInt(const char *pszSection, const char *pszKey, LONG nDefault, const char *pszPath);
DWORD IniGetString(const char *pszSection, const char *pszKey, const char *pszDefault, char *pszBuffer,
                   DWORD dwCapacity, const char *pszPath);
// The same lookups over a text in memory (the checked part of a signed file): the text's lines
// are read as a file's would be.
LONG IniTextGetInt(const std::string &strText, const char *pszSection, const char *pszKey, LONG nDefault);
DWORD IniTextGetString(const std::string &strText, const char *pszSection, const char *pszKey, const char *pszDefault,
                       char *pszBuffer, DWORD dwCapacity);
bool IniWriteString(const char *pszSection, const char *pszKey, const char *pszValue, const char *pszPath);

#endif
