// Whole runs of the setup program, each as a child process on a fresh machine (the program's
// global objects live once per process), with a fixed clock and a seeded UUID source.
#include <stdio.h>
#include <stdlib.h>
#include <limits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "host_tools.h"
#include "foundation/results.h"
#include "md5.h"
#include "toolkit.h"

namespace {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";
const char kProgramFolder[] = "C:\\Program Files\\Brenn Software\\Tovak4";
const char kProgramHost[] = "Program Files/Brenn Software/Tovak4";

std::string ReadFile(const std::string &strPath) {
  std::ifstream in(strPath, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Contains(const std::string &strText, const std::string &strPart) { return strText.find(strPart) != std::string::npos; }

class RunTest : public EngineTest {
protected:
  void SetUp() override {
    UseMachine("XP");
    m_strTranscript = m_strRoot + "/transcript.txt";
    setenv("W32_UI_TRANSCRIPT", m_strTranscript.c_str(), 1);
    setenv("W32_UI_SCRIPT", "", 1);
    setenv("W32_CLOCK", "fixed:1103103000", 1);  // 2004-12-15 09:30:00 UTC
    setenv("W32_UUID_SEED", "4711", 1);
  }
  void TearDown() override {
    unsetenv("W32_UI_TRANSCRIPT");
    unsetenv("W32_UI_SCRIPT");
    unsetenv("W32_CLOCK");
    unsetenv("W32_UUID_SEED");
    EngineTest::TearDown();
  }

  // Runs the program with the command line after its name; returns its 32-bit exit code.
  DWORD Run(const std::string &strArgs) { return Finish(Start(strArgs)); }

  // Starts the program; Finish waits for it and returns its exit code.
  FILE *Start(const std::string &strArgs) {
    std::string strCmd = ShellQuote(BinaryDir() + "/compat/win32/w32run") + " --machine " + ShellQuote(m_strMachine) +
                         " --cmdline " + ShellQuote("tovaksetup " + strArgs) + " " +
                         ShellQuote(BinaryDir() + "/tovaksetup/tovaksetup") + " 2>&1";
    return popen(strCmd.c_str(), "r");
  }
  DWORD Finish(FILE *f) {
    if (!f) return 0xFFFFFFFF;
    std::string strOut;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) strOut.append(buf, n);
    int nStatus = pclose(f);
    unsigned int nCode = 0;
    size_t nAt = strOut.find("exit code: 0x");
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0 || nAt == std::string::npos ||
        sscanf(strOut.c_str() + nAt, "exit code: 0x%x", &nCode) != 1) {
      ADD_FAILURE() << "w32run: " << strOut;
      return 0xFFFFFFFF;
    }
    return nCode;
  }

  // The product's folders, as an installed product (or the setup run that failed) has them.
  void MakeProductFolders() {
    std::filesystem::create_directories(DriveC(std::string(kProgramHost) + "/Setup"));
    std::filesystem::create_directories(DriveC(std::string(kProgramHost) + "/DATA/Log"));
  }

  void InstallProduct(DWORD dwSetupVersion, const char *pszKey = kProductKey) {
    MakeProductFolders();
    ASSERT_EQ(SetRegDword(pszKey, "SetupVersion", dwSetupVersion), ERROR_SUCCESS);
    ASSERT_EQ(SetRegString(pszKey, "Tovak4ProgramFolder", kProgramFolder), ERROR_SUCCESS);
    WriteHost(DriveC(std::string(kProgramHost) + "/wupTovak.exe"), "MZ");
  }

  std::string SetupLog() { return ReadFile(DriveC(std::string(kProgramHost) + "/Setup/setup.log")); }
  std::string DataLog() { return ReadFile(DriveC(std::string(kProgramHost) + "/DATA/Log/Setup.log")); }
  bool SetupLogExists() { return std::filesystem::exists(DriveC(std::string(kProgramHost) + "/Setup/setup.log")); }
  bool DataLogExists() { return std::filesystem::exists(DriveC(std::string(kProgramHost) + "/DATA/Log/Setup.log")); }
  std::string Transcript() { return ReadFile(m_strTranscript); }

  std::string m_strTranscript;
};

TEST_F(RunTest, VersionQueryWithoutTheProduct) {
  MakeProductFolders();
  EXPECT_EQ(Run("/v"), 0x20000001u);
  EXPECT_TRUE(Contains(Transcript(), "caption=\"Version\" text=\"This setup: tovaksetup-156 (342)\\n\\nIsInstalled: 0\\n\" "
                                     "style=MB_OK"))
      << Transcript();
  EXPECT_FALSE(SetupLogExists());
  EXPECT_FALSE(DataLogExists());
}

TEST_F(RunTest, VersionQueryOfAnInstalledProduct) {
  InstallProduct(0x150);
  EXPECT_EQ(Run("/version"), 0x20000001u);
  EXPECT_TRUE(Contains(Transcript(), "text=\"This setup: tovaksetup-156 (342)\\n\\nIsInstalled: 1\\n"
                                     "Installed version: 150 (336)\\n\""))
      << Transcript();
  EXPECT_FALSE(SetupLogExists());

  // An OEM edition has a key of its own and names its id.
  InstallProduct(0x156, "Software\\Brenn Software\\Tovak\\abc\\4.0");
  EXPECT_EQ(Run("-V /oem abc"), 0x20000001u);
  EXPECT_TRUE(Contains(Transcript(), "IsInstalled: 1\\nInstalled version: 156 (342)\\nOemID: abc\\n\"")) << Transcript();
}

TEST_F(RunTest, AnOperationThatCannotRunWritesTheLogAtDebugLevel) {
  MakeProductFolders();
  // Without the product and without an operation, a run from a self-extracting package installs;
  // a folder without the product's packages cannot.
  EXPECT_EQ(Run("/sfx /silent /updsvcuser svc /updsvcpwd hunter2"), RES_BROKEN_PACKAGE);
  std::string strLog = SetupLog();
  EXPECT_TRUE(Contains(strLog, "Running tovaksetup-156 (342)")) << strLog;
  EXPECT_TRUE(Contains(strLog, "Old version: ffffffff (-1)")) << strLog;
  EXPECT_TRUE(Contains(strLog, "Cmdline: /sfx /silent /updsvcuser svc /updsvcpwd ********")) << strLog;
  EXPECT_FALSE(Contains(strLog, "hunter2"));
  EXPECT_TRUE(Contains(strLog, "dbg/gen  Entered SetupProcess::Do( INST_OP_INSTALL )")) << strLog;
  EXPECT_TRUE(Contains(strLog, "Return code: 0x20000011 [The package is broken.]")) << strLog;
  EXPECT_TRUE(Contains(strLog, "Operating system: WindowsXP ver 5.1, build 2600")) << strLog;
  EXPECT_TRUE(Contains(strLog, "GUID: ")) << strLog;
  // The second log is written at the configured verbosity, which leaves the debug lines out.
  std::string strData = DataLog();
  EXPECT_TRUE(Contains(strData, "\tgeneral\tReturn code: 0x20000011 [The package is broken.]"))
      << strData;
  EXPECT_FALSE(Contains(strData, "Entered SetupProcess::Do")) << strData;
  // A silent run shows its final error.
  EXPECT_TRUE(Contains(Transcript(), "caption=\"Error (20000011)\"")) << Transcript();
}

TEST_F(RunTest, ASecondInstanceEndsAtOnce) {
  InstallProduct(342);
  HANDLE hMutex = CreateMutexA(nullptr, FALSE, "Global\\qtx_pro_setup_mutex");
  ASSERT_NE(hMutex, nullptr);
  EXPECT_EQ(Run("/update /verysilent"), 0x2000000au);
  CloseHandle(hMutex);
  std::string strLog = SetupLog();
  EXPECT_TRUE(Contains(strLog, "Return code: 0x2000000A [Other instance of setup is already running.")) << strLog;
  // The installation check and the operation were skipped.
  EXPECT_FALSE(Contains(strLog, "CheckIfInstalled")) << strLog;
  EXPECT_FALSE(Contains(strLog, "Entered SetupProcess")) << strLog;
  EXPECT_EQ(Transcript(), "");  // very silent: the error is not shown

  // Once the first run is gone, the next one runs: up to its server sources, for the setup
  // folder holds no server list.
  EXPECT_EQ(Run("/update /verysilent"), 0x2000000cu);
  EXPECT_TRUE(Contains(SetupLog(), "Return code: 0x2000000C")) << SetupLog();
}

TEST_F(RunTest, AnUnsafeOemIdRefusesTheCommandLine) {
  MakeProductFolders();
  EXPECT_EQ(Run("/oem ..\\..\\..\\WINDOWS /verysilent"), 0x20000007u);
  std::string strLog = SetupLog();
  EXPECT_TRUE(Contains(strLog, "Refusing OEM id: ..\\..\\..\\WINDOWS")) << strLog;
  EXPECT_TRUE(Contains(strLog, "Return code: 0x20000007 [Invalid command line.]")) << strLog;
}

TEST_F(RunTest, ARunHoldingTheLockRefusesASecondOne) {
  InstallProduct(342);
  // The first run stops at its final error box while the transcript is locked, with the lock
  // still held.
  int fd = open(m_strTranscript.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  FILE *pFirst = Start("/sfx /update /silent");
  ASSERT_NE(pFirst, nullptr);
  HANDLE hSeen = nullptr;
  for (int i = 0; i < 2000 && !hSeen; ++i) {
    hSeen = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\qtx_pro_setup_mutex");
    if (!hSeen) usleep(5000);
  }
  ASSERT_NE(hSeen, nullptr) << "the first run never took the lock";
  CloseHandle(hSeen);

  EXPECT_EQ(Run("/update /verysilent"), 0x2000000au);
  EXPECT_TRUE(Contains(SetupLog(), "Return code: 0x2000000A [Other instance of setup is already running.")) << SetupLog();

  flock(fd, LOCK_UN);
  close(fd);
  // The first run ends with its own result: its self-extracting run folder holds no server list.
  EXPECT_EQ(Finish(pFirst), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Contains(Transcript(), "caption=\"Error (00000002)\"")) << Transcript();
}

// The server sources: the lists of the storage folder in an internet run (the selection
// ignores maintenance), the run folder in a run from a self-extracting package; an internet run
// also looks the local host up.
TEST_F(RunTest, EachRunGetsItsServerSources) {
  InstallProduct(342);
  toolkit::DsaKey key;
  std::string strError;
  ASSERT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &key, &strError)) << strError;
  std::string strList = "[servers]\r\nmaintenance=1\r\ncount=1\r\n[server0]\r\nurl=http://upd.example/upd\r\n"
                        "name=main1\r\nproducts=wq_lum\r\n";
  toolkit::Bytes bytes(strList.begin(), strList.end());
  toolkit::SignOptions options;
  options.kind = toolkit::TRAILER_TEXT_DSA;
  ASSERT_TRUE(toolkit::AppendTrailer(&bytes, options, &key, &strError)) << strError;
  WriteHost(DriveC(std::string(kProgramHost) + "/Setup/servers.def"), std::string(bytes.begin(), bytes.end()));

  // The update reaches for the chosen server, which cannot be reached.
  EXPECT_TRUE(IsServerError(Run("/update /verysilent")));
  std::string strLog = SetupLog();
  EXPECT_TRUE(Contains(strLog, "Server definition(s) loaded for 'main': 1 (maintenance:1)")) << strLog;
  EXPECT_TRUE(Contains(strLog, "SelectCurrent: selected server 'main1' from 'main'")) << strLog;
  EXPECT_TRUE(Contains(strLog, "Computer DnsName: ")) << strLog;
  EXPECT_TRUE(Contains(strLog, "Computer Ip Addr: ")) << strLog;

  // The self-extracting run's folder is the source, and it holds no server list.
  EXPECT_EQ(Run("/sfx /update /verysilent"), (DWORD)ERROR_FILE_NOT_FOUND);
  strLog = SetupLog();
  strLog = strLog.substr(strLog.rfind("Running tovaksetup"));  // this run's block
  EXPECT_TRUE(Contains(strLog, "SelectCurrent: selected server 'tmp sfx storage' from 'sfx'")) << strLog;
  EXPECT_FALSE(Contains(strLog, "Computer DnsName: ")) << strLog;
}

// Without a server an update ends at once; a run without an operation goes on to the maintenance
// page, which can still uninstall (outside the wizard such a run has no operation and ends).
TEST_F(RunTest, NoServerEndsAnUpdateButNotTheMaintenance) {
  InstallProduct(342);
  EXPECT_EQ(Run("/update /verysilent"), 0x2000000cu);
  EXPECT_EQ(Run("/uninstwiz /silent"), 0x20000019u);
  EXPECT_TRUE(Contains(SetupLog(), "Return code: 0x20000019")) << SetupLog();
}

// The push-request check: a signed request for a package newer than the setup folder's is
// "something done"; everything else is not.  It writes no log.
TEST_F(RunTest, PushRequestCheck) {
  toolkit::DsaKey key;
  std::string strError;
  ASSERT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &key, &strError)) << strError;
  auto request = [&](const std::string &strNameAndVersion) {
    BYTE digest[16], signature[40];
    Md5Buffer(digest, strNameAndVersion.data(), (DWORD)strNameAndVersion.size());
    EXPECT_TRUE(toolkit::SignDigest(key, digest, signature, &strError)) << strError;
    return strNameAndVersion + "-" + toolkit::Hex(signature, 40);
  };
  // A product that is not installed has nothing to check.
  MakeProductFolders();
  EXPECT_EQ(Run("/checkpushreq " + request("news409-6")), 0x20000019u);
  std::filesystem::remove(DriveC(std::string(kProgramHost) + "/Setup/setup.log"));  // written for the error

  InstallProduct(342);
  WriteHost(DriveC(std::string(kProgramHost) + "/Setup/news409-5.rzk"), "package");
  EXPECT_EQ(Run("/checkpushreq " + request("news409-6")), 0x20000000u);
  EXPECT_EQ(Run("/checkpushreq " + request("news409-5")), 0x20000001u);
  std::string strForged = request("news409-5");
  strForged[8] = '9';
  EXPECT_EQ(Run("/checkpushreq " + strForged), 0x20000001u);
  EXPECT_EQ(Run("/checkpushreq news409-6"), 0x20000001u);
  EXPECT_FALSE(SetupLogExists());
  EXPECT_EQ(Transcript(), "");
}

// The setup-interface refresh puts the library of the last self-update in place and has the
// product's modules look the program folder up anew.
TEST_F(RunTest, SetupInterfaceRefresh) {
  InstallProduct(342);
  ASSERT_EQ(SetRegString(kProductKey, "Tovak4ProgramPath", kProgramFolder), ERROR_SUCCESS);
  WriteHost(DriveC(std::string(kProgramHost) + "/Setup/instlink.ovr"), "new library");
  WriteHost(DriveC(std::string(kProgramHost) + "/Setup/instlink.dll"), "old library");
  EXPECT_EQ(Run("/updateinstlink"), 0x20000001u);
  EXPECT_EQ(ReadFile(DriveC(std::string(kProgramHost) + "/Setup/instlink.dll")), "new library");
  HKEY hKey;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(hKey, "Tovak4ProgramPath", nullptr, nullptr, nullptr, nullptr), (LONG)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(hKey, "Tovak4ProgramFolder", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(hKey);
  EXPECT_FALSE(SetupLogExists());
}

TEST_F(RunTest, DecliningTheRestartQuestionSavesNothing) {
  MakeProductFolders();
  WriteHost(DriveC(std::string(kProgramHost) + "/Setup/reboot.txt"), "");
  std::string strScript = m_strRoot + "/script.txt";
  WriteHost(strScript, "msgbox match=restarted IDNO\n");
  setenv("W32_UI_SCRIPT", strScript.c_str(), 1);
  EXPECT_EQ(Run(""), 0x20000012u);
  EXPECT_TRUE(Contains(Transcript(), "answer=IDNO by=script:1")) << Transcript();
  // No trace of an installation: neither the product's key nor setup.ini.
  HKEY hKey;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &hKey), (LONG)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(DriveC(std::string(kProgramHost) + "/Setup/setup.ini")));
  EXPECT_TRUE(Contains(SetupLog(), "Return code: 0x20000012")) << SetupLog();
}

}  // namespace
