// Mutexes and events: names across processes, namespaces, abandonment, reset kinds.
#include "process_fixture.h"

#include <unistd.h>

namespace {

TEST_F(ProcessTest, NamedMutexExistsAcrossProcesses) {
  HANDLE h = CreateMutexA(nullptr, FALSE, "qtx_test_mutex");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(RunChild("mutex qtx_test_mutex"), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(RunChild("mutex QTX_TEST_MUTEX"), 0u);  // names are case-sensitive
  // A second handle in this process names the same object.
  HANDLE h2 = CreateMutexA(nullptr, FALSE, "qtx_test_mutex");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  CloseHandle(h2);
  CloseHandle(h);
  // Gone with its last handle.
  EXPECT_EQ(RunChild("mutex qtx_test_mutex"), 0u);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "qtx_test_mutex"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, GlobalNamespaceIsApartFromTheSessions) {
  // A user in session 1.
  HANDLE hLocal = CreateMutexA(nullptr, FALSE, "qtx_pro_setup_mutex");
  HANDLE hGlobal = CreateMutexA(nullptr, FALSE, "Global\\qtx_pro_setup_mutex");
  ASSERT_NE(hLocal, nullptr);
  ASSERT_NE(hGlobal, nullptr);
  EXPECT_EQ(GetLastError(), 0u);  // not the session's object
  HANDLE h = CreateMutexA(nullptr, FALSE, "Local\\qtx_pro_setup_mutex");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  CloseHandle(h);
  // A child started as SYSTEM runs in session 0, whose namespace is the global one.
  W32SetProcessIdentity("SYSTEM", 0);
  EXPECT_EQ(RunChild("mutex qtx_pro_setup_mutex"), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(RunChild("mutex Global\\qtx_pro_setup_mutex"), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(RunChild("mutex Local\\other"), 0u);
  // What SYSTEM makes with the default security, a user may not open for changes.
  HANDLE hService = CreateMutexA(nullptr, FALSE, "Global\\qtx_service");
  ASSERT_NE(hService, nullptr);
  W32SetProcessIdentity(nullptr, 0);
  EXPECT_EQ(RunChild("mutex Global\\qtx_service"), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(hService);
  CloseHandle(hGlobal);
  CloseHandle(hLocal);
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Global\\a\\b"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(ProcessTest, MutexOfADeadOwnerIsAbandoned) {
  EXPECT_EQ(RunChild("holdexit qtx_abandoned qtx_abandoned_ready"), 0u);
  // The child has ended: had the objects gone, the open below would fail.
  HANDLE h = CreateMutexA(nullptr, FALSE, "qtx_abandoned");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), 0u);  // every holder ended: a new object
  CloseHandle(h);

  // Now with the mutex held open here while its owner dies.
  h = CreateMutexA(nullptr, FALSE, "qtx_abandoned2");
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, "qtx_ready2");
  EXPECT_EQ(RunChild("holdexit qtx_abandoned2 qtx_ready2"), 0u);
  EXPECT_EQ(WaitForSingleObject(hReady, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 5000), (DWORD)WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // owned now, recursively
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
  CloseHandle(hReady);
  CloseHandle(h);
}

TEST_F(ProcessTest, MutexOwnershipIsPerThread) {
  HANDLE h = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(h, nullptr);
  HANDLE hThread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        HANDLE hMutex = static_cast<HANDLE>(p);
        DWORD dwFirst = WaitForSingleObject(hMutex, 20);
        BOOL bRelease = ReleaseMutex(hMutex);
        DWORD dwSecond = WaitForSingleObject(hMutex, 5000);
        ReleaseMutex(hMutex);
        return (dwFirst == WAIT_TIMEOUT && !bRelease && dwSecond == WAIT_OBJECT_0) ? 1 : 0;
      },
      h, 0, nullptr);
  usleep(100 * 1000);
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
  DWORD dwCode = 0;
  GetExitCodeThread(hThread, &dwCode);
  EXPECT_EQ(dwCode, 1u);
  CloseHandle(hThread);
  CloseHandle(h);
}

TEST_F(ProcessTest, EventResetKindsAndPulse) {
  HANDLE hAuto = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE hManual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(hAuto, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(hAuto, 0), (DWORD)WAIT_TIMEOUT);  // reset by the wait
  EXPECT_EQ(WaitForSingleObject(hManual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(hManual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(hManual));
  EXPECT_EQ(WaitForSingleObject(hManual, 0), (DWORD)WAIT_TIMEOUT);
  // A pulse releases a wait in progress and leaves the event reset.
  HANDLE hThread = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 10000); }, hAuto, 0,
      nullptr);
  usleep(100 * 1000);
  EXPECT_TRUE(PulseEvent(hAuto));
  EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0);
  DWORD dwCode = 99;
  GetExitCodeThread(hThread, &dwCode);
  EXPECT_EQ(dwCode, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(hAuto, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(hThread);
  // Changing needs the modify right.
  HANDLE hNamed = CreateEventA(nullptr, TRUE, FALSE, "qtx_event");
  HANDLE hWaitOnly = OpenEventA(SYNCHRONIZE, FALSE, "qtx_event");
  ASSERT_NE(hWaitOnly, nullptr);
  EXPECT_FALSE(SetEvent(hWaitOnly));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Another type under the same name is refused.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "qtx_event"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(hAuto));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  CloseHandle(hWaitOnly);
  CloseHandle(hNamed);
  CloseHandle(hManual);
  CloseHandle(hAuto);
}

TEST_F(ProcessTest, NamedEventSignalsAnotherProcess) {
  HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, "qtx_go");
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, "child wait qtx_go", &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 200), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(hEvent));
  EXPECT_EQ(Finish(pi), 7u);
  CloseHandle(hEvent);
}

// A pulse reaches a waiter in another process once per pulse, only under the name it was made
// with: "Global\\" names the global namespace, a plain name the session's.
TEST_F(ProcessTest, PulsesReachAWaiterInAnotherProcess) {
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, "child pulses Global\\rzbNew.sig PulseReady PulseQuit", &pi));
  HANDLE hReady = CreateEventA(nullptr, TRUE, FALSE, "PulseReady");
  HANDLE hQuit = CreateEventA(nullptr, TRUE, FALSE, "PulseQuit");
  ASSERT_EQ(WaitForSingleObject(hReady, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, "rzbNew.sig"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  HANDLE hEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, "Global\\rzbNew.sig");
  ASSERT_NE(hEvent, nullptr);
  for (int i = 0; i < 2; ++i) {
    usleep(300 * 1000);  // the waiter is back in its wait
    EXPECT_TRUE(PulseEvent(hEvent));
  }
  usleep(300 * 1000);
  SetEvent(hQuit);
  EXPECT_EQ(Finish(pi), 0u);
  EXPECT_EQ(ReadHost(m_strOut), "2\n");
  CloseHandle(hEvent);
  CloseHandle(hReady);
  CloseHandle(hQuit);
}

}  // namespace
