// 8.3 short names, made the way Windows makes them for a long name.
//
// Leading dots and all spaces go, and every dot but the last; the characters that an 8.3 name
// cannot hold (+ , ; = [ ]) become "_"; letters are upper case.  The name is the first six
// characters of what is left before the last dot, "~" and a number from 1 to 4, and the first
// three characters of the extension.  When those four are taken, the name is the first two
// characters, four hexadecimal digits of a hash of the long name, and "~1" to "~9".  Bytes of
// double-byte characters of the OEM code page stay together.
#include "filemeta.h"

#include <stdio.h>
#include <string.h>

namespace w32 {

namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x80 && IsDBCSLeadByteEx(CP_OEMCP, c); }

// Characters an 8.3 name may hold besides letters, digits and bytes from 0x80.
bool IsShortChar(unsigned char c) {
  if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c != 0 && strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Upper case, without spaces and dots, with "_" for what an 8.3 name cannot hold.
std::string Clean(const std::string &str) {
  std::string strOut;
  for (size_t i = 0; i < str.size(); ++i) {
    unsigned char c = (unsigned char)str[i];
    if (IsLeadByte(c) && i + 1 < str.size()) {
      strOut += str.substr(i, 2);
      ++i;
    } else if (c == ' ' || c == '.') {
      continue;
    } else if (!IsShortChar(c)) {
      strOut += '_';
    } else {
      strOut += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
    }
  }
  return strOut;
}

// At most nMax bytes of str, without cutting a double-byte character.
std::string Prefix(const std::string &str, size_t nMax) {
  size_t n = 0;
  while (n < str.size()) {
    size_t nChar = IsLeadByte((unsigned char)str[n]) && n + 1 < str.size() ? 2 : 1;
    if (n + nChar > nMax) break;
    n += nChar;
  }
  return str.substr(0, n);
}

uint16_t NameHash(const std::string &strName, unsigned nSalt) {
  uint32_t h = 2166136261u;
  for (char c : strName) {
    h ^= (unsigned char)((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    h *= 16777619u;
  }
  for (int i = 0; i < 4; ++i) {
    h ^= (nSalt >> (8 * i)) & 0xFF;
    h *= 16777619u;
  }
  return uint16_t(h ^ (h >> 16));
}

}  // namespace

bool IsShortName(const std::string &strName) {
  if (strName == "." || strName == "..") return true;
  size_t nDot = strName.find('.');
  std::string strBase = strName.substr(0, nDot);
  std::string strExt = nDot == std::string::npos ? std::string() : strName.substr(nDot + 1);
  if (strBase.empty() || strBase.size() > 8 || strExt.size() > 3) return false;
  if (nDot != std::string::npos && (strExt.empty() || strExt.find('.') != std::string::npos)) return false;
  for (size_t i = 0; i < strName.size(); ++i) {
    unsigned char c = (unsigned char)strName[i];
    if (i == nDot) continue;
    if (IsLeadByte(c)) {
      ++i;  // the trail byte belongs to the character
      continue;
    }
    if (!IsShortChar(c)) return false;
  }
  return true;
}

std::string MakeShortName(const std::string &strLong, const std::function<bool(const std::string &)> &isTaken) {
  size_t nStart = strLong.find_first_not_of('.');
  std::string strName = nStart == std::string::npos ? std::string() : strLong.substr(nStart);
  size_t nDot = strName.rfind('.');
  std::string strBase = Clean(strName.substr(0, nDot));
  std::string strExt = nDot == std::string::npos ? std::string() : Prefix(Clean(strName.substr(nDot + 1)), 3);
  if (strBase.empty()) strBase = "_";
  std::string strTail = strExt.empty() ? std::string() : "." + strExt;

  std::string strCandidate;
  for (int n = 1; n <= 4; ++n) {
    strCandidate = Prefix(strBase, 6) + "~" + std::to_string(n) + strTail;
    if (!isTaken(strCandidate)) return strCandidate;
  }
  for (unsigned nSalt = 0; nSalt < 4096; ++nSalt) {
    char szHash[8];
    snprintf(szHash, sizeof szHash, "%04X", NameHash(strLong, nSalt));
    for (int k = 1; k <= 9; ++k) {
      strCandidate = Prefix(strBase, 2) + szHash + "~" + std::to_string(k) + strTail;
      if (!isTaken(strCandidate)) return strCandidate;
    }
  }
  return strCandidate;
}

}  // namespace w32
