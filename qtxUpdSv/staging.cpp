// The service's folder of program copies: "<system folder>\qtxUpdSv".
#include "staging.h"

#include <atomic>
#include <vector>

namespace {

const char kFolderName[] = "qtxUpdSv";
const char kCopyPattern[] = "%s\\run%08X.setup";

std::atomic<DWORD> g_nNextCopy{0};

std::string StagingFolder() {
  char szSystem[MAX_PATH];
  UINT cch = GetSystemDirectoryA(szSystem, sizeof szSystem);
  if (cch == 0 || cch >= sizeof szSystem) return std::string();
  return std::string(szSystem) + "\\" + kFolderName;
}

// Full control for the local system and the administrators, nothing from the folder above.
DWORD MakeStagingFolder(const std::string &strFolder) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID pSystem = nullptr, pAdmins = nullptr;
  DWORD dwError = ERROR_SUCCESS;
  if (!AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &pSystem) ||
      !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &pAdmins)) {
    dwError = GetLastError();
  } else {
    DWORD cbAcl = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(pSystem) +
                  GetLengthSid(pAdmins);
    std::vector<BYTE> acl(cbAcl);
    PACL pAcl = reinterpret_cast<PACL>(acl.data());
    SECURITY_DESCRIPTOR sd;
    const DWORD dwInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    if (!InitializeAcl(pAcl, cbAcl, ACL_REVISION) ||
        !AddAccessAllowedAceEx(pAcl, ACL_REVISION, dwInherit, FILE_ALL_ACCESS, pSystem) ||
        !AddAccessAllowedAceEx(pAcl, ACL_REVISION, dwInherit, FILE_ALL_ACCESS, pAdmins) ||
        !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd, TRUE, pAcl, FALSE) ||
        !SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      dwError = GetLastError();
    } else {
      SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
      if (!CreateDirectoryA(strFolder.c_str(), &sa) && GetLastError() == ERROR_ALREADY_EXISTS) {
        // It was there: it gets the list again, whatever it held.
        if (!SetFileSecurityA(strFolder.c_str(), DACL_SECURITY_INFORMATION, &sd)) dwError = GetLastError();
      } else if (GetFileAttributesA(strFolder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        dwError = GetLastError();
      }
    }
  }
  if (pSystem) FreeSid(pSystem);
  if (pAdmins) FreeSid(pAdmins);
  return dwError;
}

// A free name in the folder, taken by creating the file; its path.
DWORD ReserveCopyName(const std::string &strFolder, std::string *pstrCopy) {
  for (int nTry = 0; nTry < 1000; ++nTry) {
    char szPath[MAX_PATH];
    if (strFolder.size() + 20 >= sizeof szPath) return ERROR_FILENAME_EXCED_RANGE;
    wsprintfA(szPath, kCopyPattern, strFolder.c_str(), g_nNextCopy.fetch_add(1) + GetTickCount());
    HANDLE h = CreateFileA(szPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      *pstrCopy = szPath;
      return ERROR_SUCCESS;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return GetLastError();
  }
  return ERROR_FILE_EXISTS;
}

}  // namespace

DWORD StageProgram(const std::string &strProgram, std::string *pstrCopy) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(strProgram.c_str(), GetFileExInfoStandard, &info)) return GetLastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  if (info.nFileSizeHigh != 0 || info.nFileSizeLow > STAGED_PROGRAM_MAX) return ERROR_FILE_TOO_LARGE;
  std::string strFolder = StagingFolder();
  if (strFolder.empty()) return ERROR_PATH_NOT_FOUND;
  DWORD dwError = MakeStagingFolder(strFolder);
  if (dwError != ERROR_SUCCESS) return dwError;
  std::string strCopy;
  dwError = ReserveCopyName(strFolder, &strCopy);
  if (dwError != ERROR_SUCCESS) return dwError;
  if (!CopyFileA(strProgram.c_str(), strCopy.c_str(), FALSE)) {
    dwError = GetLastError();
    DeleteFileA(strCopy.c_str());
    return dwError;
  }
  *pstrCopy = strCopy;
  return ERROR_SUCCESS;
}

void RemoveStagedProgram(const std::string &strCopy) {
  for (int nTry = 0; nTry < 10; ++nTry) {
    if (DeleteFileA(strCopy.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    Sleep(200);
  }
}

void RemoveLeftoverCopies() {
  std::string strFolder = StagingFolder();
  if (strFolder.empty()) return;
  WIN32_FIND_DATAA fd;
  HANDLE hFind = FindFirstFileA((strFolder + "\\run*.setup").c_str(), &fd);
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    // A copy whose program still runs cannot be deleted; a later start takes it.
    DeleteFileA((strFolder + "\\" + fd.cFileName).c_str());
  } while (FindNextFileA(hFind, &fd));
  FindClose(hFind);
}
