// Tests that need a control of the layer's simulated machine (a machine of another profile or
// code page, the virtual or fixed clock, the simulated restart, other users and identities,
// system DLLs taken away, a full disk ...) say so first with NEEDS_MACHINE_CONTROL("what"),
// in the test or in its fixture's SetUp.  On Linux this does nothing.  The Windows build runs
// the same tests under Wine, which has none of these controls: there the test is skipped with
// the reason.  A control reached without the mark fails the test there (tests/support/windows).
#ifndef TESTS_SUPPORT_MACHINE_CONTROL_H
#define TESTS_SUPPORT_MACHINE_CONTROL_H

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#define NEEDS_MACHINE_CONTROL(what) GTEST_SKIP() << "needs the layer's machine control: " << (what)
#else
#define NEEDS_MACHINE_CONTROL(what) static_cast<void>(0)
#endif

// Tests that meet a gap of Wine, where it does not behave as Windows documents, say so with
// SKIP_UNDER_WINE("what"): skipped under Wine with the reason, run on Windows and Linux.
#ifdef _WIN32
#include <windows.h>
inline bool RunningUnderWine() {
  HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
  return hNtdll && GetProcAddress(hNtdll, "wine_get_version");
}
#define SKIP_UNDER_WINE(what) \
  if (RunningUnderWine()) GTEST_SKIP() << "Wine differs from Windows here: " << (what)
#else
#define SKIP_UNDER_WINE(what) static_cast<void>(0)
#endif

// Host path of drive C: of the machine in a folder.  On Windows the machine is the Windows the
// tests run on (a fresh Wine prefix for each test), whose drive C: is C:.
inline std::string MachineDriveC(const std::string &strMachine) {
#ifdef _WIN32
  static_cast<void>(strMachine);
  return "C:/";
#else
  return strMachine + "/drive_c/";
#endif
}

#endif
