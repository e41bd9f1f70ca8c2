// The pages before an installation outside the wizard mode: the destination's checks.
#include <filesystem>

#include "foundation/results.h"
#include "setupprocess.h"
#include "steps_fixture.h"

namespace {

class PageFlowTest : public StepsTest {
protected:
  void SetUp() override {
    StepsTest::SetUp();
    if (IsSkipped()) return;
    g_Setup.m_nUiMode = UI_SILENT;
    g_Setup.m_nOperation = INST_OP_INSTALL;
  }
  SetupProcessPro m_process;
};

TEST_F(PageFlowTest, DestinationChecksOutsideTheWizard) {
  std::filesystem::create_directories(DriveC("Apps/Empty"));
  WriteHost(DriveC("Apps/Data/letter.txt"), "mine");
  struct Case {
    const char *pszDestination;
    DWORD dwResult;
    const char *pszFinal;
  } cases[] = {
      {"C:\\", 0, "C:\\Brenn Software\\Tovak4"},
      {"C:\\Program Files", 0, "C:\\Program Files\\Brenn Software\\Tovak4"},
      {"C:\\Apps\\Empty", 0, "C:\\Apps\\Empty"},
      {"C:\\Apps\\New", 0, "C:\\Apps\\New"},
      {"C:\\WINDOWS\\Sub", ERROR_BAD_PATHNAME, nullptr},
      {"C:\\WINDOWS", ERROR_BAD_PATHNAME, nullptr},
      {"C:\\WINDOWS2", 0, "C:\\WINDOWS2"},           // only the folder itself and what lies in it
      {"", ERROR_BAD_PATHNAME, nullptr},              // no relative program folder
      {"D:x", ERROR_BAD_PATHNAME, nullptr},
      {"C:\\Apps\\Data", ERROR_BAD_PATHNAME, nullptr},  // holds other programs' files
  };
  for (const Case &c : cases) {
    g_Setup.m_strProgramPath = c.pszDestination;
    EXPECT_EQ(m_process.SetupProcessWin32::AskInstall(0), c.dwResult) << c.pszDestination;
    if (c.pszFinal) {
      EXPECT_EQ(g_Setup.m_strProgramPath, c.pszFinal);
    }
  }
  // The folder where the product is installed is its own.
  SetRegString(g_Setup.m_strProductKey.c_str(), "Tovak4ProgramFolder", "C:\\Apps\\Data");
  g_Setup.m_strProgramPath = "C:\\Apps\\Data";
  EXPECT_EQ(m_process.SetupProcessWin32::AskInstall(0), 0u);
}

}  // namespace
