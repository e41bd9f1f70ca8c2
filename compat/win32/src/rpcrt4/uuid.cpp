// Universally unique identifiers: UuidCreate and its text forms, CoCreateGuid and
// StringFromGUID2.
//
// Identifiers are random (version 4) from the host's random source.  W32_UUID_SEED=<n> or the
// test hook W32SetUuidSeed makes them a fixed sequence for the seed (in each process anew), and
// W32SetUuidStatus makes UuidCreate report a status such as RPC_S_UUID_NO_ADDRESS.
#include <objbase.h>
#include <rpc.h>
#include <w32layer.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>

#include <mutex>

namespace w32 {

namespace {

// Creates UUIDs, from the host's random source or from a seeded sequence, and converts them to and
// from text. UuidCreate fills 16 bytes through RandomBytes and stamps version and variant on them;
// CoCreateGuid builds on it and turns the status into an HRESULT. The seed, the generator's state
// and the status to report are globals shared by all threads and guarded by this lock. Both text
// forms go through Format.
std::mutex g_uuidLock;
// Set once the environment has been consulted or W32SetUuidSeed has been called, so the hook takes
// precedence over the variable and a later change of the variable has no effect.
bool g_bSeedRead = false;
bool g_bSeeded = false;
uint64_t g_ullState = 0;
RPC_STATUS g_status = RPC_S_OK;

// The result depends on the state alone, so equal seeds give equal sequences. It advances the
// state unguarded; the caller holds the lock.
uint64_t SplitMix64(uint64_t *pState) {
  uint64_t z = (*pState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void RandomBytes(BYTE *p, size_t n) {
  std::lock_guard<std::mutex> lock(g_uuidLock);
  if (!g_bSeedRead) {
    g_bSeedRead = true;
    if (const char *psz = getenv("W32_UUID_SEED")) {
      char *pEnd;
      unsigned long long ull = strtoull(psz, &pEnd, 0);
      // The whole value must be a number, decimal, octal or 0x hexadecimal: "0x10" seeds with 16,
      // while an empty value or "12x" leaves the random source in use.
      if (*psz && !*pEnd) {
        g_bSeeded = true;
        g_ullState = ull;
      }
    }
  }
  if (g_bSeeded) {
    for (size_t i = 0; i < n; i += 8) {
      uint64_t v = SplitMix64(&g_ullState);
      // The last step copies what is left: 12 bytes would take 8 and then 4.
      memcpy(p + i, &v, n - i < 8 ? n - i : 8);
    }
    return;
  }
  size_t nDone = 0;
  while (nDone < n) {
    ssize_t r = getrandom(p + nDone, n - nDone, 0);
    // getrandom may deliver fewer bytes than asked or be interrupted, so just a positive count
    // advances and the loop asks for the rest.
    if (r > 0) nDone += size_t(r);
  }
}

// The buffer must hold 40 characters: 36 of digits and dashes, two braces and the terminator make
// 39.
void Format(const UUID &u, char *psz, bool bUpper, bool bBraces) {
  const char *pszFormat = bUpper ? "%s%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X%s"
                                 : "%s%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x%s";
  snprintf(psz, 40, pszFormat, bBraces ? "{" : "", unsigned(u.Data1), unsigned(u.Data2), unsigned(u.Data3), u.Data4[0],
           u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4], u.Data4[5], u.Data4[6], u.Data4[7], bBraces ? "}" : "");
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

}  // namespace w32

using namespace w32;

// Setting the same seed again restarts the sequence; FALSE goes back to the host's random source.
W32API_FN void W32SetUuidSeed(BOOL bSeeded, ULONGLONG ullSeed) {
  std::lock_guard<std::mutex> lock(g_uuidLock);
  g_bSeedRead = true;
  g_bSeeded = bSeeded != FALSE;
  g_ullState = ullSeed;
}

W32API_FN void W32SetUuidStatus(LONG lStatus) {
  std::lock_guard<std::mutex> lock(g_uuidLock);
  g_status = lStatus;
}

W32API_FN RPC_STATUS RPC_ENTRY UuidCreate(UUID *Uuid) {
  if (!Uuid) return ERROR_INVALID_PARAMETER;
  BYTE b[16];
  RandomBytes(b, sizeof b);
  memcpy(&Uuid->Data1, b, 4);
  memcpy(&Uuid->Data2, b + 4, 2);
  memcpy(&Uuid->Data3, b + 6, 2);
  memcpy(Uuid->Data4, b + 8, 8);
  // Replaces the top four bits of the value, so 0xABCD becomes 0x4BCD.
  Uuid->Data3 = uint16_t((Uuid->Data3 & 0x0FFF) | 0x4000);  // version 4: random
  // Sets the top two bits to binary 10: 0xFF becomes 0xBF.
  Uuid->Data4[0] = uint8_t((Uuid->Data4[0] & 0x3F) | 0x80);  // the variant of RFC 4122
  // Taken only now, because RandomBytes locks the same non-recursive mutex itself. The UUID is
  // filled in whatever status is returned.
  std::lock_guard<std::mutex> lock(g_uuidLock);
  return g_status;
}

W32API_FN RPC_STATUS RPC_ENTRY UuidCreateNil(UUID *NilUuid) {
  if (!NilUuid) return ERROR_INVALID_PARAMETER;
  memset(NilUuid, 0, sizeof *NilUuid);
  return RPC_S_OK;
}

// A null UUID is written as the nil one. The text comes from malloc and is released with
// RpcStringFreeA.
W32API_FN RPC_STATUS RPC_ENTRY UuidToStringA(const UUID *Uuid, RPC_CSTR *StringUuid) {
  if (!StringUuid) return ERROR_INVALID_PARAMETER;
  UUID nil{};
  char *psz = static_cast<char *>(malloc(40));
  if (!psz) return RPC_S_OUT_OF_MEMORY;
  Format(Uuid ? *Uuid : nil, psz, false, false);
  *StringUuid = reinterpret_cast<RPC_CSTR>(psz);
  return RPC_S_OK;
}

// Takes the 36-character form without braces, in either case. The digits are gathered in a local
// array first, so a malformed text leaves *Uuid untouched; a null text gives the nil UUID.
W32API_FN RPC_STATUS RPC_ENTRY UuidFromStringA(RPC_CSTR StringUuid, UUID *Uuid) {
  if (!Uuid) return ERROR_INVALID_PARAMETER;
  if (!StringUuid) return UuidCreateNil(Uuid);
  const char *psz = reinterpret_cast<const char *>(StringUuid);
  if (strlen(psz) != 36) return RPC_S_INVALID_STRING_UUID;
  BYTE b[16];
  size_t n = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (psz[i] != '-') return RPC_S_INVALID_STRING_UUID;
      ++i;
      continue;
    }
    // The groups between the dashes have even lengths, so a pair does not straddle a dash, and the
    // 32 digits fill b exactly.
    int hi = HexValue(psz[i]), lo = HexValue(psz[i + 1]);
    if (hi < 0 || lo < 0) return RPC_S_INVALID_STRING_UUID;
    b[n++] = BYTE(hi << 4 | lo);
    i += 2;
  }
  // Text has the most significant digits first, so "12345678" becomes 0x12345678 whatever the
  // host's byte order.
  Uuid->Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  Uuid->Data2 = uint16_t(b[4] << 8 | b[5]);
  Uuid->Data3 = uint16_t(b[6] << 8 | b[7]);
  memcpy(Uuid->Data4, b + 8, 8);
  return RPC_S_OK;
}

W32API_FN RPC_STATUS RPC_ENTRY RpcStringFreeA(RPC_CSTR *String) {
  if (!String) return ERROR_INVALID_PARAMETER;
  free(*String);
  *String = nullptr;
  return RPC_S_OK;
}

W32API_FN int RPC_ENTRY UuidIsNil(UUID *Uuid, RPC_STATUS *Status) {
  if (Status) *Status = RPC_S_OK;
  UUID nil{};
  // A null pointer counts as the nil UUID, here and in UuidEqual.
  return !Uuid || memcmp(Uuid, &nil, sizeof nil) == 0;
}

W32API_FN int RPC_ENTRY UuidEqual(UUID *Uuid1, UUID *Uuid2, RPC_STATUS *Status) {
  if (Status) *Status = RPC_S_OK;
  UUID nil{};
  return memcmp(Uuid1 ? Uuid1 : &nil, Uuid2 ? Uuid2 : &nil, sizeof nil) == 0;
}

W32API_FN HRESULT WINAPI CoCreateGuid(GUID *pguid) {
  if (!pguid) return E_INVALIDARG;
  RPC_STATUS status = UuidCreate(pguid);
  return (status == RPC_S_OK || status == RPC_S_UUID_LOCAL_ONLY) ? S_OK : HRESULT_FROM_WIN32(DWORD(status));
}

W32API_FN int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  char sz[40];
  Format(rguid, sz, true, true);
  int nLen = int(strlen(sz)) + 1;
  // The length counts the terminator, 39 in all; a smaller buffer gets nothing written and the
  // result is 0.
  if (!lpsz || cchMax < nLen) return 0;
  for (int i = 0; i < nLen; ++i) lpsz[i] = WCHAR(sz[i]);
  return nLen;
}
