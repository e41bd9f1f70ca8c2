/*
 * Reports a finished run to the update server it used. PostStatistics drives the work:
 * WantsStatistics filters the run, BuildStatisticsRecord turns it into text, and the download
 * manager's HTTP client sends that text. The transfer counters and the current server are read
 * from the global download manager, so the call must come after the transfers and before either is
 * reset.
 */
#include "statistics.h"

#include <stdio.h>

#include <vector>

#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../update/downloadmanager.h"
#include "../update/partrecord.h"

namespace {

const size_t kLineBuffer = 32768;

// One line of the record, formatted with the Windows C runtime's rules and cut at 32 KB.
template <class... Args>
void AddLine(std::string &strRecord, const char *pszFormat, Args... args) {
  std::vector<char> v(kLineBuffer, '\0');
  // _snprintf writes no terminator when it cuts the text; the zero-filled buffer and the count of
  // one less keep a final zero for the append below.
  _snprintf(v.data(), v.size() - 1, pszFormat, args...);
  strRecord += v.data();
}

}  // namespace

bool WantsStatistics(const SGW32P &sg, DWORD dwResult) {
  const ServerList &servers = g_DownloadManager.m_Servers;
  // Failed runs pass too, unless their result is one of the three excluded below.
  return servers.HasCurrent() && sg.m_nDldSrc == DLDSRC_INET && g_DownloadManager.m_Client.m_Counters.m_dwFiles > 0 &&
         sg.m_nOperation != INST_OP_UNINSTALL && sg.m_nOperation != INST_OP_CHECK_UPDATE &&
         dwResult != RES_USER_CANCEL && dwResult != RES_NOTHING_DONE && dwResult != RES_SERVERS_UPDATING;
}

std::string BuildStatisticsRecord(const SGW32P &sg, DWORD dwResult) {
  const TransferCounters &counters = g_DownloadManager.m_Client.m_Counters;
  const ServerRecord *pServer = g_DownloadManager.m_Servers.CurrentServer();
  const OSVERSIONINFOA &os = sg.m_OsVersion;
  std::string strRecord;
  AddLine(strRecord, "statver=2.00\n");
  AddLine(strRecord, "lan_addr=%s\nlan_ip=%s\n", sg.m_strLocalHost.c_str(), sg.m_strLocalIp.c_str());
  AddLine(strRecord, "product=%s\nversion=%d\n", "wq_lum", SETUP_BUILD);
  // The program and setup lines take their first number from the run's context and this build, not
  // from the part record as the next two do.
  AddLine(strRecord, "part.program=%d,%d\n", sg.m_nOldSetupVersion, g_PartProgram.m_nLatestVersion);
  AddLine(strRecord, "part.setup=%d,%d\n", SETUP_BUILD, g_PartSetup.m_nLatestVersion);
  AddLine(strRecord, "part.news=%d,%d\n", g_PartNews.m_nStartVersion, g_PartNews.m_nLatestVersion);
  AddLine(strRecord, "part.rzb=%d,%d\n", g_PartRzb.m_nStartVersion, g_PartRzb.m_nLatestVersion);
  if (!sg.m_strGuid.empty()) AddLine(strRecord, "guid=%s\n", sg.m_strGuid.c_str());
  // Only the low 16 bits of the service pack value are sent: 0x00010002 gives 2.
  AddLine(strRecord, "os=win,%d,%d,%d,%d,%d\n", (int)os.dwMajorVersion, (int)os.dwMinorVersion, (int)os.dwPlatformId,
          (int)os.dwBuildNumber, (int)(sg.m_dwServicePack & 0xFFFF));
  AddLine(strRecord, "lang=%04X\n", (unsigned)sg.m_wLanguage);
  if (!sg.m_strOemId.empty()) AddLine(strRecord, "oem=%s\n", sg.m_strOemId.c_str());
  // Without a current server the line stays, with an empty value, unlike guid and oem, which are
  // left out.
  AddLine(strRecord, "server=%s\n", pServer ? pServer->m_strName.c_str() : "");
  AddLine(strRecord, "files=%d\nbytes=%d\n", (int)counters.m_dwFiles, (int)counters.m_dwBytes);
  // Whole seconds, rounded down: 2999 ms gives 2.
  AddLine(strRecord, "tspan=%d\n", (int)(counters.m_dwMilliseconds / 1000));
  AddLine(strRecord, "status=%08x\n", dwResult);
  return strRecord;
}

void PostStatistics(const SGW32P &sg, DWORD dwResult) {
  if (!WantsStatistics(sg, dwResult)) return;
  const ServerRecord *pServer = g_DownloadManager.m_Servers.CurrentServer();
  if (!pServer || pServer->m_strStats.empty()) return;  // the server takes no records
  const std::string strRecord = BuildStatisticsRecord(sg, dwResult);
  DWORD dwStatus = 0;
  // The length excludes the string's terminating zero, so the body ends with the status line's LF.
  DWORD dwPost = g_DownloadManager.m_Client.HttpPost(pServer->m_strStats.c_str(), strRecord.data(),
                                                     (DWORD)strRecord.size(), &dwStatus);
  g_SetupLog.Printf(LOG_VRB, LOGCAT_INTERNET, "Sending stats '%s': %08X %d", pServer->m_strStats.c_str(), dwPost,
                    (int)dwStatus);
}
