// Modules.
//
// The system DLLs (kernel32.dll, advapi32.dll, crypt32.dll ...) are the layer itself: loading
// one gives a pseudo handle, and GetProcAddress finds the function in the layer's library.  Which
// DLLs exist, and which of their exports, follows the Windows version of the machine's profile
// (kTable below); "exports.ini" in the machine folder can take DLLs or exports away or add them
// (W32SetModuleExport), for the cases a profile does not cover.
// Any other library is a host shared object under its Windows name ("instlink.dll"): it is
// mapped to the host, loaded with dlopen, and its DllMain (when it exports one) is called.  Its
// handle is its load base.
#include "module.h"
#include "environ.h"
#include "errors.h"
#include "files.h"
#include "machine/machine.h"
#include "machine/paths.h"
#include "machine/share.h"
#include "comctl32/comctl.h"
#include "riched32/riched.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace w32 {

namespace {

// Windows versions as (major << 16) | (minor << 8) | service pack.
constexpr uint32_t k95 = 0x040000, k98 = 0x040A00, kMe = 0x045A00;
// For example, 0x050102 is version 5.1 with service pack 2. kNT4 has the same value as k95, so
// numbers can be compared only within one line of Windows; Available picks the line first.
constexpr uint32_t kNT4 = 0x040000, k2000 = 0x050000, kXP = 0x050100, kXPSP1 = 0x050101, kXPSP2 = 0x050102,
                   kXPSP3 = 0x050103, k2003SP1 = 0x050201;
// Below every real version, so a plain "at least" comparison would always pass. Available
// therefore tests for it separately.
constexpr uint32_t kNone = 0;

// Present from version min9x on the 9x line and from minNt on the NT line (kNone: never).
struct Availability {
  uint32_t min9x, minNt;
};

// The position of an entry in kDlls is what a pseudo handle encodes, so the table is both the list
// of names and the handle space.
struct BuiltinDll {
  const char *pszName;
  Availability avail;
};

// Names must be in lower case: BuiltinPresent looks them up as they stand in the overrides, where
// W32SetModuleExport writes them in lower case.
const BuiltinDll kDlls[] = {
    {"kernel32.dll", {k95, kNT4}}, {"user32.dll", {k95, kNT4}},    {"gdi32.dll", {k95, kNT4}},
    {"advapi32.dll", {k95, kNT4}}, {"shell32.dll", {k95, kNT4}},   {"ole32.dll", {k95, kNT4}},
    {"oleaut32.dll", {k95, kNT4}}, {"comctl32.dll", {k95, kNT4}},  {"comdlg32.dll", {k95, kNT4}},
    {"version.dll", {k95, kNT4}},  {"wininet.dll", {k95, kNT4}},   {"riched32.dll", {k95, kNT4}},
    {"riched20.dll", {k95, kNT4}}, {"rpcrt4.dll", {k95, kNT4}},    {"wsock32.dll", {k95, kNT4}},
    {"ws2_32.dll", {k95, kNT4}},   {"odbc32.dll", {k95, kNT4}},    {"secur32.dll", {k95, kNT4}},
    {"shlwapi.dll", {k95, kNT4}},  {"msvcrt.dll", {k95, kNT4}},    {"mpr.dll", {k95, kNT4}},
    {"winmm.dll", {k95, kNT4}},    {"urlmon.dll", {k95, kNT4}},    {"crypt32.dll", {k95, kNT4}},
    {"wintrust.dll", {k95, kNT4}}, {"imagehlp.dll", {k95, kNT4}},  {"setupapi.dll", {k95, kNT4}},
    {"ntdll.dll", {k95, kNT4}},    {"netapi32.dll", {k95, kNT4}},  {"shfolder.dll", {k95, kNT4}},
    {"psapi.dll", {kNone, kNT4}},  {"userenv.dll", {kNone, k2000}}, {"sfc.dll", {kNone, k2000}},
    {"iphlpapi.dll", {k98, k2000}}, {"powrprof.dll", {k98, k2000}}, {"wtsapi32.dll", {kNone, kXP}},
    {"dbghelp.dll", {kNone, kXP}}, {"uxtheme.dll", {kNone, kXP}},  {"oleacc.dll", {k98, k2000}},
};

// Export names are compared with case, as GetProcAddress does. A name listed for one DLL counts as
// absent from every DLL it is not listed for, so one that lives in two needs two rows, as
// SHGetFolderPathA has.
struct Export {
  const char *pszDll, *pszName;
  Availability avail;
};

// Exports that not every Windows version has.  A name not listed is there wherever its DLL is.
const Export kExports[] = {
    {"kernel32.dll", "IsWow64Process", {kNone, kXPSP2}},
    {"kernel32.dll", "ProcessIdToSessionId", {kNone, k2000}},
    {"kernel32.dll", "GetNativeSystemInfo", {kNone, kXP}},
    {"kernel32.dll", "GetDiskFreeSpaceExA", {k98, kNT4}},
    {"kernel32.dll", "GetLongPathNameA", {k98, k2000}},
    {"kernel32.dll", "GetSystemWindowsDirectoryA", {kNone, k2000}},
    {"kernel32.dll", "IsDebuggerPresent", {k98, kNT4}},
    {"kernel32.dll", "GetFileAttributesExA", {k98, kNT4}},
    {"kernel32.dll", "CreateToolhelp32Snapshot", {k95, k2000}},
    {"kernel32.dll", "Process32First", {k95, k2000}},
    {"kernel32.dll", "Process32Next", {k95, k2000}},
    {"kernel32.dll", "Module32First", {k95, k2000}},
    {"kernel32.dll", "Module32Next", {k95, k2000}},
    {"kernel32.dll", "GlobalMemoryStatusEx", {kNone, k2000}},
    {"kernel32.dll", "GetComputerNameExA", {kNone, k2000}},
    {"kernel32.dll", "CopyFileExA", {kNone, kNT4}},
    {"kernel32.dll", "MoveFileWithProgressA", {kNone, k2000}},
    {"kernel32.dll", "ReplaceFileA", {kNone, k2000}},
    {"kernel32.dll", "CreateHardLinkA", {kNone, k2000}},
    {"kernel32.dll", "GetVolumePathNameA", {kNone, k2000}},
    {"kernel32.dll", "GetFileSizeEx", {kNone, k2000}},
    {"kernel32.dll", "SetFilePointerEx", {kNone, k2000}},
    {"kernel32.dll", "SetDllDirectoryA", {kNone, kXPSP1}},
    {"kernel32.dll", "SetProcessDEPPolicy", {kNone, kXPSP3}},
    {"kernel32.dll", "Wow64DisableWow64FsRedirection", {kNone, k2003SP1}},
    {"kernel32.dll", "Wow64RevertWow64FsRedirection", {kNone, k2003SP1}},
    {"kernel32.dll", "IsProcessorFeaturePresent", {kNone, kNT4}},
    {"kernel32.dll", "RegisterServiceProcess", {k95, kNone}},
    {"kernel32.dll", "GetProductInfo", {kNone, kNone}},
    {"advapi32.dll", "InitiateSystemShutdownA", {kNone, kNT4}},
    {"advapi32.dll", "InitiateSystemShutdownExA", {kNone, kXP}},
    {"advapi32.dll", "AbortSystemShutdownA", {kNone, kNT4}},
    {"advapi32.dll", "GetNamedSecurityInfoA", {kNone, kNT4}},
    {"advapi32.dll", "SetNamedSecurityInfoA", {kNone, kNT4}},
    {"advapi32.dll", "SetEntriesInAclA", {kNone, kNT4}},
    {"advapi32.dll", "ConvertSidToStringSidA", {kNone, k2000}},
    {"advapi32.dll", "ConvertStringSidToSidA", {kNone, k2000}},
    {"advapi32.dll", "ConvertStringSecurityDescriptorToSecurityDescriptorA", {kNone, k2000}},
    {"advapi32.dll", "CheckTokenMembership", {kNone, k2000}},
    {"advapi32.dll", "LsaOpenPolicy", {kNone, kNT4}},
    {"advapi32.dll", "LsaClose", {kNone, kNT4}},
    {"advapi32.dll", "LsaAddAccountRights", {kNone, kNT4}},
    {"advapi32.dll", "LsaRemoveAccountRights", {kNone, kNT4}},
    {"advapi32.dll", "LsaEnumerateAccountRights", {kNone, kNT4}},
    {"advapi32.dll", "LsaNtStatusToWinError", {kNone, kNT4}},
    {"advapi32.dll", "CreateProcessAsUserA", {kNone, kNT4}},
    {"advapi32.dll", "CreateProcessAsUserW", {kNone, kNT4}},
    {"advapi32.dll", "CreateProcessWithLogonW", {kNone, k2000}},
    {"advapi32.dll", "DuplicateTokenEx", {kNone, kNT4}},
    {"advapi32.dll", "RegOpenCurrentUser", {kNone, k2000}},
    {"advapi32.dll", "RegDisablePredefinedCache", {kNone, k2000}},
    {"advapi32.dll", "ChangeServiceConfig2A", {kNone, k2000}},
    {"advapi32.dll", "QueryServiceConfig2A", {kNone, k2000}},
    {"advapi32.dll", "QueryServiceStatusEx", {kNone, k2000}},
    {"user32.dll", "AllowSetForegroundWindow", {k98, k2000}},
    {"user32.dll", "LockSetForegroundWindow", {kMe, k2000}},
    {"user32.dll", "GetLastInputInfo", {kNone, k2000}},
    {"user32.dll", "LockWorkStation", {kNone, k2000}},
    {"user32.dll", "SetLayeredWindowAttributes", {kNone, k2000}},
    {"user32.dll", "UpdateLayeredWindow", {kNone, k2000}},
    {"user32.dll", "GetMonitorInfoA", {k98, k2000}},
    {"user32.dll", "MonitorFromWindow", {k98, k2000}},
    {"user32.dll", "MonitorFromPoint", {k98, k2000}},
    {"user32.dll", "EnumDisplayMonitors", {k98, k2000}},
    {"user32.dll", "FlashWindowEx", {k98, k2000}},
    {"user32.dll", "AnimateWindow", {k98, k2000}},
    {"user32.dll", "GetAncestor", {k98, k2000}},
    {"user32.dll", "SendInput", {k98, kNT4}},
    {"user32.dll", "TrackMouseEvent", {k98, kNT4}},
    {"user32.dll", "PrintWindow", {kNone, kXP}},
    {"user32.dll", "SetProcessDPIAware", {kNone, kNone}},
    {"crypt32.dll", "CryptProtectData", {kNone, k2000}},
    {"crypt32.dll", "CryptUnprotectData", {kNone, k2000}},
    {"crypt32.dll", "CryptBinaryToStringA", {kNone, kXP}},
    {"crypt32.dll", "CryptStringToBinaryA", {kNone, kXP}},
    {"shell32.dll", "SHGetFolderPathA", {kMe, k2000}},
    {"shell32.dll", "SHGetSpecialFolderPathA", {k98, k2000}},
    {"shell32.dll", "SHCreateDirectoryExA", {kMe, k2000}},
    {"shell32.dll", "SHGetFolderLocation", {kMe, k2000}},
    {"shell32.dll", "SHGetKnownFolderPath", {kNone, kNone}},
    {"shfolder.dll", "SHGetFolderPathA", {k95, kNT4}},
    {"ole32.dll", "CoInitializeEx", {k98, kNT4}},
    {"ntdll.dll", "RtlGetVersion", {kNone, k2000}},
    {"ntdll.dll", "NtQueryInformationProcess", {kNone, kNT4}},
};

uint32_t ProfileVersion(const W32Profile &p) {
  // The service pack is held to one byte so that a large one cannot spill into the minor version
  // and make the system look newer than it is.
  return (p.dwMajorVersion << 16) | (p.dwMinorVersion << 8) | (p.wServicePackMajor > 255 ? 255 : p.wServicePackMajor);
}

// Takes the 9x or the NT minimum by platform. GetLongPathNameA has {k98, k2000}: Windows 98
// (0x040A00) has it, while NT 4 with service pack 6 (0x040006) stays below 0x050000 and does not.
bool Available(const Availability &a, const W32Profile &p) {
  uint32_t nMin = p.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? a.min9x : a.minNt;
  return nMin != kNone && ProfileVersion(p) >= nMin;
}

bool Available(const Availability &a) { return Available(a, CurrentProfile()); }

// Pseudo handles of the built-in DLLs: small values no image is ever loaded at.
constexpr uintptr_t kBuiltinBase = 0x70000000, kBuiltinStep = 0x10000;

// Entry 0 gets 0x70000000, entry 2 gets 0x70020000. BuiltinIndex is the inverse, so both must
// change together.
HMODULE BuiltinHandle(size_t nIndex) { return (HMODULE)(kBuiltinBase + nIndex * kBuiltinStep); }

bool BuiltinIndex(HMODULE h, size_t *pIndex) {
  uintptr_t n = (uintptr_t)h;
  // The lower bound is tested first because the subtraction is unsigned and would wrap for a
  // smaller handle. A value between two steps is no handle either.
  if (n < kBuiltinBase || (n - kBuiltinBase) % kBuiltinStep != 0) return false;
  size_t i = (n - kBuiltinBase) / kBuiltinStep;
  // Handles past the end of the table are refused, so callers may index kDlls with the result
  // without a check of their own.
  if (i >= sizeof kDlls / sizeof kDlls[0]) return false;
  *pIndex = i;
  return true;
}

// The overrides of "exports.ini": "dll=absent|present" and "dll!export=absent|present".
const char kOverridesFile[] = "exports.ini";

std::map<std::string, bool> ReadOverrides() {
  std::map<std::string, bool> overrides;
  // Any value other than "present" counts as absent, a misspelt one included.
  for (const auto &line : ReadMachineSettings(kOverridesFile)) overrides[line.first] = line.second == "present";
  return overrides;
}

std::string Lower(std::string str) {
  // The cast is needed because tolower is undefined for the negative values a plain char can hold.
  for (char &c : str) c = char(tolower((unsigned char)c));
  return str;
}

// Is the built-in DLL (and, with pszExport, that export of it) on this machine?
bool BuiltinPresent(size_t nDll, const char *pszExport, const std::map<std::string, bool> &overrides) {
  // Decides in a fixed order: override for the DLL, its version range, override for the export,
  // then the export table. An absent DLL has no exports, even when an override calls one of them
  // present.
  std::string strDll = kDlls[nDll].pszName;
  auto it = overrides.find(strDll);
  bool bPresent = it != overrides.end() ? it->second : Available(kDlls[nDll].avail);
  if (!bPresent || !pszExport) return bPresent;
  // The key has the DLL in lower case and the export with its exact case, the form
  // W32SetModuleExport writes.
  it = overrides.find(strDll + "!" + pszExport);
  if (it != overrides.end()) return it->second;
  bool bListedElsewhere = false;
  for (const Export &e : kExports) {
    if (strcmp(e.pszName, pszExport) != 0) continue;
    if (strDll == e.pszDll) return Available(e.avail);
    bListedElsewhere = true;
  }
  // A name listed only under other DLLs is not in this one: asking user32.dll for CryptProtectData
  // gives false. A name listed nowhere gives true for any DLL, and the symbol lookup in
  // GetProcAddress then settles whether it exists.
  return !bListedElsewhere;
}

// The file name of a module name: the part after the folders, with ".dll" when it has no
// extension (a trailing dot means none).
std::string ModuleFileName(const std::string &strName, bool *pHasFolder) {
  // The colon counts as a separator, so a drive-relative name like "C:instlink.dll" has a folder
  // too.
  size_t nSep = strName.find_last_of("\\/:");
  *pHasFolder = nSep != std::string::npos;
  std::string strFile = nSep == std::string::npos ? strName : strName.substr(nSep + 1);
  // "instlink" becomes "instlink.dll", "instlink." becomes "instlink", and "instlink.drv" stays as
  // it is. The result is empty only when the name part is a single dot, which callers must expect.
  if (!strFile.empty() && strFile.back() == '.') {
    strFile.pop_back();
  } else if (strFile.find('.') == std::string::npos) {
    strFile += ".dll";
  }
  return strFile;
}

// Looks at the file name alone, so a full path ending in "kernel32.dll" also means the built-in
// DLL, whatever its folder.
bool FindBuiltin(const std::string &strFile, size_t *pIndex) {
  for (size_t i = 0; i < sizeof kDlls / sizeof kDlls[0]; ++i) {
    if (strcasecmp(kDlls[i].pszName, strFile.c_str()) == 0) {
      *pIndex = i;
      return true;
    }
  }
  return false;
}

// Only its address matters: it lies in the layer's own image, which lets dladdr find that image's
// path and base.
int g_nLayerAnchor;

// Finds the layer's library from the anchor's address. RTLD_NOLOAD gives a handle to the copy
// already in memory and never loads a second one; the static keeps the handle for the life of the
// process.
void *LayerLibrary() {
  static void *s_h = [] {
    Dl_info info{};
    dladdr(&g_nLayerAnchor, &info);
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  }();
  return s_h;
}

// The base dladdr reports is the identity of an image throughout: it is the HMODULE, the key of
// g_modules and what SymbolIn compares.
void *ImageBase(const void *pAddress) {
  Dl_info info{};
  if (!dladdr(pAddress, &info)) return nullptr;
  return info.dli_fbase;
}

void *LibraryBase(void *hLibrary) {
  struct link_map *pMap = nullptr;
  if (dlinfo(hLibrary, RTLD_DI_LINKMAP, &pMap) != 0 || !pMap) return nullptr;
  // l_ld points at the dynamic section, which lies inside the image, so ImageBase can work from
  // it. l_addr would not do, since it is a relocation offset and is 0 for a program linked at a
  // fixed address.
  return ImageBase(pMap->l_ld);
}

// A symbol of the library, only when it is defined in that image (dlsym also searches the
// libraries it depends on).
void *SymbolIn(void *hLibrary, void *pBase, const char *pszName) {
  dlerror();
  void *p = dlsym(hLibrary, pszName);
  // Without the comparison a library that has no DllMain could yield the one of a library it
  // depends on, and the wrong entry would be called.
  if (!p || ImageBase(p) != pBase) return nullptr;
  return p;
}

void Trace(const char *pszWhat, const char *pszName, const char *pszDetail) {
  if (getenv("W32_TRACE_MODULES")) fprintf(stderr, "w32: %s %s: %s\n", pszWhat, pszName, pszDetail ? pszDetail : "");
}

typedef BOOL(WINAPI *DllMainProc)(HINSTANCE, DWORD, LPVOID);

// Kept in g_modules under the load base. nRefs counts the loads by the program, while the entry
// holds just one dlopen reference and one share token, both given back when nRefs reaches zero.
struct LoadedModule {
  void *hLibrary = nullptr;
  int nRefs = 0;
  bool bAttached = false;  // DllMain was told of the load
  int nShareToken = -1;    // keeps the file from being written while it is loaded
  std::string strHost;
  uint64_t nLoadOrder = 0;  // detaches at the process's exit go the other way
};
// Changed under g_moduleLock. It is raised before use, so the first recorded load has number 1.
uint64_t g_nLoads = 0;

std::recursive_mutex &g_moduleLock = *new std::recursive_mutex;  // DllMain may load libraries
// Allocated and never deleted, so it is still usable when DetachModulesAtExit runs, whatever
// static destructors have run by then.
std::map<void *, LoadedModule> &g_modules = *new std::map<void *, LoadedModule>;

// A library's file: the path as given, or searched as LoadLibrary searches.
bool FindLibraryFile(const std::string &strName, const std::string &strFile, bool bHasFolder, MappedPath *pOut) {
  std::vector<std::string> tries;
  if (bHasFolder) {
    // The folder is joined with strFile instead of using the name as given, so that the added
    // extension counts: "C:\app\instlink" is looked for as "C:\app\instlink.dll".
    tries.push_back(strName.substr(0, strName.find_last_of("\\/:") + 1) + strFile);
  } else {
    for (const std::string &strFolder : SearchFolders(true)) tries.push_back(strFolder + "\\" + strFile);
  }
  for (const std::string &strTry : tries) {
    // A path can map without naming an existing file, and a folder can carry a library's name;
    // both are passed over and the next folder is tried.
    if (MapPath(strTry.c_str(), pOut) == ERROR_SUCCESS && pOut->exists && S_ISREG(pOut->st.st_mode)) return true;
  }
  return false;
}

// Copies a path out with GetModuleFileName's rules.
DWORD CopyModulePath(const std::string &strPath, LPSTR lpFilename, DWORD nSize) {
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, because the terminator needs a place too: a path of 10 characters fits from a
  // size of 11. The return value leaves the terminator out.
  if (strPath.size() < nSize) {
    memcpy(lpFilename, strPath.c_str(), strPath.size() + 1);
    return DWORD(strPath.size());
  }
  // Cut, and still terminated.
  memcpy(lpFilename, strPath.data(), nSize - 1);
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  // Returning the full buffer size marks a cut path. With a size of 5 the caller gets 4 characters
  // and the terminator, and 5 back, which a path that fits never returns.
  return nSize;
}

std::string BuiltinPath(size_t nIndex) {
  const W32Profile &p = CurrentProfile();
  std::string strName = kDlls[nIndex].pszName;
  // On the 9x line the file name is given in upper case; the folder stays as the profile has it.
  if (p.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    for (char &c : strName) c = char(toupper((unsigned char)c));
  return std::string(p.szSystemDir) + "\\" + strName;
}

std::string FileNameOf(const std::string &strPath) {
  // Both separators are accepted because the function gets host paths from the dynamic linker as
  // well as Windows paths.
  size_t n = strPath.find_last_of("\\/");
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

// Images the dynamic linker loaded with the program.
HMODULE FindStartupImage(const std::string &strFile) {
  // dl_iterate_phdr passes its callback a single pointer, so the name to look for and the result
  // travel together in this struct.
  struct Search {
    std::string strFile;
    void *pBase = nullptr;
  } search{strFile};
  dl_iterate_phdr(
      [](struct dl_phdr_info *pInfo, size_t, void *pData) -> int {
        Search *s = static_cast<Search *>(pData);
        // The main program is reported with an empty name. It is skipped here, as GetModuleHandleA
        // compares the program's name itself.
        if (!pInfo->dlpi_name || !*pInfo->dlpi_name) return 0;
        if (strcasecmp(FileNameOf(pInfo->dlpi_name).c_str(), s->strFile.c_str()) != 0) return 0;
        for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
          if (pInfo->dlpi_phdr[i].p_type == PT_LOAD) {
            // The first loadable segment supplies an address inside the image, and ImageBase turns
            // it into the same base the other functions use as handle. Returning 1 ends the
            // iteration.
            s->pBase = ImageBase((const void *)(pInfo->dlpi_addr + pInfo->dlpi_phdr[i].p_vaddr));
            return 1;
          }
        }
        return 0;
      },
      &search);
  return (HMODULE)search.pBase;
}

}  // namespace

// Works from the profile passed in, which need not be the current one, and leaves the overrides of
// the machine out of account.
std::vector<std::string> BuiltinLibraryNames(const W32Profile &profile) {
  std::vector<std::string> names;
  for (const BuiltinDll &dll : kDlls)
    if (Available(dll.avail, profile)) names.push_back(dll.pszName);
  return names;
}

// Only decodes the handle. It does not ask whether the DLL is present on this machine, so a handle
// stays valid when an override later removes the DLL.
bool IsBuiltinModule(HMODULE hModule, std::string *pName) {
  size_t i;
  if (!BuiltinIndex(hModule, &i)) return false;
  if (pName) *pName = kDlls[i].pszName;
  return true;
}

HMODULE ProgramModule() {
  static HMODULE s_h = [] {
    void *hProgram = dlopen(nullptr, RTLD_LAZY);
    // Taken with LibraryBase, so that the program's handle can be compared with the bases of its
    // symbols in SymbolIn. Worked out once, as the program does not move.
    HMODULE h = (HMODULE)LibraryBase(hProgram);
    return h;
  }();
  return s_h;
}

// The program's folder comes first and PATH last. The current folder comes second when looking for
// programs, but for libraries only after the system and Windows folders. Duplicates are not
// removed.
std::vector<std::string> SearchFolders(bool bLibrary) {
  const W32Profile &p = CurrentProfile();
  std::vector<std::string> folders;
  std::string strProgram = ProgramWindowsPath();
  size_t nSlash = strProgram.find_last_of('\\');
  if (nSlash != std::string::npos) folders.push_back(strProgram.substr(0, nSlash));
  std::string strCwd = CurrentFolder();
  if (!bLibrary && !strCwd.empty()) folders.push_back(strCwd);
  folders.push_back(p.szSystemDir);
  folders.push_back(p.szWindowsDir);
  if (bLibrary && !strCwd.empty()) folders.push_back(strCwd);
  std::string strPath;
  if (EnvironmentValue("PATH", &strPath)) {
    // For "a;b" the position goes 0, 2, 4 and the loop ends beyond the length of 3. Empty parts,
    // as from ";;" or a trailing semicolon, are read and then skipped.
    for (size_t nAt = 0; nAt <= strPath.size();) {
      size_t nEnd = strPath.find(';', nAt);
      if (nEnd == std::string::npos) nEnd = strPath.size();
      std::string strDir = strPath.substr(nAt, nEnd - nAt);
      // Entries in the host's own path form are left out, so only Windows folders are searched.
      if (!strDir.empty() && !IsHostPath(strDir.c_str())) folders.push_back(strDir);
      nAt = nEnd + 1;
    }
  }
  // Callers append a backslash and the file name themselves, so a trailing one is taken off. The
  // length test keeps the root of a drive, such as "C:\", whole.
  for (std::string &str : folders)
    if (str.size() > 3 && str.back() == '\\') str.pop_back();
  return folders;
}

void DetachModulesAtExit() {
  // Each round picks the attached module loaded last and scans the table afresh, because the
  // DllMain just called may have loaded or freed libraries and no iterator would survive that.
  for (;;) {
    void *pBase = nullptr;
    void *hLibrary = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(g_moduleLock);
      uint64_t nLatest = 0;
      for (auto &entry : g_modules) {
        if (entry.second.bAttached && entry.second.nLoadOrder >= nLatest) {
          nLatest = entry.second.nLoadOrder;
          pBase = entry.first;
          hLibrary = entry.second.hLibrary;
        }
      }
      if (!pBase) return;
      // Cleared before the call, so a module is told once only and the loop comes to an end. The
      // block closes here to release the lock before DllMain runs.
      g_modules[pBase].bAttached = false;
    }
    // The reserved argument is not null to say that the process is ending; FreeLibrary passes
    // null. The libraries are not unloaded here, so code that still runs can use them.
    if (auto pfnMain = (DllMainProc)SymbolIn(hLibrary, pBase, "DllMain"))
      pfnMain((HINSTANCE)pBase, DLL_PROCESS_DETACH, (LPVOID)1);
  }
}

std::string ProgramWindowsPath() {
  char sz[PATH_MAX];
  // readlink does not terminate the string, so one byte is kept back for the zero written below.
  ssize_t n = readlink("/proc/self/exe", sz, sizeof sz - 1);
  if (n <= 0) return std::string();
  sz[n] = 0;
  return HostToWindows(sz);
}

}  // namespace w32

using namespace w32;

W32API_FN HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  // hFile is a reserved parameter and has to be null.
  if (!lpLibFileName || hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool bHasFolder = false;
  std::string strName = lpLibFileName;
  std::string strFile = ModuleFileName(strName, &bHasFolder);
  if (strFile.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  size_t nBuiltin;
  // Built-in names are settled before any folder is searched. A DLL the machine lacks fails here
  // as well and is not looked for as a file of that name.
  if (FindBuiltin(strFile, &nBuiltin)) {
    if (!BuiltinPresent(nBuiltin, nullptr, ReadOverrides())) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    // Loading a control library registers its window classes, as the library's entry does.
    if (strcasecmp(kDlls[nBuiltin].pszName, "riched32.dll") == 0) re::RegisterClasses(true);
    else if (strcasecmp(kDlls[nBuiltin].pszName, "riched20.dll") == 0) re::RegisterClasses(false);
    else if (strcasecmp(kDlls[nBuiltin].pszName, "comctl32.dll") == 0) cc::RegisterClasses();
    // No reference is counted: the pseudo handle needs no cleanup, and FreeLibrary simply succeeds
    // for it.
    return BuiltinHandle(nBuiltin);
  }
  MappedPath m;
  if (!FindLibraryFile(strName, strFile, bHasFolder, &m)) {
    Trace("no module", lpLibFileName, nullptr);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The resolved path makes two names of one file equal, so the second load is found in the table
  // below.
  std::string strReal = RealHostPath(m.host);
  // Held through dlopen and DllMain, so another thread asking for the same library waits until it
  // is initialised or has failed.
  std::lock_guard<std::recursive_mutex> lock(g_moduleLock);
  for (auto &entry : g_modules) {
    if (entry.second.strHost == strReal) {
      // A repeated load adds only a reference; DllMain hears of the first load alone.
      ++entry.second.nRefs;
      return (HMODULE)entry.first;
    }
  }
  LoadedModule mod;
  mod.strHost = strReal;
  // A loaded image is not written to while it is in use (reading, renaming and deleting are).
  DWORD dwError = AcquireShare(m.st, kShareRead, kShareRead | kShareDelete, &mod.nShareToken);
  if (dwError != ERROR_SUCCESS) {
    SetLastError(dwError);
    return nullptr;
  }
  // RTLD_NOW makes an unresolved symbol fail the load here instead of at a later call. RTLD_LOCAL
  // keeps the library's symbols from satisfying those of others.
  mod.hLibrary = dlopen(strReal.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mod.hLibrary) {
    const char *pszError = dlerror();
    Trace("cannot load", lpLibFileName, pszError);
    ReleaseShare(mod.nShareToken);
    FILE *f = fopen(strReal.c_str(), "rb");
    unsigned char magic[4] = {0, 0, 0, 0};
    size_t n = f ? fread(magic, 1, 4, f) : 0;
    if (f) fclose(f);
    // Chooses the error: a file with the ELF signature is a host library that could not be loaded,
    // reported as a module not found. Anything else, such as a Windows DLL starting with "MZ" or a
    // file shorter than 4 bytes, is a bad format.
    bool bElf = n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
    SetLastError(bElf ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  void *pBase = LibraryBase(mod.hLibrary);
  auto it = g_modules.find(pBase);
  if (it != g_modules.end()) {  // the same image under another path
    // dlopen added a reference to an image the table already holds, and a second share was taken.
    // Both are given back, so the entry keeps one of each and only nRefs grows.
    ReleaseShare(mod.nShareToken);
    dlclose(mod.hLibrary);
    ++it->second.nRefs;
    return (HMODULE)pBase;
  }
  mod.nRefs = 1;
  // With either flag DllMain is not called and bAttached stays false, so no detach is sent later
  // for an attach that never happened.
  if (!(dwFlags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE))) {
    if (auto pfnMain = (DllMainProc)SymbolIn(mod.hLibrary, pBase, "DllMain")) {
      if (!pfnMain((HINSTANCE)pBase, DLL_PROCESS_ATTACH, nullptr)) {
        // A DllMain that returns FALSE undoes the load. The module is not in the table yet, so
        // only the share and the library have to be released.
        ReleaseShare(mod.nShareToken);
        dlclose(mod.hLibrary);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
      }
      mod.bAttached = true;
    }
  }
  // Numbered after DllMain returns, so libraries loaded from inside it have lower numbers. At exit
  // they are therefore detached after the module that loaded them.
  mod.nLoadOrder = ++g_nLoads;
  g_modules[pBase] = mod;
  return (HMODULE)pBase;
}

W32API_FN HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

W32API_FN BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  // Built-in DLLs and the program are never unloaded and have no count, so any number of calls
  // succeeds.
  if (IsBuiltinModule(hLibModule) || (hLibModule && hLibModule == ProgramModule())) return TRUE;
  LoadedModule mod;
  {
    std::lock_guard<std::recursive_mutex> lock(g_moduleLock);
    auto it = g_modules.find((void *)hLibModule);
    if (it == g_modules.end()) return WinFail(ERROR_MOD_NOT_FOUND);
    if (--it->second.nRefs > 0) return TRUE;
    // The entry is copied and erased under the lock, so no other thread can find the module while
    // it goes away. DllMain then runs without the lock.
    mod = it->second;
    g_modules.erase(it);
  }
  if (mod.bAttached) {
    if (auto pfnMain = (DllMainProc)SymbolIn(mod.hLibrary, (void *)hLibModule, "DllMain"))
      pfnMain((HINSTANCE)hLibModule, DLL_PROCESS_DETACH, nullptr);
  }
  // DllMain has to run before this, while its code is still mapped. The share is released
  // afterwards, so the file cannot be opened for writing as long as the image may be in use.
  dlclose(mod.hLibrary);
  ReleaseShare(mod.nShareToken);
  return TRUE;
}

W32API_FN HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return ProgramModule();
  bool bHasFolder = false;
  std::string strFile = ModuleFileName(lpModuleName, &bHasFolder);
  size_t nBuiltin;
  // A built-in DLL that is present gives a handle here even if the program never loaded it.
  if (FindBuiltin(strFile, &nBuiltin)) {
    if (BuiltinPresent(nBuiltin, nullptr, ReadOverrides())) return BuiltinHandle(nBuiltin);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  {
    // A match adds no reference, so the handle holds only as long as whoever loaded the library
    // keeps it.
    std::lock_guard<std::recursive_mutex> lock(g_moduleLock);
    for (const auto &entry : g_modules) {
      std::string strWindows = HostToWindows(entry.second.strHost);
      // A name with a folder is compared as given, without an added extension; a bare one is
      // compared by its completed file name.
      if ((bHasFolder && strcasecmp(strWindows.c_str(), lpModuleName) == 0) ||
          (!bHasFolder && strcasecmp(FileNameOf(strWindows).c_str(), strFile.c_str()) == 0))
        return (HMODULE)entry.first;
    }
  }
  // The program, also by a name without extension (a host program's).
  std::string strProgram = ProgramWindowsPath();
  std::string strMine = bHasFolder ? strProgram : FileNameOf(strProgram);
  // Kept without the added ".dll", so that "setup" finds a host program called just "setup". For
  // bare names the completed form is tried as well.
  std::string strAsked = bHasFolder ? std::string(lpModuleName) : FileNameOf(lpModuleName);
  if (strcasecmp(strMine.c_str(), strAsked.c_str()) == 0 || (!bHasFolder && strcasecmp(strMine.c_str(), strFile.c_str()) == 0))
    return ProgramModule();
  if (!bHasFolder)
    if (HMODULE h = FindStartupImage(strFile)) return h;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

W32API_FN FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  // A pointer value below 0x10000 is an ordinal and not a string, so it must not be read. A null
  // name ends here too.
  if ((uintptr_t)lpProcName < 0x10000) {  // by ordinal: the layer's images have none
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void *p = nullptr;
  size_t nBuiltin;
  if (BuiltinIndex(hModule, &nBuiltin)) {
    // When the export is absent from the machine, p stays null and the call fails as for an
    // unknown name, although the layer's library may define the function.
    if (BuiltinPresent(nBuiltin, lpProcName, ReadOverrides()))
      p = SymbolIn(LayerLibrary(), ImageBase(&g_nLayerAnchor), lpProcName);
  } else if (!hModule || hModule == ProgramModule()) {
    p = SymbolIn(dlopen(nullptr, RTLD_LAZY), (void *)ProgramModule(), lpProcName);
  } else {
    void *hLibrary = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(g_moduleLock);
      auto it = g_modules.find((void *)hModule);
      if (it != g_modules.end()) hLibrary = it->second.hLibrary;
    }
    if (!hLibrary) {
      // An image loaded with the program: found by an address inside it.
      Dl_info info{};
      // The handle has to be the base of an image; an address merely inside one is refused.
      if (!dladdr((void *)hModule, &info) || info.dli_fbase != (void *)hModule) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
      // The dlopen reference can be dropped before the lookup because the image came with the
      // program, which itself keeps it loaded.
      hLibrary = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
      if (hLibrary) dlclose(hLibrary);  // NOLOAD took a reference of its own
    }
    if (hLibrary) p = SymbolIn(hLibrary, (void *)hModule, lpProcName);
  }
  if (!p) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

W32API_FN DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  size_t nBuiltin;
  if (!hModule || hModule == ProgramModule()) return CopyModulePath(ProgramWindowsPath(), lpFilename, nSize);
  if (BuiltinIndex(hModule, &nBuiltin)) return CopyModulePath(BuiltinPath(nBuiltin), lpFilename, nSize);
  Dl_info info{};
  // dladdr covers libraries from LoadLibraryExA and those loaded with the program alike, so
  // g_modules is not consulted. As in GetProcAddress, only an exact base is accepted.
  if (!dladdr((void *)hModule, &info) || info.dli_fbase != (void *)hModule || !info.dli_fname) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return CopyModulePath(HostToWindows(RealHostPath(info.dli_fname)), lpFilename, nSize);
}

W32API_FN BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  // Libraries hear of the process only; there is nothing to turn off.
  if (IsBuiltinModule(hLibModule)) return WinFail(ERROR_INVALID_PARAMETER);
  return TRUE;
}

W32API_FN BOOL W32SetModuleExport(const char *pszDll, const char *pszExport, BOOL bPresent) {
  if (!pszDll || !*pszDll) return WinFail(ERROR_INVALID_PARAMETER);
  // Only the DLL part is put in lower case, since exports are looked up with their exact case.
  // Without pszExport the key stands for the whole DLL.
  std::string strKey = Lower(pszDll);
  if (pszExport) strKey += std::string("!") + pszExport;
  // The file is rewritten as a whole, so the present overrides are read first and carried over; an
  // existing entry for the same key is replaced. Comments someone added to the file by hand are
  // not kept.
  std::map<std::string, bool> overrides = ReadOverrides();
  overrides[strKey] = bPresent != FALSE;
  std::string strText = "; System DLLs and exports this machine has or lacks beyond its Windows version\n";
  for (const auto &o : overrides) strText += o.first + (o.second ? "=present\n" : "=absent\n");
  DWORD dwError = WriteMachineSettings(kOverridesFile, strText);
  return dwError == ERROR_SUCCESS ? TRUE : WinFail(dwError);
}
