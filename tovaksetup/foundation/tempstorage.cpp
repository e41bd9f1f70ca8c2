#include "tempstorage.h"

#include <stdio.h>
#include <string.h>

#include "filutil.h"
#include "helperenv.h"
#include "textutil.h"

namespace {

const size_t kUniqueChars = 6;
bool g_bMadeRunFolder = false;

// At the end of the process the run's own list of restart operations has been handed over
// already: what still has to wait for a restart goes to the system at once.
DWORD DeleteNowOrAtRestart(void *, const char *pszSource, const char *pszTarget, bool bRestartAllowed,
                           bool bAlwaysAtRestart, bool bClearAttributes) {
  if (pszTarget) return ERROR_NOT_SUPPORTED;
  if (bClearAttributes) SetFileAttributesA(pszSource, FILE_ATTRIBUTE_NORMAL);
  if (!bAlwaysAtRestart && DeleteFileA(pszSource)) return ERROR_SUCCESS;
  DWORD dwError = GetLastError();
  if (!bRestartAllowed && !bAlwaysAtRestart) return dwError;
  return filDeleteAtRestartNow(pszSource);
}

std::string MarkOf(const std::string &strFolder) { return JoinPath(strFolder, TEMP_STORAGE_MARK); }

// Does a running run hold the folder (its mark is open)?  A mark left by an ended run goes.
bool HeldByARun(const std::string &strFolder) {
  std::string strMark = MarkOf(strFolder);
  if (!filExists(strMark.c_str())) return false;
  SetFileAttributesA(strMark.c_str(), FILE_ATTRIBUTE_NORMAL);
  return !DeleteFileA(strMark.c_str()) && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Opens the run folder's mark; only reading is shared, so no other run can delete it.
HANDLE OpenMark(const std::string &strMark) {
  return CreateFileA(strMark.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TempStorage::~TempStorage() {
  if (m_hMark != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hMark);
    m_hMark = INVALID_HANDLE_VALUE;
  }
  if (m_bKeep) return;
  if (!m_strMark.empty()) DeleteFileA(m_strMark.c_str());
  HelperEnv env = GetHelperEnv() ? *GetHelperEnv() : HelperEnv{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  const HelperEnv *pBefore = GetHelperEnv();
  env.pfnRenameOnReboot = DeleteNowOrAtRestart;
  SetHelperEnv(&env);
  RemoveOldTempFolders(true);
  SetHelperEnv(pBefore);
}

bool RunFolderMadeByThisRun() { return g_bMadeRunFolder; }

bool MakeUniqueName(char *pszName) {
  size_t nLen = strlen(pszName);
  if (nLen < kUniqueChars || strcmp(pszName + nLen - kUniqueChars, "XXXXXX") != 0) return false;
  char *pUnique = pszName + nLen - kUniqueChars;
  char szDigits[16];
  _snprintf(szDigits, sizeof(szDigits) - 1, "%05u", (UINT)(GetCurrentThreadId() % 100000));
  szDigits[sizeof(szDigits) - 1] = '\0';
  std::string strSaved(pUnique);
  memcpy(pUnique + 1, szDigits, kUniqueChars - 1);
  for (char c = 'a'; c <= 'z'; ++c) {
    *pUnique = c;
    if (GetFileAttributesA(pszName) == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_ACCESS_DENIED) return true;
  }
  memcpy(pUnique, strSaved.c_str(), kUniqueChars);
  return false;
}

void RemoveOldTempFolders(bool bAtExit) {
  std::string strTemp;
  filGetTempFolder(strTemp, nullptr, false);
  std::string strPattern = JoinPath(strTemp, TEMP_STORAGE_PATTERN);
  WIN32_FIND_DATAA fd;
  HANDLE hFind = FindFirstFileA(strPattern.c_str(), &fd);
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    std::string strFolder = JoinPath(strTemp, fd.cFileName);
    // A link is removed itself by the tree deletion; only a real folder can be held.
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && HeldByARun(strFolder)) continue;
    filDeleteTree(strFolder.c_str(), "*.*", true, bAtExit);
  } while (FindNextFileA(hFind, &fd));
  FindClose(hFind);
}

void CreateTempStorage(TempStorage &storage, std::string &strTempPath) {
  if (strTempPath.empty()) {
    RemoveOldTempFolders(false);
    filGetTempFolder(strTempPath, TEMP_STORAGE_TEMPLATE, false);
    char *pszName = DupStringEx(strTempPath.c_str(), 0);
    // When no name can be made the template stays: never a folder of another run.
    if (pszName && MakeUniqueName(pszName)) strTempPath = pszName;
    FreeDupString(pszName);
    storage.m_bCreated = true;
    g_bMadeRunFolder = true;
    filCreatePath(strTempPath.c_str(), nullptr);
    storage.m_bKeep = true;
  }
  // The mark; a run that removed the new folder in the meantime makes it be made again.
  storage.m_strMark = MarkOf(strTempPath);
  storage.m_hMark = OpenMark(storage.m_strMark);
  if (storage.m_hMark == INVALID_HANDLE_VALUE && storage.m_bCreated) {
    filCreatePath(strTempPath.c_str(), nullptr);
    storage.m_hMark = OpenMark(storage.m_strMark);
  }
  if (storage.m_hMark == INVALID_HANDLE_VALUE) storage.m_strMark.clear();
}
