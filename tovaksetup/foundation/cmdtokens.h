// Command-line tokens as the system's programs split them (the setup program, the
// virus-database update program): plain tokens of printable 7-bit characters, quoted tokens,
// and switches that begin with "/" or "-".
#ifndef TOVAKSETUP_FOUNDATION_CMDTOKENS_H
#define TOVAKSETUP_FOUNDATION_CMDTOKENS_H

#include <windows.h>
#include <stddef.h>

#include <string>
#include <vector>

typedef std::vector<std::string> TokenList;

// One token's place in the command line: [nBegin, nEnd) without its quotes.
struct TokenSpan {
  size_t nBegin;
  size_t nEnd;
};

// The tokens of a command line, byte by byte: printable 7-bit characters make plain tokens (a
// blank, a control character or a byte from 0x80 up ends them), a double quote starts a quoted
// token that only the next double quote ends (it may be empty).
std::vector<TokenSpan> ScanTokens(const char *pszText);
// Appends the tokens of a command line.
void SplitCommandLine(TokenList &tokens, const char *pszText);

// A switch begins with "/" or "-".
bool IsSwitch(const std::string &strToken);
// The working copy of a switch: its first character becomes "/".
std::string SwitchForm(const std::string &strToken);
// Whole-token comparison of a working copy with a lower-case switch name ("/silent"), without
// regard to case.
bool SwitchIs(const std::string &strWork, const char *pszName);

// A "/lang" code of a program and its LANGID.
struct LanguageCode {
  const char *pszCode;
  WORD wLanguage;
};
// The LANGID of a "/lang" code: its entry of the program's table (compared exactly), else the
// code read as a hexadecimal number (with or without "0x").
WORD LanguageFromCodeTable(const char *pszCode, const LanguageCode *pCodes, size_t nCodes);

#endif
