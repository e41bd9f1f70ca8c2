// Text utilities: Base64, the encoded password form, paths, text replacement, duplicates and
// durations.
#include "textutil.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <new>

namespace {

// --- double-byte characters ---

// Width of the character that starts at p (1 or 2); a lead byte before the end counts as 1.
size_t CharWidth(const char *p) { return (IsDBCSLeadByte((BYTE)p[0]) && p[1] != '\0') ? 2 : 1; }

// The longest prefix of the text of at most nLimit bytes that ends on a character boundary.
size_t BoundaryBefore(const char *pszText, size_t nLen, size_t nLimit) {
  if (nLen <= nLimit) return nLen;
  size_t i = 0;
  while (i < nLen) {
    size_t w = CharWidth(pszText + i);
    // Stops before the character that would cross the limit. With widths 1, 2, 2 and a limit of 4,
    // i goes to 1, then 3, and stays there because 3 + 2 > 4.
    if (i + w > nLimit) break;
    i += w;
  }
  return i;
}

// Position of the next occurrence of the text at or after nFrom (a character start), looking
// only at character starts.
size_t FindText(const std::string &strText, size_t nFrom, const char *pszFind, size_t nFind) {
  const char *p = strText.c_str();
  // Stepping by CharWidth keeps a trail byte from being taken for the start of a match; in some
  // code pages a trail byte has the value of a backslash.
  for (size_t i = nFrom; i + nFind <= strText.size(); i += CharWidth(p + i)) {
    if (memcmp(p + i, pszFind, nFind) == 0) return i;
  }
  return std::string::npos;
}

// True when the character that ends the text is a single-byte backslash.
bool EndsWithBackslash(const char *pszText) {
  // The walk has to start at the front: the last byte alone does not show whether it is a
  // backslash or the trail byte of a double-byte character. An empty text leaves pLast null and
  // gives false.
  const char *pLast = nullptr;
  for (const char *p = pszText; *p; p += CharWidth(p)) pLast = p;
  return pLast != nullptr && pLast[0] == '\\' && pLast[1] == '\0';
}

// --- Base64 ---

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

void WipeSecret(void *p, size_t n) {
  volatile BYTE *q = static_cast<volatile BYTE *>(p);
  while (n--) *q++ = 0;
}

// --- Base64 ---

DWORD Base64Size(DWORD nLen) { return (nLen + 2) / 3 * 4 + 1; }

void Base64Encode(const BYTE *pData, DWORD nLen, char *pszOut) {
  char *q = pszOut;
  DWORD i = 0;
  for (; i + 3 <= nLen; i += 3) {
    DWORD v = ((DWORD)pData[i] << 16) | ((DWORD)pData[i + 1] << 8) | pData[i + 2];
    *q++ = kBase64Alphabet[(v >> 18) & 63];
    *q++ = kBase64Alphabet[(v >> 12) & 63];
    *q++ = kBase64Alphabet[(v >> 6) & 63];
    *q++ = kBase64Alphabet[v & 63];
  }
  // One byte is left: its 8 bits fill two digits of 6 bits, with the low 4 bits of the second
  // zero. The byte 65 gives 16 and 16, so "QQ==".
  if (nLen - i == 1) {
    DWORD v = (DWORD)pData[i] << 16;
    *q++ = kBase64Alphabet[(v >> 18) & 63];
    *q++ = kBase64Alphabet[(v >> 12) & 63];
    *q++ = '=';
    *q++ = '=';
  } else if (nLen - i == 2) {
    DWORD v = ((DWORD)pData[i] << 16) | ((DWORD)pData[i + 1] << 8);
    *q++ = kBase64Alphabet[(v >> 18) & 63];
    *q++ = kBase64Alphabet[(v >> 12) & 63];
    *q++ = kBase64Alphabet[(v >> 6) & 63];
    *q++ = '=';
  }
  *q = '\0';
}

DWORD Base64Decode(const char *pszText, BYTE *pOut, DWORD *pdwSize) {
  if (pszText == nullptr) pszText = "";
  size_t nText = strlen(pszText);
  // Four characters give at most three bytes, so the length of the text is room enough. Decoding
  // goes into this block first, so that pOut stays untouched when the result proves too large for
  // it.
  BYTE *pWork = static_cast<BYTE *>(malloc(nText ? nText : 1));
  if (pWork == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD nOut = 0, dwBits = 0, nPending = 0, dwResult = 0;
  const char *p = pszText;
  for (; *p && *p != '='; ++p) {
    int v = Base64Value(*p);
    if (v < 0) continue;
    dwBits = (dwBits << 6) | (DWORD)v;
    if (++nPending == 4) {
      pWork[nOut++] = (BYTE)(dwBits >> 16);
      pWork[nOut++] = (BYTE)(dwBits >> 8);
      pWork[nOut++] = (BYTE)dwBits;
      dwBits = 0;
      nPending = 0;
    }
  }
  if (*p == '=') {
    // A single digit carries only 6 bits, too few for a byte.
    if (nPending == 1) {
      dwResult = ERROR_INVALID_PARAMETER;
    } else if (nPending == 2) {
      // Two digits hold 12 bits, of which the low 4 are padding: "QQ=" gives 16 * 64 + 16 = 1040,
      // and 1040 >> 4 is 65.
      pWork[nOut++] = (BYTE)(dwBits >> 4);
    } else if (nPending == 3) {
      pWork[nOut++] = (BYTE)(dwBits >> 10);
      pWork[nOut++] = (BYTE)(dwBits >> 2);
    }
  } else if (nPending != 0) {
    dwResult = ERROR_INVALID_PARAMETER;
  }
  // The size check comes last and replaces an earlier error. With nothing decoded, pOut is not
  // touched.
  if (*pdwSize < nOut) {
    dwResult = ERROR_INSUFFICIENT_BUFFER;
  } else if (nOut) {
    memcpy(pOut, pWork, nOut);
  }
  *pdwSize = nOut;
  // The decoded bytes can be a password, so the block is cleared before it goes back to the heap.
  WipeSecret(pWork, nOut);
  free(pWork);
  return dwResult;
}

// --- Passwords ---

void EncodePassword(char *pszOut, const char *pszPassword) {
  pszOut[0] = '\0';
  if (pszPassword == nullptr || pszPassword[0] == '\0') return;
  pszOut[0] = 'b';
  pszOut[1] = '?';
  Base64Encode(reinterpret_cast<const BYTE *>(pszPassword), (DWORD)strlen(pszPassword), pszOut + 2);
}

// --- Paths and texts ---

bool CopyTextCut(char *pszOut, DWORD cbOut, const char *pszText) {
  if (pszOut == nullptr || cbOut == 0) return false;
  if (pszText == nullptr) pszText = "";
  size_t nLen = strlen(pszText);
  // cbOut is at least 1 here, so cbOut - 1 cannot wrap. The memmove below allows the text to lie
  // inside the output buffer.
  size_t nTake = BoundaryBefore(pszText, nLen, cbOut - 1);
  memmove(pszOut, pszText, nTake);
  pszOut[nTake] = '\0';
  return nTake == nLen;
}

std::string JoinPath(const std::string &strFolder, const char *pszName) {
  if (strFolder.empty()) return std::string(pszName ? pszName : "");
  std::string strResult(strFolder);
  if (pszName != nullptr && pszName[0] != '\0') {
    if (!EndsWithBackslash(strFolder.c_str()) && pszName[0] != '\\') strResult += '\\';
    strResult += pszName;
  }
  return strResult;
}

bool JoinPath(char *pszOut, DWORD cbOut, const char *pszFolder, const char *pszName) {
  // The result is built in a string of its own before pszOut is written, which is what lets the
  // output be the folder's own buffer.
  std::string strResult = JoinPath(std::string(pszFolder ? pszFolder : ""), pszName);
  return CopyTextCut(pszOut, cbOut, strResult.c_str());
}

bool IsSafeOemId(const char *pszOemId) {
  // The id becomes a registry key name and part of a file name in the setup folder.  It is
  // scanned byte by byte, as registry paths are split: a trail byte 0x5C would separate keys.
  for (const unsigned char *p = (const unsigned char *)pszOemId; *p; ++p) {
    if (strchr("\\/:*?\"<>|", *p) || *p < 0x20 || *p == 0x7F) return false;
  }
  return strstr(pszOemId, "..") == nullptr;
}

void ReplaceChar(char *pszText, char chFind, char chReplace) {
  if (pszText == nullptr) return;
  for (char *p = pszText; *p;) {
    size_t w = CharWidth(p);
    if (w == 1 && *p == chFind) *p = chReplace;
    p += w;
  }
}

void ReplaceAll(std::string &strText, const char *pszFind, const char *pszReplace) {
  if (pszFind == nullptr || pszReplace == nullptr || pszFind[0] == '\0') return;
  // Replacing a text by itself changes nothing (and the swap below would never end).
  if (strcmp(pszFind, pszReplace) == 0) return;
  size_t nFind = strlen(pszFind), nReplace = strlen(pszReplace);
  std::string strReplace(pszReplace);
  // The swapped call goes only one level deep: its replacement is the shorter text and cannot
  // contain the longer one. "a\r\nb\nc" first becomes "a\nb\nc", then gets "\r\n" at both places.
  if (FindText(strReplace, 0, pszFind, nFind) != std::string::npos &&
      FindText(strText, 0, pszReplace, nReplace) != std::string::npos) {
    ReplaceAll(strText, pszReplace, pszFind);
  }
  // The search resumes behind the inserted text; a replacement that contains pszFind would
  // otherwise be found again without end. An empty replacement deletes, and text that closes up
  // across the gap is not matched: removing "ab" from "aabb" leaves "ab".
  for (size_t i = FindText(strText, 0, pszFind, nFind); i != std::string::npos;
       i = FindText(strText, i + nReplace, pszFind, nFind)) {
    strText.replace(i, nFind, strReplace);
  }
}

bool ReplaceAll(char *pszText, DWORD cbText, const char *pszFind, const char *pszReplace) {
  if (pszText == nullptr) return false;
  std::string strText(pszText);
  ReplaceAll(strText, pszFind, pszReplace);
  if (strText.size() + 1 > cbText) return false;
  memcpy(pszText, strText.c_str(), strText.size() + 1);
  return true;
}

char *DupStringEx(const char *pszText, DWORD nExtra) {
  if (pszText == nullptr) return nullptr;
  size_t nLen = strlen(pszText);
  char *pBlock = new (std::nothrow) char[nLen + 1 + (size_t)nExtra]();
  if (pBlock == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  memcpy(pBlock, pszText, nLen);
  return pBlock;
}

void FreeDupString(char *pBlock) { delete[] pBlock; }

DWORD LeadingHexNumber(const char *pszText) {
  ULONGLONG ullValue = 0;
  if (pszText == nullptr) return 0;
  for (const char *p = pszText;; ++p) {
    int nDigit;
    if (*p >= '0' && *p <= '9') nDigit = *p - '0';
    else if (*p >= 'a' && *p <= 'f') nDigit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') nDigit = *p - 'A' + 10;
    else break;
    // Too large for 32 bits stays too large, as the C runtime's strtoul has it.
    ullValue = ullValue * 16 + (ULONGLONG)nDigit;
    if (ullValue > 0xFFFFFFFFull) ullValue = 0x100000000ull;
  }
  return ullValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)ullValue;
}

void FormatDuration(char *pszBuffer, int cbBuffer, DWORD dwSeconds) {
  if (pszBuffer == nullptr || cbBuffer <= 0) return;
  // 3700 becomes 100 and prints "1:40"; 3600 becomes 0 and prints "0 s".
  dwSeconds %= 3600;
  if (dwSeconds >= 60) {
    _snprintf(pszBuffer, (size_t)cbBuffer - 1, "%u:%02lu", (UINT)(dwSeconds / 60), dwSeconds % 60);
  } else {
    _snprintf(pszBuffer, (size_t)cbBuffer - 1, "%u s", (UINT)dwSeconds);
  }
  // _snprintf writes no NUL when the text fills its count, so the last byte is set here.
  pszBuffer[cbBuffer - 1] = '\0';
}

