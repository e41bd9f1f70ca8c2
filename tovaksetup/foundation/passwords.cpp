// Stored passwords: the protected form through the system's data protection, and the reader
// of all three forms.
#include "textutil.h"

#include <string.h>
#include <vector>
#include <wincrypt.h>

namespace {

// Data protection is looked up at run time: Windows 95, 98, Me and NT 4.0 have none.
const DWORD kProtectFlags = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;

typedef BOOL(WINAPI *PFN_CRYPTPROTECTDATA)(DATA_BLOB *, LPCWSTR, DATA_BLOB *, PVOID, void *, DWORD, DATA_BLOB *);
typedef BOOL(WINAPI *PFN_CRYPTUNPROTECTDATA)(DATA_BLOB *, LPWSTR *, DATA_BLOB *, PVOID, void *, DWORD, DATA_BLOB *);

class Crypt32 {
public:
  Crypt32() : m_hModule(LoadLibraryA("crypt32.dll")) {}
  ~Crypt32() {
    if (m_hModule) FreeLibrary(m_hModule);
  }
  Crypt32(const Crypt32 &) = delete;
  Crypt32 &operator=(const Crypt32 &) = delete;
  template <typename F>
  F Get(const char *pszName) const {
    FARPROC pfn = m_hModule ? GetProcAddress(m_hModule, pszName) : nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void *>(pfn));
  }

private:
  HMODULE m_hModule;
};

bool HasPrefix(const char *pszText, char chLower) {
  return (pszText[0] == chLower || pszText[0] == chLower - 'a' + 'A') && pszText[1] == '?';
}

// Copies a decoded password (up to its first NUL) when it fits with its NUL.
DWORD TakePassword(char *pszOut, DWORD cbOut, const BYTE *pData, DWORD nData) {
  size_t nLen = strnlen(reinterpret_cast<const char *>(pData), nData);
  if (nLen + 1 > cbOut) return ERROR_INSUFFICIENT_BUFFER;
  memcpy(pszOut, pData, nLen);
  pszOut[nLen] = '\0';
  return 0;
}

}  // namespace

void ProtectPassword(char *pszOut, DWORD cbOut, const char *pszPassword) {
  if (pszOut == nullptr || cbOut == 0) return;
  pszOut[0] = '\0';
  if (pszPassword == nullptr || pszPassword[0] == '\0') return;
  DWORD nLen = (DWORD)strlen(pszPassword);

  Crypt32 crypt32;
  PFN_CRYPTPROTECTDATA pfnProtect = crypt32.Get<PFN_CRYPTPROTECTDATA>("CryptProtectData");
  if (pfnProtect != nullptr) {
    DATA_BLOB in = {nLen, reinterpret_cast<BYTE *>(const_cast<char *>(pszPassword))};
    DATA_BLOB out = {0, nullptr};
    // For the local machine: every account of this computer (the update service's too) can
    // read it back.  No prompt, no additional entropy.
    static const WCHAR kNoDescription[] = {0};
    if (pfnProtect(&in, kNoDescription, nullptr, nullptr, nullptr, kProtectFlags, &out)) {
      if (2 + Base64Size(out.cbData) <= cbOut) {
        pszOut[0] = 'p';
        pszOut[1] = '?';
        Base64Encode(out.pbData, out.cbData, pszOut + 2);
      }
      LocalFree(out.pbData);
      return;
    }
  }
  if (2 + Base64Size(nLen) <= cbOut) EncodePassword(pszOut, pszPassword);
}

DWORD DecodePassword(char *pszOut, const char *pszStored, DWORD cbOut) {
  if (pszOut == nullptr || cbOut == 0) return ERROR_INSUFFICIENT_BUFFER;
  pszOut[0] = '\0';
  if (pszStored == nullptr || pszStored[0] == '\0') return 0;

  if (HasPrefix(pszStored, 'b')) {
    std::vector<BYTE> work(cbOut, 0);
    DWORD nSize = cbOut;
    DWORD dwResult = Base64Decode(pszStored + 2, work.data(), &nSize);
    if (dwResult == 0 || dwResult == ERROR_INVALID_PARAMETER) {
      DWORD dwTaken = TakePassword(pszOut, cbOut, work.data(), nSize < cbOut ? nSize : cbOut);
      if (dwTaken != 0) dwResult = dwTaken;
    }
    WipeSecret(work.data(), work.size());
    return dwResult;
  }

  if (HasPrefix(pszStored, 'p')) {
    const char *pszText = pszStored + 2;
    DWORD nSize = (DWORD)strlen(pszText);
    std::vector<BYTE> blob(nSize ? nSize : 1, 0);
    DWORD dwResult = Base64Decode(pszText, blob.data(), &nSize);
    if (dwResult != 0) return dwResult;
    Crypt32 crypt32;
    PFN_CRYPTUNPROTECTDATA pfnUnprotect = crypt32.Get<PFN_CRYPTUNPROTECTDATA>("CryptUnprotectData");
    if (pfnUnprotect == nullptr) return ERROR_NOT_SUPPORTED;
    DATA_BLOB in = {nSize, blob.data()};
    DATA_BLOB out = {0, nullptr};
    if (!pfnUnprotect(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
      DWORD dwError = GetLastError();
      return dwError ? dwError : ERROR_INVALID_DATA;
    }
    dwResult = TakePassword(pszOut, cbOut, out.pbData, out.cbData);
    WipeSecret(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return dwResult;
  }

  // Plain text, as an administrator wrote it.  One that does not fit is not cut into another
  // password.
  if (strlen(pszStored) + 1 > cbOut) return ERROR_INSUFFICIENT_BUFFER;
  memcpy(pszOut, pszStored, strlen(pszStored) + 1);
  return 0;
}

