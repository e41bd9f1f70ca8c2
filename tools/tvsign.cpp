// tvsign: signs a file with one of the three signature trailers, or checks a signed file.
#include "toolkit.h"

#include <signature.h>

#include <stdio.h>

using namespace toolkit;

namespace {

const char kTool[] = "tvsign";
const char kUsage[] =
    "usage: tvsign --kind binary|text-dsa|text-md5 [--prefix P] [--no-line-end] [--replace]\n"
    "              [--key KEYFILE] FILE [-o OUT]\n"
    "       tvsign --verify [--mode 0|1|2|3] [--prefix P] FILE\n"
    "\n"
    "Signs FILE (in place, or into OUT):\n"
    "  binary    appends the DSA signature of the file's MD5 and \"QTXSignd\"\n"
    "  text-dsa  appends the block \"QTXSignA\" + 80 hex digits + \"QTXSignA\", signing the\n"
    "            MD5 of the text's printable bytes\n"
    "  text-md5  appends the block \"QTX_MD5a\" + 32 hex digits + \"QTX_MD5a\"; lines that start\n"
    "            with the --prefix text are left out of the digest\n"
    "A text block goes on a line of its own and is followed by a line end (not with\n"
    "--no-line-end).  A file that already carries a trailer is refused unless --replace is\n"
    "given, which cuts the old trailer off first.  The key defaults to the project's test key.\n"
    "\n"
    "--verify checks FILE as the system does, in mode 1 (any kind) unless --mode says\n"
    "otherwise (2: DSA kinds only, 3: MD5 block only), and prints the trailer found.\n";

// Serves the report of Verify and the messages of Sign; the default branch keeps a value outside
// the three kinds printable, such as the -1 that both callers start from.
const char *KindName(int kind) {
  switch (kind) {
    case SIGKIND_TEXT_DSA: return "text DSA block";
    case SIGKIND_BINARY_DSA: return "binary DSA trailer";
    case SIGKIND_TEXT_MD5: return "text MD5 block";
    default: return "unknown trailer";
  }
}

// Reads the trailer and runs the check as two separate calls, so the trailer line is printed even
// when the check fails. The exit status depends on the check alone.
int Verify(const CommandLine &cmd) {
  if (cmd.Positional().size() != 1) return UsageError(kTool, "--verify takes one FILE", kUsage);
  const std::string &file = cmd.Positional()[0];
  std::string modeText = cmd.Value("--mode", "1");
  // The length test comes first, so an empty value or "12" is refused before its first character
  // is looked at. The one digit left becomes a number by subtracting '0': "2" gives 2.
  if (modeText.size() != 1 || modeText[0] < '0' || modeText[0] > '3') {
    return UsageError(kTool, "--mode must be 0, 1, 2 or 3", kUsage);
  }
  int mode = modeText[0] - '0';
  std::string layerPath = LayerPath(file);
  int kind = -1;
  DWORD signedLen = 0;
  bool hasTrailer = ReadSignature(layerPath.c_str(), nullptr, &kind, &signedLen);
  std::string prefix = cmd.Value("--prefix");
  // A null pointer means that no --prefix was given, which keeps that case apart from a prefix
  // given as an empty text.
  bool ok = VerifyFileSignature(layerPath.c_str(), mode, cmd.Has("--prefix") ? prefix.c_str() : nullptr);
  if (hasTrailer) {
    printf("%s: %s, signed length %lu\n", file.c_str(), KindName(kind), (unsigned long)signedLen);
  } else {
    printf("%s: no signature trailer\n", file.c_str());
  }
  if (!ok) return Fail(kTool, file + ": signature check in mode " + modeText + " failed");
  printf("%s: signature check in mode %d passed\n", file.c_str(), mode);
  return 0;
}

// Builds the signed content in memory and writes it as the last step, so a bad option, an old
// trailer, a missing key or a failed signature ends the run before any file is changed.
int Sign(const CommandLine &cmd) {
  if (cmd.Positional().size() != 1) return UsageError(kTool, "expected exactly one FILE", kUsage);
  SignOptions options;
  std::string kind = cmd.Value("--kind");
  if (kind == "binary") options.kind = TRAILER_BINARY;
  else if (kind == "text-dsa") options.kind = TRAILER_TEXT_DSA;
  else if (kind == "text-md5") options.kind = TRAILER_TEXT_MD5;
  else if (kind.empty()) return UsageError(kTool, "--kind is required", kUsage);
  else return UsageError(kTool, "unknown --kind " + kind, kUsage);
  if (cmd.Has("--prefix")) {
    if (options.kind != TRAILER_TEXT_MD5) return UsageError(kTool, "--prefix belongs to --kind text-md5", kUsage);
    options.bHasPrefix = true;
    options.prefix = cmd.Value("--prefix");
  }
  options.bLineEndAfter = !cmd.Has("--no-line-end");

  const std::string &file = cmd.Positional()[0];
  // Without -o the output is FILE itself. That works because the whole content is read before the
  // write starts.
  std::string out = cmd.Value("-o", file);
  std::string err;
  Bytes content;
  if (!ReadHostFile(file, &content, &err)) return Fail(kTool, err);
  DWORD signedLen = 0;
  int oldKind = -1;
  if (ReadSignature(LayerPath(file).c_str(), nullptr, &oldKind, &signedLen)) {
    if (!cmd.Has("--replace")) {
      return Fail(kTool, file + " already carries a " + KindName(oldKind) + "; give --replace to sign it anew");
    }
    // The signed length is the part in front of the old trailer: with 1000, bytes 0 to 999 stay
    // and the new trailer is appended to them. Without this cut the new signature would cover the
    // old trailer too.
    content.resize(signedLen);
  }
  DsaKey key;
  // An MD5 block needs no key, so for that kind the key options are not read and AppendTrailer
  // gets a key that nothing was loaded into.
  if (options.kind != TRAILER_TEXT_MD5 && !LoadKeyOption(cmd, &key, &err)) return Fail(kTool, err);
  if (!AppendTrailer(&content, options, &key, &err)) return Fail(kTool, err);
  // The file mode is asked of FILE, not of OUT, so a signed copy takes over the permissions of its
  // source.
  if (!WriteHostFile(out, content.data(), content.size(), &err, HostFileMode(file, 0644))) return Fail(kTool, err);
  // The TRAILER_ values choose what to write and the SIGKIND_ values name what was read; KindName
  // knows just the latter, hence the mapping.
  printf("%s: signed with a %s (%zu bytes)\n", out.c_str(),
         KindName(options.kind == TRAILER_BINARY ? SIGKIND_BINARY_DSA
                  : options.kind == TRAILER_TEXT_DSA ? SIGKIND_TEXT_DSA : SIGKIND_TEXT_MD5),
         content.size());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // The first list holds the options that take a value, the second the plain flags. --verify alone
  // picks the path, and Verify does not look at the signing options.
  return ToolMain(argc, argv, kTool, kUsage, {"--kind", "--prefix", "--key", "-o", "--mode"},
                  {"--verify", "--replace", "--no-line-end"},
                  [](const CommandLine &cmd) { return cmd.Has("--verify") ? Verify(cmd) : Sign(cmd); });
}
