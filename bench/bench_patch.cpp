// PerformDiff rebuilding a large content from the old one and a patch, against xdelta3 -d on
// the same pair (its delta made with "xdelta3 -e -s old new").
#include "bench_util.h"
#include "toolkit.h"

#include <package.h>

#include <zlib.h>

using toolkit::Bytes;

// Encodes a patch from OLD to NEW, rebuilds NEW with PerformDiff both in memory and through files,
// then has xdelta3 do the same job with its own delta. Only the rebuilding is judged; encoding is
// timed for information.
int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: bench_patch OLD NEW WORKDIR\n");
    return 0;
  }
  std::string oldPath = argv[1], newPath = argv[2], work = argv[3];
  Bytes oldContent, newContent;
  std::string err;
  if (!toolkit::ReadHostFile(oldPath, &oldContent, &err) || !toolkit::ReadHostFile(newPath, &newContent, &err)) {
    printf("patch: skipped, %s\n", err.c_str());
    return 0;
  }

  Bytes patch;
  toolkit::PatchStats stats;
  // A single run, with BestOf serving just as a stopwatch.
  double encode = bench::BestOf(1, [&] {
    patch = toolkit::EncodePatch(oldContent.data(), oldContent.size(), newContent.data(), newContent.size(), &stats);
    return true;
  });
  // packedLen goes in as the room available and comes out as the compressed size. compressBound
  // gives the worst case, so the buffer is large enough. The result is used only for the size
  // printed below; the patch file holds the uncompressed bytes.
  uLongf packedLen = compressBound(uLong(patch.size()));
  Bytes packed(packedLen);
  compress2(packed.data(), &packedLen, patch.data(), uLong(patch.size()), 9);
  std::string patchPath = work + "/ours.patch", outPath = work + "/ours.out";
  if (!toolkit::WriteHostFile(patchPath, patch.data(), patch.size(), &err)) {
    printf("patch: skipped, %s\n", err.c_str());
    return 0;
  }
  printf("patch: old %.1f MiB, new %.1f MiB; our patch %zu bytes (%lu compressed), encoded in %.2f s\n",
         bench::MiB(double(oldContent.size())), bench::MiB(double(newContent.size())), patch.size(),
         (unsigned long)packedLen, encode);

  // Allocated once outside the clock, so the in-memory time is that of PerformDiff alone.
  Bytes rebuilt(newContent.size());
  double inMemory = bench::BestOf(3, [&] {
    return PerformDiff(oldContent.data(), DWORD(oldContent.size()), rebuilt.data(), DWORD(rebuilt.size()),
                       patch.data(), DWORD(patch.size()), nullptr);
  });
  // inMemory is -1 if any run failed, and then the buffer is not compared. Otherwise this checks
  // what the last run left in it.
  bool same = inMemory > 0 && rebuilt == newContent;
  // As a command would: read the old content and the patch (mapped), rebuild, write the result.
  double withFiles = bench::BestOf(3, [&] {
    // Both mappings are made anew in each run and released when the lambda returns, so their cost
    // counts as it would in a command.
    bench::MappedFile o, p;
    if (!o.Open(oldPath) || !p.Open(patchPath)) return false;
    // new without an initialiser leaves the bytes unset, which keeps clearing a large buffer out
    // of the time.
    std::unique_ptr<unsigned char[]> out(new unsigned char[newContent.size() + 1]);
    return PerformDiff(o.Data(), DWORD(o.Size()), out.get(), DWORD(newContent.size()), p.Data(), DWORD(p.Size()),
                       nullptr) &&
           bench::WriteWhole(outPath, out.get(), newContent.size());
  });
  printf("patch: PerformDiff %.3f s in memory, %.3f s with reading and writing the files; output %s\n", inMemory,
         withFiles, same ? "exact" : "WRONG");

  if (!bench::HaveCommand("xdelta3")) {
    printf("patch: xdelta3 not found, no comparison\n");
    return 0;
  }
  std::string delta = work + "/xdelta3.vcdiff", xout = work + "/xdelta3.out";
  // Making the delta is not timed. -f lets it overwrite files from an earlier run.
  if (!bench::Shell("xdelta3 -e -f -s " + bench::Quote(oldPath) + " " + bench::Quote(newPath) + " " +
                    bench::Quote(delta))) {
    printf("patch: xdelta3 -e failed, no comparison\n");
    return 0;
  }
  // The text ends in a line break, which is cut off where it is printed.
  std::string deltaSize = bench::ShellOutput("stat -c %s " + bench::Quote(delta));
  double theirs = bench::TimeShell(3, "xdelta3 -d -f -s " + bench::Quote(oldPath) + " " + bench::Quote(delta) + " " +
                                          bench::Quote(xout));
  bool theirsSame = bench::Shell("cmp -s " + bench::Quote(xout) + " " + bench::Quote(newPath));
  printf("patch: xdelta3 delta %s bytes, xdelta3 -d %.3f s; output %s\n",
         deltaSize.substr(0, deltaSize.find('\n')).c_str(), theirs, theirsSame ? "exact" : "WRONG");
  // xdelta3 reads and writes files, so it is set against withFiles. Theirs over ours means that
  // 3.0 s against 2.0 s gives 1.5, and 1 is equal speed.
  double ratio = theirs / withFiles;
  bench::Verdict("PerformDiff vs xdelta3 -d", "s", withFiles, "xdelta3", theirs, ratio,
                 ">= 1 (time ratio, files)", ratio >= 1.0);
  // The same xdelta3 time against the in-memory figure, which leaves out our file work but not
  // theirs.
  bench::Verdict("  PerformDiff alone", "s", inMemory, "xdelta3", theirs, theirs / inMemory, ">= 1 (time ratio)",
                 theirs >= inMemory);
  return 0;
}
