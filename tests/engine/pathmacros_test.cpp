// Path macros and message variables.
#include <memory>
#include <string>

#include "engine_fixture.h"
#include "foundation/context.h"
#include "update/downloadmanager.h"

namespace {

// Each test expands with an SGW32P of its own, not the global g_Setup, so changed paths and
// languages cannot leak into other tests. The message variables also read g_DownloadManager, which
// is shared by the whole process, so TearDown has to put that back by hand.
class PathMacroTest : public EngineTest {
protected:
  void SetUp() override {
    // The machine must exist before the object is built, so that the object starts out on this
    // test's simulated Windows and not on the scratch one.
    UseMachine("XP");
    m_pSg = std::make_unique<SGW32P>();
    m_pSg->m_strProgramPath = "C:\\Prog";
    m_pSg->m_strSourcePath = "D:\\Src";
    m_pSg->m_strTempPath = "C:\\Temp\\_run";
    // 1033 is US English, which is why %LANGPATH% ends in "English" in the first table.
    m_pSg->m_wLanguage = 1033;
  }
  void TearDown() override {
    // The object goes first, while its machine is still there: the base TearDown switches to the
    // scratch machine and deletes this one's folder.
    m_pSg.reset();
    g_DownloadManager.m_Client.m_strHost.clear();
    g_DownloadManager.m_Client.m_nPort = 0;
    g_DownloadManager.m_Client.m_strPath.clear();
    g_DownloadManager.m_Client.m_dwLastStatus = 0;
    g_DownloadManager.m_Client.m_Counters = TransferCounters();
    EngineTest::TearDown();
  }

  // Expands one path and checks that the returned string equals the output parameter. The output
  // starts as "garbage", so an ExpandPath that appended to it, or left it alone on some branch,
  // would fail the comparison in the caller.
  std::string Expand(const char *pszPath, const char *pszName = nullptr) {
    std::string strOut = "garbage";
    std::string strCopy = m_pSg->ExpandPath(strOut, pszPath, pszName);
    EXPECT_EQ(strCopy, strOut);
    return strOut;
  }

  std::string Vars(const char *pszText) {
    std::string strOut;
    return m_pSg->ExpandMessageVars(strOut, pszText);
  }

  std::unique_ptr<SGW32P> m_pSg;
};

TEST_F(PathMacroTest, MacrosAtTheStartOfAPath) {
  SKIP_UNDER_WINE("its Windows folder is \"C:\\windows\", a fresh Windows XP's \"C:\\WINDOWS\"");
  const struct {
    const char *pszPath;
    const char *pszName;
    const char *pszExpected;
  } cases[] = {
      {"%ROPATH%", nullptr, "C:\\Prog"},
      {"%ropath%\\bin", nullptr, "C:\\Prog\\bin"},
      {"%RoPath%", "a.dll", "C:\\Prog\\a.dll"},
      {"%RWPATH%", nullptr, "C:\\Prog\\DATA"},
      {"%RWPATH%", "Log\\Setup.log", "C:\\Prog\\DATA\\Log\\Setup.log"},
      {"%SETUPPATH%", "setup.log", "C:\\Prog\\Setup\\setup.log"},
      {"%ADMINPATH%", "admin.ini", "C:\\Prog\\Setup\\admin\\admin.ini"},
      {"%ADMINSRCPATH%", "admin.ini", "C:\\Prog\\Setup\\admin\\admin.ini"},
      {"%QTXLOGPATH%", nullptr, "C:\\Prog\\DATA\\LOG"},
      {"%TEMP%", "onefile", "C:\\Temp\\_run\\onefile"},
      {".", "admin.ini", "D:\\Src\\admin.ini"},
      {".\\sub", nullptr, "D:\\Src\\sub"},
      {"..\\up", nullptr, "D:\\Src\\.\\up"},
      {"%LANGPATH%", "help.chm", "C:\\Prog\\English\\help.chm"},
      {"%LANGPATH%\\Help", "help.chm", "C:\\Prog\\English\\help.chm"},  // the rest is not used
      {"%ROPATH%\\bin\\\\", nullptr, "C:\\Prog\\bin"},                     // trailing backslashes go
      {"%ROPATH%\\", "x.txt", "C:\\Prog\\x.txt"},
      {"%WINDIR%", "WININIT.INI", "C:\\WINDOWS\\WININIT.INI"},
      {"%SYS%\\drivers", nullptr, "C:\\WINDOWS\\system32\\drivers"},
      {"%PRGFILES%", "Brenn Software\\Tovak4", "C:\\Program Files\\Brenn Software\\Tovak4"},
      {"%TEMPX\\y", nullptr, "%TEMPX\\y"},  // no macro: environment expansion, nothing to expand
      {"C:\\plain\\path", "n", "C:\\plain\\path\\n"},
      {"x%ROPATH%", nullptr, "x%ROPATH%"},  // only at the start
  };
  for (const auto &c : cases) EXPECT_EQ(Expand(c.pszPath, c.pszName), c.pszExpected) << c.pszPath;
}

TEST_F(PathMacroTest, FoldersThatDependOnTheRun) {
  // In a DLDSRC_SFX run %ADMINSRCPATH% moves to the source folder, while %ADMINPATH% stays below
  // the program folder.
  m_pSg->m_nDldSrc = DLDSRC_SFX;
  EXPECT_EQ(Expand("%ADMINSRCPATH%", "admin.ini"), "D:\\Src\\admin.ini");
  EXPECT_EQ(Expand("%ADMINPATH%", "admin.ini"), "C:\\Prog\\Setup\\admin\\admin.ini");

  // The last three languages (Hungarian, Japanese, Brazilian Portuguese) have no folder of their
  // own here, so %LANGPATH% falls back to the program folder itself.
  const struct {
    WORD wLanguage;
    const char *pszExpected;
  } langs[] = {{1029, "C:\\Prog\\Czech"},   {1031, "C:\\Prog\\German"}, {1034, "C:\\Prog\\Spanish"},
               {1040, "C:\\Prog\\Italian"}, {1043, "C:\\Prog\\Dutch"},  {1045, "C:\\Prog\\Polish"},
               {1038, "C:\\Prog"},          {1041, "C:\\Prog"},         {1046, "C:\\Prog"}};
  for (const auto &l : langs) {
    m_pSg->m_wLanguage = l.wLanguage;
    EXPECT_EQ(Expand("%LANGPATH%"), l.pszExpected) << l.wLanguage;
  }

  // A run folder not yet made leaves the name alone; a root folder keeps drive and colon.
  m_pSg->m_strTempPath.clear();
  EXPECT_EQ(Expand("%TEMP%", "stamp.tmp"), "stamp.tmp");
  m_pSg->m_strProgramPath = "D:\\";
  EXPECT_EQ(Expand("%ROPATH%"), "D:");
  // The trailing backslash of "D:\" is cut first and the join adds one again, so the result has a
  // single backslash.
  EXPECT_EQ(Expand("%ROPATH%", "x.txt"), "D:\\x.txt");
}

TEST_F(PathMacroTest, ProgramFilesFolderMissing) {
  // Without this registry value %PRGFILES% has no folder, and the name comes back alone as a
  // relative path, just as with an empty %TEMP%. The ASSERT also proves that the profile had the
  // value to delete.
  ASSERT_EQ(DeleteRegValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"), ERROR_SUCCESS);
  EXPECT_EQ(Expand("%PRGFILES%", "Brenn Software\\Tovak4"), "Brenn Software\\Tovak4");
}

// The values are set straight on the global client, so no transfer is needed. 2560 bytes / 1024
// gives "2.50" KB. The old version is -1 because no installed product was recorded in the object,
// and the last row shows that a repeated variable is replaced each time.
TEST_F(PathMacroTest, MessageVariables) {
  Movrel &client = g_DownloadManager.m_Client;
  client.m_strHost = "upd1.example.net";
  client.m_nPort = 8080;
  client.m_strPath = "/files/prod-wq_lum.rzk";
  client.m_dwLastStatus = 404;
  client.m_Counters.m_dwFiles = 3;
  client.m_Counters.m_dwBytes = 2560;
  client.m_Counters.m_dwMilliseconds = 3725000;
  m_pSg->m_nDldSrc = DLDSRC_INET;

  const struct {
    const char *pszText;
    const char *pszExpected;
  } cases[] = {
      {"no variables at all", "no variables at all"},
      {"%ROPATH%\\x", "C:\\Prog\\x"},
      {"Server %CURR_SERV_NAME% port %CURR_SERV_PORT%", "Server upd1.example.net port 8080"},
      {"url %CURR_SERV_URL%", "url /files/prod-wq_lum.rzk"},
      {"%DLD_FILES% files, %DLD_BYTES% bytes, %DLD_KBYTES% KB", "3 files, 2560 bytes, 2.50 KB"},
      {"%DLD_TIME_MS% s = %DLD_TIME%", "3725 s = 2:05"},
      {"HTTP %HTTP_CODE% of %SERVERS_COUNT%", "HTTP 404 of 0"},
      {"%SETUP_VER_OLD% -> %SETUP_VER%", "-1 -> 342"},
      {"%DLD_FILES%%DLD_FILES%", "33"},
  };
  for (const auto &c : cases) EXPECT_EQ(Vars(c.pszText), c.pszExpected) << c.pszText;

  // Fractions of a second are cut, not rounded: 2500 ms gives 2, and 59999 ms stays "59 s" instead
  // of becoming a full minute.
  client.m_Counters.m_dwMilliseconds = 2500;
  EXPECT_EQ(Vars("%DLD_TIME_MS%|%DLD_TIME%"), "2|2 s");
  client.m_Counters.m_dwMilliseconds = 59999;
  EXPECT_EQ(Vars("%DLD_TIME%"), "59 s");

  // Outside an internet run the server is not known by name.
  m_pSg->m_nDldSrc = DLDSRC_SFX;
  // The host is still set at this point, so the run's source alone makes it "unknown"; below, an
  // internet run with an empty host gives the same answer.
  EXPECT_EQ(Vars("%CURR_SERV_NAME% %CURR_SERV_IP%"), "unknown unknown");
  m_pSg->m_nDldSrc = DLDSRC_INET;
  client.m_strHost.clear();
  EXPECT_EQ(Vars("%CURR_SERV_NAME% %CURR_SERV_IP%"), "unknown unknown");
}

}  // namespace
