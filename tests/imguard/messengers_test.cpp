// The messengers' virus-checker options, and the user's own values given back.
#include "messengers.h"

#include "imguard_fixture.h"

namespace {

const std::string kYahoo = "Software\\Yahoo\\Pager\\profiles";
const std::string kAim = "Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion\\Users";
const char kChecker[] = "C:\\Program Files\\Tovak\\checker.exe";

TEST_F(ProviderTest, YahooProfilesGetTheChecker) {
  EXPECT_EQ(SetYahooVirusChecker(TRUE, kChecker), (DWORD)ERROR_FILE_NOT_FOUND);  // no Yahoo here
  // The first profile has never received a file: it is passed over, the next one is written.
  MakeKey(HKEY_CURRENT_USER, kYahoo + "\\alice");
  SetDword(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Check Virus", 0);
  SetText(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Virus Checker", "C:\\own\\scan.exe");
  MakeKey(HKEY_CURRENT_USER, kYahoo + "\\carol\\FileTransfer");
  ASSERT_EQ(SetYahooVirusChecker(TRUE, kChecker), 0u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Check Virus"), 1u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Virus Checker"), kChecker);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kYahoo + "\\carol\\FileTransfer", "Check Virus"), 1u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kYahoo + "\\alice", "Check Virus"), "<missing>");
  // Off keeps the checker's path, as the option is written either way.
  ASSERT_EQ(SetYahooVirusChecker(FALSE, kChecker), 0u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Check Virus"), 0u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Virus Checker"), kChecker);
  // At the end each profile has what its user had: bob his own checker, carol nothing.
  RestoreVirusCheckers();
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Check Virus"), 0u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kYahoo + "\\bob\\FileTransfer", "Virus Checker"), "C:\\own\\scan.exe");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kYahoo + "\\carol\\FileTransfer", "Check Virus"), "<missing>");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kYahoo + "\\carol\\FileTransfer", "Virus Checker"), "<missing>");
}

TEST_F(ProviderTest, AimUsersGetTheChecker) {
  SetDword(HKEY_CURRENT_USER, kAim + "\\user1\\Xfer", "NoVirusCheck", 1);
  ASSERT_EQ(SetAIMVirusChecker(FALSE, FALSE, kChecker), 0u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kAim + "\\user1\\Xfer", "NoVirusCheck"), 0u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kAim + "\\user1\\Xfer", "NoVirusWarnDlg"), 0u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kAim + "\\user1\\Xfer", "VirusCheckerPath"), kChecker);
  RestoreVirusCheckers();
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kAim + "\\user1\\Xfer", "NoVirusCheck"), 1u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kAim + "\\user1\\Xfer", "VirusCheckerPath"), "<missing>");
}

TEST_F(ProviderTest, TrillianWritesOnlyATalkIni) {
  struct Case {
    const char *pszPath;
    DWORD dwResult;
  } cases[] = {{"C:\\Trillian\\users\\default\\talk.ini", 0},
               {"C:\\Trillian\\TALK.INI", 0},
               {"C:\\Trillian\\talk.ini.bak", ERROR_INVALID_PARAMETER},
               {"C:\\a.ini", ERROR_INVALID_PARAMETER},
               {"talk.ini", ERROR_INVALID_PARAMETER}};
  WriteHost(DriveC("/Trillian/TALK.INI"), "[File Transfers]\r\nVirus: Program=\"C:\\own\\av.exe\"\r\nOther=1\r\n");
  for (const Case &c : cases) EXPECT_EQ(SetTrillianVirusChecker("1", kChecker, c.pszPath), c.dwResult) << c.pszPath;
  EXPECT_FALSE(HostExists(DriveC("/Trillian/talk.ini.bak")));
  EXPECT_EQ(ReadHost(DriveC("/Trillian/TALK.INI")),
            "[File Transfers]\r\nVirus: Program=C:\\Program Files\\Tovak\\checker.exe\r\nOther=1\r\n"
            "Virus: Auto check=1\r\n");
  RestoreVirusCheckers();
  EXPECT_EQ(ReadHost(DriveC("/Trillian/TALK.INI")), "[File Transfers]\r\nVirus: Program=\"C:\\own\\av.exe\"\r\nOther=1\r\n");
}

}  // namespace
