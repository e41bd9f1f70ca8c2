// The shared places and their check against the product's registry key.
#include "shared.h"

#include "imguard_fixture.h"

namespace {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";

class PlacesTest : public ProviderTest {
protected:
  void TearDown() override {
    ReleaseSharedData();
    ProviderTest::TearDown();
  }
  bool Trusted(const char *pszProduct, const char *pszChecker) {
    DWORD dwError = 0;
    SharedProviderData *p = WritableSharedData(&dwError);
    EXPECT_NE(p, nullptr) << dwError;
    if (!p) return false;
    lstrcpynA(p->szProductFolder, pszProduct, sizeof p->szProductFolder);
    lstrcpynA(p->szCheckerPath, pszChecker, sizeof p->szCheckerPath);
    Places places;
    return TrustedPlaces(&places);
  }
};

TEST_F(PlacesTest, PlacesMustBeTheInstalledProducts) {
  const char kFolder[] = "C:\\Program Files\\Brenn Software\\Tovak4\\";
  const char kChecker[] = "C:\\Program Files\\Brenn Software\\Tovak4\\qtxscan.exe";
  EXPECT_FALSE(Trusted(kFolder, kChecker));  // no product installed
  SetText(HKEY_LOCAL_MACHINE, kProductKey, "Tovak4ProgramFolder", "C:\\Program Files\\Brenn Software\\Tovak4");
  struct Case {
    const char *pszProduct, *pszChecker;
    bool bTrusted;
  } cases[] = {
      {kFolder, kChecker, true},
      {"c:\\program files\\brenn software\\TOVAK4\\", kChecker, true},
      {"C:\\Temp\\", "C:\\Temp\\qtxscan.exe", false},
      {kFolder, "C:\\Temp\\evil.exe", false},
      {kFolder, "C:\\Program Files\\Brenn Software\\Tovak4\\..\\..\\evil.exe", false},
      {kFolder, kFolder, false},
  };
  for (const Case &c : cases) EXPECT_EQ(Trusted(c.pszProduct, c.pszChecker), c.bTrusted) << c.pszProduct << " " << c.pszChecker;
  // An OEM edition's key, and the older value name.
  SetText(HKEY_LOCAL_MACHINE, "Software\\Brenn Software\\Tovak\\ACME\\4.0", "Tovak4ProgramPath", "D:\\Acme\\");
  EXPECT_TRUE(Trusted("D:\\Acme\\", "D:\\Acme\\scan.exe"));
}

TEST_F(PlacesTest, KindsAreEnabledWhileStartedAndNotPaused) {
  DWORD dwError = 0;
  SharedProviderData *p = WritableSharedData(&dwError);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(KindEnabled(1));
  p->bActive[0] = 1;
  EXPECT_TRUE(KindEnabled(1));
  EXPECT_FALSE(KindEnabled(2));
  p->bPaused[0] = 1;
  EXPECT_FALSE(KindEnabled(1));
  EXPECT_FALSE(KindEnabled(3));
}

}  // namespace
