// A fresh machine per test, with the test child program (programs/w32testchild.cpp) at hand.
#ifndef TESTS_COMPAT_PROCESS_FIXTURE_H
#define TESTS_COMPAT_PROCESS_FIXTURE_H

#include "machine_fixture.h"

#include <windows.h>

#include <string>
#include <vector>

class ProcessTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    m_strOut = m_strRoot + "/child.out";
    setenv("W32CHILD_OUT", m_strOut.c_str(), 1);
  }

  void TearDown() override {
    W32SetProcessIdentity(nullptr, 0);
    unsetenv("W32CHILD_OUT");
    MachineTest::TearDown();
  }

  // Moves this process to a fresh machine of a named profile ("95", "NT4", "XP64" ...).
  void UseProfile(const char *pszProfile) {
    W32Profile p;
    ASSERT_TRUE(W32FindNamedProfile(pszProfile, &p)) << pszProfile;
    std::string strFolder = m_strRoot + "/machine-" + pszProfile + "-" + std::to_string(++m_nMachines);
    ASSERT_TRUE(W32CreateMachine(strFolder.c_str(), &p)) << pszProfile;
    setenv("W32_MACHINE", strFolder.c_str(), 1);
    W32ReloadMachine();
    m_strMachine = strFolder;
  }

  // Starts a program; false (with the last error in *pdwError) when it does not start.
  static bool Start(const char *pszApplication, const std::string &strCommandLine, PROCESS_INFORMATION *pi,
                    DWORD dwFlags = 0, const char *pszCurrentDirectory = nullptr, DWORD *pdwError = nullptr) {
    std::string strLine = strCommandLine;
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    BOOL bOk = CreateProcessA(pszApplication, &strLine[0], nullptr, nullptr, FALSE, dwFlags, nullptr,
                              pszCurrentDirectory, &si, pi);
    if (pdwError) *pdwError = bOk ? 0 : GetLastError();
    return bOk != FALSE;
  }

  // Waits for a started program, closes its handles and returns its exit code.
  static DWORD Finish(PROCESS_INFORMATION &pi) {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD dwCode = 0xFFFFFFFF;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &dwCode));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return dwCode;
  }

  // Runs the test child with arguments after its (quoted) name; returns its exit code.
  static DWORD RunChild(const std::string &strArgs) {
    PROCESS_INFORMATION pi;
    if (!Start(W32_TEST_CHILD, Quoted(W32_TEST_CHILD) + " " + strArgs, &pi)) {
      ADD_FAILURE() << "cannot start the child: " << GetLastError();
      return 0xFFFFFFFF;
    }
    return Finish(pi);
  }

  static std::string Quoted(const std::string &str) { return "\"" + str + "\""; }

  // The lines a "record" run of the child wrote.
  std::vector<std::string> Record() const { return Lines(ReadHost(m_strOut)); }

  // The lines of a text (ended by LF or CR LF).
  static std::vector<std::string> Lines(const std::string &strText) {
    std::vector<std::string> lines;
    std::string strLine;
    for (char c : strText) {
      if (c == '\n') {
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        lines.push_back(strLine);
        strLine.clear();
      } else {
        strLine += c;
      }
    }
    return lines;
  }

  std::string m_strOut;  // where the child records
  int m_nMachines = 0;
};

#endif
