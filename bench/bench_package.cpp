// WriteFullPackage and LoadFullPackage against pigz -z -9 -p 1 and pigz -dz on the same content.
#include "bench_util.h"
#include "toolkit.h"

#include <package.h>

#include <string.h>
#include <sys/stat.h>

using toolkit::Bytes;

namespace {

// Gives -1 for a file that cannot be examined, which is then printed as its size.
double FileSize(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? double(st.st_size) : -1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bench_package CONTENT WORKDIR\n");
    return 0;
  }
  std::string contentPath = argv[1], work = argv[2];
  Bytes content;
  std::string err;
  if (!toolkit::ReadHostFile(contentPath, &content, &err)) {
    printf("package: skipped, %s\n", err.c_str());
    return 0;
  }
  std::string pkg = work + "/bench.pkg", zz = work + "/bench.zz";
  std::string layerPkg = toolkit::LayerPath(pkg);
  // A false result from WriteFullPackage makes BestOf return -1. The package left by the last run
  // is the one loaded below.
  double write = bench::BestOf(2, [&] { return WriteFullPackage(layerPkg.c_str(), content.data(), DWORD(content.size())); });
  bool roundTrip = false;
  double load = bench::BestOf(3, [&] {
    BYTE *p = nullptr;
    DWORD len = 0;
    if (!LoadFullPackage(layerPkg.c_str(), &p, &len)) return false;
    // The lengths are compared first, so memcmp runs only when both buffers hold len bytes. This
    // check lies inside the timed call, and roundTrip keeps the result of the last load.
    roundTrip = len == content.size() && memcmp(p, content.data(), len) == 0;
    FreePackageBuffer(p);
    return true;
  });
  printf("package: content %.1f MiB, package %.0f bytes; write %.3f s, load %.3f s, round trip %s\n",
         bench::MiB(double(content.size())), FileSize(pkg), write, load, roundTrip ? "exact" : "WRONG");
  if (!bench::HaveCommand("pigz")) {
    printf("package: pigz not found, no comparison\n");
    return 0;
  }
  // The compressed file is kept, as the next command decompresses it. Both times include starting
  // pigz.
  double pigzWrite = bench::TimeShell(2, "pigz -z -9 -p 1 -c " + bench::Quote(contentPath) + " >" + bench::Quote(zz));
  double pigzLoad = bench::TimeShell(3, "pigz -dz -c " + bench::Quote(zz) + " >/dev/null");
  printf("package: pigz -z -9 -p 1 output %.0f bytes\n", FileSize(zz));
  // Times are divided theirs by ours, so more is better: 2.0 s for pigz against 1.6 s for us gives
  // 1.25.
  double wr = pigzWrite / write, lr = pigzLoad / load;
  bench::Verdict("WriteFullPackage vs pigz", "s", write, "pigz -z -9", pigzWrite, wr, ">= 0.95 (time ratio)", wr >= 0.95);
  bench::Verdict("LoadFullPackage vs pigz -d", "s", load, "pigz -dz", pigzLoad, lr, ">= 0.95 (time ratio)", lr >= 0.95);
  return 0;
}
