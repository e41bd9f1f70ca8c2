// Data protection with the machine's key, and the local and global memory it hands out.
#include "machine_fixture.h"

#include <wincrypt.h>
#include <windows.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Protects strings with CryptProtectData and reads them back with CryptUnprotectData, then checks
// which changes of entropy, machine, account or bytes make the reading fail. Protect returns the
// blob as a byte vector and Unprotect returns either the secret or an error text, so both outcomes
// are compared as plain strings. Tests that switch the machine folder or the process identity
// switch back and read the same blob again, which ties the failure to the switch. The LocalMemory
// tests use no fixture and check the allocators alone.
class DpapiTest : public MachineTest {
protected:
  static const DWORD kFlags = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;

  static std::vector<BYTE> Protect(const std::string &strSecret, DWORD dwFlags = kFlags, const char *pszEntropy = nullptr,
                                   LPCWSTR pszDescr = u"proxy") {
    // The length is explicit, so no terminator goes into the blob and an empty secret has cbData
    // 0.
    DATA_BLOB in{DWORD(strSecret.size()), reinterpret_cast<BYTE *>(const_cast<char *>(strSecret.data()))};
    DATA_BLOB entropy{pszEntropy ? DWORD(strlen(pszEntropy)) : 0,
                      reinterpret_cast<BYTE *>(const_cast<char *>(pszEntropy))};
    DATA_BLOB out{};
    EXPECT_TRUE(CryptProtectData(&in, pszDescr, pszEntropy ? &entropy : nullptr, nullptr, nullptr, dwFlags, &out));
    // The bytes must be copied before LocalFree gives the block back. If the call failed, out is
    // still zeroed and the result is an empty vector.
    std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
    EXPECT_EQ(LocalFree(out.pbData), nullptr);
    return blob;
  }

  // The secret, or "<error>" with the last error.
  static std::string Unprotect(std::vector<BYTE> blob, const char *pszEntropy = nullptr, std::u16string *pDescr = nullptr) {
    DATA_BLOB in{DWORD(blob.size()), blob.data()};
    DATA_BLOB entropy{pszEntropy ? DWORD(strlen(pszEntropy)) : 0,
                      reinterpret_cast<BYTE *>(const_cast<char *>(pszEntropy))};
    DATA_BLOB out{};
    LPWSTR pszDescr = nullptr;
    // The description is requested only if the caller wants it, since it comes as a second block
    // that needs its own LocalFree.
    if (!CryptUnprotectData(&in, pDescr ? &pszDescr : nullptr, pszEntropy ? &entropy : nullptr, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &out)) {
      char sz[16];
      // Eight digits, two brackets and the terminator take 11 of the 16 bytes; error 13 gives
      // "<0000000D>".
      snprintf(sz, sizeof sz, "<%08X>", GetLastError());
      return sz;
    }
    std::string str(reinterpret_cast<char *>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    if (pDescr) {
      *pDescr = pszDescr;
      LocalFree(pszDescr);
    }
    return str;
  }
};

TEST_F(DpapiTest, RoundTripKeepsDataAndDescription) {
  std::vector<BYTE> blob = Protect("s3cret!");
  // About as large as Windows' blobs, so that buffers sized for real blobs are tested.
  EXPECT_GE(blob.size(), 150u);
  EXPECT_LE(blob.size(), 250u);
  std::u16string strDescr;
  EXPECT_EQ(Unprotect(blob, nullptr, &strDescr), "s3cret!");
  EXPECT_EQ(strDescr, u"proxy");
  EXPECT_NE(Protect("s3cret!"), blob);  // a new salt and nonce each time
  EXPECT_EQ(Unprotect(Protect("")), "");
  std::string strLong(259, 'x');
  EXPECT_EQ(Unprotect(Protect(strLong)), strLong);
  struct stat st;
  ASSERT_EQ(stat((m_strMachine + "/dpapi.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DpapiTest, EntropyMustMatch) {
  std::vector<BYTE> blob = Protect("pw", kFlags, "salt");
  EXPECT_EQ(Unprotect(blob, "salt"), "pw");
  // NTE_BAD_DATA, for missing entropy as well as for the same letters in another case.
  EXPECT_EQ(Unprotect(blob), "<80090005>");
  EXPECT_EQ(Unprotect(blob, "SALT"), "<80090005>");
}

TEST_F(DpapiTest, BlobOfAnotherMachineFails) {
  std::vector<BYTE> blob = Protect("pw");
  std::string strHome = m_strMachine;
  UseMachineFolder(m_strRoot + "/second");
  // NTE_BAD_KEY_STATE: the blob is intact, but this machine's key is not the one that made it.
  EXPECT_EQ(Unprotect(blob), "<8009000B>");
  UseMachineFolder(strHome);
  EXPECT_EQ(Unprotect(blob), "pw");
}

TEST_F(DpapiTest, EveryChangedByteIsNoticed) {
  std::vector<BYTE> blob = Protect("tamper me");
  for (size_t i = 0; i < blob.size(); ++i) {
    std::vector<BYTE> changed = blob;
    changed[i] ^= 0x01;
    // The secret begins with 't', so a leading '<' can only come from an error text. The code
    // itself may differ with the byte that was changed.
    EXPECT_EQ(Unprotect(changed).front(), '<') << "byte " << i;
  }
  std::vector<BYTE> cut(blob.begin(), blob.end() - 1);
  EXPECT_EQ(Unprotect(cut), "<0000000D>");
  EXPECT_EQ(Unprotect(std::vector<BYTE>(200, 0x41)), "<0000000D>");
  EXPECT_EQ(Unprotect(std::vector<BYTE>()), "<0000000D>");
}

TEST_F(DpapiTest, AccountScopeNeedsTheSameAccount) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  std::vector<BYTE> mine = Protect("user secret", CRYPTPROTECT_UI_FORBIDDEN);
  std::vector<BYTE> machine = Protect("machine secret");
  W32SetProcessIdentity("alice", 1);
  EXPECT_EQ(Unprotect(mine), "<8009000B>");
  EXPECT_EQ(Unprotect(machine), "machine secret");  // any account of the machine
  W32SetProcessIdentity(nullptr, 0);
  EXPECT_EQ(Unprotect(mine), "user secret");
}

TEST(LocalMemory, FreeRefusesWhatItDidNotHandOut) {
  char *p = static_cast<char *>(LocalAlloc(LPTR, 64));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[63], 0);
  EXPECT_EQ(LocalSize(p), 64u);
  // LocalFree returns null on success and the handle it was given on failure.
  EXPECT_EQ(LocalFree(p + 16), p + 16);  // an address inside the block
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LocalFree(p), nullptr);
  EXPECT_EQ(LocalFree(p), p);  // freed already
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(LocalMemory, MoveableGlobalBlocks) {
  HANDLE h = GlobalAlloc(GHND, 8);
  ASSERT_NE(h, nullptr);
  char *p = static_cast<char *>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  strcpy(p, "clip");
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // GlobalUnlock returns FALSE both when the last lock goes and on an error. The planted 5 shows
  // that the call itself sets NO_ERROR in the first case.
  SetLastError(5);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  // Reallocation may return a different handle, so only h2 is used from here on.
  HANDLE h2 = GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(GlobalSize(h2), 4096u);
  EXPECT_STREQ(static_cast<char *>(GlobalLock(h2)), "clip");
  EXPECT_EQ(static_cast<char *>(GlobalLock(h2))[4095], 0);
  EXPECT_EQ(GlobalFree(h2), nullptr);
}

}  // namespace
