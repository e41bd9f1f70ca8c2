// The program entry's own steps: local host, server sources and the small operations.
#include "runsteps.h"

#include <string.h>

#include "../../filesig/md5.h"
#include "../../filesig/signature.h"
#include "../foundation/filutil.h"
#include "../foundation/regutil.h"
#include "../foundation/results.h"
#include "../foundation/setuplog.h"
#include "../foundation/textutil.h"
#include "../update/downloadmanager.h"
#include "../update/packagechoice.h"
#include "../wizard/pages.h"

namespace {

const char kSfxServerName[] = "tmp sfx storage";
const size_t kSignatureDigits = 80;
const size_t kMaxPackageName = 63;

void CheckPushRequest(SGW32P &sg) {
  std::string strSetup;
  sg.ExpandPath(strSetup, "%SETUPPATH%");
  sg.m_bSomethingDone = IsPushRequestNewer(sg.m_strPushRequest, strSetup.c_str());
}

// The setup-interface library that the last self-update left as "instlink.ovr" takes the
// place of the one in use, and the product's modules look the program folder up anew.
void RefreshSetupInterface(SGW32P &sg) {
  std::string strNew, strInUse;
  sg.ExpandPath(strNew, "%SETUPPATH%", "instlink.ovr");
  sg.ExpandPath(strInUse, "%SETUPPATH%", "instlink.dll");
  filCopyRetry(strNew.c_str(), strInUse.c_str());  // a library still in use stays as it is
  regDeleteValue(HKEY_LOCAL_MACHINE, sg.m_strProductKey.c_str(), "Tovak4ProgramPath");
}

}  // namespace

void LookUpLocalHost(SGW32P &sg) {
  Movrel client(nullptr);
  client.GetLocalHostInfo(&sg.m_strLocalHost, &sg.m_strLocalIp);
  g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "Computer DnsName: %s", sg.m_strLocalHost.c_str());
  g_SetupLog.Printf(LOG_VRB, LOGCAT_SYSTEM, "Computer Ip Addr: %s", sg.m_strLocalIp.c_str());
}

DWORD PrepareServerSources(SGW32P &sg, const std::string &strStorage) {
  ServerList &servers = g_DownloadManager.m_Servers;
  if (sg.m_nDldSrc == DLDSRC_SFX) {
    ServerRecord record;
    sg.ExpandPath(record.m_strUrl, "%TEMP%");
    record.m_strName = kSfxServerName;
    servers.SetPriorities("sfx");
    servers.AddServer(SOURCE_SFX, record);
    servers.SelectAnyServer(false);  // the run folder is the source either way
  } else if (sg.m_nDldSrc == DLDSRC_INET) {
    servers.SetSourceFile(SOURCE_MAIN, JoinPath(strStorage, "servers.def").c_str());
    servers.SetSourceFile(SOURCE_MIRROR, JoinPath(strStorage, "servers_mirror.def").c_str());
    servers.LoadProductServers();
    if (!servers.SelectAnyServer(true) && sg.m_nOperation != INST_OP_UNKNOWN) return servers.LastSelectionError();
  }
  return 0;
}

bool IsPushRequestNewer(const std::string &strRequest, const char *pszFolder) {
  BYTE abSignature[DSA_SIGNATURE_LEN] = {};
  BYTE abDigest[16] = {};
  LONGLONG nExpected = -1;
  std::string strName;
  const size_t nLength = strRequest.size();
  const size_t nDash = strRequest.find('-');
  if (nLength > kSignatureDigits + 2 && nDash != std::string::npos && nDash <= kMaxPackageName) {
    strName = strRequest.substr(0, nDash);
    const size_t nSignatureDash = nLength - kSignatureDigits - 1;
    if (strRequest[nSignatureDash] == '-') {
      nExpected = LeadingHexNumber(strRequest.c_str() + nDash + 1);
      HexToBytes(abSignature, DSA_SIGNATURE_LEN, strRequest.c_str() + nSignatureDash + 1);
      Md5Buffer(abDigest, strRequest.data(), (DWORD)nSignatureDash);
    }
  }
  // Without a signature of the maker nothing in the request counts, not even the name.
  if (!VerifyDsaSignature(abDigest, abSignature, DSA_SIGNATURE_LEN)) return false;
  return (LONGLONG)HighestPackageVersion(pszFolder, strName.c_str()) < nExpected;
}

DWORD RunSmallOperation(SGW32P &sg) {
  sg.m_bSomethingDone = false;
  switch (sg.m_nOperation) {
  case INST_OP_CHECK_PUSHREQ:
    CheckPushRequest(sg);
    return 0;
  case INST_OP_UPDATE_INSTLINK:
    RefreshSetupInterface(sg);
    return 0;
  case INST_OP_STOP_STAT:
    sg.WriteSummaryFile();
    [[fallthrough]];  // then as the summary
  case INST_OP_SHOW_SUMMARY:
    // Asked for by the product after an update it ran in the progress-window or silent mode.
    if (sg.m_nUiMode == UI_PROGRESS || sg.m_nUiMode == UI_SILENT) {
      int nResult = IDCANCEL;
      dlgSummary(&nResult);
    }
    return 0;
  default:
    return RES_BAD_OPERATION;
  }
}
