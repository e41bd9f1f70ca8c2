// Full and difference packages made by the tools are what the system reads and accepts.
#include "scratch.h"

#include <package.h>
#include <signature.h>

#include <gtest/gtest.h>

using toolkit::Bytes;

namespace {

TEST(FullPackages, SignedPackageVerifiesAndUnpacks) {
  for (const Bytes &content : {Bytes(), toolkit::MakeStandInProgram(300000, 1)}) {
    std::string path = scratch::NewPath("full.pkg");
    std::string err;
    ASSERT_TRUE(toolkit::WritePackage(path, content, &scratch::TestKey(), &err)) << err;
    std::string layer = toolkit::LayerPath(path);
    EXPECT_TRUE(VerifyFileSignature(layer.c_str(), SIGMODE_DSA, nullptr));
    int kind = -1;
    DWORD signedLen = 0;
    ASSERT_TRUE(ReadSignature(layer.c_str(), nullptr, &kind, &signedLen));
    EXPECT_EQ(kind, SIGKIND_BINARY_DSA);
    EXPECT_EQ(signedLen + 48, scratch::Read(path).size());
    Bytes unpacked;
    ASSERT_TRUE(toolkit::ReadPackage(path, &unpacked, &err)) << err;
    EXPECT_TRUE(unpacked == content);
  }
}

class DiffPackages : public ::testing::Test {
protected:
  void SetUp() override {
    oldContent = toolkit::MakeStandInProgram(1 << 20, 11);
    newContent = toolkit::MakeStandInRevision(oldContent, 12);
    diffPath = scratch::NewPath("v1-v2.dpk");
    std::string err;
    ASSERT_TRUE(toolkit::MakeDiffPackage(oldContent, newContent, scratch::TestKey(), &package, &info, &err)) << err;
    scratch::Write(diffPath, package);
  }
  Bytes oldContent, newContent, package;
  toolkit::DiffPackageInfo info;
  std::string diffPath;
};

TEST_F(DiffPackages, RebuiltFullPackageCarriesAValidSignature) {
  DiffPackage pdx;
  ASSERT_TRUE(LoadDiffPackage(toolkit::LayerPath(diffPath).c_str(), &pdx));
  EXPECT_EQ(pdx.m_dwOldLen, oldContent.size());
  EXPECT_EQ(pdx.m_dwNewLen, newContent.size());
  EXPECT_EQ(pdx.m_dwPatchLen, info.patchLength);
  EXPECT_EQ(0, memcmp(pdx.m_Signature, info.signature, 40));
  EXPECT_EQ(package.size(), 72 + info.compressedPatchLength);

  // As the system does it: PerformDiff, WriteFullPackage of the result, the package's
  // signature appended, then the check against it.
  Bytes rebuilt(pdx.m_dwNewLen);
  ASSERT_TRUE(PerformDiff(oldContent.data(), DWORD(oldContent.size()), rebuilt.data(), DWORD(rebuilt.size()),
                          pdx.m_pPatch, pdx.m_dwPatchLen, nullptr));
  EXPECT_TRUE(rebuilt == newContent);
  std::string rebuiltPath = scratch::NewPath("rebuilt.pkg");
  std::string layer = toolkit::LayerPath(rebuiltPath);
  ASSERT_TRUE(WriteFullPackage(layer.c_str(), rebuilt.data(), DWORD(rebuilt.size())));
  ASSERT_TRUE(WriteSignature(layer.c_str(), pdx.m_Signature));
  EXPECT_TRUE(VerifyFileSignatureEx(layer.c_str(), pdx.m_Signature, SIGMODE_DSA, nullptr));

  // Signing is deterministic: the rebuilt package is the signed full package of the new version.
  std::string fullPath = scratch::NewPath("v2.pkg");
  std::string err;
  ASSERT_TRUE(toolkit::WritePackage(fullPath, newContent, &scratch::TestKey(), &err)) << err;
  EXPECT_TRUE(scratch::Read(fullPath) == scratch::Read(rebuiltPath));
}

TEST_F(DiffPackages, ApplyChecksOldContentAndSignature) {
  Bytes rebuilt;
  BYTE signature[40];
  std::string err;
  ASSERT_TRUE(toolkit::ApplyDiffPackage(oldContent, diffPath, &rebuilt, signature, &err)) << err;
  EXPECT_TRUE(rebuilt == newContent);
  std::string out = scratch::NewPath("applied.pkg");
  EXPECT_TRUE(toolkit::WriteRebuiltPackage(out, rebuilt, signature, true, &err)) << err;

  // Old content of another length is refused before patching.
  Bytes shorter(oldContent.begin(), oldContent.end() - 1);
  EXPECT_FALSE(toolkit::ApplyDiffPackage(shorter, diffPath, &rebuilt, signature, &err));
  EXPECT_NE(err.find("applies to content of"), std::string::npos) << err;

  // A rebuilt package whose content differs does not check against the signature.
  Bytes wrong = newContent;
  wrong[wrong.size() / 2] ^= 1;
  EXPECT_FALSE(toolkit::WriteRebuiltPackage(scratch::NewPath("wrong.pkg"), wrong, signature, true, &err));

  // A difference package cut short does not load.
  std::string cut = scratch::NewPath("cut.dpk");
  scratch::Write(cut, Bytes(package.begin(), package.begin() + package.size() / 2));
  EXPECT_FALSE(toolkit::ApplyDiffPackage(oldContent, cut, &rebuilt, signature, &err));
}

}  // namespace
