// The information files and the administrator's additional files.
#include "addfiles.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <vector>

#include "../../filesig/md5.h"
#include "../../filesig/signature.h"
#include "../../filesig/stream.h"
#include "../foundation/context.h"
#include "../foundation/filutil.h"
#include "../foundation/helperenv.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "packagechoice.h"
#include "packageinfo.h"
#include "partrecord.h"
#include "tables.h"

namespace {

const char *const kServersName = "servers.def";
const char *const kMirrorName = "servers_mirror.def";
const char *const kProdName = "prod-wq_lum.rzk";
const char *const kAddFileTemp = "addfile.tmp";
const char *const kListCopy = "addlist.tmp";
const char *const kAdminIni = "admin.ini";
const char *const kTasksName = "Tasks.xml";
const char *const kRespName = "qtxResp.dat";
const char *const kRespCopyName = "qtxResp1.dat";

// The setup program's own package and that of the setup-interface library, in copy order.
const int kSetupProgramPackage = 1;
const int kSetupInterfacePackage = 0;

// Folders have attributes too, so this also serves as the test for the administrator's folder.
bool FileExists(const std::string &strPath) { return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Modification time and size of a file; false when it cannot be examined.
bool StatFile(const std::string &strPath, DWORD *pdwTime, DWORD *pdwSize) {
  struct _stat st;
  if (_stat(strPath.c_str(), &st) != 0) return false;
  *pdwTime = (DWORD)st.st_mtime;
  *pdwSize = (DWORD)st.st_size;
  return true;
}

bool DigestMatches(const std::string &strPath, const BYTE abExpected[16]) {
  BYTE abDigest[16];
  Md5File(abDigest, strPath.c_str(), 0, 0);
  return memcmp(abDigest, abExpected, sizeof(abDigest)) == 0;
}

bool IsHexText(const char *pszText, size_t nLen) {
  // The length is tested first, which bounds the loop; strchr would also accept the terminating
  // NUL as one of the digits.
  if (strlen(pszText) != nLen) return false;
  for (size_t i = 0; i < nLen; i++)
    if (!strchr("0123456789abcdefABCDEF", pszText[i])) return false;
  return true;
}

bool IsDecimal(const char *pszText) {
  if (!*pszText) return false;
  // Signs and spaces, which strtoul would accept, are refused here.
  for (const char *p = pszText; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Fetches one listed file and takes it into use only when it has the listed digest.  A listed
// size of 0 leaves the decision to the server file's time stamp.
DWORD FetchAdditionalFile(InfoFilesHost &host, const std::string &strLocal, const std::string &strRemote,
                          DWORD dwSize, const BYTE abDigest[16]) {
  std::string strTemp = host.ExpandPath("%TEMP%", kAddFileTemp);
  DeleteFileA(strTemp.c_str());
  DWORD dwResult = dwSize == 0 ? host.GetFileIfChanged(strTemp.c_str(), strRemote.c_str(), SIGMODE_NONE, nullptr,
                                                       UNSIZED_LIMIT_INFO)
                               : host.GetFileChecked(strTemp.c_str(), strRemote.c_str(), dwSize, SIGMODE_NONE);
  if (dwResult != 0) {
    DeleteFileA(strTemp.c_str());
    return dwResult;
  }
  if (!DigestMatches(strTemp, abDigest)) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Additional file %s does not match its digest", strRemote.c_str());
    DeleteFileA(strTemp.c_str());
    return RES_BROKEN_PACKAGE;
  }
  if (!CopyFileA(strTemp.c_str(), strLocal.c_str(), FALSE)) dwResult = GetLastError();
  DeleteFileA(strTemp.c_str());
  return dwResult;
}

// Writes a text to a file, replacing it; 0 or the Windows error.
DWORD WriteTextFile(const std::string &strPath, const std::string &strText) {
  FileStream file;
  if (!file.Create(strPath.c_str())) return file.GetLastErrorCode();
  LONG nWritten = 0;
  bool bOk = file.Write(strText.data(), (DWORD)strText.size(), &nWritten) && nWritten == (LONG)strText.size();
  DWORD dwError = bOk ? 0 : file.GetLastErrorCode();
  file.Close();
  return bOk ? 0 : (dwError ? dwError : (DWORD)ERROR_GEN_FAILURE);
}

// The entries "file0", "file1", ... of the additional-files list.  Only the part of the list
// that its check covers is read (nothing that follows the block), through a copy of that part
// in the run folder.  0, 0x20000011 for a list that fails its check, or the copy's error.
DWORD ReadListEntries(InfoFilesHost &host, const std::string &strList, std::vector<std::string> *pEntries) {
  std::string strText;
  if (!ReadVerifiedFile(strList.c_str(), nullptr, SIGMODE_MD5, ";", &strText)) return RES_BROKEN_PACKAGE;
  std::string strCopy = host.ExpandPath("%TEMP%", kListCopy);
  DWORD dwResult = WriteTextFile(strCopy, strText);
  if (dwResult == 0) {
    int nCount = (int)GetPrivateProfileIntA("files", "count", 0, strCopy.c_str());
    for (int i = 0; i < nCount; i++) {
      char szKey[32], szValue[260];
      _snprintf(szKey, sizeof(szKey), "file%d", i);
      GetPrivateProfileStringA("files", szKey, "", szValue, sizeof(szValue), strCopy.c_str());
      pEntries->push_back(szValue);
    }
  }
  DeleteFileA(strCopy.c_str());
  return dwResult;
}

}  // namespace

DWORD DownloaderInfoFilesHost::GetFileIfChanged(const char *pszDest, const char *pszPath, int nMode,
                                                const char *pszPrefix, LONG nLimit) {
  return m_Downloader.GetFileIfChanged(pszDest, pszPath, nMode, pszPrefix, nLimit);
}

DWORD DownloaderInfoFilesHost::GetFileChecked(const char *pszDest, const char *pszPath, DWORD dwSize, int nMode) {
  return CheckedDownload(m_Downloader, pszDest, pszPath, dwSize, nMode);
}

DWORD DownloaderInfoFilesHost::ReloadServers() {
  m_Downloader.m_Servers.LoadProductServers();
  if (!m_Downloader.m_Servers.SelectAnyServer(false)) return m_Downloader.m_Servers.LastSelectionError();
  return 0;
}

bool DownloaderInfoFilesHost::CurrentServerIsMirror() {
  // The source counts only while there is a current server; with none selected the answer is
  // false.
  return m_Downloader.m_Servers.HasCurrent() && m_Downloader.m_Servers.m_nCurrentSource == SOURCE_MIRROR;
}

bool IsPlainFileName(const char *pszName) {
  // ".." is refused anywhere in the name, so "a..b" fails as well.
  if (!*pszName || strstr(pszName, "..")) return false;
  for (const char *p = pszName; *p; p++) {
    // The unsigned type keeps bytes from 0x80 up from comparing as negative and failing the
    // control character test. The test goes byte by byte, so a double-byte character whose trail
    // byte equals a listed character also gets the name refused.
    unsigned char c = (unsigned char)*p;
    if (c < 0x20 || strchr("\\/:*?\"<>|", c)) return false;
  }
  return true;
}

DWORD DownloadInfoFiles(InfoFilesHost &host) {
  std::string strStorage = host.StorageFolder();
  DWORD dwResult = host.GetFileIfChanged(JoinPath(strStorage, kServersName).c_str(), kServersName, SIGMODE_DSA,
                                         nullptr, UNSIZED_LIMIT_LIST);
  if (dwResult != 0) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Tried to download servers.def but failed with error 0x%08X.", dwResult);
    return dwResult;
  }
  std::string strMirror = JoinPath(strStorage, kMirrorName);
  if (FileExists(strMirror)) {
    dwResult = host.GetFileIfChanged(strMirror.c_str(), kMirrorName, SIGMODE_MD5, nullptr, UNSIZED_LIMIT_LIST);
    if (dwResult != 0)
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE,
                        "Tried to download servers_mirror.def, failed with error 0x%08X, but decided to live with that.",
                        dwResult);
  }
  if (host.InternetSource()) {
    dwResult = host.ReloadServers();
    if (dwResult != 0) return dwResult;
  }
  dwResult = host.GetFileIfChanged(JoinPath(strStorage, kProdName).c_str(), kProdName, SIGMODE_DSA, nullptr,
                                   UNSIZED_LIMIT_INFO);
  if (dwResult != 0) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Tried to download prod-wq_lum.rzk but failed with error 0x%08X", dwResult);
    return dwResult;
  }
  host.SetLastCheckTime((int)time(nullptr));
  if (host.CurrentServerIsMirror()) {
    dwResult = host.GetFileIfChanged(JoinPath(strStorage, ADDFILES_LIST_NAME).c_str(), ADDFILES_LIST_NAME,
                                     SIGMODE_MD5, ";", UNSIZED_LIMIT_LIST);
    if (dwResult != 0) {
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Tried to download addfiles_wq_lum.def but failed with error 0x%08X",
                        dwResult);
      return dwResult;
    }
    dwResult = DownloadAdditionalFiles(host);
    if (dwResult != 0) {
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Download of additional files failed with error 0x%08X", dwResult);
      return dwResult;
    }
  }
  return 0;
}

DWORD DownloadAdditionalFiles(InfoFilesHost &host) {
  std::string strList = JoinPath(host.StorageFolder(), ADDFILES_LIST_NAME);
  if (!FileExists(strList)) return 0;
  std::vector<std::string> entries;
  DWORD dwResult = ReadListEntries(host, strList, &entries);
  if (dwResult != 0) return dwResult;
  // The files go to the administrator's folder, which a first run from a mirror has not made yet
  // (nor the folders above it).  It is made as every folder of the program is, so that it gets
  // its own protected access: elevated runs trust what lies in it.
  std::string strAdmin = host.ExpandPath("%ADMINPATH%", nullptr);
  dwResult = filCreatePath(strAdmin.c_str(), nullptr);
  if (dwResult != 0) return dwResult;

  for (size_t i = 0; i < entries.size(); i++) {
    std::vector<char> value(entries[i].begin(), entries[i].end());
    value.push_back('\0');
    const char *apszFields[5];
    int nFields = 0;
    for (char *pszField = strtok(value.data(), ","); pszField && nFields < 5; pszField = strtok(nullptr, ","))
      apszFields[nFields++] = pszField;
    if (nFields < 5) return RES_BROKEN_PACKAGE;
    const char *pszFolder = apszFields[0], *pszName = apszFields[1];

    // The list comes from a server: a name must stay inside the administrator's folder and
    // every file must carry a digest to be checked against.
    if (!IsPlainFileName(pszName) || !IsHexText(apszFields[3], 32) || !IsDecimal(apszFields[2])) {
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Additional file entry file%d refused: %s", (int)i, pszName);
      if (dwResult == 0) dwResult = RES_BROKEN_PACKAGE;
      continue;
    }
    DWORD dwSize = strtoul(apszFields[2], nullptr, 10);
    DWORD dwTime = strtoul(apszFields[4], nullptr, 10);
    BYTE abDigest[16];
    HexToBytes(abDigest, sizeof(abDigest), apszFields[3]);

    std::string strLocal = JoinPath(strAdmin, pszName);
    DWORD dwLocalTime = 0, dwLocalSize = 0;
    bool bPresent = StatFile(strLocal, &dwLocalTime, &dwLocalSize);
    // A present file counts as current only with the listed digest (and the time or the size).
    bool bSizeMatches = dwSize != 0 && dwLocalSize == dwSize;
    if (bPresent && (dwLocalTime == dwTime || bSizeMatches) && DigestMatches(strLocal, abDigest)) continue;

    std::string strRemote = std::string(pszFolder) + "/" + pszName;
    DWORD dwFile = FetchAdditionalFile(host, strLocal, strRemote, dwSize, abDigest);
    if (dwFile != 0) {
      g_SetupLog.Printf(LOG_MIN, LOGCAT_PACKAGE, "Additional file %s failed with error 0x%08X", strRemote.c_str(), dwFile);
      // A failure is reported even when later files succeed.
      if (dwResult == 0) dwResult = dwFile;
    }
  }
  return dwResult;
}

DWORD CopyToSetupFolder(InfoFilesHost &host, const char *pszName) {
  std::string strFrom = JoinPath(host.StorageFolder(), pszName);
  std::string strTo = host.ExpandPath("%SETUPPATH%", pszName);
  if (CopyFileA(strFrom.c_str(), strTo.c_str(), FALSE)) return 0;
  return GetLastError();
}

DWORD CreateProductFolders(InfoFilesHost &host) {
  DWORD dwFirst = 0;
  for (const char *pszMacro : {"%ROPATH%", "%RWPATH%", "%SETUPPATH%"}) {
    DWORD dwResult = filCreatePath(host.ExpandPath(pszMacro, nullptr).c_str(), nullptr);
    // A failure does not stop the loop, so the other folders are still tried.
    if (dwResult != 0 && dwFirst == 0) dwFirst = dwResult;
  }
  return dwFirst;
}

DWORD CopyInstallInfoFiles(InfoFilesHost &host, int nOperation) {
  if (nOperation != INST_OP_INSTALL) return 0;
  std::vector<std::string> names = {kProdName};
  for (int nType = 0; nType < PART_COUNT; nType++) names.push_back(GetPartRecord(nType)->InstalledPartFileName());
  names.push_back(kServersName);
  for (const std::string &strName : names) {
    DWORD dwResult = CopyToSetupFolder(host, strName.c_str());
    if (dwResult != 0) return dwResult;
  }
  CopyToSetupFolder(host, kMirrorName);  // optional

  // Both infos are tested before either package is copied, since the loop below reads m_pInfo
  // without a test.
  const PackageInfo *pProgram = PackageTable[kSetupProgramPackage].m_pInfo;
  const PackageInfo *pInterface = PackageTable[kSetupInterfacePackage].m_pInfo;
  if (!pProgram || !pInterface) return RES_BROKEN_PACKAGE;
  for (int nPackage : {kSetupProgramPackage, kSetupInterfacePackage}) {
    char szName[FULL_PACKAGE_NAME_SIZE];
    // The name is built from the newest version, so an older package in the storage folder is not
    // picked up.
    FullPackageName(szName, PackageTable[nPackage].m_pszName, PackageTable[nPackage].m_pInfo->NewestVersion());
    // From the update servers the packages are downloaded into the setup folder later; only
    // a source folder holds them in the storage folder already.
    if (host.InternetSource() && !FileExists(JoinPath(host.StorageFolder(), szName))) continue;
    DWORD dwResult = CopyToSetupFolder(host, szName);
    if (dwResult != 0) return dwResult;
  }
  return 0;
}

namespace {

// Copies one administrator's file, replacing the target; a failure is logged and ignored.
bool CopyAdminFile(const std::string &strFrom, const std::string &strTo) {
  if (CopyFileA(strFrom.c_str(), strTo.c_str(), FALSE)) return true;
  g_SetupLog.Printf(LOG_VRB, LOGCAT_FILE, "Copy admin file: %s->%s, result: 0x%08X", strFrom.c_str(), strTo.c_str(),
                    GetLastError());
  return false;
}

// Where an administrator's preset is taken from.  An installation takes it from
// "%ADMINSRCPATH%", keeping a copy in "%ADMINPATH%" when the presets came with the source
// folder; an update takes the copy a mirror delivered, else the source folder's.
std::string AdminFileSource(InfoFilesHost &host, const char *pszName, bool bInstall, bool bFromSource,
                            bool bFromMirror) {
  if (bInstall) {
    std::string strSource = host.ExpandPath("%ADMINSRCPATH%", pszName);
    std::string strKept = host.ExpandPath("%ADMINPATH%", pszName);
    // The kept copy replaces the source only once it is there.
    if (bFromSource && CopyAdminFile(strSource, strKept)) return strKept;
    // Reached when the presets did not come with the source folder, or when the kept copy could
    // not be written; the caller then copies straight from the source.
    return strSource;
  }
  return host.ExpandPath(bFromMirror ? "%ADMINPATH%" : ".", pszName);
}

}  // namespace

DWORD CopyAdminFiles(InfoFilesHost &host, int nOperation, const BitSet &parts) {
  // "admin.ini" switches the whole step: without it none of the presets is looked at.
  if (!filExists(host.ExpandPath("%ADMINSRCPATH%", kAdminIni).c_str())) return 0;
  const bool bInstall = nOperation == INST_OP_INSTALL;
  bool bFromSource = false;
  std::string strSourceMirror = host.ExpandPath(".", kMirrorName);
  // During an installation, a "servers_mirror.def" in "." marks the presets as delivered with the
  // source folder. An update never sets bFromSource, so AdminFileSource then goes by bFromMirror
  // alone.
  if (bInstall && filExists(strSourceMirror.c_str())) {
    bFromSource = true;
    CopyAdminFile(strSourceMirror, host.ExpandPath("%SETUPPATH%", kMirrorName));
  }
  const bool bFromMirror = host.CurrentServerIsMirror();
  if (bFromSource || bFromMirror) {
    filCreatePath(host.ExpandPath("%SETUPPATH%", "admin").c_str(), nullptr);
    if (bFromSource)
      CopyAdminFile(host.ExpandPath("%ADMINSRCPATH%", kAdminIni), host.ExpandPath("%ADMINPATH%", kAdminIni));
  }

  // An installation with bFromSource set makes two copies here: one into "%ADMINPATH%", then one
  // from there into "%ROPATH%".
  CopyAdminFile(AdminFileSource(host, kTasksName, bInstall, bFromSource, bFromMirror),
                host.ExpandPath("%ROPATH%", kTasksName));

  if (!parts.IsBitClear(PART_PROGRAM)) {
    // The new file gets a second name, and the current "qtxResp.dat" is not written by this copy;
    // the rename is asked for only after the copy succeeded.
    std::string strCopy = host.ExpandPath("%RWPATH%", kRespCopyName);
    if (CopyAdminFile(AdminFileSource(host, kRespName, bInstall, bFromSource, bFromMirror), strCopy))
      HelperRenameOnReboot(strCopy.c_str(), host.ExpandPath("%RWPATH%", kRespName).c_str(), true, false, true);
  }
  return 0;
}
