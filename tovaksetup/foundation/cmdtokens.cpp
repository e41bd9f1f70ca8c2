/*
 * Cuts a command line into tokens with a three-state scan that finds byte spans and a splitter
 * that copies them out, and compares switches in their slash form, because the comparison takes
 * the first character literally.
 */
#include "cmdtokens.h"

#include <string.h>

#include "textutil.h"

namespace {

bool IsPrintable7Bit(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

}  // namespace

std::vector<TokenSpan> ScanTokens(const char *pszText) {
  enum { BETWEEN, QUOTED, PLAIN } eState = BETWEEN;
  std::vector<TokenSpan> spans;
  size_t nStart = 0, i = 0;
  for (; pszText[i]; ++i) {
    unsigned char c = (unsigned char)pszText[i];
    switch (eState) {
    case BETWEEN:
      if (!IsPrintable7Bit(c)) break;
      if (c == '"') {
        eState = QUOTED;
        nStart = i + 1;
      } else {
        eState = PLAIN;
        nStart = i;
      }
      break;
    case QUOTED:
      if (c == '"') {
        spans.push_back({nStart, i});
        eState = BETWEEN;
      }
      break;
    // A double quote is printable, so inside a plain token it is ordinary text: /p="a b" gives the
    // two tokens /p="a and b".
    case PLAIN:
      if (!IsPrintable7Bit(c)) {
        spans.push_back({nStart, i});
        eState = BETWEEN;
      }
      break;
    }
  }
  // Stores a last plain token or an unclosed quoted one, which ends at the terminator.
  if (eState != BETWEEN) spans.push_back({nStart, i});
  return spans;
}

void SplitCommandLine(TokenList &tokens, const char *pszText) {
  for (const TokenSpan &span : ScanTokens(pszText)) tokens.emplace_back(pszText + span.nBegin, span.nEnd - span.nBegin);
}

bool IsSwitch(const std::string &strToken) { return !strToken.empty() && (strToken[0] == '/' || strToken[0] == '-'); }

// The token must not be empty: substr(1) throws on an empty string.
std::string SwitchForm(const std::string &strToken) { return "/" + strToken.substr(1); }

// The switch names are ASCII, and a lead byte of the token can never match one of their
// characters, so ASCII folding is exact here.
bool SwitchIs(const std::string &strWork, const char *pszName) {
  size_t n = strlen(pszName);
  if (strWork.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = strWork[i], b = pszName[i];
    // Only the token is folded, so a capital letter in pszName never matches.
    if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

WORD LanguageFromCodeTable(const char *pszCode, const LanguageCode *pCodes, size_t nCodes) {
  for (size_t i = 0; i < nCodes; ++i)
    if (strcmp(pszCode, pCodes[i].pszCode) == 0) return pCodes[i].wLanguage;
  // The prefix goes only after the table search, which needs the code as given.
  if (pszCode[0] == '0' && (pszCode[1] == 'x' || pszCode[1] == 'X')) pszCode += 2;
  return (WORD)LeadingHexNumber(pszCode);
}
