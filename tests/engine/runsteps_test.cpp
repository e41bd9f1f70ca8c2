// The program entry's own steps: the push-request check's reading of a signed request.
#include <string>

#include "engine_fixture.h"
#include "push_request.h"
#include "runsteps.h"

namespace {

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
      {"newer", SignedPushRequest("news409-6"), true},
      {"the same version", SignedPushRequest("news409-5"), false},
      {"older", SignedPushRequest("news409-4"), false},
      {"version with a tail of other characters", SignedPushRequest("news409-6.0"), true},
      {"version in capitals", SignedPushRequest("wq_lum_dll409-1B"), true},
      {"no such package here", SignedPushRequest("rzbm-1"), true},
      {"broken signature", SignedPushRequest("news409-6", false), false},
      {"signature of another request", SignedPushRequest("news409-5").replace(7, 2, "-9"), false},
      {"a name of 64 characters", SignedPushRequest(strLongName + "-9"), false},
      {"no dash before the signature", SignedPushRequest("news409-6").erase(9, 1).insert(9, "x"), false},
      {"too short", SignedPushRequest("n-6").substr(0, 82), false},
      {"empty", "", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsPushRequestNewer(c.strRequest, "C:\\setup"), c.bNewer) << c.pszCase << ": " << c.strRequest;
}

}  // namespace
