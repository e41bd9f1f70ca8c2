// tvdiff: makes a difference package between two contents, or applies one.
#include "toolkit.h"

#include <stdio.h>
#include <unistd.h>

using namespace toolkit;

namespace {

const char kTool[] = "tvdiff";
const char kUsage[] =
    "usage: tvdiff [--packages] [--key KEYFILE] OLD NEW DIFF-OUT\n"
    "       tvdiff --apply [--packages] [--no-verify] OLD DIFF OUT\n"
    "\n"
    "Makes the difference package (\"QTXsetupDPkgFile\") that turns the content OLD into the\n"
    "content NEW.  It carries the DSA signature of the full package that is rebuilt from NEW\n"
    "(the key defaults to the project's test key).  With --packages, OLD and NEW are full\n"
    "packages (signed or not) and their contents are used.\n"
    "\n"
    "--apply rebuilds the new content from the content OLD and the difference package DIFF\n"
    "and writes it to OUT.  With --packages, OLD is a full package and OUT becomes the rebuilt\n"
    "full package with the difference package's signature appended, as the system writes it.\n"
    "Either way the rebuilt full package must check against the package's signature and\n"
    "this build's public key (skip with --no-verify); a rebuilt package that does not is\n"
    "removed.\n";

// The flag covers every content argument of a run alike: OLD when applying, OLD and NEW when
// making. The difference package itself is not read through here.
bool ReadContent(const CommandLine &cmd, const std::string &path, Bytes *pContent, std::string *pErr) {
  return cmd.Has("--packages") ? ReadPackage(path, pContent, pErr) : ReadHostFile(path, pContent, pErr);
}

// The signature that comes out of ApplyDiffPackage belongs to the full package, not to the bare
// content. Checking it therefore takes a full package on disk: OUT itself with --packages, a
// temporary one without. The two paths differ in whether OUT exists before the check.
int Apply(const CommandLine &cmd) {
  // Exactly three arguments, so the indexes below are in range; the references point into cmd,
  // which outlives this call.
  if (cmd.Positional().size() != 3) return UsageError(kTool, "--apply takes OLD, DIFF and OUT", kUsage);
  const std::string &oldPath = cmd.Positional()[0];
  const std::string &diffPath = cmd.Positional()[1];
  const std::string &outPath = cmd.Positional()[2];
  bool verify = !cmd.Has("--no-verify");
  std::string err;
  Bytes oldContent, newContent;
  BYTE signature[40];
  if (!ReadContent(cmd, oldPath, &oldContent, &err)) return Fail(kTool, err);
  if (!ApplyDiffPackage(oldContent, diffPath, &newContent, signature, &err)) return Fail(kTool, err);
  if (cmd.Has("--packages")) {
    // Here the package is written to OUT first and checked there, so a failure has to delete it or
    // a package that did not check would stay behind under its final name.
    if (!WriteRebuiltPackage(outPath, newContent, signature, verify, &err)) {
      ::unlink(outPath.c_str());
      return Fail(kTool, err + "; removed");
    }
    printf("%s: full package rebuilt, %zu bytes of content%s\n", outPath.c_str(), newContent.size(),
           verify ? ", signature checked" : "");
    return 0;
  }
  // The check comes before OUT is touched, so a failure leaves an existing OUT as it was. The
  // package built here serves the check alone and is removed when rebuilt goes out of scope, also
  // on the early return. Create must run first, since Path() names the file it makes.
  if (verify) {
    TempFile rebuilt;
    if (!rebuilt.Create(&err) || !WriteRebuiltPackage(rebuilt.Path(), newContent, signature, true, &err)) {
      return Fail(kTool, err);
    }
  }
  if (!WriteHostFile(outPath, newContent.data(), newContent.size(), &err)) return Fail(kTool, err);
  printf("%s: %zu bytes of content rebuilt%s\n", outPath.c_str(), newContent.size(),
         verify ? ", signature of its full package checked" : "");
  return 0;
}

// The output is written last, once the key, both contents and the package are ready, so a failure
// in an earlier step leaves DIFF-OUT alone.
int Make(const CommandLine &cmd) {
  if (cmd.Positional().size() != 3) return UsageError(kTool, "expected OLD, NEW and DIFF-OUT", kUsage);
  // Making a package has no such check to skip, so the flag is refused instead of being silently
  // ignored.
  if (cmd.Has("--no-verify")) return UsageError(kTool, "--no-verify belongs to --apply", kUsage);
  const std::string &oldPath = cmd.Positional()[0];
  const std::string &newPath = cmd.Positional()[1];
  const std::string &outPath = cmd.Positional()[2];
  std::string err;
  DsaKey key;
  // Loaded ahead of the contents, so a bad key file is reported before the possibly large inputs
  // are read.
  if (!LoadKeyOption(cmd, &key, &err)) return Fail(kTool, err);
  Bytes oldContent, newContent, package;
  // The || stops at the first file that cannot be read, so err describes that one.
  if (!ReadContent(cmd, oldPath, &oldContent, &err) || !ReadContent(cmd, newPath, &newContent, &err)) {
    return Fail(kTool, err);
  }
  DiffPackageInfo info;
  if (!MakeDiffPackage(oldContent, newContent, key, &package, &info, &err)) return Fail(kTool, err);
  if (!WriteHostFile(outPath, package.data(), package.size(), &err)) return Fail(kTool, err);
  // The counts were gathered while the patch was encoded and are used for the report alone.
  const PatchStats &st = info.stats;
  printf("%s: difference package of %zu bytes (old %zu bytes, new %zu bytes)\n", outPath.c_str(), package.size(),
         info.oldLength, info.newLength);
  printf("  patch %zu bytes, compressed %zu: %zu literals (%zu bytes), %zu copies (%zu bytes), "
         "%zu seeks forward, %zu back\n",
         info.patchLength, info.compressedPatchLength, st.literals, st.literalBytes, st.copies, st.copyBytes,
         st.seeksForward, st.seeksBack);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return ToolMain(argc, argv, kTool, kUsage, {"--key"}, {"--apply", "--packages", "--no-verify"},
                  [](const CommandLine &cmd) {
                    // Applying checks against the public key built into the program and signs
                    // nothing, so a private key given there would have no effect. The exit code is
                    // 2 for such misuse, 1 for a failed operation and 0 for success.
                    if (cmd.Has("--apply") && cmd.Has("--key")) {
                      return UsageError(kTool, "--key belongs to making a package", kUsage);
                    }
                    return cmd.Has("--apply") ? Apply(cmd) : Make(cmd);
                  });
}
