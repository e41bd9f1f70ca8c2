// Server lists: loading the checked definition files, choosing a server and dropping failing ones.
#include "serverlist.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/filutil.h"
#include "ini.h"
#include "signature.h"

namespace {

// The index is the SourceId minus one, so the order must follow the enum.
const char *const kSourceNames[] = {"main", "mirror", "sfx"};
const char kProductFilter[] = "wq_lum";
const DWORD kValueSize = 260;

// True when one of the comma-separated items begins with the filter (items as they stand).
bool ProductsMatch(const std::string &strProducts, const char *pszFilter) {
  size_t nFilter = strlen(pszFilter);
  size_t nStart = 0;
  for (;;) {
    size_t nComma = strProducts.find(',', nStart);
    // The length test matters only for a filter that itself contains a comma; it keeps a match
    // from running past the end of one item. In "abc,wq_lum2" the second item matches "wq_lum",
    // while an item with a leading space would not.
    if (strProducts.compare(nStart, nFilter, pszFilter) == 0 &&
        (nComma == std::string::npos || nComma - nStart >= nFilter))
      return true;
    if (nComma == std::string::npos) return false;
    nStart = nComma + 1;
  }
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-';
}

// One line of a server list is blank, a comment (";"), a section line ("[name]" and nothing
// else) or a key line (a name, "=" and the value).  A line break added inside a line (the text
// signature does not cover line breaks) leaves a piece that is none of these.
bool IsListLine(const std::string &strLine) {
  if (strLine.find('\r') != std::string::npos) return false;  // a line break inside the line
  if (strLine.find_first_not_of(' ') == std::string::npos || strLine[0] == ';') return true;
  if (strLine[0] == '[') return strLine.size() > 2 && strLine.back() == ']' && strLine.find(']') == strLine.size() - 1;
  size_t nEquals = strLine.find('=');
  if (nEquals == 0 || nEquals == std::string::npos) return false;
  for (size_t i = 0; i < nEquals; ++i)
    if (!IsNameChar(strLine[i])) return false;
  return true;
}

bool IsWellFormedList(const std::string &strText) {
  size_t nPos = 0;
  while (nPos < strText.size()) {
    size_t nEnd = strText.find('\n', nPos);
    if (nEnd == std::string::npos) nEnd = strText.size();
    size_t nLen = nEnd - nPos;
    while (nLen > 0 && strText[nPos + nLen - 1] == '\r') nLen--;
    if (!IsListLine(strText.substr(nPos, nLen))) return false;
    nPos = nEnd + 1;
  }
  return true;
}

// The checked text of a definition file: its signature holds (only the signed part is read,
// never what follows the block) and every line is one a server list can have.
bool ReadCheckedList(const char *pszPath, int nMode, std::string *pText) {
  return ReadVerifiedFile(pszPath, nullptr, nMode, nullptr, pText) && IsWellFormedList(*pText);
}

}  // namespace

ServerList::ServerList() { SetDefaultPriorities(); }

int ServerList::SourceIdFromName(const char *pszName) {
  for (int i = 0; i < 3; ++i)
    if (pszName && lstrcmpiA(pszName, kSourceNames[i]) == 0) return i + 1;
  return SOURCE_NONE;
}

const char *ServerList::SourceName(int nSource) {
  return nSource >= SOURCE_MAIN && nSource <= SOURCE_SFX ? kSourceNames[nSource - 1] : "???";
}

// The self-extracting source is not in the default, so it is loaded and tried by priority only
// when SetPriorities names it.
void ServerList::SetDefaultPriorities() { m_Priorities = {SOURCE_MIRROR, SOURCE_MAIN}; }

void ServerList::SetPriorities(const char *pszText) {
  m_Priorities.clear();
  std::string strText = pszText ? pszText : "";
  size_t nStart = 0;
  for (;;) {
    size_t nComma = strText.find(',', nStart);
    // Without a further comma the length is huge and substr stops at the end of the text. Names
    // are not trimmed: "SFX,foo,main" gives {3, 1}, but in "main, mirror" the second name is
    // unknown because of its space.
    int nSource = SourceIdFromName(strText.substr(nStart, nComma - nStart).c_str());
    if (nSource != SOURCE_NONE) m_Priorities.push_back(nSource);
    if (nComma == std::string::npos) break;
    nStart = nComma + 1;
  }
  if (m_Priorities.empty()) SetDefaultPriorities();
}

void ServerList::SetSourceFile(int nSource, const char *pszPath) { m_Sources[nSource].m_strFile = pszPath ? pszPath : ""; }

void ServerList::AddServer(int nSource, const ServerRecord &record) { m_Sources[nSource].m_Servers[record.m_strName] = record; }

void ServerList::LoadProductServers() { LoadServerDefinitions(kProductFilter); }

void ServerList::LoadServerDefinitions(const char *pszProductFilter) {
  for (int nSource : m_Priorities) {
    std::string strFile = m_Sources[nSource].m_strFile;
    if (strFile.empty()) continue;
    const char *pszName = SourceName(nSource);
    std::string strText;
    if (nSource == SOURCE_MAIN || nSource == SOURCE_MIRROR) {
      int nMode = nSource == SOURCE_MAIN ? 2 : 3;
      if (ReadCheckedList(strFile.c_str(), nMode, &strText)) {
        // The main list that passed becomes the last good copy.
        if (nSource == SOURCE_MAIN) CopyFileA(strFile.c_str(), (strFile + ".lkg").c_str(), FALSE);
      } else {
        if (filExists(strFile.c_str()))
          g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Server definition file for '%s' (%s) is invalid.", pszName,
                            strFile.c_str());
        if (nSource == SOURCE_MIRROR) continue;
        strFile += ".lkg";
        if (!ReadCheckedList(strFile.c_str(), nMode, &strText)) continue;
        g_SetupLog.Printf(LOG_VRB, LOGCAT_GENERAL, "Server definition file for '%s' read from LKG copy (%s).", pszName,
                          strFile.c_str());
      }
    } else if (!ReadVerifiedFile(strFile.c_str(), nullptr, SIGMODE_NONE, nullptr, &strText)) {
      continue;
    }
    ParseDefinitionText(nSource, strText, pszProductFilter);
  }
}

void ServerList::ParseDefinitionText(int nSource, const std::string &strText, const char *pszProductFilter) {
  SourceRecord &source = m_Sources[nSource];
  LONG nMaintenance = IniTextGetInt(strText, "servers", "maintenance", 0);
  source.m_bMaintenance = nMaintenance != 0;
  LONG nCount = IniTextGetInt(strText, "servers", "count", 0);
  if (nCount > MAX_SERVER_SECTIONS) nCount = MAX_SERVER_SECTIONS;
  char szValue[kValueSize];
  for (LONG i = nCount - 1; i >= 0; --i) {
    char szSection[32];
    _snprintf(szSection, sizeof(szSection), "server%ld", i);
    ServerRecord record;
    record.m_bAvailable = IniTextGetInt(strText, szSection, "available", 1) != 0;
    IniTextGetString(strText, szSection, "url", "", szValue, kValueSize);
    record.m_strUrl = szValue;
    if (record.m_strUrl.empty()) continue;
    IniTextGetString(strText, szSection, "name", "", szValue, kValueSize);
    record.m_strName = szValue;
    if (record.m_strName.empty()) continue;
    IniTextGetString(strText, szSection, "stats", "", szValue, kValueSize);
    record.m_strStats = szValue;
    IniTextGetString(strText, szSection, "products", "", szValue, kValueSize);
    std::string strProducts = szValue;
    if (pszProductFilter && record.m_bAvailable && !strProducts.empty() && !ProductsMatch(strProducts, pszProductFilter))
      record.m_bAvailable = 0;
    AddServer(nSource, record);
  }
  g_SetupLog.Printf(LOG_NRM, LOGCAT_GENERAL, "Server definition(s) loaded for '%s': %d (maintenance:%d)",
                    SourceName(nSource), ServerCount(nSource), (int)nMaintenance);
}

// A failed call leaves the previous current server in place, so callers must go by the result and
// not by HasCurrent.
bool ServerList::SelectCurrent(int nSource, bool bIgnoreMaintenance) {
  const char *pszName = SourceName(nSource);
  SourceRecord &source = m_Sources[nSource];
  // Maintenance is tested before emptiness, so a source in maintenance that lists no servers still
  // reports RES_SERVERS_UPDATING.
  if (source.m_bMaintenance && !bIgnoreMaintenance) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "SelectCurrent: we're in maintenance mode for '%s'", pszName);
    SetLastError(RES_SERVERS_UPDATING);
    return false;
  }
  if (source.m_Servers.empty()) {
    SetLastError(RES_NO_SERVER);
    return false;
  }
  // The pointers refer to map keys and stay valid because the map is not changed before the choice
  // is made. The remainder keeps the index in range: 32767 with 3 candidates gives 1.
  std::vector<const std::string *> candidates;
  for (const auto &entry : source.m_Servers)
    if (entry.second.m_bAvailable) candidates.push_back(&entry.first);
  if (candidates.empty()) {
    g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "SelectCurrent: unable to find any suitable server in '%s'", pszName);
    SetLastError(RES_NO_SERVER);
    return false;
  }
  // The run's generator, as the Windows C runtime gives it: 0 to 32767.
  size_t nIndex = (size_t)(rand() & 0x7FFF) % candidates.size();
  // The choice is kept as source and name, not as a pointer, so CurrentServer looks it up afresh
  // and sees a record that a later load has replaced.
  m_nCurrentSource = nSource;
  m_strCurrentName = *candidates[nIndex];
  g_SetupLog.Printf(LOG_NRM, LOGCAT_GENERAL, "SelectCurrent: selected server '%s' from '%s'", m_strCurrentName.c_str(),
                    pszName);
  // Code 0 passes the guard in SetLastError, so a success also clears a maintenance error left by
  // a source tried earlier.
  SetLastError(0);
  return true;
}

bool ServerList::SelectAnyServer(bool bIgnoreMaintenance) {
  for (int nSource : m_Priorities)
    if (SelectCurrent(nSource, bIgnoreMaintenance)) return true;
  return false;
}

const ServerRecord *ServerList::CurrentServer() const {
  if (!HasCurrent()) return nullptr;
  // find is used because operator[] would add an empty source, which a const method cannot do.
  auto itSource = m_Sources.find(m_nCurrentSource);
  if (itSource == m_Sources.end()) return nullptr;
  auto itServer = itSource->second.m_Servers.find(m_strCurrentName);
  return itServer == itSource->second.m_Servers.end() ? nullptr : &itServer->second;
}

std::string ServerList::CurrentServerUrl(const char *pszPath) const {
  const ServerRecord *pServer = CurrentServer();
  if (!pServer) return std::string();
  // The slash is added whatever the url ends with, and a null path gives the url and the slash
  // alone.
  return pServer->m_strUrl + "/" + (pszPath ? pszPath : "");
}

void ServerList::InvalidateCurrent() {
  // The cast is valid because the record lives in this object's own non-const map; CurrentServer
  // merely returns it as const.
  ServerRecord *pServer = const_cast<ServerRecord *>(CurrentServer());
  if (!pServer) return;
  // Later selections pass this server over, but loading its definition file again replaces the
  // record and its availability.
  pServer->m_bAvailable = 0;
  g_SetupLog.Printf(LOG_NRM, LOGCAT_GENERAL, "InvalidateCurrent: invalidated server '%s' from '%s'",
                    m_strCurrentName.c_str(), SourceName(m_nCurrentSource));
}

int ServerList::ServerCount(int nSource) const {
  auto it = m_Sources.find(nSource);
  return it == m_Sources.end() ? 0 : (int)it->second.m_Servers.size();
}

int ServerList::TotalServerCount() const {
  int nTotal = 0;
  // A source repeated in the priority list is counted each time: {1, 1} with 4 servers gives 8.
  for (int nSource : m_Priorities) nTotal += ServerCount(nSource);
  return nTotal;
}

void ServerList::SetLastError(DWORD dwCode) {
  // This keeps the more telling reason while SelectAnyServer goes through the sources: if the
  // mirror is in maintenance and the main list is then empty, the maintenance code remains.
  if (dwCode == RES_NO_SERVER && m_dwLastError == RES_SERVERS_UPDATING) return;
  m_dwLastError = dwCode;
}
