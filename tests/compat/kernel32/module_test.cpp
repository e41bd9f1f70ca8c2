// Modules and what the simulated Windows reports about itself, per profile.
#include "process_fixture.h"

#include <objbase.h>
#include <commctrl.h>

#include <filesystem>

namespace {

// Checks which modules and exports the simulated Windows offers and what it reports about its
// version, names and folders. UseProfile switches the machine to another Windows version in the
// middle of a test, so one table can compare several. Where a real image is needed, the test
// library is copied to the simulated C: drive through its host path and then loaded by its Windows
// path. Loads are counted per module, and the tests follow a handle from the first load to the
// last FreeLibrary.
TEST_F(ProcessTest, SystemExportsFollowTheWindowsVersion) {
  struct Case {
    const char *pszProfile, *pszDll, *pszExport;
    bool bPresent;
  } cases[] = {
      {"XP64", "Kernel32.dll", "IsWow64Process", true},   {"Server", "kernel32", "IsWow64Process", true},
      {"XP", "KERNEL32.DLL", "IsWow64Process", true},     {"2000", "Kernel32.dll", "IsWow64Process", false},
      {"98", "Kernel32.dll", "IsWow64Process", false},    {"NT4", "Kernel32.dll", "ProcessIdToSessionId", false},
      {"2000", "kernel32.dll", "ProcessIdToSessionId", true}, {"2000", "kernel32.dll", "GetNativeSystemInfo", false},
      {"NT4", "crypt32.dll", "CryptProtectData", false},  {"98", "crypt32.dll", "CryptProtectData", false},
      {"NT4", "advapi32.dll", "ConvertSidToStringSidA", false}, {"2000", "advapi32.dll", "ConvertSidToStringSidA", true},
      {"95", "User32.dll", "AllowSetForegroundWindow", false}, {"NT4", "User32.dll", "AllowSetForegroundWindow", false},
      // A function of another DLL is not found through this one.
      {"XP", "user32.dll", "IsWow64Process", false},      {"XP", "advapi32.dll", "OpenProcessToken", true},
  };
  for (const Case &c : cases) {
    // The profile has to be set before the load, since the exports found depend on it:
    // IsWow64Process is there on XP and missing on 2000.
    UseProfile(c.pszProfile);
    HMODULE h = LoadLibraryA(c.pszDll);
    // The DLL itself must load in each row, also where the export is absent. The names vary in
    // case and in the extension on purpose.
    ASSERT_NE(h, nullptr) << c.pszProfile << " " << c.pszDll;
    FARPROC p = GetProcAddress(h, c.pszExport);
    EXPECT_EQ(p != nullptr, c.bPresent) << c.pszProfile << " " << c.pszDll << "!" << c.pszExport;
    if (!p) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    }
    // Gives back this round's load before the next profile is set.
    EXPECT_TRUE(FreeLibrary(h));
  }
}

TEST_F(ProcessTest, IsWow64ProcessFoundAtRunTimeTellsThe64BitProfile) {
  // The pointer type must carry WINAPI, as the call has to use the function's own calling
  // convention.
  typedef BOOL(WINAPI * IsWow64Fn)(HANDLE, PBOOL);
  for (const char *pszProfile : {"XP64", "XP"}) {
    UseProfile(pszProfile);
    auto pfn = reinterpret_cast<IsWow64Fn>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process"));
    ASSERT_NE(pfn, nullptr);
    // 2 is neither TRUE nor FALSE, so a call that succeeds without writing the result is caught.
    BOOL bWow64 = 2;
    EXPECT_TRUE(pfn(GetCurrentProcess(), &bWow64));
    // TRUE means a 32-bit process on 64-bit Windows, which only the XP64 profile stands for.
    EXPECT_EQ(bWow64, std::string(pszProfile) == "XP64" ? TRUE : FALSE);
  }
}

TEST_F(ProcessTest, MissingModulesAndMachineOverrides) {
  EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("nosuch"), nullptr);
  UseProfile("95");
  EXPECT_EQ(LoadLibraryA("wtsapi32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  // A machine without Internet Explorer's crypt32.dll, and one without an ACL export.
  ASSERT_TRUE(W32SetModuleExport("crypt32.dll", nullptr, FALSE));
  // With an export name only that function disappears; the null name above takes away the whole
  // DLL.
  ASSERT_TRUE(W32SetModuleExport("advapi32.dll", "RegOpenKeyExA", FALSE));
  // The removal holds for the module however it is written: other case and no extension still lead
  // to crypt32.dll.
  EXPECT_EQ(LoadLibraryA("CRYPT32"), nullptr);
  EXPECT_EQ(GetProcAddress(LoadLibraryA("advapi32.dll"), "RegOpenKeyExA"), nullptr);
  // The rest of advapi32.dll is still there.
  EXPECT_NE(GetProcAddress(LoadLibraryA("advapi32.dll"), "OpenProcessToken"), nullptr);
}

TEST_F(ProcessTest, SystemLibraryIsAHostSharedObjectUnderItsWindowsName) {
  std::string strHost = DriveC("Program Files/Brenn Software/instlink.dll");
  // copy_file does not create missing folders, so they are made first.
  std::filesystem::create_directories(std::filesystem::path(strHost).parent_path());
  std::filesystem::copy_file(W32_TEST_DLL, strHost);
  HMODULE h = LoadLibraryA("C:\\Program Files\\Brenn Software\\INSTLINK.DLL");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryA("C:\\program files\\brenn software\\instlink"), h);  // ".dll" added, counted
  EXPECT_EQ(GetModuleHandleA("instlink.dll"), h);
  typedef int(WINAPI * CountFn)(void);
  typedef HINSTANCE(WINAPI * InstanceFn)(void);
  auto pfnCount = reinterpret_cast<CountFn>(GetProcAddress(h, "TestAttachCount"));
  auto pfnInstance = reinterpret_cast<InstanceFn>(GetProcAddress(h, "TestInstance"));
  ASSERT_NE(pfnCount, nullptr);
  ASSERT_NE(pfnInstance, nullptr);
  // Still 1 after two loads: the second only raised the module's count and did not attach the
  // library again.
  EXPECT_EQ(pfnCount(), 1);
  EXPECT_EQ(pfnInstance(), h);  // DllMain gets the module's handle
  EXPECT_EQ(GetProcAddress(h, "GetLastError"), nullptr);  // the layer's, not this image's
  char sz[MAX_PATH];
  // The length returned on success leaves out the terminator.
  EXPECT_EQ(GetModuleFileNameA(h, sz, sizeof sz), strlen("C:\\Program Files\\Brenn Software\\instlink.dll"));
  // The name is spelled as on the disk, not as in the LoadLibraryA call, which used INSTLINK.DLL.
  EXPECT_STREQ(sz, "C:\\Program Files\\Brenn Software\\instlink.dll");
  // A loaded image is not rewritten in place.
  EXPECT_EQ(fopen("C:\\Program Files\\Brenn Software\\instlink.dll", "r+b"), nullptr);
  // Two loads need two frees; the third finds no module left and fails.
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_FALSE(FreeLibrary(h));
  // The same open that was refused while the library was loaded now works.
  FILE *f = fopen("C:\\Program Files\\Brenn Software\\instlink.dll", "r+b");
  EXPECT_NE(f, nullptr);
  if (f) fclose(f);
  // A file that exists but is no image gives a bad format error, unlike the missing module error
  // for a name that is not found.
  WriteHost(DriveC("notalib.dll"), "text");
  EXPECT_EQ(LoadLibraryA("C:\\notalib.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
}

TEST_F(ProcessTest, ModuleFileNames) {
  char sz[MAX_PATH];
  EXPECT_GT(GetModuleFileNameA(nullptr, sz, sizeof sz), 3u);
  // The program lies outside the simulated C: drive and is shown under Z:.
  EXPECT_EQ(std::string(sz, 3), "Z:\\");
  // The part after the last backslash is the bare file name, which must lead to the same handle as
  // null does.
  EXPECT_EQ(GetModuleHandleA(nullptr), (HMODULE)GetModuleHandleA(strrchr(sz, '\\') + 1));
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), sz, sizeof sz), 32u);
  EXPECT_STREQ(sz, "C:\\WINDOWS\\system32\\kernel32.dll");
  // Too small: cut, terminated, the size returned.
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), sz, 8), 8u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(sz, "C:\\WIND");
  UseProfile("98");
  GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), sz, sizeof sz);
  EXPECT_STREQ(sz, "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL");
}

TEST_F(ProcessTest, VersionInformationPerProfile) {
  struct Case {
    const char *pszProfile;
    // On 95 and 98 the high word of the build repeats the version: 0x040A07CE is 4, 10 and build
    // 1998. Platform 1 is the Windows 9x line, 2 the NT line.
    DWORD dwMajor, dwMinor, dwBuild, dwPlatform;
    const char *pszCsd;
    bool bEx;
  } cases[] = {
      {"95", 4, 0, 0x040003B6, 1, "", false},
      {"98", 4, 10, 0x040A07CE, 1, "", false},
      {"NT4", 4, 0, 1381, 2, "Service Pack 6", true},
      {"2000", 5, 0, 2195, 2, "Service Pack 4", true},
      {"XP", 5, 1, 2600, 2, "Service Pack 2", true},
      {"Server", 5, 2, 3790, 2, "Service Pack 1", true},
  };
  static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156, "Windows' sizes");
  for (const Case &c : cases) {
    UseProfile(c.pszProfile);
    OSVERSIONINFOEXA vi;
    // The fill makes fields the call does not write recognisable afterwards.
    memset(&vi, 0xCC, sizeof vi);
    // The size field tells the call which of the two structures it was given; here the short one,
    // although the memory is that of the long one.
    vi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&vi))) << c.pszProfile;
    EXPECT_EQ(vi.dwMajorVersion, c.dwMajor);
    EXPECT_EQ(vi.dwMinorVersion, c.dwMinor);
    EXPECT_EQ(vi.dwBuildNumber, c.dwBuild) << c.pszProfile;
    EXPECT_EQ(vi.dwPlatformId, c.dwPlatform);
    EXPECT_STREQ(vi.szCSDVersion, c.pszCsd);
    EXPECT_EQ(vi.wServicePackMajor, 0xCCCC);  // the short form leaves the rest alone
    // Now the long form, which 95 and 98 refuse and the NT profiles accept.
    vi.dwOSVersionInfoSize = sizeof vi;
    EXPECT_EQ(GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&vi)) != FALSE, c.bEx) << c.pszProfile;
    if (c.bEx && std::string(c.pszProfile) == "Server") {
      EXPECT_EQ(vi.wProductType, VER_NT_SERVER);
      EXPECT_EQ(vi.wServicePackMajor, 1);
    }
  }
  OSVERSIONINFOA vi;
  // 100 matches neither structure.
  vi.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&vi));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(ProcessTest, NamesFoldersAndScreenOfTheMachine) {
  char sz[MAX_PATH];
  DWORD cch = 5;
  EXPECT_FALSE(GetComputerNameA(sz, &cch));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(cch, 12u);  // "WORKSTATION" and the terminator
  // cch now holds the 12 from the failed call, which is just enough. On success it becomes the
  // length without the terminator, 11.
  EXPECT_TRUE(GetComputerNameA(sz, &cch));
  EXPECT_EQ(cch, 11u);
  EXPECT_STREQ(sz, "WORKSTATION");
  cch = 2;
  EXPECT_FALSE(GetUserNameA(sz, &cch));
  // The user name differs from the computer name in two ways: another error code for a short
  // buffer, and a count that includes the terminator on success too.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(cch, 5u);
  EXPECT_TRUE(GetUserNameA(sz, &cch));
  EXPECT_EQ(cch, 5u);  // with the terminator
  EXPECT_STREQ(sz, "User");
  // Too short a buffer returns the size needed with the terminator, 11; success returns the length
  // alone, 10. A caller must therefore compare the result with its buffer size.
  EXPECT_EQ(GetWindowsDirectoryA(sz, 3), 11u);
  EXPECT_EQ(GetWindowsDirectoryA(sz, sizeof sz), 10u);
  EXPECT_STREQ(sz, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectoryA(sz, sizeof sz), 19u);
  EXPECT_STREQ(sz, "C:\\WINDOWS\\system32");
  // The size comes first here, unlike in the two folder calls above, and the path ends with a
  // backslash.
  EXPECT_GT(GetTempPathA(sizeof sz, sz), 0u);
  EXPECT_STREQ(sz, "C:\\Documents and Settings\\User\\Local Settings\\Temp\\");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  SYSTEM_INFO si;
  UseProfile("XP64");
  GetSystemInfo(&si);
  // A 32-bit program is told of a 32-bit processor even on XP64; GetNativeSystemInfo below names
  // the real one.
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  GetNativeSystemInfo(&si);
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
}

TEST_F(ProcessTest, ComAndCommonControlsStart) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE means COM was already started on this thread, but the call still counts and needs its
  // own CoUninitialize.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  // The thread is already in a single-threaded apartment and cannot change. The failed call does
  // not count, so two CoUninitialize calls are enough.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  CoUninitialize();
  // Accepted now because the balanced calls above have ended the first apartment.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
  InitCommonControls();
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
}

// Modules are found by their file names as Windows finds them: with ".dll" added to a name
// without extension, none with a closing dot, any other extension as it stands.
TEST_F(ProcessTest, ModuleHandlesByName) {
  std::filesystem::create_directories(DriveC("Clients"));
  std::filesystem::copy_file(W32_TEST_DLL, DriveC("Clients/KAZAALITE.KPP"));
  // This copy has no extension at all, so it can only be reached by a name that keeps ".dll" from
  // being added.
  std::filesystem::copy_file(W32_TEST_DLL, DriveC("Clients/Direct Connect"));
  HMODULE hKpp = LoadLibraryA("C:\\Clients\\KAZAALITE.KPP");
  // The closing dot does that: it is dropped and the file "Direct Connect" is loaded.
  HMODULE hDc = LoadLibraryA("C:\\Clients\\Direct Connect.");
  ASSERT_NE(hKpp, nullptr);
  ASSERT_NE(hDc, nullptr);
  EXPECT_EQ(GetModuleHandleA("kazaalite.kpp"), hKpp);
  EXPECT_EQ(GetModuleHandleA("C:\\Clients\\KAZAALITE.KPP"), hKpp);
  EXPECT_EQ(GetModuleHandleA("KAZAALITE"), nullptr);  // KAZAALITE.dll
  EXPECT_EQ(GetModuleHandleA("DIRECT CONNECT."), hDc);
  // The module is known without an extension, so the name with ".dll" is a different one.
  EXPECT_EQ(GetModuleHandleA("Direct Connect.dll"), nullptr);
  // The program itself, by its file name.
  char sz[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, sz, sizeof sz), 0u);
  EXPECT_EQ(GetModuleHandleA(strrchr(sz, '\\') + 1), GetModuleHandleA(nullptr));
  FreeLibrary(hKpp);
  FreeLibrary(hDc);
  // Each library was loaded once, so one free unloads it and its name leads nowhere.
  EXPECT_EQ(GetModuleHandleA("kazaalite.kpp"), nullptr);
}

}  // namespace
