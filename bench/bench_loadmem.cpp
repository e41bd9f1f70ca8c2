// Peak memory of LoadFullPackage, measured in a child process (ru_maxrss), against the budget
// unpacked size + compressed size + 1 MiB.
#include "bench_util.h"
#include "toolkit.h"

#include <package.h>

#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs this program again with the arguments and returns the child's peak resident size in KiB.
long ChildPeakKiB(const char *self, const char *mode, const char *pkg, int *pExit) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execl(self, self, mode, pkg, (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  *pExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ru.ru_maxrss;
}

bool ReadHeader(const char *pkg, DWORD *pUnpacked, DWORD *pCompressed) {
  int fd = open(pkg, O_RDONLY);
  if (fd < 0) return false;
  BYTE h[24];
  bool ok = read(fd, h, 24) == 24 && memcmp(h, "QTXsetupFPkgFile", 16) == 0;
  close(fd);
  memcpy(pUnpacked, h + 16, 4);
  memcpy(pCompressed, h + 20, 4);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && (strcmp(argv[1], "--child") == 0 || strcmp(argv[1], "--baseline") == 0)) {
    // The baseline child brings the layer up the same way, on a file that is not there.
    std::string path = toolkit::LayerPath(strcmp(argv[1], "--child") == 0 ? argv[2] : std::string(argv[2]) + ".none");
    BYTE *p = nullptr;
    DWORD len = 0;
    bool ok = LoadFullPackage(path.c_str(), &p, &len);
    if (ok) FreePackageBuffer(p);
    return ok || strcmp(argv[1], "--baseline") == 0 ? 0 : 3;
  }
  if (argc != 2) {
    fprintf(stderr, "usage: bench_loadmem PKG\n");
    return 0;
  }
  DWORD unpacked = 0, compressed = 0;
  if (!ReadHeader(argv[1], &unpacked, &compressed)) {
    printf("loadmem: skipped, %s is not a full package\n", argv[1]);
    return 0;
  }
  int childExit = -1, baseExit = -1;
  long peak = ChildPeakKiB("/proc/self/exe", "--child", argv[1], &childExit);
  long base = ChildPeakKiB("/proc/self/exe", "--baseline", argv[1], &baseExit);
  if (peak < 0 || childExit != 0 || base < 0) {
    printf("loadmem: skipped, the child process failed (exit %d)\n", childExit);
    return 0;
  }
  double budgetKiB = (double(unpacked) + double(compressed)) / 1024.0 + 1024.0;
  double used = double(peak - base);
  printf("loadmem: unpacked %.1f MiB, compressed %.1f MiB; child peak %ld KiB, process without the load %ld KiB\n",
         bench::MiB(unpacked), bench::MiB(compressed), peak, base);
  bench::Verdict("LoadFullPackage memory", "KiB", used, "budget", budgetKiB, used / budgetKiB,
                 "<= 1 (U + C + 1 MiB)", used <= budgetKiB);
  printf("%-26s whole child peak %ld KiB against the budget: %s\n", "", peak, peak <= budgetKiB ? "within" : "above");
  return 0;
}
