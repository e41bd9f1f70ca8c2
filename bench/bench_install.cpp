// Installing every program file of the product from its packages (PackageManagerPro::Extract,
// as an installation runs it) against "tar -xzf" of a gzip tar of the same files into an empty
// folder, best of 3 each; and the peak memory of the installation, measured in a child process
// (ru_maxrss) against the largest package's unpacked plus compressed size plus 2 MiB above the
// same child without the installation.
//
// The release is made with tvrelease (342, the build the tables describe); its packages lie in
// the product's setup folder on the machine W32_MACHINE names.  Every run starts from a program
// folder without program files.
//
// Usage: bench_install <tools folder> <work folder>
#include <windows.h>
#include <w32layer.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "setup_globals.h"
#include "foundation/rebootops.h"
#include "foundation/updatestate.h"
#include "toolkit.h"
#include "update/packageinfo.h"

namespace fs = std::filesystem;


namespace {

const char kProgramFolder[] = "C:\\Program Files\\Brenn Software\\Tovak4";
const char kRunFolder[] = "C:\\WINDOWS\\Temp\\benchrun";
const int kRuns = 3;

// The machine's host folder of a Windows path on drive C:.
std::string HostOf(const std::string &strMachine, const std::string &strWindows) {
  std::string str = strMachine + "/drive_c/";
  for (size_t i = 3; i < strWindows.size(); ++i) str += strWindows[i] == '\\' ? '/' : strWindows[i];
  return str;
}

// The program state of an installation run whose setup folder holds the release.
bool PrepareRun(bool bAllComponents) {
  PlugInProgramUpdateState();
  SGW32P &sg = g_Setup;
  sg.m_strProgramPath = kProgramFolder;
  sg.m_strTempPath = kRunFolder;
  sg.m_nOperation = INST_OP_INSTALL;
  PackageManagerPro &pm = g_PackageManager;
  sg.ExpandPath(pm.m_strStorage, "%SETUPPATH%");
  if (pm.LoadProdFile() != 0) return false;
  pm.SetPartsToInstall();
  if (pm.LoadAllPartsRzks() != 0) return false;
  if (bAllComponents) pm.m_Components.SetAll();
  return true;
}

// The child: one installation, its time on standard output (or only the preparation).
int RunChild(bool bInstall) {
  if (!PrepareRun(true)) return 3;
  if (!bInstall) return 0;
  double t0 = bench::Now();
  DWORD dwResult = g_PackageManager.Extract();
  double t = bench::Now() - t0;
  if (dwResult != 0) return 4;
  printf("%.6f\n", t);
  return 0;
}

// Runs this program as a child; its exit code, its peak resident size (KiB) and its output.
int Child(const char *pszMode, long *pPeakKiB, std::string *pOut) {
  std::string strOut = fs::temp_directory_path().string() + "/bench_install." + std::to_string(getpid()) + ".out";
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!freopen(strOut.c_str(), "w", stdout)) _exit(126);
    execl("/proc/self/exe", "bench_install", pszMode, (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  *pPeakKiB = ru.ru_maxrss;
  *pOut = bench::ShellOutput("cat " + bench::Quote(strOut));
  unlink(strOut.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The installed product's program files, as paths below drive C: (what the tar holds).
std::vector<std::string> ProgramFiles() {
  std::vector<std::string> files;
  for (int f = 0; f < PROGRAM_FILE_COUNT; ++f) {
    std::string strPath = g_PackageManager.ProgramFilePath(f);
    files.push_back(strPath.substr(3));
  }
  return files;
}

// Takes away what an earlier run installed, so that every run writes every file.
void RemoveProgramFiles() {
  for (const std::string &strRel : ProgramFiles()) {
    // The layer finds the name in any spelling.
    DeleteFileA(("C:\\" + strRel).c_str());
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--child") == 0) return RunChild(true);
  if (argc == 2 && strcmp(argv[1], "--baseline") == 0) return RunChild(false);
  if (argc != 3) {
    fprintf(stderr, "usage: bench_install <tools folder> <work folder>\n");
    return 0;
  }
  const char *pszMachine = getenv("W32_MACHINE");
  if (!pszMachine) {
    fprintf(stderr, "bench_install: W32_MACHINE is not set\n");
    return 0;
  }
  std::string strTools = argv[1], strWork = std::string(argv[2]) + "/install";
  std::string strRelease = strWork + "/release";
  fs::create_directories(strWork);
  if (!bench::Shell(bench::Quote(strTools + "/tvrelease") + " --out " + bench::Quote(strRelease) +
                    " --version 342 >/dev/null")) {
    printf("bench_install: tvrelease failed\n");
    return 0;
  }
  W32MachineFolder();  // the machine is made now, before its folders are filled
  const std::string strMachine = pszMachine;
  std::error_code ec;
  fs::create_directories(HostOf(strMachine, std::string(kProgramFolder) + "\\Setup"), ec);
  fs::create_directories(HostOf(strMachine, kRunFolder), ec);
  for (const fs::directory_entry &e : fs::directory_iterator(strRelease))
    fs::copy_file(e.path(), HostOf(strMachine, std::string(kProgramFolder) + "\\Setup\\" + e.path().filename().string()),
                  fs::copy_options::overwrite_existing, ec);
  if (!PrepareRun(false)) {
    printf("bench_install: the release could not be read\n");
    return 0;
  }
  DWORD dwLargest = 0;
  double dTotal = 0;
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    const PackageRecord &pkg = PackageTable[p];
    if (pkg.m_dwFileCount == 0) continue;
    char szName[FULL_PACKAGE_NAME_SIZE];
    FullPackageName(szName, pkg.m_pszName, pkg.m_pInfo->NewestVersion());
    std::string strPackage = strRelease + "/" + szName;
    DWORD dwUnpacked = 0;
    for (DWORD f = pkg.m_dwFirstFile; f < pkg.m_dwFirstFile + pkg.m_dwFileCount; ++f)
      dwUnpacked += ProgramFileTable[f].m_dwSize;
    dTotal += dwUnpacked;
    DWORD dwBoth = dwUnpacked + (DWORD)fs::file_size(strPackage, ec);
    if (dwBoth > dwLargest) dwLargest = dwBoth;
  }

  // Ours, best of kRuns, each into a program folder without program files.
  double dOurs = -1;
  long nPeak = 0;
  for (int r = 0; r < kRuns; ++r) {
    RemoveProgramFiles();
    std::string strOut;
    long nRunPeak = 0;
    int nExit = Child("--child", &nRunPeak, &strOut);
    if (nExit != 0) {
      printf("bench_install: the installation failed (exit %d)\n", nExit);
      return 0;
    }
    double t = atof(strOut.c_str());
    if (dOurs < 0 || t < dOurs) dOurs = t;
    if (nRunPeak > nPeak) nPeak = nRunPeak;
  }
  long nBase = 0;
  std::string strIgnored;
  Child("--baseline", &nBase, &strIgnored);

  // tar: the same files, as the installation left them, in a gzip tar.
  std::string strList = strWork + "/files.txt", strTar = strWork + "/product.tar.gz", strEmpty = strWork + "/empty";
  {
    FILE *f = fopen(strList.c_str(), "w");
    if (!f) return 0;
    for (const std::string &strRel : ProgramFiles()) {
      std::string strHost = HostOf(strMachine, "C:\\" + strRel);
      // The name as it lies on the host (the layer keeps the first spelling of a folder).
      std::string strFound = bench::ShellOutput("cd " + bench::Quote(strMachine + "/drive_c") + " && find . -ipath " +
                                                bench::Quote("./" + strHost.substr(strMachine.size() + 9)) + " | head -n 1");
      if (!strFound.empty() && strFound.back() == '\n') strFound.pop_back();
      if (!strFound.empty()) fprintf(f, "%s\n", strFound.c_str());
    }
    fclose(f);
  }
  if (!bench::Shell("tar -czf " + bench::Quote(strTar) + " -C " + bench::Quote(strMachine + "/drive_c") + " -T " +
                    bench::Quote(strList))) {
    printf("bench_install: tar could not pack the files\n");
    return 0;
  }
  double dTar = bench::TimeShell(kRuns, "rm -rf " + bench::Quote(strEmpty) + " && mkdir " + bench::Quote(strEmpty) +
                                            " && tar -xzf " + bench::Quote(strTar) + " -C " + bench::Quote(strEmpty));

  printf("bench_install: %d program files, %.1f MiB; largest package %.1f MiB unpacked and compressed\n",
         PROGRAM_FILE_COUNT, bench::MiB(dTotal), bench::MiB(dwLargest));
  if (dOurs > 0 && dTar > 0) {
    printf("install: Extract %.3f s, tar -xzf %.3f s\n", dOurs, dTar);
    bench::Verdict("Extract vs tar -xzf", "MiB/s", bench::MiB(dTotal) / dOurs, "tar", bench::MiB(dTotal) / dTar,
                   dTar / dOurs, ">= 0.8 of tar's speed", dTar / dOurs >= 0.8);
  }
  double dBudgetKiB = dwLargest / 1024.0 + 2048.0;
  double dUsed = double(nPeak - nBase);
  printf("install: child peak %ld KiB, the same child without the installation %ld KiB\n", nPeak, nBase);
  bench::Verdict("Extract memory", "KiB", dUsed, "budget", dBudgetKiB, dUsed / dBudgetKiB,
                 "<= 1 (largest U + C + 2 MiB)", dUsed <= dBudgetKiB);
  fs::remove_all(strWork, ec);
  return 0;
}
