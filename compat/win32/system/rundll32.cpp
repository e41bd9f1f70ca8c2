// rundll32: runs an entry of a library, as Windows' own program does.
//
//   rundll32 LIBRARY,ENTRY [ARGUMENTS]
//
// The library is loaded with LoadLibraryA and the entry called with the rundll32 shape
// (window, library instance, the rest of the command line, the show flag).  The library's name
// ends at the comma (a quoted name at its closing quote), the entry's at the first blank; the
// rest after the blanks is the entry's command line.  On Windows NT the entry's wide form
// (ENTRY + "W") is tried first, then ENTRY + "A", then ENTRY itself.  The layer has no windows
// yet, so the entry gets no window of its own (NULL).  A library that does not load or lacks
// the entry is reported in a message box; the program's exit code is 0 in every case.
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

typedef void(CALLBACK *EntryA)(HWND, HINSTANCE, LPSTR, int);
typedef void(CALLBACK *EntryW)(HWND, HINSTANCE, LPWSTR, int);

const char kCaption[] = "RunDLL";

void Report(const std::string &strText) { MessageBoxA(nullptr, strText.c_str(), kCaption, MB_OK | MB_ICONERROR); }

std::string SystemText(DWORD dwError) {
  char sz[512] = "";
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, sz, sizeof sz,
                      nullptr))
    return std::string();
  return sz;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits "LIBRARY,ENTRY REST"; false when there is no comma after the library's name.
bool SplitLine(const char *psz, std::string *pLibrary, std::string *pEntry, std::string *pRest) {
  while (IsBlank(*psz)) ++psz;
  if (*psz == '"') {
    const char *pszEnd = strchr(psz + 1, '"');
    if (!pszEnd) return false;
    pLibrary->assign(psz + 1, pszEnd - psz - 1);
    psz = pszEnd + 1;
    while (IsBlank(*psz)) ++psz;
  } else {
    const char *pszEnd = psz;
    while (*pszEnd && *pszEnd != ',') ++pszEnd;
    pLibrary->assign(psz, pszEnd - psz);
    while (!pLibrary->empty() && IsBlank(pLibrary->back())) pLibrary->pop_back();
    psz = pszEnd;
  }
  if (*psz != ',') return false;
  ++psz;
  while (IsBlank(*psz)) ++psz;
  const char *pszEnd = psz;
  while (*pszEnd && !IsBlank(*pszEnd)) ++pszEnd;
  pEntry->assign(psz, pszEnd - psz);
  while (IsBlank(*pszEnd)) ++pszEnd;
  pRest->assign(pszEnd);
  return !pLibrary->empty() && !pEntry->empty();
}

bool IsWindowsNt() {
  OSVERSIONINFOA vi;
  memset(&vi, 0, sizeof vi);
  vi.dwOSVersionInfoSize = sizeof vi;
  return GetVersionExA(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Calls the entry in its wide or ANSI form; false when the library has neither.
bool CallEntry(HMODULE hLibrary, const std::string &strEntry, std::string &strRest, int nShow) {
  if (IsWindowsNt()) {
    if (auto pfn = reinterpret_cast<EntryW>(reinterpret_cast<void *>(GetProcAddress(hLibrary, (strEntry + "W").c_str())))) {
      int cch = MultiByteToWideChar(CP_ACP, 0, strRest.c_str(), -1, nullptr, 0);
      std::vector<WCHAR> wide(cch > 0 ? cch : 1, 0);
      MultiByteToWideChar(CP_ACP, 0, strRest.c_str(), -1, wide.data(), (int)wide.size());
      pfn(nullptr, hLibrary, wide.data(), nShow);
      return true;
    }
  }
  for (const std::string &strName : {strEntry + "A", strEntry}) {
    if (auto pfn = reinterpret_cast<EntryA>(reinterpret_cast<void *>(GetProcAddress(hLibrary, strName.c_str())))) {
      pfn(nullptr, hLibrary, &strRest[0], nShow);
      return true;
    }
  }
  return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int nShowCmd) {
  std::string strLibrary, strEntry, strRest;
  if (!SplitLine(lpCmdLine, &strLibrary, &strEntry, &strRest)) return 0;
  HMODULE hLibrary = LoadLibraryA(strLibrary.c_str());
  if (!hLibrary) {
    Report("Error loading " + strLibrary + "\n" + SystemText(GetLastError()));
    return 0;
  }
  if (!CallEntry(hLibrary, strEntry, strRest, nShowCmd)) Report("Error in " + strLibrary + "\nMissing entry:" + strEntry);
  FreeLibrary(hLibrary);
  return 0;
}
