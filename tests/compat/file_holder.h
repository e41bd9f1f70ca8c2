// A running program of the machine that keeps a file open (the layer's test program, "hold"):
// others may read the file while it runs, but neither delete, move nor replace it.  Needs
// W32_TEST_CHILD, the test program's path.
#ifndef TESTS_COMPAT_FILE_HOLDER_H
#define TESTS_COMPAT_FILE_HOLDER_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

class FileHolder {
public:
  // Starts the program on a Windows path and waits until it has the file open.
  explicit FileHolder(const std::string &strPath) {
    static int s_nHolders = 0;
    const std::string strTag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++s_nHolders);
    const std::string strReady = "HolderReady" + strTag, strQuit = "HolderQuit" + strTag;
    m_hReady = CreateEventA(nullptr, TRUE, FALSE, strReady.c_str());
    m_hQuit = CreateEventA(nullptr, TRUE, FALSE, strQuit.c_str());
    char szShort[MAX_PATH];  // the program takes words apart at blanks
    DWORD n = GetShortPathNameA(strPath.c_str(), szShort, sizeof szShort);
    std::string strWord = n && n < sizeof szShort ? szShort : strPath;
    std::string strLine = "\"" W32_TEST_CHILD "\" hold " + strWord + " " + strReady + " " + strQuit;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    m_bStarted = CreateProcessA(W32_TEST_CHILD, &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi);
    EXPECT_TRUE(m_bStarted) << GetLastError();
    if (!m_bStarted) return;
    HANDLE handles[2] = {m_hReady, m_pi.hProcess};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 20000), WAIT_OBJECT_0) << "the holder did not open " << strPath;
  }
  FileHolder(const FileHolder &) = delete;
  FileHolder &operator=(const FileHolder &) = delete;
  ~FileHolder() { Release(); }

  // Lets the program close the file and end.
  void Release() {
    if (m_bStarted) {
      SetEvent(m_hQuit);
      EXPECT_EQ(WaitForSingleObject(m_pi.hProcess, 20000), WAIT_OBJECT_0);
      CloseHandle(m_pi.hThread);
      CloseHandle(m_pi.hProcess);
      m_bStarted = false;
    }
    if (m_hReady) CloseHandle(m_hReady);
    if (m_hQuit) CloseHandle(m_hQuit);
    m_hReady = m_hQuit = nullptr;
  }

private:
  HANDLE m_hReady = nullptr, m_hQuit = nullptr;
  PROCESS_INFORMATION m_pi = {};
  bool m_bStarted = false;
};

#endif
