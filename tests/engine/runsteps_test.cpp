// The program entry's own steps: the push-request check's reading of a signed request.
#include <string>

#include "engine_fixture.h"
#include "md5.h"
#include "runsteps.h"
#include "toolkit.h"

namespace {

// A push request for a package version, signed with the test key (or with a broken signature).
std::string PushRequest(const std::string &strNameAndVersion, bool bGoodSignature = true) {
  toolkit::DsaKey key;
  std::string strError;
  EXPECT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &key, &strError)) << strError;
  BYTE digest[16], signature[40];
  Md5Buffer(digest, strNameAndVersion.data(), (DWORD)strNameAndVersion.size());
  EXPECT_TRUE(toolkit::SignDigest(key, digest, signature, &strError)) << strError;
  if (!bGoodSignature) signature[39] ^= 1;
  return strNameAndVersion + "-" + toolkit::Hex(signature, 40);
}

class PushRequestTest : public EngineTest {};

TEST_F(PushRequestTest, OnlyASignedRequestForANewerPackageCounts) {
  UseMachine("XP");
  ASSERT_TRUE(CreateDirectoryA("C:\\setup", nullptr));
  for (const char *pszFile : {"news409-5.rzk", "news409-3.rzk", "wq_lum_dll409-1a.rzk"})
    WriteHost(DriveC(std::string("setup/") + pszFile), "package");
  const std::string strLongName(64, 'n');
  const struct {
    const char *pszCase;
    std::string strRequest;
    bool bNewer;
  } cases[] = {
      {"newer", PushRequest("news409-6"), true},
      {"the same version", PushRequest("news409-5"), false},
      {"older", PushRequest("news409-4"), false},
      {"version with a tail of other characters", PushRequest("news409-6.0"), true},
      {"version in capitals", PushRequest("wq_lum_dll409-1B"), true},
      {"no such package here", PushRequest("rzbm-1"), true},
      {"broken signature", PushRequest("news409-6", false), false},
      {"signature of another request", PushRequest("news409-5").replace(7, 2, "-9"), false},
      {"a name of 64 characters", PushRequest(strLongName + "-9"), false},
      {"no dash before the signature", PushRequest("news409-6").erase(9, 1).insert(9, "x"), false},
      {"too short", PushRequest("n-6").substr(0, 82), false},
      {"empty", "", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsPushRequestNewer(c.strRequest, "C:\\setup"), c.bNewer) << c.pszCase << ": " << c.strRequest;
}

}  // namespace
