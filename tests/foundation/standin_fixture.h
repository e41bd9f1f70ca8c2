// The system helpers' surroundings with the product's stand-ins at hand: a program folder with
// blanks in its path, the stand-ins copied there under the product's names, and the machine tool.
#ifndef TESTS_FOUNDATION_STANDIN_FIXTURE_H
#define TESTS_FOUNDATION_STANDIN_FIXTURE_H

#include <filesystem>

#include "../compat/machine_fixture.h"
#include "syshelper_fixture.h"

class StandInTest : public SysHelperTest {
protected:
  static constexpr const char *kProgramFolder = "C:\\Program Files\\Brenn Software\\Tovak4";

  void TearDown() override {
    W32ShutdownServices();
    SysHelperTest::TearDown();
  }

  // Copies a host file into the program folder (or a path below C:) under a Windows name.
  std::string Place(const char *pszHostFile, const std::string &strName, const char *pszFolder = kProgramFolder) {
    std::string strWindows = std::string(pszFolder) + "\\" + strName;
    std::string strHost = DriveC(strWindows.substr(3));
    for (char &c : strHost)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(std::filesystem::path(strHost).parent_path());
    // Placed once: a copy may be running.
    std::filesystem::copy_file(pszHostFile, strHost, std::filesystem::copy_options::skip_existing);
    return strWindows;
  }

  // Runs the machine tool on this machine; its exit code, and its output in *pOutput.
  int MachineTool(const std::string &strCommand, std::string *pOutput) {
    return RunMachineTool(strCommand + " '" + m_strMachine + "'", pOutput);
  }
};

#endif
