// An update of the whole product from nginx on 127.0.0.1, in two ways in the same run: (a) the
// newer full package of every package downloaded whole, and (b) the difference chains from the
// older release downloaded and the newer full packages rebuilt from the older ones the setup
// folder holds.  Both go through the package chooser over the program's download manager, as an
// update does; the bytes are the transfer client's counters.  The rebuilt files must be byte for
// byte the served full packages.
//
// The releases are made with tvrelease: OLD (the build the tables describe) and NEW, whose
// packages carry the chains from OLD on.  When nginx cannot start, the newer release is served
// from its folder (as a self-extracting source is).
//
// Usage: bench_rebuild <tools folder> <tests/servers folder> <work folder>
//        (W32_MACHINE names the machine the update runs on; bench/run.sh sets it.)
#include <windows.h>
#include <w32layer.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "setup_globals.h"
#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "toolkit.h"
#include "update/downloadmanager.h"
#include "package.h"
#include "update/packagechoice.h"
#include "update/packageinfo.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"

namespace fs = std::filesystem;


namespace {

const int kOldRelease = 342;  // the manifest's build
const int kNewRelease = 344;  // two difference steps per package
const int kRuns = 3;

// The chooser's host for an update of every package of the product from the internet source.
class BenchHost : public DownloaderPackageChoiceHost {
public:
  BenchHost(DownloadManager &downloader, const std::string &strSetup)
      : DownloaderPackageChoiceHost(downloader), m_strSetup(strSetup) {}
  void AddProgramPackages(BitSet &fetch, const BitSet &) override {
    for (int p = 0; p < PACKAGE_COUNT; p++) fetch.SetBit(p, true);
  }
  int NewsPackage() override { return PACKAGE_NEWS_OTHER; }
  DWORD NeededBytes(const BitSet &) override { return 0; }
  bool InternetSource() override { return true; }
  std::string SetupFolder() override { return m_strSetup; }
  void SetSomethingDone() override {}
  int Progress(int, int, const char *) override { return 0; }
  std::string UiString(UINT) override { return ""; }

private:
  std::string m_strSetup;
};

std::string ReadAll(const std::string &strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Empties the setup folder; with an older release, puts its full packages into it.
bool PrepareSetupFolder(const std::string &strSetup, const std::string &strOlder) {
  std::error_code ec;
  fs::remove_all(strSetup, ec);
  if (!fs::create_directories(strSetup, ec)) return false;
  if (strOlder.empty()) return true;
  for (const fs::directory_entry &entry : fs::directory_iterator(strOlder)) {
    std::string strName = entry.path().filename().string();
    if (entry.path().extension() != ".rzk" || strName.rfind("part-", 0) == 0 || strName.rfind("prod-", 0) == 0)
      continue;
    if (!fs::copy_file(entry.path(), strSetup + "/" + strName, ec)) return false;
  }
  return true;
}

// True when the setup folder holds the newest full file of every package exactly as served.
bool NewestFilesMatch(const std::string &strSetup, const std::string &strServed) {
  for (int p = 0; p < PACKAGE_COUNT; p++) {
    char szName[FULL_PACKAGE_NAME_SIZE];
    FullPackageName(szName, PackageTable[p].m_pszName, PackageTable[p].m_pInfo->NewestVersion());
    std::string strOurs = ReadAll(strSetup + "/" + szName);
    if (strOurs.empty() || strOurs != ReadAll(strServed + "/" + szName)) {
      printf("bench_rebuild: %s differs from the served file\n", szName);
      return false;
    }
  }
  return true;
}

struct Figures {
  // Of the fastest run.
  double dSeconds = -1;
  DWORD dwBytes = 0;       // transferred
  DWORD dwFiles = 0;
  DWORD dwTransferMs = 0;  // of those transfers, by the client's counters
  DWORD dwListed = 0;      // what the part files list for the chosen files
};

// Runs the update kRuns times, each from a freshly prepared setup folder.
Figures Measure(const char *pszName, const std::string &strSetup, const std::string &strOlder,
                const std::string &strServed) {
  Figures figures;
  BenchHost host(g_DownloadManager, toolkit::LayerPath(strSetup));
  BitSet parts(PART_COUNT, true), components(COMPONENT_COUNT, false);
  for (int r = 0; r < kRuns; r++) {
    if (!PrepareSetupFolder(strSetup, strOlder)) {
      printf("bench_rebuild: %s: the setup folder could not be prepared\n", pszName);
      return Figures();
    }
    PackageChooser chooser(host, parts, components);
    DWORD dwListed = chooser.SelectedDownloadSize(1);
    TransferCounters before = g_DownloadManager.m_Client.m_Counters;
    double t0 = bench::Now();
    DWORD dwResult = chooser.DownloadPackages();
    double t = bench::Now() - t0;
    const TransferCounters &after = g_DownloadManager.m_Client.m_Counters;
    g_SetupLog.Release();
    if (dwResult != 0) {
      printf("bench_rebuild: %s: DownloadPackages gave 0x%08X\n", pszName, (unsigned)dwResult);
      return Figures();
    }
    if (!NewestFilesMatch(strSetup, strServed)) return Figures();
    if (figures.dSeconds >= 0 && t >= figures.dSeconds) continue;
    figures.dSeconds = t;
    figures.dwBytes = after.m_dwBytes - before.m_dwBytes;
    figures.dwFiles = after.m_dwFiles - before.m_dwFiles;
    figures.dwTransferMs = after.m_dwMilliseconds - before.m_dwMilliseconds;
    figures.dwListed = dwListed;
  }
  return figures;
}

void PrintFigures(const char *pszName, const Figures &f) {
  printf("%-24s %8.3f s (transfers %.3f s)  %9u bytes in %3u files (listed %u)\n", pszName, f.dSeconds,
         f.dwTransferMs / 1000.0, (unsigned)f.dwBytes, (unsigned)f.dwFiles, (unsigned)f.dwListed);
}

// Loads the newer release's product information and part files as an update reads them.
bool LoadRelease(const std::string &strRelease) {
  g_PackageManager.FreePackageInfos();
  g_PackageManager.m_bProdInfoLoaded = false;
  g_PackageManager.m_PartSet.SetAll();
  g_PackageManager.m_strStorage = toolkit::LayerPath(strRelease);
  if (g_PackageManager.LoadProdFile() != 0) return false;
  g_PackageManager.SetPartsToInstall();
  if (g_PackageManager.LoadAllPartsRzks() != 0) return false;
  for (const PackageRecord &pkg : PackageTable)
    if (!pkg.m_pInfo) return false;
  return true;
}

// The longest single piece of a rebuild: writing the largest newest package again at level 9
// (best of kRuns).  No number of processors makes (b) shorter than that.
double LargestRewrite(const std::string &strServed, const std::string &strWork, std::string *pName) {
  DWORD dwLargest = 0;
  std::string strLargest;
  for (int p = 0; p < PACKAGE_COUNT; p++) {
    char szName[FULL_PACKAGE_NAME_SIZE];
    FullPackageName(szName, PackageTable[p].m_pszName, PackageTable[p].m_pInfo->NewestVersion());
    if (PackageTable[p].m_pInfo->NewestSize() > dwLargest) {
      dwLargest = PackageTable[p].m_pInfo->NewestSize();
      strLargest = szName;
    }
  }
  BYTE *pContent = nullptr;
  DWORD dwLen = 0;
  if (strLargest.empty() || !LoadFullPackage(toolkit::LayerPath(strServed + "/" + strLargest).c_str(), &pContent, &dwLen))
    return -1;
  *pName = strLargest;
  std::string strOut = toolkit::LayerPath(strWork + "/rewrite.rzk");
  double dBest = bench::BestOf(kRuns, [&] { return WriteFullPackage(strOut.c_str(), pContent, dwLen); });
  FreePackageBuffer(pContent);
  return dBest;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: bench_rebuild <tools folder> <tests/servers folder> <work folder>\n");
    return 0;
  }
  std::string strTools = argv[1], strServers = argv[2], strWork = argv[3] + std::string("/rebuild");
  if (!getenv("W32_MACHINE")) {
    fprintf(stderr, "bench_rebuild: W32_MACHINE is not set\n");
    return 0;
  }
  std::string strOld = strWork + "/release-old", strNew = strWork + "/release-new";
  std::string strState = strWork + "/servers", strSetup = strWork + "/setup", strRun = strWork + "/run";
  std::string strRelease = bench::Quote(strTools + "/tvrelease");
  if (!bench::Shell("mkdir -p " + bench::Quote(strRun) + " && " + strRelease + " --out " + bench::Quote(strOld) +
                    " --version " + std::to_string(kOldRelease) + " >/dev/null && " + strRelease + " --out " +
                    bench::Quote(strNew) + " --version " + std::to_string(kNewRelease) + " --from-version " +
                    std::to_string(kOldRelease) + " >/dev/null")) {
    printf("bench_rebuild: tvrelease failed\n");
    return 0;
  }
  g_Setup.m_strTempPath = toolkit::LayerPath(strRun);
  if (!LoadRelease(strNew)) {
    printf("bench_rebuild: the newer release could not be read\n");
    return 0;
  }

  printf("bench_rebuild: releases %d and %d (chains of %d steps), starting nginx on 127.0.0.1\n", kOldRelease,
         kNewRelease, kNewRelease - kOldRelease);
  fflush(stdout);
  std::string strPort;
  if (bench::Shell("TEST_SERVERS_LIFETIME=600 TEST_SERVERS_OWNER=" + std::to_string(getpid()) + " " +
                   bench::Quote(strServers + "/start.sh") + " " + bench::Quote(strState) + " " +
                   bench::Quote(strNew) + " >" + bench::Quote(strWork + "/servers.log") + " 2>&1")) {
    strPort = bench::ShellOutput(". " + bench::Quote(strState + "/ports.env") + " && printf %s \"$HTTP_PORT\"");
  }
  ServerRecord server;
  server.m_strName = "bench";
  int nSource = SOURCE_MAIN;
  if (!strPort.empty()) {
    server.m_strUrl = "http://127.0.0.1:" + strPort;
  } else {
    printf("bench_rebuild: nginx did not start; serving from the folder. The servers said:\n%s",
           bench::ShellOutput("tail -n 3 " + bench::Quote(strWork + "/servers.log")).c_str());
    server.m_strUrl = toolkit::LayerPath(strNew);
    nSource = SOURCE_SFX;
  }
  g_DownloadManager.m_Servers.AddServer(nSource, server);
  g_DownloadManager.m_Servers.SetPriorities(ServerList::SourceName(nSource));
  if (!g_DownloadManager.m_Servers.SelectAnyServer(false)) {
    printf("bench_rebuild: no server could be selected\n");
  } else {
    printf("bench_rebuild: serving %s, best of %d runs each\n", server.m_strUrl.c_str(), kRuns);
    Figures full = Measure("full packages", strSetup, "", strNew);
    Figures chains = Measure("difference chains", strSetup, strOld, strNew);
    if (full.dSeconds > 0 && chains.dSeconds > 0) {
      PrintFigures("(a) full packages", full);
      PrintFigures("(b) chains + rebuild", chains);
      printf("%-24s time %.2f, bytes %.3f (chains against full)\n", "ratio", chains.dSeconds / full.dSeconds,
             full.dwBytes ? (double)chains.dwBytes / full.dwBytes : 0.0);
      // Below this link speed the bytes the chains save outweigh the time their rebuild takes.
      double dExtra = chains.dSeconds - chains.dwTransferMs / 1000.0 - (full.dSeconds - full.dwTransferMs / 1000.0);
      if (dExtra > 0 && full.dwBytes > chains.dwBytes)
        printf("%-24s %.2f Mbit/s (bytes saved / extra local time)\n", "break-even link speed",
               (full.dwBytes - chains.dwBytes) * 8.0 / 1e6 / dExtra);
      bench::Verdict("chains vs full, bytes", "KiB", chains.dwBytes / 1024.0, "full", full.dwBytes / 1024.0,
                     full.dwBytes ? (double)chains.dwBytes / full.dwBytes : 0.0, "< 1 (fewer bytes)",
                     chains.dwBytes < full.dwBytes);
      bench::Verdict("chains vs full, time", "s", chains.dSeconds, "full", full.dSeconds,
                     chains.dSeconds / full.dSeconds, "<= 10", chains.dSeconds / full.dSeconds <= 10);
      std::string strLargest;
      double dRewrite = LargestRewrite(strNew, strWork, &strLargest);
      if (dRewrite > 0)
        printf("%-24s %.3f s to write %s again at level 9: (b)/(a) cannot go below %.1f here\n", "floor",
               dRewrite, strLargest.c_str(), dRewrite / full.dSeconds);
    }
  }

  if (!strPort.empty())
    bench::Shell(bench::Quote(strServers + "/stop.sh") + " " + bench::Quote(strState) + " >/dev/null 2>&1");
  std::error_code ec;
  fs::remove_all(strWork, ec);
  return 0;
}
