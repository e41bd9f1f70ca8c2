// Data protection: CryptProtectData and CryptUnprotectData with a key of the machine.
//
// The machine's key is the file "dpapi.key" in the machine folder (readable by its owner
// only): a key id and a secret, made at first use.  A blob is sealed with AES-256-GCM under a
// key derived (HKDF-SHA256) from the secret, a random salt, the scope (the machine with
// CRYPTPROTECT_LOCAL_MACHINE, else the account's SID) and the optional entropy, and signed with
// HMAC-SHA512 over the whole.  The blob's layout (little-endian DWORDs):
//   version 1, provider GUID, key version 1, key id (16 bytes; for an account's scope an id
//   derived from the account), flags, description (byte count, UTF-16 with terminator),
//   CALG_AES_256 and 256, salt (count, 32 bytes), nonce (count, 12 bytes), CALG_SHA_512 and
//   512, data (count, ciphertext and the 16-byte tag), signature (count, 64 bytes).
// A short secret gives a blob of a bit over 200 bytes, about what Windows makes.  A blob of
// another machine or account fails with NTE_BAD_KEY_STATE, a changed blob or other entropy with
// NTE_BAD_DATA, bytes that are not a blob with ERROR_INVALID_DATA.
#include <wincrypt.h>
#include <windows.h>

#include "kernel32/errors.h"
#include "machine/paths.h"
#include "advapi32/token.h"

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <cryptopp/hkdf.h>
#include <cryptopp/hmac.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace w32 {

namespace {

const char kKeyMagic[8] = {'W', '3', '2', 'D', 'P', 'K', '1', 0};
const BYTE kProvider[16] = {0x3c, 0x1a, 0x2f, 0x6d, 0x4b, 0x8e, 0x7e, 0x4c,
                            0x9b, 0x1d, 0x2a, 0x5f, 0x0c, 0x3e, 0x7b, 0x91};
constexpr size_t kIdSize = 16, kSecretSize = 32, kSaltSize = 32, kNonceSize = 12, kTagSize = 16, kSignSize = 64;
constexpr DWORD kHashBits = 512;

struct MachineKey {
  BYTE id[kIdSize];
  CryptoPP::SecByteBlock secret{kSecretSize};
};

void Random(BYTE *p, size_t n) {
  size_t nDone = 0;
  while (nDone < n) {
    ssize_t r = getrandom(p + nDone, n - nDone, 0);
    if (r > 0) nDone += size_t(r);
  }
}

bool ReadKey(const std::string &strPath, MachineKey *pKey) {
  int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  BYTE buf[sizeof kKeyMagic + kIdSize + kSecretSize + 1];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n != ssize_t(sizeof buf - 1) || memcmp(buf, kKeyMagic, sizeof kKeyMagic) != 0) return false;
  memcpy(pKey->id, buf + sizeof kKeyMagic, kIdSize);
  memcpy(pKey->secret.data(), buf + sizeof kKeyMagic + kIdSize, kSecretSize);
  CryptoPP::SecureWipeArray(buf, sizeof buf);
  return true;
}

// The machine's key, made at first use.  A new key is written to a file of its own and linked
// into place, so that processes that start together agree on one key.
bool LoadMachineKey(MachineKey *pKey) {
  std::string strPath = MachineRoot() + "/dpapi.key";
  if (ReadKey(strPath, pKey)) return true;
  BYTE buf[sizeof kKeyMagic + kIdSize + kSecretSize];
  memcpy(buf, kKeyMagic, sizeof kKeyMagic);
  Random(buf + sizeof kKeyMagic, kIdSize + kSecretSize);
  std::string strTemp = strPath + "." + std::to_string(getpid()) + ".tmp";
  int fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool bOk = write(fd, buf, sizeof buf) == ssize_t(sizeof buf);
  bOk = (close(fd) == 0) && bOk;
  CryptoPP::SecureWipeArray(buf, sizeof buf);
  if (bOk && link(strTemp.c_str(), strPath.c_str()) != 0 && errno != EEXIST) bOk = false;
  unlink(strTemp.c_str());
  return bOk && ReadKey(strPath, pKey);
}

// The scope of a blob: the machine, or the acting account.
std::string Scope(DWORD dwFlags) {
  return (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) ? std::string("machine") : "user:" + CurrentUserSidString();
}

// The key id a blob of the scope carries: the machine key's id, or one derived for the account.
void ScopeId(const MachineKey &key, const std::string &strScope, BYTE *pId) {
  if (strScope == "machine") {
    memcpy(pId, key.id, kIdSize);
    return;
  }
  CryptoPP::HMAC<CryptoPP::SHA256> mac(key.secret.data(), key.secret.size());
  BYTE digest[CryptoPP::SHA256::DIGESTSIZE];
  mac.CalculateDigest(digest, reinterpret_cast<const BYTE *>(strScope.data()), strScope.size());
  memcpy(pId, digest, kIdSize);
}

// The encryption and signing keys of a blob.
void DeriveKeys(const MachineKey &key, const std::string &strScope, const BYTE *pSalt, const DATA_BLOB *pEntropy,
                CryptoPP::SecByteBlock *pKeys) {
  std::string strInfo = "w32 data protection\n" + strScope + "\n";
  std::vector<BYTE> info(strInfo.begin(), strInfo.end());
  if (pEntropy && pEntropy->pbData) info.insert(info.end(), pEntropy->pbData, pEntropy->pbData + pEntropy->cbData);
  pKeys->resize(64);
  CryptoPP::HKDF<CryptoPP::SHA256> hkdf;
  hkdf.DeriveKey(pKeys->data(), pKeys->size(), key.secret.data(), key.secret.size(), pSalt, kSaltSize, info.data(),
                 info.size());
}

void PutDword(std::vector<BYTE> *p, DWORD dw) {
  for (int i = 0; i < 4; ++i) p->push_back(BYTE(dw >> (8 * i)));
}

void PutBytes(std::vector<BYTE> *p, const BYTE *pData, size_t n) { p->insert(p->end(), pData, pData + n); }

// Reads a blob field by field; every read fails past the end.
class BlobReader {
public:
  BlobReader(const BYTE *p, size_t n) : m_p(p), m_n(n) {}
  bool Dword(DWORD *pdw) {
    if (m_n - m_pos < 4) return false;
    *pdw = DWORD(m_p[m_pos]) | DWORD(m_p[m_pos + 1]) << 8 | DWORD(m_p[m_pos + 2]) << 16 | DWORD(m_p[m_pos + 3]) << 24;
    m_pos += 4;
    return true;
  }
  bool Bytes(size_t n, const BYTE **pp) {
    if (m_n - m_pos < n) return false;
    *pp = m_p + m_pos;
    m_pos += n;
    return true;
  }
  // A counted field of exactly nExpect bytes (any count when nExpect is 0).
  bool Counted(size_t nExpect, const BYTE **pp, DWORD *pdwCount) {
    DWORD dw;
    if (!Dword(&dw) || (nExpect && dw != nExpect)) return false;
    if (pdwCount) *pdwCount = dw;
    return Bytes(dw, pp);
  }
  bool Expect(DWORD dwValue) {
    DWORD dw;
    return Dword(&dw) && dw == dwValue;
  }
  size_t Position() const { return m_pos; }
  bool AtEnd() const { return m_pos == m_n; }

private:
  const BYTE *m_p;
  size_t m_n;
  size_t m_pos = 0;
};

BYTE *CopyToLocal(const void *p, size_t n) {
  BYTE *pOut = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED, n));
  if (pOut && n) memcpy(pOut, p, n);
  return pOut;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN BOOL WINAPI CryptProtectData(DATA_BLOB *pDataIn, LPCWSTR szDataDescr, DATA_BLOB *pOptionalEntropy,
                                       PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT *pPromptStruct, DWORD dwFlags,
                                       DATA_BLOB *pDataOut) {
  if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) return WinFail(ERROR_INVALID_PARAMETER);
  MachineKey key;
  if (!LoadMachineKey(&key)) return WinFail(ERROR_ACCESS_DENIED);
  std::string strScope = Scope(dwFlags);
  std::u16string strDescr = szDataDescr ? std::u16string(szDataDescr) : std::u16string();
  BYTE id[kIdSize], salt[kSaltSize], nonce[kNonceSize];
  ScopeId(key, strScope, id);
  Random(salt, sizeof salt);
  Random(nonce, sizeof nonce);

  std::vector<BYTE> blob;
  PutDword(&blob, 1);
  PutBytes(&blob, kProvider, sizeof kProvider);
  PutDword(&blob, 1);
  PutBytes(&blob, id, sizeof id);
  PutDword(&blob, dwFlags);
  PutDword(&blob, DWORD((strDescr.size() + 1) * 2));
  for (size_t i = 0; i <= strDescr.size(); ++i) {
    char16_t wc = i < strDescr.size() ? strDescr[i] : 0;
    blob.push_back(BYTE(wc));
    blob.push_back(BYTE(wc >> 8));
  }
  PutDword(&blob, CALG_AES_256);
  PutDword(&blob, 256);
  PutDword(&blob, kSaltSize);
  PutBytes(&blob, salt, sizeof salt);
  PutDword(&blob, kNonceSize);
  PutBytes(&blob, nonce, sizeof nonce);
  PutDword(&blob, CALG_SHA_512);
  PutDword(&blob, kHashBits);
  size_t nHeader = blob.size();
  try {
    CryptoPP::SecByteBlock keys;
    DeriveKeys(key, strScope, salt, pOptionalEntropy, &keys);
    std::vector<BYTE> cipher(pDataIn->cbData + kTagSize);
    CryptoPP::GCM<CryptoPP::AES>::Encryption enc;
    enc.SetKeyWithIV(keys.data(), 32, nonce, sizeof nonce);
    enc.EncryptAndAuthenticate(cipher.data(), cipher.data() + pDataIn->cbData, kTagSize, nonce, sizeof nonce,
                               blob.data(), nHeader, pDataIn->pbData, pDataIn->cbData);
    PutDword(&blob, DWORD(cipher.size()));
    PutBytes(&blob, cipher.data(), cipher.size());
    BYTE sign[kSignSize];
    CryptoPP::HMAC<CryptoPP::SHA512> mac(keys.data() + 32, 32);
    mac.CalculateDigest(sign, blob.data(), blob.size());
    PutDword(&blob, kSignSize);
    PutBytes(&blob, sign, sizeof sign);
  } catch (const CryptoPP::Exception &) {
    return WinFail(DWORD(NTE_BAD_DATA));
  }
  BYTE *pOut = CopyToLocal(blob.data(), blob.size());
  if (!pOut) return WinFail(ERROR_NOT_ENOUGH_MEMORY);
  pDataOut->pbData = pOut;
  pDataOut->cbData = DWORD(blob.size());
  return TRUE;
}

W32API_FN BOOL WINAPI CryptUnprotectData(DATA_BLOB *pDataIn, LPWSTR *ppszDataDescr, DATA_BLOB *pOptionalEntropy,
                                         PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT *pPromptStruct, DWORD dwFlags,
                                         DATA_BLOB *pDataOut) {
  if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) return WinFail(ERROR_INVALID_PARAMETER);
  BlobReader r(pDataIn->pbData, pDataIn->cbData);
  const BYTE *pProvider, *pId, *pDescr, *pSalt, *pNonce, *pCipher, *pSign;
  DWORD dwBlobFlags, cbDescr, cbCipher;
  bool bParsed = r.Expect(1) && r.Bytes(sizeof kProvider, &pProvider) &&
                 memcmp(pProvider, kProvider, sizeof kProvider) == 0 && r.Expect(1) && r.Bytes(kIdSize, &pId) &&
                 r.Dword(&dwBlobFlags) && r.Counted(0, &pDescr, &cbDescr) && cbDescr >= 2 && cbDescr % 2 == 0 &&
                 r.Expect(CALG_AES_256) && r.Expect(256) && r.Counted(kSaltSize, &pSalt, nullptr) &&
                 r.Counted(kNonceSize, &pNonce, nullptr) && r.Expect(CALG_SHA_512) && r.Expect(kHashBits);
  size_t nHeader = r.Position();
  bParsed = bParsed && r.Counted(0, &pCipher, &cbCipher) && cbCipher >= kTagSize;
  size_t nSigned = r.Position();
  bParsed = bParsed && r.Counted(kSignSize, &pSign, nullptr) && r.AtEnd();
  if (!bParsed) return WinFail(ERROR_INVALID_DATA);

  MachineKey key;
  if (!LoadMachineKey(&key)) return WinFail(ERROR_ACCESS_DENIED);
  std::string strScope = Scope(dwBlobFlags);
  BYTE id[kIdSize];
  ScopeId(key, strScope, id);
  if (memcmp(id, pId, kIdSize) != 0) return WinFail(DWORD(NTE_BAD_KEY_STATE));  // another machine or account

  std::vector<BYTE> plain(cbCipher - kTagSize);
  try {
    CryptoPP::SecByteBlock keys;
    DeriveKeys(key, strScope, pSalt, pOptionalEntropy, &keys);
    CryptoPP::HMAC<CryptoPP::SHA512> mac(keys.data() + 32, 32);
    if (!mac.VerifyDigest(pSign, pDataIn->pbData, nSigned)) return WinFail(DWORD(NTE_BAD_DATA));
    CryptoPP::GCM<CryptoPP::AES>::Decryption dec;
    dec.SetKeyWithIV(keys.data(), 32, pNonce, kNonceSize);
    if (!dec.DecryptAndVerify(plain.data(), pCipher + plain.size(), kTagSize, pNonce, kNonceSize, pDataIn->pbData,
                              nHeader, pCipher, plain.size()))
      return WinFail(DWORD(NTE_BAD_DATA));
  } catch (const CryptoPP::Exception &) {
    return WinFail(DWORD(NTE_BAD_DATA));
  }

  if (ppszDataDescr) {
    std::vector<BYTE> descr(pDescr, pDescr + cbDescr);
    descr[cbDescr - 2] = descr[cbDescr - 1] = 0;  // always terminated
    LPWSTR psz = reinterpret_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, cbDescr));
    if (!psz) return WinFail(ERROR_NOT_ENOUGH_MEMORY);
    for (size_t i = 0; i < cbDescr / 2; ++i) psz[i] = WCHAR(descr[2 * i] | descr[2 * i + 1] << 8);
    *ppszDataDescr = psz;
  }
  BYTE *pOut = CopyToLocal(plain.data(), plain.size());
  CryptoPP::SecureWipeArray(plain.data(), plain.size());
  if (!pOut) {
    if (ppszDataDescr) *ppszDataDescr = static_cast<LPWSTR>(LocalFree(*ppszDataDescr));
    return WinFail(ERROR_NOT_ENOUGH_MEMORY);
  }
  pDataOut->pbData = pOut;
  pDataOut->cbData = DWORD(plain.size());
  return TRUE;
}
