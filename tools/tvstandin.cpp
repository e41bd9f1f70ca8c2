// tvstandin: makes stand-in program files for demos, tests and benchmarks.
#include "toolkit.h"

#include <stdio.h>
#include <stdlib.h>

using namespace toolkit;

namespace {

const char kTool[] = "tvstandin";
const char kUsage[] =
    "usage: tvstandin [--seed N] SIZE OUT\n"
    "       tvstandin --revise [--seed N] OLD OUT\n"
    "\n"
    "Writes SIZE bytes (suffix K, M or G for KiB, MiB, GiB) shaped like a 32-bit program file:\n"
    "a header, code with 32-bit addresses and call offsets, strings, address tables and\n"
    "padding.  --revise writes a later version of OLD instead: a few inserted and deleted\n"
    "pieces of code, changed bytes, 32-bit values moved by small amounts and moved regions.\n"
    "The same seed (default 1) gives the same output.\n";

// The first argument is SIZE, or the path OLD when --revise is given; the second is the output in
// both cases.
int Run(const CommandLine &cmd) {
  if (cmd.Positional().size() != 2) return UsageError(kTool, "expected two arguments", kUsage);
  size_t seed = 1;
  // The seed is parsed just when it is given and otherwise stays 1. The upper bound makes the
  // later casts to uint32_t lossless: 4294967295 passes, 4294967296 is refused.
  if (cmd.Has("--seed") && (!ParseSize(cmd.Value("--seed"), &seed) || seed > 0xFFFFFFFFu)) {
    return UsageError(kTool, "--seed must be a number below 2^32", kUsage);
  }
  const std::string &out = cmd.Positional()[1];
  std::string err;
  Bytes content;
  if (cmd.Has("--revise")) {
    Bytes old;
    if (!ReadHostFile(cmd.Positional()[0], &old, &err)) return Fail(kTool, err);
    content = MakeStandInRevision(old, uint32_t(seed));
  } else {
    size_t size = 0;
    // The limit is tested before the content is made, so an oversized request fails without trying
    // to allocate it.
    if (!ParseSize(cmd.Positional()[0], &size) || size > kMaxContentLength) {
      return UsageError(kTool, "SIZE must be a byte count below 4 GiB, like 4096, 512K or 3M", kUsage);
    }
    content = MakeStandInProgram(size, uint32_t(seed));
  }
  // OLD has been read completely by now, so OUT may name the same file.
  if (!WriteHostFile(out, content.data(), content.size(), &err)) return Fail(kTool, err);
  printf("%s: %zu bytes\n", out.c_str(), content.size());
  return 0;
}

}  // namespace

int main(int argc, char **argv) { return ToolMain(argc, argv, kTool, kUsage, {"--seed"}, {"--revise"}, Run); }
