// A fresh machine folder for each test.
#ifndef TESTS_COMPAT_MACHINE_FIXTURE_H
#define TESTS_COMPAT_MACHINE_FIXTURE_H

#include <gtest/gtest.h>
#include <w32layer.h>

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine_control.h"

#ifndef _WIN32
#include <sys/wait.h>

// The layer's machine tool of this build, and a run of it: its exit code and its output
// (standard error included).
inline std::string MachineToolPath() {
  if (const char *pszBin = getenv("TOVAK_BINARY_DIR")) return std::string(pszBin) + "/compat/win32/w32machine";
  char szExe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
  szExe[n > 0 ? n : 0] = 0;
  return std::filesystem::path(szExe).parent_path().parent_path().string() + "/compat/win32/w32machine";
}

inline int RunMachineTool(const std::string &strArgs, std::string *pOutput) {
  std::string strCmd = "'" + MachineToolPath() + "' " + strArgs + " 2>&1";
  FILE *f = popen(strCmd.c_str(), "r");
  if (!f) return -1;
  pOutput->clear();
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) pOutput->append(buf, n);
  int nStatus = pclose(f);
  return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
#endif

class MachineTest : public ::testing::Test {
protected:
  void SetUp() override {
    char szTemplate[] = "/tmp/w32test-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_strRoot = szTemplate;
    m_strMachine = m_strRoot + "/machine";
    setenv("W32_MACHINE", m_strMachine.c_str(), 1);
    W32ReloadMachine();
    W32MachineFolder();  // makes the machine
  }

  void TearDown() override {
    W32SimulateDiskFull('C', FALSE);
    std::error_code ec;
    std::filesystem::remove_all(m_strRoot, ec);
    unsetenv("W32_MACHINE");
    W32ReloadMachine();
  }

  // Points the process at another machine folder (a machine is made there at first use when it
  // is none yet); DriveC and the like follow it.
  void UseMachineFolder(const std::string &strFolder) {
    m_strMachine = strFolder;
    setenv("W32_MACHINE", strFolder.c_str(), 1);
    W32ReloadMachine();
  }

  // Moves the test to a fresh machine made from a profile, in a folder of the test's own.
  void UseNewMachine(const std::string &strName, const W32Profile &profile) {
    std::string strFolder = m_strRoot + "/" + strName;
    ASSERT_TRUE(W32CreateMachine(strFolder.c_str(), &profile));
    UseMachineFolder(strFolder);
  }

  // The Z: form of a host path ("/tmp/a" is "Z:\\tmp\\a"), with drive Z: switched on for the
  // machine: it is there only for the tests that ask for it.
  static std::string OnHostDrive(const std::string &strHost) {
    EXPECT_TRUE(W32SetHostDrive(TRUE));
    std::string str = "Z:" + strHost;
    for (char &c : str)
      if (c == '/') c = '\\';
    return str;
  }

  // Host path inside drive C: of the machine.
  std::string DriveC(const std::string &strRel = "") const { return MachineDriveC(m_strMachine) + strRel; }

  static void WriteHost(const std::string &strPath, const std::string &strData) {
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strData;
  }

  static std::string ReadHost(const std::string &strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static bool HostExists(const std::string &strPath) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(strPath, ec));
  }

  std::string m_strRoot;     // temp folder of the test
  std::string m_strMachine;  // machine folder inside it
};

#endif
