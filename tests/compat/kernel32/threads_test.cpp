// Critical sections, interlocked operations, TerminateThread, WinExec, and what a library hears
// when its process ends.
#include "process_fixture.h"

#include <windows.h>

#include <atomic>
#include <thread>

namespace {

CRITICAL_SECTION g_cs;
std::atomic<int> g_nInside{0};

DWORD WINAPI TryTheSection(LPVOID) { return TryEnterCriticalSection(&g_cs) ? 1 : 0; }

std::atomic<bool> g_bSpin{true};

DWORD WINAPI ComputeForEver(LPVOID) {
  while (g_bSpin.load()) {
  }
  return 0;
}

DWORD WINAPI HoldTheSectionForEver(LPVOID pReady) {
  EnterCriticalSection(&g_cs);
  SetEvent(static_cast<HANDLE>(pReady));
  Sleep(INFINITE);
  return 0;
}

TEST_F(ProcessTest, CriticalSectionsAreRecursivePerThread) {
  InitializeCriticalSection(&g_cs);
  EnterCriticalSection(&g_cs);
  EnterCriticalSection(&g_cs);
  EXPECT_EQ(g_cs.RecursionCount, 2);
  HANDLE h = CreateThread(nullptr, 0, TryTheSection, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  DWORD dwCode = 9;
  GetExitCodeThread(h, &dwCode);
  EXPECT_EQ(dwCode, 0u);  // held by this thread
  CloseHandle(h);
  LeaveCriticalSection(&g_cs);
  LeaveCriticalSection(&g_cs);
  EXPECT_EQ(g_cs.OwningThread, nullptr);
  h = CreateThread(nullptr, 0, TryTheSection, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  GetExitCodeThread(h, &dwCode);
  EXPECT_EQ(dwCode, 1u);  // the thread ended holding it: as on Windows, it stays held
  CloseHandle(h);
  EXPECT_FALSE(TryEnterCriticalSection(&g_cs));
  DeleteCriticalSection(&g_cs);

  LONG n = 5;
  EXPECT_EQ(InterlockedCompareExchange(&n, 7, 4), 5);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(InterlockedCompareExchange(&n, 7, 5), 5);
  EXPECT_EQ(InterlockedExchange(&n, 1), 7);
  EXPECT_EQ(InterlockedIncrement(&n), 2);
  EXPECT_EQ(InterlockedDecrement(&n), 1);
}

TEST_F(ProcessTest, TerminateThreadStopsItWhereItIs) {
  InitializeCriticalSection(&g_cs);
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE h = CreateThread(nullptr, 0, HoldTheSectionForEver, hReady, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(hReady, 5000), WAIT_OBJECT_0);
  DWORD dwCode = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &dwCode));
  EXPECT_EQ(dwCode, (DWORD)STILL_ACTIVE);
  ASSERT_TRUE(TerminateThread(h, 42));
  EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(h, &dwCode));
  EXPECT_EQ(dwCode, 42u);
  EXPECT_FALSE(TryEnterCriticalSection(&g_cs));  // what it held stays held
  EXPECT_TRUE(TerminateThread(h, 43));           // ended already
  CloseHandle(h);
  CloseHandle(hReady);
  EXPECT_FALSE(TerminateThread(nullptr, 1));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // A thread that only computes reaches no wait: it is stopped where it is.
  h = CreateThread(nullptr, 0, ComputeForEver, nullptr, 0, nullptr);
  ASSERT_TRUE(TerminateThread(h, 44));
  ASSERT_TRUE(GetExitCodeThread(h, &dwCode));
  EXPECT_EQ(dwCode, 44u);
  CloseHandle(h);
}

TEST_F(ProcessTest, WinExecStartsTheCommandLine) {
  std::string strLine = Quoted(W32_TEST_CHILD) + " record  two  blanks";
  UINT n = WinExec(strLine.c_str(), SW_SHOW);
  EXPECT_GT(n, 31u);
  for (int i = 0; i < 200 && Record().size() < 2; ++i) Sleep(20);
  ASSERT_GE(Record().size(), 2u);
  EXPECT_EQ(Record()[1], strLine);
  EXPECT_EQ(WinExec("C:\\nosuch\\program.exe", SW_SHOW), (UINT)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(WinExec("C:\\program.exe", SW_SHOW), (UINT)ERROR_FILE_NOT_FOUND);
}

// ExitProcess ends the other threads first, then every library hears of the detach.
TEST_F(ProcessTest, LibrariesHearOfTheProcessEndAfterItsThreads) {
  std::filesystem::copy_file(W32_EXIT_DLL, DriveC("/exitwatch.dll"));
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_IPC, Quoted(W32_TEST_IPC) + " exitwatch C:\\exitwatch.dll C:\\exit.txt", &pi));
  EXPECT_EQ(Finish(pi), 5u);
  EXPECT_EQ(ReadHost(DriveC("/exit.txt")), "detach exit thread ended 5\n");
}

}  // namespace
