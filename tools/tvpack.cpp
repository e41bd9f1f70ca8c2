// tvpack: writes a full package of a file's content, or unpacks one.
#include "toolkit.h"

#include <signature.h>

#include <stdio.h>

#include <filesystem>

using namespace toolkit;

namespace {

const char kTool[] = "tvpack";
const char kUsage[] =
    "usage: tvpack FILE-IN PKG-OUT [--sign] [--key KEYFILE]\n"
    "       tvpack --unpack PKG OUT [--verify]\n"
    "\n"
    "Writes the full package (\"QTXsetupFPkgFile\", lengths, zlib level 9 body) of FILE-IN;\n"
    "--sign appends the binary DSA trailer over the package (the key defaults to the\n"
    "project's test key).  --unpack writes the content of a full package to OUT; --verify\n"
    "first requires its DSA signature to check against this build's public key.\n";

int Unpack(const CommandLine &cmd) {
  if (cmd.Positional().size() != 2) return UsageError(kTool, "--unpack takes PKG and OUT", kUsage);
  const std::string &pkg = cmd.Positional()[0];
  const std::string &out = cmd.Positional()[1];
  // The check reads the package file itself and runs before anything is unpacked, so a failure
  // leaves OUT unwritten. Without --verify the signature is not looked at, and unsigned packages
  // unpack too. The Z: form of the path is for this call alone; ReadPackage takes the host path.
  if (cmd.Has("--verify") && !VerifyFileSignature(LayerPath(pkg).c_str(), SIGMODE_DSA, nullptr)) {
    return Fail(kTool, pkg + ": the package's DSA signature does not check");
  }
  std::string err;
  Bytes content;
  if (!ReadPackage(pkg, &content, &err)) return Fail(kTool, err);
  if (!WriteHostFile(out, content.data(), content.size(), &err)) return Fail(kTool, err);
  printf("%s: %zu bytes unpacked from %s\n", out.c_str(), content.size(), pkg.c_str());
  return 0;
}

// The key is loaded before the input is read, and the package is written only when both succeeded.
int Pack(const CommandLine &cmd) {
  if (cmd.Positional().size() != 2) return UsageError(kTool, "expected FILE-IN and PKG-OUT", kUsage);
  if (cmd.Has("--key") && !cmd.Has("--sign")) return UsageError(kTool, "--key belongs to --sign", kUsage);
  const std::string &in = cmd.Positional()[0];
  const std::string &pkg = cmd.Positional()[1];
  std::string err;
  DsaKey key;
  // Without --sign the key stays unloaded, which is harmless because WritePackage then gets a null
  // pointer and adds no trailer.
  if (cmd.Has("--sign") && !LoadKeyOption(cmd, &key, &err)) return Fail(kTool, err);
  Bytes content;
  if (!ReadHostFile(in, &content, &err)) return Fail(kTool, err);
  if (!WritePackage(pkg, content, cmd.Has("--sign") ? &key : nullptr, &err)) return Fail(kTool, err);
  std::error_code ec;
  // Measured on disk after writing, so the figure includes the trailer of a signed package. The
  // error_code form does not throw, so trouble in getting the size does not turn a finished
  // package into a failure.
  uintmax_t size = std::filesystem::file_size(pkg, ec);
  printf("%s: full package of %zu bytes of content, %ju bytes%s\n", pkg.c_str(), content.size(), size,
         cmd.Has("--sign") ? ", signed" : "");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return ToolMain(argc, argv, kTool, kUsage, {"--key"}, {"--sign", "--unpack", "--verify"},
                  [](const CommandLine &cmd) {
                    // Packing would ignore --verify, so it is refused here, before either function
                    // runs; --key without --sign is left for Pack to refuse.
                    if (cmd.Has("--verify") && !cmd.Has("--unpack")) {
                      return UsageError(kTool, "--verify belongs to --unpack", kUsage);
                    }
                    return cmd.Has("--unpack") ? Unpack(cmd) : Pack(cmd);
                  });
}
