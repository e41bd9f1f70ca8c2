// A fresh machine per test on which the product is installed the way the setup program leaves
// it: the product key, the program folder with its setup folder, the setup-interface library
// (this build's instlink.dll, signed) and, as "setup.ovr", the signed setup stand-in
// (tests/standins/setupstandin.cpp) whose runs the tests read back.  The stand-ins and the
// deliverables run as programs of the machine, through the layer's w32run.
#ifndef TESTS_SUPPORT_PRODUCT_FIXTURE_H
#define TESTS_SUPPORT_PRODUCT_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>
#include <w32layer.h>

#include "host_tools.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace product_fixture {

using ::BinaryDir;
using ::ShellQuote;

inline std::string ReadHostFile(const std::string &strPath) {
  std::ifstream in(strPath, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteHostFile(const std::string &strPath, const std::string &strData) {
  std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
  std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
  out << strData;
}

inline bool Contains(const std::string &strText, const std::string &strPart) {
  return strText.find(strPart) != std::string::npos;
}

}  // namespace product_fixture

// What a program run through w32run printed, and its 32-bit exit code.
struct ProgramRun {
  DWORD dwExitCode = 0xFFFFFFFF;
  std::string strOutput;
  std::map<std::string, std::string> values;  // the "name=value" lines

  std::string Value(const std::string &strName) const {
    auto it = values.find(strName);
    return it == values.end() ? "<missing>" : it->second;
  }
};

// One run of the setup stand-in: the file that ran (a copy's name, or "setup.ovr") and its
// command line after the program's name.
struct StandinRun {
  std::string strProgram;
  std::string strCommandLine;
};

class ProductTest : public ::testing::Test {
protected:
  static constexpr const char *kProductKey = "Software\\Brenn Software\\Tovak\\4.0";
  static constexpr const char *kProgramFolder = "C:\\Program Files\\Brenn Software\\Tovak4";
  static constexpr const char *kProgramHost = "Program Files/Brenn Software/Tovak4";
  static constexpr const char *kInstlinkPath = "C:\\Program Files\\Brenn Software\\Tovak4\\setup\\instlink.dll";

  void SetUp() override {
    const char *pszBase = getenv("TOVAK_TEST_TMP");
    std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/product-test-XXXXXX";
    ASSERT_NE(mkdtemp(&strTemplate[0]), nullptr);
    m_strRoot = strTemplate;
    m_strTranscript = m_strRoot + "/transcript.txt";
    setenv("W32_UI_TRANSCRIPT", m_strTranscript.c_str(), 1);
    setenv("W32_UI_SCRIPT", "", 1);
    UseMachine("XP");
  }

  void TearDown() override {
    W32ShutdownServices();  // a test's services end with its machine
    unsetenv("W32_UI_TRANSCRIPT");
    unsetenv("W32_UI_SCRIPT");
    unsetenv("W32_MACHINE");
    W32ReloadMachine();
    std::error_code ec;
    std::filesystem::remove_all(m_strRoot, ec);
  }

  // A fresh machine of the named profile, with the user's language and the ANSI code page when
  // given; this process and the programs it runs use it.
  void UseMachine(const char *pszProfile, LANGID wUserLanguage = 0, UINT nAnsiCodePage = 0) {
    W32Profile profile;
    ASSERT_TRUE(W32FindNamedProfile(pszProfile, &profile)) << pszProfile;
    if (wUserLanguage) profile.wUserLanguage = wUserLanguage;
    if (nAnsiCodePage) profile.nAnsiCodePage = nAnsiCodePage;
    m_strMachine = m_strRoot + "/" + pszProfile + "-" + std::to_string(++m_nMachines);
    ASSERT_TRUE(W32CreateMachine(m_strMachine.c_str(), &profile)) << pszProfile;
    setenv("W32_MACHINE", m_strMachine.c_str(), 1);
    W32ReloadMachine();
  }

  std::string DriveC(const std::string &strRel) const { return m_strMachine + "/drive_c/" + strRel; }
  std::string SetupHost(const std::string &strFile = "") const {
    return DriveC(std::string(kProgramHost) + "/setup" + (strFile.empty() ? "" : "/" + strFile));
  }
  static std::string Built(const std::string &strRel) { return product_fixture::BinaryDir() + "/" + strRel; }

  static LONG SetRegDword(const std::string &strKey, const char *pszValue, DWORD dwValue) {
    return SetRegValue(strKey, pszValue, REG_DWORD, &dwValue, sizeof dwValue);
  }
  static LONG SetRegString(const std::string &strKey, const char *pszValue, const std::string &strText) {
    return SetRegValue(strKey, pszValue, REG_SZ, strText.c_str(), (DWORD)strText.size() + 1);
  }
  static LONG SetRegValue(const std::string &strKey, const char *pszValue, DWORD dwType, const void *pData,
                          DWORD cbData) {
    HKEY hKey;
    LONG n = RegCreateKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    if (n != ERROR_SUCCESS) return n;
    n = RegSetValueExA(hKey, pszValue, 0, dwType, (const BYTE *)pData, cbData);
    RegCloseKey(hKey);
    return n;
  }
  static std::string OemProductKey(const std::string &strOem) {
    return "Software\\Brenn Software\\Tovak\\" + strOem + "\\4.0";
  }

  // The product as an installation leaves it; with an OEM id under its own key.
  void InstallProduct(const char *pszOem = nullptr, DWORD dwSetupVersion = 342) {
    std::string strKey = pszOem ? OemProductKey(pszOem) : kProductKey;
    ASSERT_EQ(SetRegDword(strKey, "SetupVersion", dwSetupVersion), ERROR_SUCCESS);
    ASSERT_EQ(SetRegString(strKey, "Tovak4ProgramFolder", kProgramFolder), ERROR_SUCCESS);
    // The program file by which the setup program knows that the product is installed.
    product_fixture::WriteHostFile(DriveC(std::string(kProgramHost) + "/wupTovak.exe"), "MZ");
    PlaceSetupFiles();
  }

  // The setup folder's programs alone, as an uninstallation may leave them behind.
  void PlaceSetupFiles() {
    std::filesystem::create_directories(SetupHost());
    CopyIn(Built("instlink/instlink.dll"), SetupHost("instlink.dll"));
    CopyIn(Built("tests/standins/setupstandin"), SetupHost("setup.ovr"));
    // As a self-update would leave it: days older than any copy of it.
    AgeHostFile(SetupHost("setup.ovr"), 3 * 24 * 3600);
  }

  static void CopyIn(const std::string &strFrom, const std::string &strTo) {
    std::filesystem::create_directories(std::filesystem::path(strTo).parent_path());
    std::filesystem::copy_file(strFrom, strTo, std::filesystem::copy_options::overwrite_existing);
  }

  // Sets a file's modification time that many seconds into the past.
  static void AgeHostFile(const std::string &strPath, long nSeconds) {
    struct utimbuf times;
    times.actime = times.modtime = time(nullptr) - nSeconds;
    ASSERT_EQ(utime(strPath.c_str(), &times), 0) << strPath;
  }

  // Flips one byte inside a signed file's signed part.
  static void TamperWith(const std::string &strPath) {
    std::string strData = product_fixture::ReadHostFile(strPath);
    ASSERT_GT(strData.size(), 4096u);
    strData[strData.size() / 2] ^= 0x01;
    product_fixture::WriteHostFile(strPath, strData);
  }

  // Signs a host file with the test key, as the build signs the deliverables.
  void SignHostFile(const std::string &strPath) const {
    using product_fixture::ShellQuote;
    std::string strCmd = "W32_MACHINE=" + ShellQuote(m_strRoot + "/signing") + " " + ShellQuote(Built("tools/tvsign")) +
                         " --kind binary --replace " + ShellQuote(strPath) + " > /dev/null";
    ASSERT_EQ(system(strCmd.c_str()), 0) << strCmd;
  }

  // Exit codes (with the stand-in's options) of the stand-in's runs, in order.
  void SetStandinCodes(const std::vector<std::string> &codes) {
    std::string strText;
    for (const std::string &str : codes) strText += str + "\r\n";
    product_fixture::WriteHostFile(SetupHost("standin-codes.txt"), strText);
  }

  std::vector<StandinRun> StandinRuns() const {
    std::vector<StandinRun> runs;
    std::istringstream in(product_fixture::ReadHostFile(SetupHost("standin-runs.txt")));
    std::string strLine;
    while (std::getline(in, strLine)) {
      size_t nTab = strLine.find('\t');
      runs.push_back({strLine.substr(0, nTab), nTab == std::string::npos ? "" : strLine.substr(nTab + 1)});
    }
    return runs;
  }

  // Waits (at most 20 s) until the stand-in has recorded that many runs.
  std::vector<StandinRun> WaitForStandinRuns(size_t nRuns) const {
    for (int i = 0; i < 2000 && StandinRuns().size() < nRuns; ++i) usleep(10000);
    return StandinRuns();
  }

  // Runs a program of the host (a build output) on the machine with the command line after its
  // name; its output is read when it ends (FinishProgram).
  // strRunOptions: w32run's options for the user, session and logon of the program.
  FILE *StartProgram(const std::string &strHostPath, const std::string &strName, const std::string &strArgs,
                     const std::string &strRunOptions = "") const {
    using product_fixture::ShellQuote;
    std::string strCmd = ShellQuote(Built("compat/win32/w32run")) + " --machine " + ShellQuote(m_strMachine) + " " +
                         strRunOptions + " --cmdline " + ShellQuote(strName + " " + strArgs) + " " +
                         ShellQuote(strHostPath) + " 2>&1";
    return popen(strCmd.c_str(), "r");
  }

  static ProgramRun FinishProgram(FILE *f) {
    ProgramRun run;
    if (!f) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) run.strOutput.append(buf, n);
    int nStatus = pclose(f);
    std::istringstream in(run.strOutput);
    std::string strLine;
    while (std::getline(in, strLine)) {
      size_t nEq = strLine.find('=');
      if (nEq != std::string::npos) run.values[strLine.substr(0, nEq)] = strLine.substr(nEq + 1);
      unsigned int nCode;
      if (sscanf(strLine.c_str(), "exit code: 0x%x", &nCode) == 1) run.dwExitCode = nCode;
    }
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) ADD_FAILURE() << "w32run: " << run.strOutput;
    return run;
  }

  ProgramRun RunProgram(const std::string &strHostPath, const std::string &strName, const std::string &strArgs) const {
    return FinishProgram(StartProgram(strHostPath, strName, strArgs));
  }

  // The product's module stand-in: loads instlink.dll of the setup folder and calls the export.
  FILE *StartInstlinkCall(const std::string &strExportAndArgs, const std::string &strRunOptions = "") const {
    return StartProgram(Built("tests/standins/instlinkhost"), "instlinkhost",
                        "\"" + std::string(kInstlinkPath) + "\" " + strExportAndArgs, strRunOptions);
  }
  ProgramRun CallInstlink(const std::string &strExportAndArgs, const std::string &strRunOptions = "") const {
    return FinishProgram(StartInstlinkCall(strExportAndArgs, strRunOptions));
  }

  std::string Transcript() const { return product_fixture::ReadHostFile(m_strTranscript); }

  std::string m_strRoot, m_strMachine, m_strTranscript;
  int m_nMachines = 0;
};

#endif
