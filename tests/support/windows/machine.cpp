// The layer's interface for tests (w32layer.h) in the Windows build.  There the machine is the
// Windows the tests run on: a fresh Windows XP (a Wine prefix made for each test).  What needs
// no control of the machine works on it (its profile is the named profile "XP" unchanged, a
// machine folder is a scratch folder, the real clock, this process's own identity); every
// other call is a control of the layer's simulated machine, which Windows has not: a test that
// reaches one without NEEDS_MACHINE_CONTROL fails, naming it.
#include "w32layer.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

const char *const kProfiles[] = {"95", "98", "Me", "NT4", "2000", "XP", "Server", "XP64"};
const char kDefaultProfile[] = "XP";

BOOL ControlReached(const char *pszFunction, const std::string &strWhat) {
  ADD_FAILURE() << pszFunction << ": " << strWhat
                << " is a control of the layer's machine, which Windows has not; the test must say "
                   "NEEDS_MACHINE_CONTROL(...) (tests/support/machine_control.h)";
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

bool IsDefaultProfile(const W32Profile &profile) {
  W32Profile plain;
  return W32FindNamedProfile(kDefaultProfile, &plain) && memcmp(&plain, &profile, sizeof plain) == 0;
}

std::string g_strMachineFolder;

}  // namespace

// A named profile is only its name here: the machine that has it is the Windows under test.
BOOL W32GetNamedProfile(UINT nIndex, W32Profile *pProfile) {
  if (nIndex >= sizeof kProfiles / sizeof kProfiles[0]) return FALSE;
  memset(pProfile, 0, sizeof *pProfile);
  strcpy(pProfile->szProfile, kProfiles[nIndex]);
  return TRUE;
}

BOOL W32FindNamedProfile(const char *pszName, W32Profile *pProfile) {
  for (UINT i = 0; W32GetNamedProfile(i, pProfile); ++i) {
    if (lstrcmpiA(pProfile->szProfile, pszName) == 0) return TRUE;
  }
  return FALSE;
}

BOOL W32SetProfileTimeZone(W32Profile *pProfile, const char *pszTimeZone) {
  // Changes only the profile; a machine made from it is a control (W32CreateMachine).
  lstrcpynA(pProfile->szTimeZone, pszTimeZone, sizeof pProfile->szTimeZone);
  return TRUE;
}

const char *W32TimeZoneName(UINT) { return nullptr; }

UINT W32DefaultOemCodePage(UINT, LANGID) { return GetOEMCP(); }

BOOL W32CreateMachine(const char *pszFolder, const W32Profile *pProfile) {
  if (!IsDefaultProfile(*pProfile))
    return ControlReached("W32CreateMachine", std::string("a machine of the profile \"") + pProfile->szProfile +
                                                  "\" or with changed settings");
  // The prefix is fresh once per test: a second machine within one test would not be.
  static std::string s_strLastTest;
  const ::testing::TestInfo *pTest = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string strTest = pTest ? std::string(pTest->test_suite_name()) + "." + pTest->name() : "";
  if (pTest && strTest == s_strLastTest)
    return ControlReached("W32CreateMachine", "a second fresh machine within one test");
  s_strLastTest = strTest;
  // The folder only holds what a test keeps beside the machine.
  if (!CreateDirectoryA(pszFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
  return TRUE;
}

BOOL W32ReadMachineProfile(const char *, W32Profile *pProfile) {
  return W32FindNamedProfile(kDefaultProfile, pProfile);
}

const char *W32MachineFolder(void) {
  const char *psz = getenv("W32_MACHINE");
  g_strMachineFolder = psz ? psz : "";
  return g_strMachineFolder.c_str();
}

void W32ReloadMachine(void) {}

void W32SimulateDiskFull(char cDrive, BOOL bFull) {
  if (bFull) ControlReached("W32SimulateDiskFull", std::string("a full disk ") + cDrive + ":");
}

BOOL W32SetDiskFreeSpace(char cDrive, ULONGLONG) {
  return ControlReached("W32SetDiskFreeSpace", std::string("the free space of ") + cDrive + ":");
}

BOOL W32EnumPendingOperations(W32PendingProc, void *) {
  return ControlReached("W32EnumPendingOperations", "the simulated restart");
}

BOOL W32SimulateRestart(W32PendingProc, void *) { return ControlReached("W32SimulateRestart", "the simulated restart"); }

LONG W32RegConnectMachine(const char *, HKEY, PHKEY) {
  ControlReached("W32RegConnectMachine", "the registry of another machine");
  return ERROR_NOT_SUPPORTED;
}

BOOL W32RegExport(const char *, const char *, const char *, DWORD) {
  return ControlReached("W32RegExport", "the registry's export");
}

BOOL W32RegImport(const char *, const char *, DWORD *) { return ControlReached("W32RegImport", "the registry's import"); }

// Resources are the image's own on Windows; nothing registers them.
BOOL W32RegisterResources(const void *, size_t, const void *) { return TRUE; }
void W32UnregisterResources(const void *) {}

void W32SetClock(UINT nMode, LONGLONG) {
  if (nMode != W32_CLOCK_REAL) ControlReached("W32SetClock", "a fixed or virtual clock");
}

void W32AdvanceClock(ULONGLONG) { ControlReached("W32AdvanceClock", "a fixed or virtual clock"); }

void W32ResetEnvironment(void) {}

void W32SetUuidSeed(BOOL bSeeded, ULONGLONG) {
  if (bSeeded) ControlReached("W32SetUuidSeed", "a fixed sequence of identifiers");
}

void W32SetUuidStatus(LONG lStatus) {
  if (lStatus != RPC_S_OK) ControlReached("W32SetUuidStatus", "a status of UuidCreate");
}

void W32SetNetTimeouts(DWORD dwConnectMs, DWORD dwReceiveMs) {
  if (dwConnectMs || dwReceiveMs) ControlReached("W32SetNetTimeouts", "the network's time limits");
}

DWORD W32ArgvToCommandLine(int, const char *const *, char *, DWORD) {
  ControlReached("W32ArgvToCommandLine", "the layer's command-line quoting");
  return 0;
}

// Windows has no drive of the layer's host: its own drives are all there is.
BOOL W32SetHostDrive(BOOL bEnabled) {
  return bEnabled ? ControlReached("W32SetHostDrive", "the layer's drive Z: of the host") : TRUE;
}
BOOL W32HostDriveEnabled(void) { return FALSE; }
void W32BeginProgram(void) {}

BOOL W32SetUserAccount(const char *pszName, BOOL) {
  return ControlReached("W32SetUserAccount", std::string("the user account \"") + pszName + "\"");
}

void W32SetProcessIdentity(const char *pszUser, DWORD) {
  if (pszUser) ControlReached("W32SetProcessIdentity", std::string("acting as \"") + pszUser + "\"");
}

void W32SetProcessLogon(const char *pszUser, DWORD, DWORD) {
  if (pszUser) ControlReached("W32SetProcessLogon", std::string("acting as \"") + pszUser + "\"");
}

void W32ShutdownServices(void) { ControlReached("W32ShutdownServices", "ending the machine's services"); }

BOOL W32LogonSession(const char *pszUser, DWORD dwSession) {
  return ControlReached("W32LogonSession", std::string("logging \"") + pszUser + "\" on to session " +
                                               std::to_string(dwSession));
}

BOOL W32SetModuleExport(const char *pszDll, const char *pszExport, BOOL) {
  return ControlReached("W32SetModuleExport", std::string("the exports of ") + pszDll +
                                                  (pszExport ? std::string(" (") + pszExport + ")" : ""));
}
