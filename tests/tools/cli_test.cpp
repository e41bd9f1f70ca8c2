// The command-line tools: clear refusals with non-zero exits, and the demo's whole road.
#include "scratch.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

using toolkit::Bytes;

namespace {

// Makes one shell word out of any text. Single quotes switch off shell expansion, and a quote
// inside closes the string, adds an escaped quote and opens it again, so a'b becomes 'a'\''b'.
std::string Quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct RunResult {
  int exitCode = -1;  // -1 when the process ended by a signal
  std::string out, err;
};

// Runs the built tools as real processes. SetUp settles where they are before a test body starts,
// and Run relies on that folder.
class Tools : public ::testing::Test {
protected:
  void SetUp() override {
    // The build folder: TOVAK_BINARY_DIR, or the one this test program was built in
    // (<build>/tests/test_tools).
    const char *bin = getenv("TOVAK_BINARY_DIR");
    // With the error code overload a failed read_symlink gives an empty path instead of throwing,
    // and the existence check below then decides.
    std::error_code ec;
    // Two steps up from the program itself: /b/tests/test_tools gives /b. An empty
    // TOVAK_BINARY_DIR counts as unset.
    binaryDir = bin && *bin ? std::string(bin)
                            : std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
    // Skipping in SetUp keeps the test body from running, so a build without the tools reports
    // skipped tests rather than failures.
    if (!std::filesystem::exists(binaryDir + "/tools/tvsign")) GTEST_SKIP() << "no tools in " << binaryDir;
  }

  // Goes through the shell for the sake of the two redirections, which is why the tool path and
  // the arguments are quoted one by one. system() returns after the command has ended, so both
  // capture files are complete when they are read back.
  RunResult Run(const std::string &tool, const std::vector<std::string> &args) {
    std::string cmd = Quote(binaryDir + "/tools/" + tool);
    for (const std::string &a : args) cmd += " " + Quote(a);
    std::string outPath = scratch::NewPath("stdout"), errPath = scratch::NewPath("stderr");
    int status = system((cmd + " >" + Quote(outPath) + " 2>" + Quote(errPath)).c_str());
    RunResult r;
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    Bytes out = scratch::Read(outPath), err = scratch::Read(errPath);
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    return r;
  }

  std::string binaryDir;
};

// Exit code 2 stands for misuse of the command line, 1 for a proper command whose input is
// refused. A case checks the code together with a piece of the message, so that a refusal for some
// other reason does not pass.
TEST_F(Tools, BadInputIsRefusedWithAMessage) {
  std::string plain = scratch::NewPath("plain.bin");
  scratch::Write(plain, toolkit::MakeStandInProgram(20000, 1));
  std::string signedFile = scratch::NewPath("signed.bin");
  // AppendTrailer extends the buffer it is given, so it works on a copy and plain.bin stays
  // unsigned for the other cases.
  Bytes signedContent = scratch::Read(plain);
  toolkit::SignOptions options;
  std::string err;
  ASSERT_TRUE(toolkit::AppendTrailer(&signedContent, options, &scratch::TestKey(), &err)) << err;
  scratch::Write(signedFile, signedContent);
  std::string garbage = scratch::NewPath("garbage");
  scratch::Write(garbage, scratch::Text("QTXsetupDPkgFile but nothing else of a package"));
  std::string badKey = scratch::NewPath("bad.key");
  scratch::Write(badKey, scratch::Text("p = 12\nq = 34\n"));

  // A difference package whose signature does not belong to its content.
  Bytes newContent = toolkit::MakeStandInRevision(scratch::Read(plain), 2);
  Bytes diff;
  ASSERT_TRUE(toolkit::MakeDiffPackage(scratch::Read(plain), newContent, scratch::TestKey(), &diff, nullptr, &err));
  // One flipped bit. The package must still load, because the case with --packages expects the
  // complaint about the signature, not the one about an unreadable package.
  diff[30] ^= 1;
  std::string badSignatureDiff = scratch::NewPath("badsig.dpk");
  scratch::Write(badSignatureDiff, diff);
  std::string plainPackage = scratch::NewPath("plain.pkg");
  ASSERT_TRUE(toolkit::WritePackage(plainPackage, scratch::Read(plain), nullptr, &err)) << err;
  // NewPath only makes up a name; nothing is created, so this file really does not exist.
  std::string missing = scratch::NewPath("missing");
  std::string out = scratch::NewPath("out");

  struct Case {
    const char *tool;
    std::vector<std::string> args;
    int exitCode;
    const char *message;
  } cases[] = {
      {"tvsign", {}, 2, "expected exactly one FILE"},
      {"tvsign", {"--kind", "nope", plain}, 2, "unknown --kind nope"},
      {"tvsign", {"--kind", "binary", missing}, 1, "cannot open"},
      {"tvsign", {"--kind", "binary", "--key", badKey, plain, "-o", out}, 1, "lacks \"g\""},
      {"tvsign", {"--kind", "binary", signedFile}, 1, "already carries a binary DSA trailer"},
      {"tvsign", {"--kind", "text-dsa", "--prefix", ";", plain}, 2, "--prefix belongs to --kind text-md5"},
      {"tvsign", {"--verify", plain}, 1, "signature check in mode 1 failed"},
      {"tvsign", {"--verify", "--mode", "7", plain}, 2, "--mode must be"},
      {"tvpack", {plain}, 2, "expected FILE-IN and PKG-OUT"},
      {"tvpack", {"--unpack", garbage, out}, 1, "is not a readable full package"},
      {"tvpack", {"--unpack", "--verify", plainPackage, out}, 1, "signature does not check"},
      {"tvdiff", {"--bogus"}, 2, "unknown option --bogus"},
      {"tvdiff", {"--apply", plain, garbage, out}, 1, "is not a readable difference package"},
      {"tvdiff", {"--apply", signedFile, badSignatureDiff, out}, 1, "applies to content of"},
      {"tvdiff", {"--apply", "--packages", plainPackage, badSignatureDiff, out}, 1, "does not verify"},
      {"tvdiff", {"--packages", plain, plain, out}, 1, "is not a readable full package"},
      {"tvstandin", {"12X", out}, 2, "SIZE must be"},
  };
  for (const Case &c : cases) {
    // Unquoted and meant for failure messages only; Run builds the command that is executed.
    std::string line = c.tool;
    for (const std::string &a : c.args) line += " " + a;
    RunResult r = Run(c.tool, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
    // The cases share one output path, so a refused command may not leave even a partial file
    // there. A leftover from one case would show up in the following ones too.
    EXPECT_FALSE(std::filesystem::exists(out)) << line;
  }
}

TEST_F(Tools, TextSigningAndCheckingRoundTrip) {
  std::string file = scratch::NewPath("servers.def");
  scratch::Write(file, scratch::Text("[Servers]\r\n;note\r\nCount=1\r\n"));
  // No -o is given, so the file is signed in place, and the later commands work on that same path.
  RunResult r = Run("tvsign", {"--kind", "text-dsa", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Run("tvsign", {"--verify", "--mode", "2", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("text DSA block"), std::string::npos) << r.out;

  // Signed anew with an MD5 block over the lines that do not start with ";".
  r = Run("tvsign", {"--kind", "text-md5", "--prefix", ";", "--replace", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The two checks belong together: mode 3 takes the new MD5 block, and mode 2, which passed
  // before, now has to fail because the DSA block was replaced.
  EXPECT_EQ(Run("tvsign", {"--verify", "--mode", "3", "--prefix", ";", file}).exitCode, 0);
  EXPECT_EQ(Run("tvsign", {"--verify", "--mode", "2", file}).exitCode, 1);
  Bytes content = scratch::Read(file);
  // The text of the former block must be gone from the whole file, not merely followed by a newer
  // block.
  EXPECT_EQ(std::string(content.begin(), content.end()).find("QTXSignA"), std::string::npos);
}

TEST_F(Tools, DemoScriptSucceeds) {
  const char *src = getenv("TOVAK_SOURCE_DIR");
  // Unlike missing tools, a missing source folder setting fails the test instead of skipping it.
  ASSERT_TRUE(src && *src);
  std::string log = scratch::NewPath("demo.log");
  // The order of redirections matters: 2>&1 comes after the log file, so that errors land in the
  // log as well and can be printed on failure.
  std::string cmd = Quote(std::string(src) + "/scripts/demo.sh") + " " + Quote(binaryDir) + " >" + Quote(log) + " 2>&1";
  int status = system(cmd.c_str());
  Bytes output = scratch::Read(log);
  std::string text(output.begin(), output.end());
  // Exit status and closing line are both required, so a script that stops early with status 0 is
  // still noticed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(text.find("demo: OK"), std::string::npos) << text;
}

}  // namespace
