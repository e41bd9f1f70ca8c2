/*
 * Works out which version of a part counts as installed and which one is recorded.
 * SetInstalledPart reads a stored value and checks the signature of the part file it names; if
 * that fails, the files in the setup folder decide. The start version is then fixed from the
 * outcome. Later, MarkLatestInstalled moves the latest pair to the installed one and MarkInstalled
 * moves the installed pair to the recorded one, so recording the latest version takes both, in
 * that order.
 */
#include "partrecord.h"

#include <string.h>

#include "../foundation/context.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "signature.h"

namespace {

// The part files' name prefixes by part type, as the update servers name the parts.
const char *const kGuessPrefixes[PART_COUNT] = {"part-prg_", "part-rzb", "part-news", "part-setup"};

const char kPartFilePrefix[] = "part-";

std::string PartFileName(const std::string &strName, int nVersion) {
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, strName.c_str(), (DWORD)nVersion);
  return kPartFilePrefix + std::string(szName);
}

bool RaisedToBuild(int nType) { return nType == PART_PROGRAM || nType == PART_SETUP; }

}  // namespace

// The value splits at its first dash: "news-1a" gives the name "news" and version 0x1a, 26.
void PartRecord::SetInstalledPart(const char *pszValue) {
  const char *pszDash = strchr(pszValue, '-');
  if (pszDash) {
    m_strInstalledName.assign(pszValue, pszDash - pszValue);
    m_nInstalledVersion = (int)LeadingHexNumber(pszDash + 1);
  } else {
    m_nInstalledVersion = -1;
  }
  const bool bStored = pszDash != nullptr;
  bool bValid = IsInstalledPartFileValid();
  // Taken between check and guess: a stored value stays recorded, with any raise made by the
  // check, even if the guess then changes the installed pair.
  if (bStored) {
    m_strRecordedName = m_strInstalledName;
    m_nRecordedVersion = m_nInstalledVersion;
  }
  if (!bValid) {
    GuessInstalledPart();
    g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "Part %s-%x was guessed as installed", m_strInstalledName.c_str(),
                      m_nInstalledVersion);
  } else {
    g_SetupLog.Printf(LOG_VRB, LOGCAT_PACKAGE, "Part %s-%x is installed", m_strInstalledName.c_str(),
                      m_nInstalledVersion);
  }
  m_nStartVersion = m_nInstalledVersion;
  if (!bStored) {
    m_strRecordedName = m_strInstalledName;
    m_nRecordedVersion = m_nInstalledVersion;
  }
}

bool PartRecord::IsInstalledPartFileValid() {
  // This changes the record, not just the answer, and must come first because the file name below
  // contains the version.
  if (RaisedToBuild(m_nType) && m_nInstalledVersion < SETUP_BUILD) m_nInstalledVersion = SETUP_BUILD;
  std::string strPath;
  g_Setup.ExpandPath(strPath, "%SETUPPATH%", InstalledPartFileName().c_str());
  return VerifyFileSignature(strPath.c_str(), SIGMODE_DSA, nullptr);
}

void PartRecord::GuessInstalledPart() {
  const char *pszPrefix = m_nType >= 0 && m_nType < PART_COUNT ? kGuessPrefixes[m_nType] : nullptr;
  // Any version from 0 up beats this start value. If no file matches, the installed name stays as
  // it was.
  m_nInstalledVersion = -1;
  if (pszPrefix) {
    std::string strPattern;
    g_Setup.ExpandPath(strPattern, "%SETUPPATH%", (std::string(pszPrefix) + "*.rzk").c_str());
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA(strPattern.c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
      const size_t nPrefix = strlen(pszPrefix);
      const size_t nPartPrefix = sizeof(kPartFilePrefix) - 1;
      do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (strlen(fd.cFileName) < nPrefix) continue;
        // The search starts behind the prefix, which has a dash of its own. In "part-prg_x-1f.rzk"
        // it finds the dash before "1f", giving version 31 and, without "part-", the name "prg_x".
        const char *pszDash = strchr(fd.cFileName + nPrefix, '-');
        if (!pszDash) continue;
        int nVersion = (int)LeadingHexNumber(pszDash + 1);
        if (nVersion > m_nInstalledVersion) {
          m_nInstalledVersion = nVersion;
          m_strInstalledName.assign(fd.cFileName + nPartPrefix, pszDash - (fd.cFileName + nPartPrefix));
        }
      } while (FindNextFileA(hFind, &fd));
      FindClose(hFind);
    }
  }
  if (RaisedToBuild(m_nType) && m_nInstalledVersion < SETUP_BUILD) m_nInstalledVersion = SETUP_BUILD;
}

void PartRecord::MarkLatestInstalled() {
  m_strInstalledName = m_strLatestName;
  m_nInstalledVersion = m_nLatestVersion;
}

void PartRecord::MarkInstalled() {
  m_strRecordedName = m_strInstalledName;
  m_nRecordedVersion = m_nInstalledVersion;
}

std::string PartRecord::InstalledPartFileName() const { return PartFileName(m_strInstalledName, m_nInstalledVersion); }

std::string PartRecord::LatestPartFileName() const { return PartFileName(m_strLatestName, m_nLatestVersion); }

std::string PartRecord::PartFilePrefix(const char *pszName) { return kPartFilePrefix + std::string(pszName); }
