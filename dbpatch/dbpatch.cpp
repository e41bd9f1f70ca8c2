// dbpatch: applies a virus-database package that a self-extracting wrapper has unpacked into a
// folder ("/sfxstorage"), through the installed setup program and the setup-interface library:
// first the download step from the folder, then the installation step.  One message box in
// Czech or English tells the outcome (none with "/silent"); the exit code tells the caller.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "signature.h"
#include "foundation/cmdtokens.h"
#include "foundation/parts.h"
#include "foundation/regutil.h"
#include "foundation/results.h"
#include "foundation/textutil.h"
#include "../instlink/instlink.h"
#include "packageinfo.h"

// Older SDKs lack it: "Windows cannot verify the digital signature for this file."
#ifndef ERROR_INVALID_IMAGE_HASH
#define ERROR_INVALID_IMAGE_HASH 577L
#endif

namespace {

// Exit codes, which also choose the message (text 256 + code).
enum DbPatchCode {
  DBPATCH_DONE = 0,
  DBPATCH_BROKEN_ARCHIVE = 2,   // own signature, or the package's product information
  DBPATCH_NOT_INSTALLED = 4,
  DBPATCH_CANNOT_INSTALL = 6,   // the setup-interface library, or a run of the setup program
  DBPATCH_SETUP_BUSY = 7,
  DBPATCH_NOT_NEWER = 8,
  DBPATCH_OLD_MAJOR_VERSION = 9
};

const UINT IDS_CAPTION_ERROR = 128;
const UINT IDS_CAPTION_MESSAGE = 129;
const UINT IDS_UPDATED = 256;
const UINT IDS_UP_TO_DATE = 257;

const LANGID LANG_ID_CZECH = 1029, LANG_ID_SLOVAK = 1051, LANG_ID_ENGLISH = 1033;
const char kProductKey[] = "Software\\Brenn Software\\Tovak\\4.0\\";
const int kMinimumSetupBuild = 259;  // the first build of version 4.1
const DWORD kPartValueSize = 32768;

struct Run {
  LANGID wLanguage = LANG_ID_ENGLISH;
  bool bSilent = false;
  std::string strStorage;
  int nSetupBuild = -1;              // "SetupVersion" of the installation
  unsigned nInstlinkResult = 2;      // of the last call into instlink (2: none made)
  unsigned nInstlinkStatus = 0xFFFFFFFF;
  DWORD dwLibraryError = 0;          // of a library that could not be loaded or used
  bool bUpdated = false;
};

LANGID SelectMessageLanguage(LANGID wLanguage) {
  return wLanguage == LANG_ID_CZECH || wLanguage == LANG_ID_SLOVAK ? LANG_ID_CZECH : LANG_ID_ENGLISH;
}

// The "/lang" codes of this program (they differ from the setup program's); any other text is
// a hexadecimal LANGID.
LANGID LanguageOfCode(const char *pszCode) {
  static const LanguageCode kCodes[] = {{"cze", 1029}, {"eng", 1033}, {"esp", 1034}, {"ita", 1040},
                                        {"svk", 1051}, {"ger", 1031}, {"deu", 1031}, {"fre", 1036},
                                        {"dut", 1043}, {"por", 2070}, {"pol", 1045}};
  return LanguageFromCodeTable(pszCode, kCodes, sizeof kCodes / sizeof kCodes[0]);
}

void ReadCommandLine(Run &run, const char *pszCmdLine) {
  TokenList tokens;
  SplitCommandLine(tokens, pszCmdLine);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!IsSwitch(tokens[i])) continue;
    std::string strWork = SwitchForm(tokens[i]);
    bool bHasArgument = i + 1 < tokens.size();
    if (SwitchIs(strWork, "/silent")) {
      run.bSilent = true;
    } else if (SwitchIs(strWork, "/sfxstorage") && bHasArgument) {
      run.strStorage = tokens[++i];
    } else if (SwitchIs(strWork, "/lang") && bHasArgument) {
      run.wLanguage = SelectMessageLanguage(LanguageOfCode(tokens[++i].c_str()));
    }
  }
}

bool IsOwnFileSigned() {
  char szPath[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
  return n > 0 && n < sizeof szPath && VerifyFileSignature(szPath, SIGMODE_DSA, nullptr);
}

void ReadInstalledParts(const std::string &strSetupIni) {
  std::string strValue(kPartValueSize, '\0');
  for (int nPart = 0; nPart < PART_COUNT; ++nPart) {
    std::string strKey = std::string("part.") + PartNameFromIndex(nPart);
    GetPrivateProfileStringA("Parts", strKey.c_str(), "", &strValue[0], kPartValueSize, strSetupIni.c_str());
    if (DbPartRecord *pPart = PartRecordByIndex(nPart)) ParseInstalledPartValue(*pPart, strValue.c_str());
  }
}

// Loads instlink.dll of the setup folder once its whole signature checks; the file is held
// open against writers from the check until it is loaded, since other users may write the
// setup folder.  NULL with the error in run.dwLibraryError.
HMODULE LoadInstlink(Run &run, const std::string &strPath) {
  HANDLE hHold = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hHold == INVALID_HANDLE_VALUE) {
    DWORD dwError = GetLastError();
    run.dwLibraryError = dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND ? ERROR_MOD_NOT_FOUND : dwError;
    return nullptr;
  }
  HMODULE hLibrary = nullptr;
  if (!VerifyFileSignature(strPath.c_str(), SIGMODE_DSA, nullptr)) {
    run.dwLibraryError = ERROR_INVALID_IMAGE_HASH;
  } else if (!(hLibrary = LoadLibraryExA(strPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))) {
    run.dwLibraryError = GetLastError();
  }
  CloseHandle(hHold);
  return hLibrary;
}

PFN_INSTLINK_RUN FindExport(Run &run, HMODULE hLibrary, const char *pszName) {
  auto pfn = reinterpret_cast<PFN_INSTLINK_RUN>(reinterpret_cast<void *>(GetProcAddress(hLibrary, pszName)));
  if (!pfn && !run.dwLibraryError) run.dwLibraryError = GetLastError();
  return pfn;
}

// The download step from the storage folder and, when it brought the package, the
// installation step, both for the rzb part alone and very silent.
int InstallThroughSetup(Run &run, PFN_INSTLINK_RUN pfnUpdatePackages, PFN_INSTLINK_RUN pfnUpdateFilesEx) {
  // The folder is one quoted token of the setup program's command line, whatever it holds.
  std::string strDownload = "/sfx /sfxstorage \"" + run.strStorage + "\"";
  run.nInstlinkResult = (unsigned)pfnUpdatePackages(nullptr, strDownload.c_str(), 1, 2, &run.nInstlinkStatus);
  if (run.nInstlinkResult == INSTLINK_DONE && run.nInstlinkStatus == RES_SOMETHING_DONE) {
    run.bUpdated = true;
    run.nInstlinkResult = (unsigned)pfnUpdateFilesEx(nullptr, "/sfx", 1, 2, &run.nInstlinkStatus);
  }
  if (run.nInstlinkResult == INSTLINK_STATUS_NOT_ACCEPTED && run.nInstlinkStatus == RES_ALREADY_RUNNING &&
      !run.bUpdated)
    return DBPATCH_SETUP_BUSY;
  if (run.nInstlinkResult != INSTLINK_DONE) return DBPATCH_CANNOT_INSTALL;
  // The package is newer than the installation: a download that brought nothing has not
  // installed it.
  return run.bUpdated ? DBPATCH_DONE : DBPATCH_CANNOT_INSTALL;
}

// Steps 3 on: everything after the program's own signature check.
int Apply(Run &run, const char *pszCmdLine) {
  ReadCommandLine(run, pszCmdLine);

  char szFolder[MAX_PATH];
  if (regGetString(HKEY_LOCAL_MACHINE, kProductKey, "Tovak4ProgramFolder", szFolder, sizeof szFolder, false) !=
          ERROR_SUCCESS ||
      szFolder[0] == '\0')
    return DBPATCH_NOT_INSTALLED;
  std::string strSetupFolder = JoinPath(szFolder, "setup");
  DWORD dwBuild;
  if (regGetDword(HKEY_LOCAL_MACHINE, kProductKey, "SetupVersion", &dwBuild, false) == ERROR_SUCCESS)
    run.nSetupBuild = (int)dwBuild;
  if (run.nSetupBuild == -1) return DBPATCH_NOT_INSTALLED;
  if (run.nSetupBuild < kMinimumSetupBuild) return DBPATCH_OLD_MAJOR_VERSION;

  // A folder that a quote could leave on the setup program's command line is none a wrapper
  // unpacks to (Windows names cannot hold one).
  if (run.strStorage.find('"') != std::string::npos ||
      ReadProductPackageInfo(JoinPath(run.strStorage, "prod-wq_lum.rzk").c_str()) != 0)
    return DBPATCH_BROKEN_ARCHIVE;
  if (SetupPart().m_nPackageVersion < run.nSetupBuild) return DBPATCH_NOT_NEWER;
  ReadInstalledParts(JoinPath(strSetupFolder, "setup.ini"));
  if (RzbPart().m_nPackageVersion <= RzbPart().m_nInstalledVersion) return DBPATCH_NOT_NEWER;

  HMODULE hInstlink = LoadInstlink(run, JoinPath(strSetupFolder, "instlink.dll"));
  if (!hInstlink) return DBPATCH_CANNOT_INSTALL;
  PFN_INSTLINK_RUN pfnUpdatePackages = FindExport(run, hInstlink, "instlinkUpdatePackages");
  PFN_INSTLINK_RUN pfnUpdateFilesEx = FindExport(run, hInstlink, "instlinkUpdateFilesEx");
  int nCode = pfnUpdatePackages && pfnUpdateFilesEx ? InstallThroughSetup(run, pfnUpdatePackages, pfnUpdateFilesEx)
                                                    : DBPATCH_CANNOT_INSTALL;
  FreeLibrary(hInstlink);
  return nCode;
}

std::string Formatted(const char *pszFormat, int nValue) {
  char sz[64];
  wsprintfA(sz, pszFormat, nValue);
  return sz;
}

std::string DatabaseVersionText(int nVersion) {
  char sz[64];
  wsprintfA(sz, "%04X-%02X", (nVersion >> 8) & 0xFFFF, nVersion & 0xFF);
  return sz;
}

std::string LoadText(HINSTANCE hInstance, UINT nId, LANGID wLanguage) {
  char sz[2048];
  return LoadStringLang(hInstance, nId, sz, sizeof sz, wLanguage) > 0 ? std::string(sz) : std::string();
}

void ShowOutcome(const Run &run, HINSTANCE hInstance, int nCode) {
  UINT nTextId = nCode != DBPATCH_DONE ? IDS_UPDATED + (UINT)nCode : run.bUpdated ? IDS_UPDATED : IDS_UP_TO_DATE;
  std::string strText = LoadText(hInstance, nTextId, run.wLanguage);
  if (strText.empty()) strText = Formatted("Error: 0x%08X", nCode);
  const DbPartRecord &rzb = RzbPart();
  ReplaceAll(strText, "%OLDVER%", rzb.m_nInstalledVersion == -1 ? "?" : DatabaseVersionText(rzb.m_nInstalledVersion).c_str());
  ReplaceAll(strText, "%NEWVER%", DatabaseVersionText(rzb.m_nPackageVersion).c_str());
  ReplaceAll(strText, "%NSVER%", Formatted("4.1.%d", SetupPart().m_nPackageVersion).c_str());
  ReplaceAll(strText, "%OSVER%", Formatted("4.1.%d", run.nSetupBuild).c_str());
  ReplaceAll(strText, "%SIERROR%", Formatted("0x%08X", (int)run.nInstlinkResult).c_str());
  ReplaceAll(strText, "%STERROR%", Formatted("0x%08X", (int)run.nInstlinkStatus).c_str());
  ReplaceAll(strText, "%LEERROR%", Formatted("0x%08X", (int)run.dwLibraryError).c_str());
  if (run.bSilent) return;
  bool bDone = nCode == DBPATCH_DONE;
  std::string strCaption =
      LoadText(hInstance, bDone ? IDS_CAPTION_MESSAGE : IDS_CAPTION_ERROR, run.wLanguage);
  if (strCaption.empty()) strCaption = bDone ? "Message" : "Error";
  MessageBoxA(nullptr, strText.c_str(), strCaption.c_str(), MB_OK | (bDone ? MB_ICONINFORMATION : MB_ICONERROR));
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int) {
  Run run;
  WORD wPrimary = PRIMARYLANGID(GetUserDefaultLangID());
  run.wLanguage = wPrimary == LANG_CZECH || wPrimary == LANG_SLOVAK ? LANG_ID_CZECH : LANG_ID_ENGLISH;
  // Without a valid signature of its own nothing of the program can be trusted, its command
  // line included: the message is shown even for "/silent".
  int nCode = IsOwnFileSigned() ? Apply(run, lpCmdLine) : DBPATCH_BROKEN_ARCHIVE;
  ShowOutcome(run, hInstance, nCode);
  return nCode;
}
