// Md5File over a large file against md5sum, both reading from the page cache.
#include "bench_util.h"
#include "toolkit.h"

#include <md5.h>

#include <sys/stat.h>

// Times our digest and md5sum on the same file, then compares the two digests as well, so that a
// fast but wrong result shows in the output.
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_md5 FILE\n");
    return 0;
  }
  std::string file = argv[1];
  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    printf("md5: skipped, %s is missing\n", file.c_str());
    return 0;
  }
  double size = double(st.st_size);
  // Without this the first timed run could include reading from the disk.
  bench::Shell("cat " + bench::Quote(file) + " >/dev/null");  // into the page cache

  std::string layer = toolkit::LayerPath(file);
  BYTE digest[16] = {};
  double ours = bench::BestOf(3, [&] {
    Md5File(digest, layer.c_str(), 0, 0);
    return true;
  });
  std::string ourHex = toolkit::Hex(digest, 16);
  // md5sum prints lower case, and the comparison below is by exact text.
  for (char &c : ourHex) c = char(tolower((unsigned char)c));

  if (!bench::HaveCommand("md5sum")) {
    printf("md5: ours %.1f MiB/s; md5sum not found, no comparison\n", bench::MiB(size) / ours);
    return 0;
  }
  double theirs = bench::TimeShell(3, "md5sum " + bench::Quote(file) + " >/dev/null");
  // The digest is the first 32 characters, two for each of its 16 bytes; the file name follows.
  std::string theirHex = bench::ShellOutput("md5sum " + bench::Quote(file)).substr(0, 32);
  printf("md5: %s, %.0f MiB; digests %s\n", file.c_str(), bench::MiB(size),
         ourHex == theirHex ? "agree" : ("DIFFER: ours " + ourHex + ", md5sum " + theirHex).c_str());
  // Both rates share one size, so the ratio equals md5sum's time divided by ours.
  double oursRate = bench::MiB(size) / ours, theirRate = bench::MiB(size) / theirs;
  double ratio = oursRate / theirRate;
  bench::Verdict("Md5File vs md5sum", "MiB/s", oursRate, "md5sum", theirRate, ratio, ">= 0.95", ratio >= 0.95);
  return 0;
}
