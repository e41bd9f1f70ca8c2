// The product's silent installation as a user runs it, whole: the setup program started from the
// release builder's self-extracting folder on a fresh machine ("setup.exe /sfx /sfxstorage
// C:\sfx /silent": the pre-installation tests, the packages checked and unpacked, every program
// file in place, the registration, services, drivers, shortcuts, configuration and uninstall
// entry), against "tar -xzf" of a gzip tar of the files it installed into an empty folder; best
// of 3 each.  The uninstallation's time is reported beside it.
//
// Every installation runs on a fresh machine made beforehand (the making is not timed); every
// uninstallation on the machine its installation left.
//
// Usage: bench_setup <build folder> <work folder>
#include <stdio.h>

#include <filesystem>
#include <string>

#include "bench_util.h"

namespace fs = std::filesystem;

namespace {

const int kRuns = 3;
const double kGoal = 0.7;
const char kProgramFolder[] = "Program Files/Brenn Software/Tovak4";

struct Tools {
  std::string strMachineTool, strRun, strSetup, strRelease;
};

bool MakeMachine(const Tools &t, const std::string &strMachine, const std::string &strSfx) {
  std::error_code ec;
  fs::remove_all(strMachine, ec);
  return bench::Shell(bench::Quote(t.strMachineTool) + " create " + bench::Quote(strMachine) + " --profile XP >/dev/null") &&
         bench::Shell("cp -r " + bench::Quote(strSfx) + " " + bench::Quote(strMachine + "/drive_c/sfx"));
}

// Runs a program of the machine; true when its exit code is the expected one.
bool Run(const Tools &t, const std::string &strMachine, const std::string &strProgram, const std::string &strLine,
         const char *pszExpected) {
  std::string strOut = bench::ShellOutput(bench::Quote(t.strRun) + " --machine " + bench::Quote(strMachine) +
                                          " --cmdline " + bench::Quote(strLine) + " " +
                                          bench::Quote(strMachine + "/drive_c/" + strProgram) + " 2>&1");
  if (strOut.find(std::string("exit code: ") + pszExpected) != std::string::npos) return true;
  fprintf(stderr, "bench_setup: %s: %s", strLine.c_str(), strOut.c_str());
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bench_setup <build folder> <work folder>\n");
    return 0;
  }
  std::string strBuild = argv[1], strWork = std::string(argv[2]) + "/setup";
  Tools t{strBuild + "/compat/win32/w32machine", strBuild + "/compat/win32/w32run",
          strBuild + "/tovaksetup/tovaksetup", strBuild + "/tools/tvrelease"};
  printf("bench_setup: the silent installation from the self-extracting folder vs tar -xzf, best of %d\n", kRuns);
  fs::create_directories(strWork);
  std::string strSfx = strWork + "/sfx";
  if (!bench::Shell("W32_MACHINE=" + bench::Quote(strWork + "/tools-machine") + " " + bench::Quote(t.strRelease) +
                    " --out " + bench::Quote(strWork + "/release") + " --version 342 --setup-program " +
                    bench::Quote(t.strSetup) + " --sfx " + bench::Quote(strSfx) + " >/dev/null")) {
    printf("bench_setup: the release builder failed\n");
    return 0;
  }

  double dInstall = -1, dUninstall = -1;
  std::string strMachine = strWork + "/machine";
  for (int i = 0; i < kRuns; ++i) {
    if (!MakeMachine(t, strMachine, strSfx)) break;
    double t0 = bench::Now();
    if (!Run(t, strMachine, "sfx/setup.exe", "setup.exe /sfx /sfxstorage C:\\sfx /silent", "0x20000000")) break;
    double dThis = bench::Now() - t0;
    if (dInstall < 0 || dThis < dInstall) dInstall = dThis;
    // The installed files, as the tar holds them (once).
    if (i == 0) {
      std::string strFolder = strMachine + "/drive_c/" + kProgramFolder;
      if (!bench::Shell("tar -czf " + bench::Quote(strWork + "/product.tar.gz") + " -C " + bench::Quote(strFolder) +
                        " --exclude=.w32:meta ."))
        break;
    }
    bench::Shell("cp " + bench::Quote(strMachine + "/drive_c/" + kProgramFolder + "/Setup/setup.ovr") + " " +
                 bench::Quote(strMachine + "/drive_c/uninst.exe"));
    t0 = bench::Now();
    if (!Run(t, strMachine, "uninst.exe", "uninst.exe /uninstall /silent", "0x20000000")) break;
    dThis = bench::Now() - t0;
    if (dUninstall < 0 || dThis < dUninstall) dUninstall = dThis;
  }
  std::error_code ec;
  fs::remove_all(strMachine, ec);
  if (dInstall < 0 || dUninstall < 0) {
    printf("bench_setup: the installation or uninstallation failed\n");
    return 0;
  }

  std::string strTarget = strWork + "/untar";
  double dTar = bench::BestOf(kRuns, [&] {
    std::error_code e;
    fs::remove_all(strTarget, e);
    fs::create_directories(strTarget);
    return bench::Shell("tar -xzf " + bench::Quote(strWork + "/product.tar.gz") + " -C " + bench::Quote(strTarget));
  });
  uintmax_t nBytes = 0, nFiles = 0;
  for (const auto &e : fs::recursive_directory_iterator(strTarget))
    if (e.is_regular_file()) nBytes += e.file_size(), ++nFiles;
  fs::remove_all(strWork, ec);
  if (dTar < 0) {
    printf("bench_setup: tar failed\n");
    return 0;
  }

  double dRatio = dTar / dInstall;
  printf("  the product: %ju files, %.1f MiB\n", nFiles, double(nBytes) / 1048576.0);
  printf("  silent installation: %.3f s\n", dInstall);
  printf("  tar -xzf:            %.3f s\n", dTar);
  printf("  speed ratio (tar's time / the installation's): %.2f  goal >= %.1f  %s\n", dRatio, kGoal,
         dRatio >= kGoal ? "met" : "MISSED");
  printf("  silent uninstallation: %.3f s\n", dUninstall);
  return 0;
}
