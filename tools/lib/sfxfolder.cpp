// The self-extracting folder of a release: what a self-extracting installer unpacks before it
// starts the setup program with "/sfx /sfxstorage <folder>".
#include "release.h"

#include <filesystem>
#include <system_error>

namespace toolkit {

namespace {

// "<name>-<newer>-<older>.rzk": the only files of a release with two dashes after the name
// (part files and the product information file have names of their own).
bool IsDifferencePackage(const std::string &name) {
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".rzk") != 0) return false;
  if (name.compare(0, 5, "part-") == 0 || name.compare(0, 5, "prod-") == 0) return false;
  size_t first = name.find('-');
  return first != std::string::npos && name.find('-', first + 1) != std::string::npos;
}

bool CopyKeepingTime(const std::filesystem::path &from, const std::filesystem::path &to, std::string *pErr) {
  std::error_code ec;
  std::filesystem::create_directories(to.parent_path(), ec);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::last_write_time(to, std::filesystem::last_write_time(from, ec), ec);
  if (ec) *pErr = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

bool MakeSfxFolder(const ReleaseOptions &opt, const ReleaseReport &report, std::string *pErr) {
  if (opt.setupProgramFile.empty()) {
    *pErr = "a self-extracting folder needs the setup program (--setup-program)";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(opt.sfxDir, ec);
  if (!std::filesystem::is_empty(opt.sfxDir, ec) || ec) {
    *pErr = "the self-extracting folder " + opt.sfxDir + " must be new or empty";
    return false;
  }
  for (const std::string &name : report.files) {
    if (IsDifferencePackage(name)) continue;
    if (!CopyKeepingTime(std::filesystem::path(opt.outDir) / name, std::filesystem::path(opt.sfxDir) / name, pErr))
      return false;
  }
  std::filesystem::path sfx(opt.sfxDir);
  if (!CopyKeepingTime(opt.setupProgramFile, sfx / "setup.exe", pErr)) return false;
  std::filesystem::permissions(sfx / "setup.exe", std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                                       std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  if (!opt.adminIniFile.empty() && !CopyKeepingTime(opt.adminIniFile, sfx / "admin.ini", pErr)) return false;
  return true;
}

}  // namespace toolkit
