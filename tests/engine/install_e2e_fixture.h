// The fixture of the end-to-end tests: fresh machines on which the setup program of this build
// installs the product from the release builder's self-extracting folder, runs of the
// installed setup program, the machine looked at with the layer's machine tool ("w32machine")
// as a person would, and releases served by nginx.
#ifndef TESTS_ENGINE_INSTALL_E2E_FIXTURE_H
#define TESTS_ENGINE_INSTALL_E2E_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "../compat/net_fixture.h"
#include "foundation/results.h"
#include "host_tools.h"
#include "product_fixture.h"

namespace install_e2e {

const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0";
const char kUninstallKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tovak!";

// What a person sees of a machine with its tool: the files of drive C:, the registry, the
// services and drivers.  Lines of the registry export are made whole (a value's continuation
// lines joined) and named by their key.
struct Snapshot {
  std::set<std::string> files, registry, services;
};

inline std::set<std::string> Lines(const std::string &strText) {
  std::set<std::string> lines;
  std::istringstream in(strText);
  std::string strLine;
  while (std::getline(in, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (!strLine.empty()) lines.insert(strLine);
  }
  return lines;
}

inline std::set<std::string> RegistryLines(const std::string &strExport) {
  std::set<std::string> lines;
  std::istringstream in(strExport);
  std::string strLine, strKey, strValue;
  while (std::getline(in, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (!strValue.empty()) {
      size_t n = strLine.find_first_not_of(' ');
      strValue += n == std::string::npos ? "" : strLine.substr(n);
    } else if (!strLine.empty() && strLine[0] == '[') {
      strKey = strLine;
      lines.insert(strKey);
      continue;
    } else if (!strLine.empty() && strLine[0] != ';') {
      strValue = strLine;
    }
    if (!strValue.empty() && strValue.back() == '\\') {
      strValue.pop_back();
      continue;
    }
    if (!strValue.empty()) lines.insert(strKey + " " + strValue);
    strValue.clear();
  }
  return lines;
}

// A line that may differ: one that holds, ends with or is a text, letter case aside.
struct Allowed {
  enum Kind { kHolds, kEndsWith, kIs } kind;
  std::string str;
};

inline std::string Lower(std::string str) {
  for (char &c : str) c = (char)std::tolower((unsigned char)c);
  return str;
}

inline bool Allows(const Allowed &allowed, const std::string &strLine) {
  std::string strL = Lower(strLine), strA = Lower(allowed.str);
  switch (allowed.kind) {
  case Allowed::kHolds: return strL.find(strA) != std::string::npos;
  case Allowed::kEndsWith: return strL.size() >= strA.size() && strL.compare(strL.size() - strA.size(), strA.size(), strA) == 0;
  case Allowed::kIs: return strL == strA;
  }
  return false;
}

// The lines of one set that are not in the other, less those that are allowed.
inline std::vector<std::string> Added(const std::set<std::string> &after, const std::set<std::string> &before,
                               const std::vector<Allowed> &allowed) {
  std::vector<std::string> out;
  for (const std::string &str : after) {
    if (before.count(str)) continue;
    bool bAllowed = false;
    for (const Allowed &a : allowed) bAllowed = bAllowed || Allows(a, str);
    if (!bAllowed) out.push_back(str);
  }
  return out;
}

// Whether a line of the text holds the words in this order, with any blanks between them.
inline bool HasLine(const std::string &strText, const std::string &strWords) {
  std::string strLine;
  for (size_t i = 0; i <= strText.size(); ++i) {
    char c = i < strText.size() ? strText[i] : '\n';
    if (c == '\n') {
      if ((strLine + " ").find(strWords + " ") != std::string::npos) return true;
      strLine.clear();
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (!strLine.empty() && strLine.back() != ' ') strLine += ' ';
    } else {
      strLine += c;
    }
  }
  return false;
}

inline std::string Joined(const std::vector<std::string> &lines) {
  std::string str;
  for (const std::string &s : lines) str += "  " + s + "\n";
  return str;
}

class InstallE2ETest : public ProductTest {
protected:
  void TearDown() override {
    unsetenv("W32_UI_SCRIPT");
    unsetenv("W32_UI_TRANSCRIPT");
    ProductTest::TearDown();
  }

  static std::string Tool() { return BinaryDir() + "/compat/win32/w32machine"; }

  // A release and its self-extracting folder, made once per process and version; the server
  // lists name the server folder (on the test servers when they run).  The setup-interface
  // library is this build's when given, else the release builder's stand-in.
  static std::string Sfx(uint32_t dwVersion, const char *pszSetupProgram, const std::string &strServerUrl,
                         const char *pszInstlink = nullptr) {
    static std::map<std::string, std::string> s_made;
    std::string strId = std::to_string(dwVersion) + " " + strServerUrl + " " + (pszInstlink ? pszInstlink : "");
    auto it = s_made.find(strId);
    if (it != s_made.end()) return it->second;
    const std::string &s_strRoot = ScratchFolder();
    std::string strName = std::to_string(s_made.size());
    toolkit::ReleaseOptions opt;
    opt.outDir = s_strRoot + "/sfx-release-" + strName;
    opt.sfxDir = s_strRoot + "/sfx-" + strName;
    opt.version = dwVersion;
    opt.serverUrls = {strServerUrl};
    opt.setupProgramFile = pszSetupProgram;
    if (pszInstlink) opt.instlinkFile = pszInstlink;
    toolkit::ReleaseReport report;
    std::string err;
    EXPECT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
    EXPECT_TRUE(toolkit::MakeSfxFolder(opt, report, &err)) << err;
    return s_made[strId] = opt.sfxDir;
  }

  // A fresh machine with the self-extracting folder unpacked into C:\sfx (the self-extracting
  // installer's work), and what it looks like then.
  void FreshMachine(const char *pszProfile, const std::string &strSfx, LANGID wUserLanguage = 0,
                    UINT nAnsiCodePage = 0) {
    UseMachine(pszProfile, wUserLanguage, nAnsiCodePage);
    ResetProgramState();
    std::filesystem::copy(strSfx, DriveC("sfx"), std::filesystem::copy_options::recursive);
    m_strTranscript = m_strRoot + "/transcript.txt";
    setenv("W32_UI_TRANSCRIPT", m_strTranscript.c_str(), 1);
    setenv("W32_UI_SCRIPT", "", 1);
    // The user has logged on once and run a program (the installer's version query): his
    // profile's folders and keys are there.
    EXPECT_EQ(Run("sfx/setup.exe", "setup.exe /v"), RES_NOTHING_DONE);
    m_before = Look();
  }

  Snapshot Look() const {
    Snapshot s;
    s.files = Lines(HostCommand(ShellQuote(Tool()) + " files " + ShellQuote(m_strMachine)));
    s.registry = RegistryLines(HostCommand(ShellQuote(Tool()) + " reg export " + ShellQuote(m_strMachine)));
    s.services = Lines(HostCommand(ShellQuote(Tool()) + " services " + ShellQuote(m_strMachine)));
    return s;
  }

  // Runs a program of the machine with a command line (as the user of the machine, or as
  // another); its full exit code.
  DWORD Run(const std::string &strProgram, const std::string &strLine, const char *pszUser = nullptr) {
    std::string strHost = m_strMachine + "/drive_c/" + strProgram;
    for (char &c : strHost)
      if (c == '\\') c = '/';
    return ExitCode(RunHost(strHost, strLine, pszUser));
  }
  // Runs a program of the host on the machine; what it printed, with w32run's "exit code:" line.
  std::string RunHost(const std::string &strHost, const std::string &strLine, const char *pszUser = nullptr) const {
    std::string strCmd = ShellQuote(BinaryDir() + "/compat/win32/w32run") + " --machine " + ShellQuote(m_strMachine) +
                         (pszUser ? std::string(" --user ") + pszUser : std::string()) + " --cmdline " +
                         ShellQuote(strLine) + " " + ShellQuote(strHost);
    return HostCommand(strCmd);
  }
  static DWORD ExitCode(const std::string &strOut) {
    unsigned int nCode = 0;
    size_t nAt = strOut.find("exit code: 0x");
    if (nAt == std::string::npos || sscanf(strOut.c_str() + nAt, "exit code: 0x%x", &nCode) != 1) {
      ADD_FAILURE() << "w32run: " << strOut;
      return 0xFFFFFFFF;
    }
    return nCode;
  }
  DWORD InstallFromSfx(const std::string &strSwitches = "/silent", const char *pszUser = nullptr) {
    return Run("sfx/setup.exe", "setup.exe /sfx /sfxstorage C:\\sfx " + strSwitches + " /savelog C:\\install.log",
               pszUser);
  }
  // The installed product's setup program, run as the setup-interface library runs it: a copy
  // of "setup.ovr", so that the run can replace it; reruns while it has replaced itself.
  DWORD RunInstalled(const std::string &strSwitches) {
    DWORD dwCode = 0;
    for (int nRun = 0; nRun < 3; ++nRun) {
      std::string strSetup = Host("Setup/setup.ovr"), strCopy = DriveC("tovak.setup");
      std::error_code ec;
      std::filesystem::copy_file(strSetup, strCopy, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) ADD_FAILURE() << "no setup program in the setup folder: " << ec.message();
      dwCode = Run("tovak.setup", "tovak.setup " + strSwitches);
      std::filesystem::remove(strCopy, ec);
      if (dwCode != RES_NEW_SETUP) break;
    }
    return dwCode;
  }
  // The Bat! on the machine, for its user: the mail program whose plugin is a component.
  static void PutTheBat() {
    HKEY hKey;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\RIT\\The Bat!", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(hKey, "Working Directory", 0, REG_SZ, (const BYTE *)"C:\\TheBat", 10);
    RegCloseKey(hKey);
    CreateDirectoryA("C:\\TheBat", nullptr);
  }
  void Restart() const { HostCommand(ShellQuote(Tool()) + " restart " + ShellQuote(m_strMachine)); }
  std::string Services() const { return HostCommand(ShellQuote(Tool()) + " services " + ShellQuote(m_strMachine)); }
  std::string InstallLog() const { return ReadWin("C:\\install.log"); }

  // After the uninstallation: what differs from the fresh machine, less what is kept on
  // purpose: the installer's folders, the setup runs' own log and temporary folders, the
  // stand-ins' record, the system's run-time library that the installation replaced by a newer
  // one (Windows 98), and the copy of WININIT.INI that Windows 9x keeps after a restart.
  void ExpectAsBefore() {
    Snapshot after = Look();
    std::vector<Allowed> kept = {{Allowed::kHolds, "C:\\sfx\\"},
                                 {Allowed::kHolds, "C:\\netinst\\"},
                                 {Allowed::kHolds, "C:\\install.log"},
                                 {Allowed::kHolds, "\\Temp\\_wq_lumI.tm~"},
                                 {Allowed::kHolds, "\\tvstandin.log"},
                                 {Allowed::kEndsWith, "\\WININIT.BAK"},
                                 {Allowed::kEndsWith, "\\SYSTEM\\msvcrt.dll"}};
    // Windows 98 has no list of approved shell extensions: the context-menu handler's
    // registration makes the (empty) keys of one, which Windows NT has from the start.
    const std::string strExtensions = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions";
    std::vector<Allowed> keptKeys = {{Allowed::kIs, strExtensions + "]"}, {Allowed::kIs, strExtensions + "\\Approved]"}};
    EXPECT_EQ(Joined(Added(after.files, m_before.files, kept)), "") << "files added";
    EXPECT_EQ(Joined(Added(m_before.files, after.files, kept)), "") << "files lost";
    EXPECT_EQ(Joined(Added(after.registry, m_before.registry, keptKeys)), "") << "registry entries added";
    EXPECT_EQ(Joined(Added(m_before.registry, after.registry, {})), "") << "registry entries lost";
    EXPECT_EQ(Joined(Added(after.services, m_before.services, {})), "") << "services added";
  }

  bool RegistryHas(const std::string &strLine) const {
    Snapshot now = Look();
    for (const std::string &str : now.registry)
      if (str.find(strLine) != std::string::npos) return true;
    return false;
  }

  Snapshot m_before;
  std::string m_strTranscript;
};


// Over the internet: the release served by nginx, and an update to a later release of it.
class InternetE2ETest : public InstallE2ETest {
protected:
  void SetUp() override {
    NetServers &servers = NetServers::Get();
    ASSERT_TRUE(servers.Started()) << servers.Error();
    if (servers.IsMissing("nginx")) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
  }
  static std::string ServerUrl(const std::string &strFolder) {
    return "http://127.0.0.1:" + std::to_string(NetServers::Get().Port("HTTP_PORT")) + "/" + strFolder;
  }
  // The next release (344) takes the place of the served one (342) in the folder.
  static void ServeNext(const std::string &strFolder, const char *pszInstlink = nullptr) {
    std::string strFirst = NetServers::Get().DocRoot() + "/" + strFolder + "-342";
    std::error_code ec;
    std::filesystem::remove_all(strFirst, ec);
    std::filesystem::rename(NetServers::Get().DocRoot() + "/" + strFolder, strFirst);
    Serve(strFolder, 344, strFirst, TOVAKSETUP_344, pszInstlink);
  }
  // Serves a release in a folder of nginx's documents.
  static void Serve(const std::string &strFolder, uint32_t dwVersion, const std::string &strPrevious,
                    const char *pszSetupProgram, const char *pszInstlink = nullptr) {
    toolkit::ReleaseOptions opt;
    opt.outDir = NetServers::Get().DocRoot() + "/" + strFolder;
    opt.version = dwVersion;
    opt.previousDir = strPrevious;
    opt.serverUrls = {ServerUrl(strFolder)};
    opt.setupProgramFile = pszSetupProgram;
    if (pszInstlink) opt.instlinkFile = pszInstlink;
    toolkit::ReleaseReport report;
    std::string err;
    std::error_code ec;
    std::filesystem::remove_all(opt.outDir, ec);
    EXPECT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
  }
};

}  // namespace install_e2e

#endif
