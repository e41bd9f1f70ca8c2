// tvrelease: makes a complete signed release of the product from the manifest.
#include "release.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>

using namespace toolkit;

namespace {

const char kTool[] = "tvrelease";
const char kUsage[] =
    "usage: tvrelease --out DIR --version V [--previous DIR | --from-version V0]\n"
    "                 [--server-url URL[,URL...]] [--mirror-url URL[,URL...]] [--stats-url URL]\n"
    "                 [--forbid BUILD[,BUILD...]] [--setup-program FILE] [--instlink FILE]\n"
    "                 [--add-files FILE[,FILE...]] [--time SECONDS] [--manifest FILE] [--key KEYFILE]\n"
    "                 [--sfx DIR [--admin-ini FILE]] [--standins DIR]\n"
    "\n"
    "Makes release V of the product in DIR (a new or empty folder) as the update servers serve\n"
    "it and a self-extracting folder holds it: the full package of every package, the part\n"
    "files, the product information file prod-wq_lum.rzk, the server lists servers.def and\n"
    "servers_mirror.def, the additional-files list addfiles_wq_lum.def with its files in\n"
    "admin/, and the .stamp companions of the information files.  All are signed with the key\n"
    "(default: the project's test key).\n"
    "\n"
    "Versions are decimal, or hexadecimal with 0x.  V is the version of the four parts; a\n"
    "package's version is its built-in version moved by V minus the manifest's build (never\n"
    "below 0), so release 342 (0x156) holds exactly the files the setup program's tables\n"
    "describe.  Difference packages lead each package from older versions to its newest:\n"
    "--previous continues the chains of a previous release's folder, --from-version makes the\n"
    "steps from release V0 on.  Without either there are none.\n"
    "\n"
    "--server-url and --mirror-url give the base addresses the server lists name (the mirror\n"
    "list names the main list's servers when not given); --forbid lists setup builds that must\n"
    "not be used; --setup-program and --instlink take the setup program and the setup-interface\n"
    "library in place of stand-ins; --add-files the administrator's files; --time the\n"
    "modification time of the information files (default: the manifest's time plus a day per\n"
    "version past the build).\n"
    "\n"
    "--sfx also makes the release's self-extracting folder in DIR (new or empty): its files\n"
    "without the difference packages, the setup program (--setup-program, required) as\n"
    "setup.exe and, with --admin-ini, the administrator's admin.ini.  A self-extracting\n"
    "installer unpacks that folder and runs \"setup.exe /sfx /sfxstorage <folder>\".\n"
    "\n"
    "--standins takes the stand-ins of the product's programs from DIR in place of the build's\n"
    "(those of a Windows build, for a setup program whose tables tvtables made from DIR).\n";

// Also reads build numbers and times, so these share its range of 0 to 0xFFFFFFFE. *pValue is set
// only on success.
bool ParseVersion(const std::string &text, uint32_t *pValue) {
  // strtoull would accept a sign and turn "-1" into a huge number, so signs are refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char *end = nullptr;
  // Base 0 lets the prefix choose the base: "342" and "0x156" give the same value.
  unsigned long long v = strtoull(text.c_str(), &end, 0);
  // Text left after the number fails: "12x" stops at the x, as does a bare "0x", of which only the
  // 0 is read. A number too large for 64 bits comes back as the largest value and fails the range
  // test.
  if (*end != '\0' || v >= 0xFFFFFFFFull) return false;
  *pValue = uint32_t(v);
  return true;
}

// Empty items are dropped, so "a,,b," gives a and b, and an option that was not given gives an
// empty list. Spaces are kept as part of an item.
std::vector<std::string> List(const std::string &text) {
  std::vector<std::string> items;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

int Run(const CommandLine &cmd) {
  if (!cmd.Positional().empty()) return UsageError(kTool, "unexpected arguments", kUsage);
  if (!cmd.Has("--out") || cmd.Value("--out").empty()) return UsageError(kTool, "--out is required", kUsage);
  if (!cmd.Has("--version")) return UsageError(kTool, "--version is required", kUsage);
  if (cmd.Has("--previous") && cmd.Has("--from-version"))
    return UsageError(kTool, "give --previous or --from-version, not both", kUsage);

  ReleaseOptions opt;
  opt.outDir = cmd.Value("--out");
  if (cmd.Has("--standins")) SetStandInFolder(cmd.Value("--standins"));
  if (!ParseVersion(cmd.Value("--version"), &opt.version))
    return UsageError(kTool, "--version takes a number below 0xffffffff", kUsage);
  if (cmd.Has("--from-version")) {
    opt.hasFromVersion = true;
    if (!ParseVersion(cmd.Value("--from-version"), &opt.fromVersion))
      return UsageError(kTool, "--from-version takes a number", kUsage);
  }
  opt.previousDir = cmd.Value("--previous");
  opt.serverUrls = List(cmd.Value("--server-url"));
  opt.mirrorUrls = List(cmd.Value("--mirror-url"));
  opt.statsUrl = cmd.Value("--stats-url");
  for (const std::string &b : List(cmd.Value("--forbid"))) {
    uint32_t build;
    if (!ParseVersion(b, &build)) return UsageError(kTool, "--forbid takes builds as numbers", kUsage);
    opt.forbiddenBuilds.push_back(build);
  }
  opt.setupProgramFile = cmd.Value("--setup-program");
  opt.instlinkFile = cmd.Value("--instlink");
  opt.additionalFiles = List(cmd.Value("--add-files"));
  opt.sfxDir = cmd.Value("--sfx");
  opt.adminIniFile = cmd.Value("--admin-ini");
  if (!opt.adminIniFile.empty() && opt.sfxDir.empty()) return UsageError(kTool, "--admin-ini goes with --sfx", kUsage);
  if (!opt.sfxDir.empty() && opt.setupProgramFile.empty())
    return UsageError(kTool, "--sfx needs --setup-program", kUsage);
  if (cmd.Has("--time")) {
    opt.hasTime = true;
    if (!ParseVersion(cmd.Value("--time"), &opt.time) || opt.time == 0)
      return UsageError(kTool, "--time takes seconds since 1970", kUsage);
  }
  std::vector<std::string> urls = opt.serverUrls;
  urls.insert(urls.end(), opt.mirrorUrls.begin(), opt.mirrorUrls.end());
  urls.push_back(opt.statsUrl);
  for (const std::string &url : urls) {
    if (url.find_first_of("\r\n") != std::string::npos) return UsageError(kTool, "a URL is one line", kUsage);
  }

  std::string err;
  Manifest m;
  if (!LoadManifest(cmd.Value("--manifest", DefaultManifestFile()), &m, &err)) return Fail(kTool, err);
  DsaKey key;
  if (!LoadKeyOption(cmd, &key, &err)) return Fail(kTool, err);
  ReleaseReport report;
  if (!BuildRelease(m, opt, key, &report, &err)) return Fail(kTool, err);
  if (!opt.sfxDir.empty() && !MakeSfxFolder(opt, report, &err)) return Fail(kTool, err);
  printf("%s: release %x, %zu files (%zu full packages, %zu difference packages)\n", opt.outDir.c_str(), opt.version,
         report.files.size(), report.fullPackages, report.diffPackages);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return ToolMain(argc, argv, kTool, kUsage,
                  {"--out", "--version", "--previous", "--from-version", "--server-url", "--mirror-url", "--stats-url",
                   "--forbid", "--setup-program", "--instlink", "--add-files", "--time", "--manifest", "--key",
                   "--sfx", "--admin-ini", "--standins"},
                  {}, Run);
}
