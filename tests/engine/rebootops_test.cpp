// Renames and deletions at the next restart: at once where possible, parked and recorded where
// a running program holds the file, handed to the system in Windows NT's and Windows 9x's forms,
// and carried out by the simulated restart.
#include <string>
#include <vector>

#include "../compat/file_holder.h"
#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/rebootops.h"

namespace {

const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

class RebootOpsTest : public EngineTest {
protected:
  void SetUp() override { UseSystem("XP"); }
  void TearDown() override {
    ResetRun();
    EngineTest::TearDown();
  }

  // A fresh machine of the profile, and the run's state as at its start.
  void UseSystem(const char *pszProfile) {
    UseMachine(pszProfile);
    g_Setup.m_OsVersion.dwOSVersionInfoSize = sizeof(g_Setup.m_OsVersion);
    GetVersionExA(&g_Setup.m_OsVersion);
    ResetRun();
  }
  static void ResetRun() {
    g_RebootRenames.clear();
    g_RebootDeletes.clear();
    g_Setup.m_bRebootNeeded = false;
    g_SetupLog.Release();
    g_SetupLog.Start();
  }

  static std::string PendingValue() {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return "";
    DWORD cb = 0;
    std::string str;
    if (RegQueryValueExA(h, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS) {
      str.resize(cb);
      RegQueryValueExA(h, "PendingFileRenameOperations", nullptr, nullptr, (BYTE *)&str[0], &cb);
    }
    RegCloseKey(h);
    return str;
  }

  // The simulated restart; its operations as "source -> target" or "source deleted", with the
  // error of a failed one.
  static std::vector<std::string> Restart() {
    std::vector<std::string> done;
    EXPECT_TRUE(W32SimulateRestart(
        [](const W32PendingOperation *p, void *pv) {
          std::string str = std::string(p->pszSource) + (p->pszTarget ? std::string(" -> ") + p->pszTarget : " deleted");
          if (p->dwResult) str += " (" + std::to_string(p->dwResult) + ")";
          static_cast<std::vector<std::string> *>(pv)->push_back(str);
        },
        &done));
    return done;
  }

  std::string Read(const std::string &strRel) {
    std::ifstream in(DriveC(strRel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string &strRel) { return std::filesystem::exists(DriveC(strRel)); }
  // The names in a folder of drive C:, without the layer's store.
  std::vector<std::string> Names(const std::string &strRel) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(DriveC(strRel))) {
      std::string strName = e.path().filename().string();
      if (strName.find(':') == std::string::npos) names.push_back(strName);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RebootOpsTest, AFreeFileIsReplacedAtOnce) {
  WriteHost(DriveC("app/lib.dll"), "old");
  WriteHost(DriveC("Temp/onefile"), "new");
  EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", "C:\\app\\lib.dll", true, false, true), 0u);
  EXPECT_EQ(Read("app/lib.dll"), "new");
  EXPECT_FALSE(Exists("Temp/onefile"));
  EXPECT_TRUE(SetupLogHas("Direct move of file: C:\\app\\lib.dll"));
  EXPECT_TRUE(g_RebootRenames.empty());
  EXPECT_FALSE(g_Setup.m_bRebootNeeded);
  // A deletion of a missing file fails with "not found" and records nothing.
  EXPECT_EQ(filRenameOnReboot("C:\\app\\none.dll", nullptr, true, false, true), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(g_RebootDeletes.empty());
  // A folder that is still missing is made for the destination.
  WriteHost(DriveC("Temp/onefile"), "deep");
  EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", "C:\\app\\sub\\deep.dll", true, false, true), 0u);
  EXPECT_EQ(Read("app/sub/deep.dll"), "deep");
}

TEST_F(RebootOpsTest, AFileInUseIsReplacedAtTheRestart) {
  WriteHost(DriveC("Program Files/Tovak/qtxRegSvr.exe"), "old");
  WriteHost(DriveC("Temp/onefile"), "new");
  FileHolder holder("C:\\Program Files\\Tovak\\qtxRegSvr.exe");
  // Without a restart the system's error comes back, and neither file is lost.
  EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", "C:\\Program Files\\Tovak\\qtxRegSvr.exe", false, false, true),
            (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("Program Files/Tovak/qtxRegSvr.exe"), "old");
  EXPECT_EQ(Read("Temp/onefile"), "new");
  EXPECT_TRUE(SetupLogHas("Error direct moving file: C:\\Program Files\\Tovak\\qtxRegSvr.exe"));
  EXPECT_FALSE(g_Setup.m_bRebootNeeded);

  // With a restart the new content waits beside the file under a temporary name.
  EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", "C:\\Program Files\\Tovak\\qtxRegSvr.exe", true, false, true), 0u);
  EXPECT_TRUE(g_Setup.m_bRebootNeeded);
  std::vector<std::string> names = Names("Program Files/Tovak");
  ASSERT_EQ(names.size(), 2u);
  const std::string strTemp = names[0];  // "qtx<hex>.tmp" sorts before "qtxRegSvr.exe"
  EXPECT_EQ(strTemp.compare(0, 3, "qtx"), 0) << strTemp;
  EXPECT_EQ(Read("Program Files/Tovak/" + strTemp), "new");
  ASSERT_EQ(g_RebootRenames.size(), 1u);
  EXPECT_STREQ(g_RebootRenames[0].szDestination, "C:\\PROGRA~1\\Tovak\\qtxRegSvr.exe");
  EXPECT_TRUE(SetupLogHas("Reboot set by filRenameOnReboot(C:\\Temp\\onefile,C:\\Program Files\\Tovak\\qtxRegSvr.exe)"));

  // A second replacement of the same file, asked for by its short name, is not recorded again:
  // the first one wins.
  WriteHost(DriveC("Temp/onefile"), "newer");
  EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", "C:\\PROGRA~1\\Tovak\\QTXREG~1.EXE", true, false, true), 0u);
  EXPECT_EQ(g_RebootRenames.size(), 1u);
  EXPECT_TRUE(filIsPendingOnReboot("c:\\program files\\tovak\\QTXREGSVR.EXE", PENDING_OWN_LISTS));

  // Handed to Windows NT: the pair in its own bytes, then the restart puts the file in place.
  EXPECT_EQ(filCommitRebootOperations(0), 0u);
  std::string strExpected = std::string("\\??\\") + g_RebootRenames[0].szSource + '\0' +
                            "!\\??\\C:\\PROGRA~1\\Tovak\\qtxRegSvr.exe" + '\0' + '\0';
  EXPECT_EQ(PendingValue(), strExpected);
  EXPECT_TRUE(filIsPendingOnReboot(("C:\\Program Files\\Tovak\\" + strTemp).c_str(), PENDING_SYSTEM));
  EXPECT_FALSE(filIsPendingOnReboot("C:\\Program Files\\Tovak\\qtxRegSvr.exe", PENDING_SYSTEM));  // a target only
  holder.Release();
  EXPECT_EQ(Restart().size(), 1u);
  EXPECT_EQ(Read("Program Files/Tovak/qtxRegSvr.exe"), "new");
  EXPECT_EQ(Names("Program Files/Tovak").size(), 2u);  // the later replacement stayed parked
}

TEST_F(RebootOpsTest, DeletionsAndTheFilterOfTheCommit) {
  for (const char *psz : {"app/a.dll", "app/b.dll", "app/keep.ovr", "app/c.dll"}) WriteHost(DriveC(psz), "x");
  FileHolder holdA("C:\\app\\a.dll");
  FileHolder holdC("C:\\app\\c.dll");
  // A file in use asked to be deleted twice is recorded once.
  EXPECT_EQ(filRenameOnReboot("C:\\app\\a.dll", nullptr, true, false, true), 0u);
  EXPECT_EQ(filRenameOnReboot("C:\\APP\\A.DLL", nullptr, true, false, true), 0u);
  EXPECT_EQ(g_RebootDeletes.size(), 1u);
  // A kept file's deletion is not handed over; nor is that of a file a rename replaces, which
  // still gets its replacement (the deletion does not keep it from being recorded).
  filScheduleOnReboot("C:\\app\\keep.ovr", nullptr);
  EXPECT_EQ(filRenameOnReboot("C:\\app\\c.dll", nullptr, true, false, true), 0u);
  WriteHost(DriveC("Temp/onefile"), "new c");
  EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", "C:\\app\\c.dll", true, false, true), 0u);
  ASSERT_EQ(g_RebootRenames.size(), 1u);
  // Always at the restart, even for a free file.
  EXPECT_EQ(filRenameOnReboot("C:\\app\\b.dll", nullptr, true, true, true), 0u);
  EXPECT_TRUE(Exists("app/b.dll"));

  EXPECT_EQ(filCommitRebootOperations(1, "c:\\app\\KEEP.OVR"), 0u);
  EXPECT_TRUE(SetupLogHas("MoveFileEx(C:\\app\\a.dll, NULL)"));
  EXPECT_FALSE(SetupLogHas("MoveFileEx(C:\\app\\keep.ovr, NULL)"));
  EXPECT_FALSE(SetupLogHas("MoveFileEx(C:\\app\\c.dll, NULL)"));
  holdA.Release();
  holdC.Release();
  std::vector<std::string> done = Restart();
  ASSERT_EQ(done.size(), 3u);  // the deletions first, in their order, then the rename
  EXPECT_EQ(done[0], "C:\\app\\a.dll deleted");
  EXPECT_EQ(done[1], "C:\\app\\b.dll deleted");
  EXPECT_EQ(done[2].substr(done[2].size() - 16), " -> C:\\app\\c.dll") << done[2];
  EXPECT_FALSE(Exists("app/a.dll"));
  EXPECT_EQ(Read("app/c.dll"), "new c");
  EXPECT_TRUE(Exists("app/keep.ovr"));
}

TEST_F(RebootOpsTest, TheSystemListIsSearchedByTheFilesItNames) {
  WriteHost(DriveC("Program Files/Tovak/qtxRegSvr.exe"), "x");
  WriteHost(DriveC("Program Files/Tovak/other.dll"), "x");
  const std::string strValue = std::string("\\??\\c:\\progra~1\\TOVAK\\QTXREG~1.EXE") + '\0' + "" + '\0' +
                               "\\??\\C:\\x.tmp" + '\0' + "!\\??\\C:\\Program Files\\Tovak\\other.dll" + '\0' + '\0';
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, "PendingFileRenameOperations", 0, REG_MULTI_SZ, (const BYTE *)strValue.data(),
                 (DWORD)strValue.size());
  RegCloseKey(h);
  EXPECT_TRUE(filIsPendingOnReboot("C:\\Program Files\\Tovak\\qtxRegSvr.exe", PENDING_SYSTEM));
  EXPECT_FALSE(filIsPendingOnReboot("C:\\Program Files\\Tovak\\other.dll", PENDING_SYSTEM));  // a new name only
  EXPECT_FALSE(filIsPendingOnReboot("C:\\Program Files\\Tovak\\qtxRegSvr.exe", PENDING_OWN_LISTS));
}

TEST_F(RebootOpsTest, WinInitOnWindows98) {
  UseSystem("98");
  WriteHost(DriveC("app/a.dll"), "old a");
  WriteHost(DriveC("app/c.dll"), "c");
  WriteHost(DriveC("WINDOWS/WININIT.INI"), "[Rename]\r\nc:\\earlier.tmp=c:\\x.tmp\r\n");
  for (const char *psz : {"a", "b"}) {
    WriteHost(DriveC("Temp/onefile"), std::string("new ") + psz);
    EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", (std::string("C:\\app\\") + psz + ".dll").c_str(), true, true,
                                true),
              0u);
  }
  EXPECT_EQ(filRenameOnReboot("C:\\app\\c.dll", nullptr, true, true, true), 0u);
  ASSERT_EQ(g_RebootRenames.size(), 2u);
  const std::string strA = g_RebootRenames[0].szSource, strB = g_RebootRenames[1].szSource;
  EXPECT_EQ(filCommitRebootOperations(0), 0u);
  // Right under the header: the deletion, then the renames in their order, then what was there
  // (lower-cased by every insertion but the last).
  std::string strText = Read("WINDOWS/WININIT.INI");
  auto lower = [](std::string s) {
    for (char &c : s) c = (char)tolower((unsigned char)c);
    return s;
  };
  EXPECT_EQ(strText, "[rename]\r\nnul=C:\\app\\c.dll\r\nc:\\app\\a.dll=" + lower(strA) + "\r\nc:\\app\\b.dll=" +
                         lower(strB) + "\r\nc:\\earlier.tmp=c:\\x.tmp\r\n");
  EXPECT_TRUE(filIsPendingOnReboot("C:\\app\\c.dll", PENDING_SYSTEM));
  EXPECT_TRUE(filIsPendingOnReboot(strA.c_str(), PENDING_SYSTEM));
  EXPECT_FALSE(filIsPendingOnReboot("C:\\app\\c.dl", PENDING_SYSTEM));  // whole names only

  std::vector<std::string> done = Restart();
  EXPECT_EQ(done.size(), 4u);
  EXPECT_FALSE(Exists("app/c.dll"));
  EXPECT_EQ(Read("app/a.dll"), "new a");
  EXPECT_EQ(Read("app/b.dll"), "new b");
  EXPECT_TRUE(Exists("WINDOWS/WININIT.BAK"));
}

TEST_F(RebootOpsTest, Windows98NeverLosesAFileWhoseReplacementFails) {
  UseSystem("98");
  WriteHost(DriveC("app/lib.dll"), "old");
  WriteHost(DriveC("Temp/onefile"), "new");
  // The source is held open: Windows 9x has no replacing move, and the old file, moved aside for
  // the new one, comes back.
  FileHolder holder("C:\\Temp\\onefile");
  EXPECT_NE(filRenameOnReboot("C:\\Temp\\onefile", "C:\\app\\lib.dll", false, false, true), 0u);
  EXPECT_EQ(Read("app/lib.dll"), "old");
  EXPECT_EQ(Names("app"), std::vector<std::string>{"lib.dll"});
  EXPECT_EQ(Read("Temp/onefile"), "new");
  holder.Release();
  EXPECT_EQ(filRenameOnReboot("C:\\Temp\\onefile", "C:\\app\\lib.dll", false, false, true), 0u);
  EXPECT_EQ(Read("app/lib.dll"), "new");
  EXPECT_EQ(Names("app"), std::vector<std::string>{"lib.dll"});
}

TEST_F(RebootOpsTest, LongPathsMakeWholeWinInitLines) {
  UseSystem("98");
  const std::string strFolder = "C:\\" + std::string(120, 'd');
  const std::string strDestination = strFolder + "\\" + std::string(130, 'n') + ".dll";
  const std::string strSource = strFolder + "\\" + std::string(130, 's') + ".tmp";
  filScheduleOnReboot(strSource.c_str(), strDestination.c_str());
  filScheduleOnReboot("C:\\gone.dll", nullptr);
  EXPECT_EQ(filCommitRebootOperations(0), 0u);
  std::string strText = Read("WINDOWS/WININIT.INI");
  // 521 characters and the line end: the line is not cut into the next one.
  auto lower = [](std::string s) {
    for (char &c : s) c = (char)tolower((unsigned char)c);
    return s;
  };
  EXPECT_NE(strText.find("\r\n" + lower(strDestination) + "=" + lower(strSource) + "\r\n"), std::string::npos) << strText;
  EXPECT_NE(strText.find("[rename]\r\nnul=C:\\gone.dll\r\n"), std::string::npos) << strText;
}

}  // namespace
