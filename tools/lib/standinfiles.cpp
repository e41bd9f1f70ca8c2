// The stand-in programs among the program files: the built stand-ins' bytes, and their later
// versions.
#include "release.h"

#include <stdio.h>

#include <string>

#ifndef TOVAK_STANDIN_DIR
#define TOVAK_STANDIN_DIR ""
#endif

namespace toolkit {

namespace {

struct StandInProgram {
  const char *pszKind;
  const char *pszFile;  // in the stand-ins' build folder
};
const StandInProgram kStandIns[] = {
    {"service", "tvsvcstandin"}, {"regsvr", "tvregsvr"}, {"com", "tvcomstandin.dll"}, {"helper", "tvhelper"}};

// Where the stand-ins lie: the build's folder, or the one a tool was told (the Windows build's
// stand-ins, built as Windows programs).
std::string &StandInFolder() {
  static std::string s_folder = TOVAK_STANDIN_DIR;
  return s_folder;
}

const StandInProgram *FindKind(const std::string &kind) {
  for (const StandInProgram &s : kStandIns)
    if (kind == s.pszKind) return &s;
  return nullptr;
}

bool ReadProgram(const std::string &path, Bytes *pOut) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  pOut->clear();
  BYTE buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) pOut->insert(pOut->end(), buf, buf + n);
  bool bOk = !ferror(f);
  fclose(f);
  return bOk && !pOut->empty();
}

}  // namespace

bool IsStandInKind(const std::string &kind) { return FindKind(kind) != nullptr; }

void SetStandInFolder(const std::string &folder) { StandInFolder() = folder; }

bool StandInContent(const Manifest &m, size_t file, uint32_t packageVersion, Bytes *pOut, std::string *pErr) {
  const ManifestFile &f = m.files[file];
  const StandInProgram *p = FindKind(f.standin);
  if (!p) {
    *pErr = f.name + " is no stand-in program";
    return false;
  }
  std::string path = StandInFolder() + "/" + p->pszFile;
  // A Windows build's programs carry their ".exe".
  if (!ReadProgram(path, pOut) && !ReadProgram(path + ".exe", pOut)) {
    *pErr = "cannot read the stand-in program " + path + " (build the stand-ins first)";
    return false;
  }
  // Bytes after the program do not disturb it: a later version carries a line naming it.
  uint32_t builtin = m.packages[f.package].builtinVersion;
  if (packageVersion != builtin) {
    std::string trailer = "\n#tovak! stand-in " + f.name + " of package version " + std::to_string(packageVersion) + "\n";
    pOut->insert(pOut->end(), trailer.begin(), trailer.end());
  }
  return true;
}

}  // namespace toolkit
