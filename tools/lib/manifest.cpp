// The product manifest: reading, checking and the lists derived from it.
#include "release.h"

#include <stdlib.h>
#include <strings.h>

#include <fstream>
#include <set>
#include <sstream>

namespace toolkit {

// Turns the line-based text of a manifest into components, packages and files, and derives index
// lists from them. Reader handles one line at a time and the order of lines matters: a file joins
// the latest package and names a component already declared. References between components stay
// names until Finish, when every component is known; Finish then checks the whole and builds the
// flat lists. A name's position in kPartTypeNames is the number of its part type throughout.
const char *const kPartTypeNames[4] = {"program", "rzb", "news", "setup"};

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char &c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

// A whole number (decimal, or hexadecimal with 0x) of at most 32 bits.
bool ParseU32(const std::string &text, uint32_t *pValue) {
  // strtoull accepts a sign and would turn "-1" into a huge value, so signs are refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char *end = nullptr;
  unsigned long long v = strtoull(text.c_str(), &end, 0);
  // Text left after the number is an error. A value too big even for strtoull comes back as its
  // maximum and fails the range check as well.
  if (*end != '\0' || v > 0xFFFFFFFFull) return false;
  *pValue = uint32_t(v);
  return true;
}

// Empty text gives no items, while "a,,b" gives an empty one in the middle, which Resolve refuses
// because no component has an empty name.
std::vector<std::string> SplitList(const std::string &text) {
  std::vector<std::string> items;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) items.push_back(item);
  return items;
}

// A name that can be part of a file name and of "<name>-<version>".
bool IsPlainName(const std::string &name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

class Reader {
public:
  Reader(const std::string &path, Manifest *pManifest) : m_path(path), m(*pManifest) {}

  bool Read(std::string *pErr) {
    std::ifstream in(m_path);
    if (!in) return Fail(pErr, 0, "cannot be read");
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
      ++lineNo;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      std::istringstream ss(text);
      std::vector<std::string> words;
      std::string w;
      while (ss >> w) words.push_back(w);
      // "#" starts a comment only at the first word; further on it is ordinary text. Fields are
      // split at white space, so none can contain a space.
      if (words.empty() || words[0][0] == '#') continue;
      if (!Line(words, lineNo, pErr)) return false;
    }
    return Finish(pErr);
  }

private:
  bool Fail(std::string *pErr, int line, const std::string &what) {
    *pErr = m_path + (line ? ":" + std::to_string(line) : std::string()) + ": " + what;
    return false;
  }

  bool Line(const std::vector<std::string> &w, int line, std::string *pErr) {
    const std::string &kw = w[0];
    if (kw == "build" || kw == "time") {
      uint32_t v;
      if (w.size() != 2 || !ParseU32(w[1], &v)) return Fail(pErr, line, kw + " takes one number");
      (kw == "build" ? m.build : m.time) = v;
      (kw == "build" ? m_hasBuild : m_hasTime) = true;
      return true;
    }
    if (kw == "part") {
      if (w.size() != 3) return Fail(pErr, line, "part takes a type and a name");
      int type = -1;
      for (int i = 0; i < 4; ++i) {
        if (w[1] == kPartTypeNames[i]) type = i;
      }
      if (type < 0) return Fail(pErr, line, "unknown part type \"" + w[1] + "\"");
      if (!IsPlainName(w[2])) return Fail(pErr, line, "a part name takes letters, digits and \"_\" only");
      // A second line for the same type replaces the name.
      m.partNames[type] = w[2];
      return true;
    }
    if (kw == "component") return Component(w, line, pErr);
    if (kw == "package") return Package(w, line, pErr);
    if (kw == "file") return File(w, line, pErr);
    return Fail(pErr, line, "unknown line \"" + kw + "\"");
  }

  bool Component(const std::vector<std::string> &w, int line, std::string *pErr) {
    if (w.size() < 6) return Fail(pErr, line, "component takes a name, types, systems, editions and a language");
    ManifestComponent c;
    c.name = w[1];
    c.line = line;
    if (!IsPlainName(c.name)) return Fail(pErr, line, "bad component name \"" + c.name + "\"");
    if (w[2] != "-") {
      for (char t : w[2]) {
        // Each letter adds its bit: "TC" gives 0x4 | 0x10 = 0x14. A "-" adds none.
        uint32_t bit = t == 'T' ? 0x4 : t == 'M' ? 0x8 : t == 'C' ? 0x10 : 0;
        if (!bit) return Fail(pErr, line, "install types are the letters T, M and C, or -");
        c.flags |= bit;
      }
    }
    // "all" holds the bits of 9x and nt and also 0x40000; "both" further down is exactly the two
    // edition bits together. "TM all server" gives 0xC | 0x70000 | 0x1000000 = 0x107000C.
    if (w[3] == "all") c.flags |= 0x70000;
    else if (w[3] == "9x") c.flags |= 0x10000;
    else if (w[3] == "nt") c.flags |= 0x20000;
    else return Fail(pErr, line, "systems are all, 9x or nt");
    if (w[4] == "both") c.flags |= 0x1800000;
    else if (w[4] == "workstation") c.flags |= 0x800000;
    else if (w[4] == "server") c.flags |= 0x1000000;
    else return Fail(pErr, line, "editions are both, workstation or server");
    uint32_t lang;
    if (!ParseU32(w[5], &lang) || lang > 0xFFFF) return Fail(pErr, line, "bad language \"" + w[5] + "\"");
    c.language = uint16_t(lang);
    // Kept as names for now, since a component may refer to one that is declared further down.
    std::vector<std::string> req, dep;
    for (size_t i = 6; i < w.size(); ++i) {
      if (w[i].compare(0, 9, "requires=") == 0) req = SplitList(w[i].substr(9));
      else if (w[i].compare(0, 11, "dependents=") == 0) dep = SplitList(w[i].substr(11));
      else return Fail(pErr, line, "unknown component setting \"" + w[i] + "\"");
    }
    if (m.FindComponent(c.name) >= 0) return Fail(pErr, line, "component " + c.name + " given twice");
    // These three lists grow together and only after all checks, so entry i of the name lists
    // belongs to component i. Finish relies on that.
    m_required.push_back(req);
    m_dependents.push_back(dep);
    m.components.push_back(c);
    return true;
  }

  bool Package(const std::vector<std::string> &w, int line, std::string *pErr) {
    if (w.size() != 4 && w.size() != 5) return Fail(pErr, line, "package takes a name, a version, a part and a content");
    ManifestPackage p;
    p.name = w[1];
    p.line = line;
    if (!IsPlainName(p.name)) return Fail(pErr, line, "bad package name \"" + p.name + "\"");
    if (m.FindPackage(p.name) >= 0) return Fail(pErr, line, "package " + p.name + " given twice");
    if (!ParseU32(w[2], &p.builtinVersion)) return Fail(pErr, line, "bad version \"" + w[2] + "\"");
    p.part = -1;
    for (int i = 0; i < 4; ++i) {
      if (w[3] == kPartTypeNames[i]) p.part = i;
    }
    if (p.part < 0) return Fail(pErr, line, "unknown part \"" + w[3] + "\"");
    if (w.size() == 5) {
      const std::string &s = w[4];
      size_t colon = s.find(':');
      // For "content=rzb:4M" the colon is at 11, so the kind is the 3 characters from 8, "rzb",
      // and the size text "4M" gives 4194304.
      if (s.compare(0, 8, "content=") != 0 || colon == std::string::npos)
        return Fail(pErr, line, "the content is content=KIND:SIZE");
      std::string kind = s.substr(8, colon - 8);
      p.kind = kind == "program" ? CONTENT_PROGRAM
               : kind == "rzb"   ? CONTENT_RZB
               : kind == "rzbm"  ? CONTENT_RZBM
               : kind == "news"  ? CONTENT_NEWS
                                 : CONTENT_FILES;
      // CONTENT_FILES marks an unknown word here; packages made of files are written without a
      // content setting.
      if (p.kind == CONTENT_FILES) return Fail(pErr, line, "content kinds are program, rzb, rzbm and news");
      if (!ParseSize(s.substr(colon + 1), &p.contentSize) || p.contentSize == 0 || p.contentSize > 0x7FFFFFFF)
        return Fail(pErr, line, "bad content size \"" + s.substr(colon + 1) + "\"");
    }
    // Files are added to the last package only, so a package's files form one unbroken run that
    // starts here and is filesCount long.
    p.filesFirst = m.files.size();
    m.packages.push_back(p);
    return true;
  }

  bool File(const std::vector<std::string> &w, int line, std::string *pErr) {
    if (w.size() != 7 && w.size() != 8)
      return Fail(pErr, line, "file takes a component, folder, name, size, version, flags and a stand-in");
    if (m.packages.empty()) return Fail(pErr, line, "a file before any package");
    ManifestPackage &pkg = m.packages.back();
    if (pkg.kind != CONTENT_FILES) return Fail(pErr, line, "package " + pkg.name + " has a content of its own");
    ManifestFile f;
    f.line = line;
    f.component = m.FindComponent(w[1]);
    if (f.component < 0) return Fail(pErr, line, "unknown component \"" + w[1] + "\"");
    f.folder = w[2];
    f.name = w[3];
    if (f.folder.size() < 2 || f.folder.back() != '\\') return Fail(pErr, line, "a folder ends with a backslash");
    if (f.name.empty() || f.name.back() == '\\' || f.name[0] == '\\' || f.name.find("..") != std::string::npos)
      return Fail(pErr, line, "bad file name \"" + f.name + "\"");
    if (!ParseSize(w[4], &f.size) || f.size > 0x7FFFFFFF) return Fail(pErr, line, "bad size \"" + w[4] + "\"");
    if (w[5] != "-" && !ParseFileVersion(w[5], &f.versionHigh, &f.versionLow))
      return Fail(pErr, line, "a version is a.b.c.d or -");
    if (!ParseU32(w[6], &f.flags) || (f.flags & ~0x3Fu)) return Fail(pErr, line, "bad flags \"" + w[6] + "\"");
    if (w.size() == 8) {
      if (w[7].compare(0, 8, "standin=") != 0 || !IsStandInKind(w[7].substr(8)))
        return Fail(pErr, line, "bad stand-in \"" + w[7] + "\"");
      f.standin = w[7].substr(8);
    }
    std::string key = Lower(f.folder + f.name);
    if (!m_paths.insert(key).second) return Fail(pErr, line, f.folder + f.name + " given twice");
    f.package = m.packages.size() - 1;
    f.time = m.time;
    m.files.push_back(f);
    ++pkg.filesCount;
    return true;
  }

  // Appends the indexes in the order of the names; a name listed twice appears twice.
  bool Resolve(const std::vector<std::string> &names, int line, std::vector<int> *pOut, std::string *pErr) {
    for (const std::string &n : names) {
      int i = m.FindComponent(n);
      if (i < 0) return Fail(pErr, line, "unknown component \"" + n + "\"");
      pOut->push_back(i);
    }
    return true;
  }

  // The steps build on each other: names become indexes first, and the flat lists are made from
  // those indexes.
  bool Finish(std::string *pErr) {
    if (!m_hasBuild || !m_hasTime) return Fail(pErr, 0, "build and time are required");
    for (int i = 0; i < 4; ++i) {
      if (m.partNames[i].empty()) return Fail(pErr, 0, std::string("no part ") + kPartTypeNames[i]);
    }
    // The lists below store indexes in 16 bits. With at most 0xFFFF rows the highest index is
    // 0xFFFE, so none is cut short.
    if (m.files.size() > 0xFFFF || m.components.size() > 0xFFFF) return Fail(pErr, 0, "too many rows");
    for (size_t i = 0; i < m.components.size(); ++i) {
      ManifestComponent &c = m.components[i];
      if (!Resolve(m_required[i], c.line, &c.required, pErr) || !Resolve(m_dependents[i], c.line, &c.dependents, pErr))
        return false;
    }
    // The fixed content kinds need their packages.
    for (size_t i = 0; i < m.packages.size(); ++i) {
      const ManifestPackage &p = m.packages[i];
      int rzb = m.FindPackage("rzb");
      // The package must be named rzb, hold CONTENT_RZB and stand earlier in the manifest. An
      // increment that is itself named rzb fails on the kind.
      if (p.kind == CONTENT_RZBM && (rzb < 0 || size_t(rzb) > i || m.packages[rzb].kind != CONTENT_RZB))
        return Fail(pErr, p.line, "an increment needs the database package rzb before it");
      if (p.kind == CONTENT_FILES && p.filesCount == 0) return Fail(pErr, p.line, "package " + p.name + " is empty");
    }
    // The component file list: each component's files in file order; every component's files
    // lie in one package.
    for (size_t c = 0; c < m.components.size(); ++c) {
      ManifestComponent &comp = m.components[c];
      // Files of components 0, 1, 0, 1 give the list 0, 2, 1, 3: component 0 starts at 0 and
      // component 1 at 2, each with two entries.
      comp.filesFirst = m.componentFiles.size();
      size_t package = SIZE_MAX;
      for (size_t f = 0; f < m.files.size(); ++f) {
        if (m.files[f].component != int(c)) continue;
        // SIZE_MAX means that no file of this component has been met yet.
        if (package != SIZE_MAX && m.files[f].package != package)
          return Fail(pErr, m.files[f].line, "component " + comp.name + " has files in two packages");
        package = m.files[f].package;
        m.componentFiles.push_back(uint16_t(f));
      }
      comp.filesCount = m.componentFiles.size() - comp.filesFirst;
      // Only the start is stored; a run ends where the next component's begins, or at the end of
      // the list for the last one. Components with 2, 0 and 1 requirements get the starts 0, 2, 2.
      m.requiredFirst.push_back(m.requiredList.size());
      for (int r : comp.required) m.requiredList.push_back(uint16_t(r));
      m.dependentFirst.push_back(m.dependentList.size());
      for (int d : comp.dependents) m.dependentList.push_back(uint16_t(d));
    }
    // A part's packages follow one another.
    for (int part = 0; part < 4; ++part) {
      // The values are not used here; only whether the call succeeds matters.
      size_t first, count;
      if (!m.PartPackages(part, &first, &count))
        return Fail(pErr, 0, std::string("the packages of part ") + kPartTypeNames[part] + " do not follow one another");
    }
    return true;
  }

  std::string m_path;
  Manifest &m;
  bool m_hasBuild = false, m_hasTime = false;
  // The names as written, indexed like the components.
  std::vector<std::vector<std::string>> m_required, m_dependents;
  // Lower-case folder and name of each file so far, to find duplicates.
  std::set<std::string> m_paths;
};

}  // namespace

// Compares exactly, unlike FindPackage, which ignores case. Both return -1 if there is no match.
int Manifest::FindComponent(const std::string &name) const {
  for (size_t i = 0; i < components.size(); ++i) {
    if (components[i].name == name) return int(i);
  }
  return -1;
}

int Manifest::FindPackage(const std::string &name) const {
  for (size_t i = 0; i < packages.size(); ++i) {
    if (strcasecmp(packages[i].name.c_str(), name.c_str()) == 0) return int(i);
  }
  return -1;
}

// Packages of parts 0, 1, 0 fail for part 0: at index 2, first + count is 0 + 1, not 2. A part
// without packages succeeds with 0 and 0. On failure the outputs are left alone.
bool Manifest::PartPackages(int part, size_t *pFirst, size_t *pCount) const {
  size_t first = SIZE_MAX, count = 0;
  for (size_t i = 0; i < packages.size(); ++i) {
    if (packages[i].part != part) continue;
    if (first == SIZE_MAX) first = i;
    else if (first + count != i) return false;
    ++count;
  }
  *pFirst = first == SIZE_MAX ? 0 : first;
  *pCount = count;
  return true;
}

// A path set at build time wins; the other one is relative to the current folder.
std::string DefaultManifestFile() {
#ifdef TOVAK_MANIFEST_FILE
  return TOVAK_MANIFEST_FILE;
#else
  return "tools/manifest/program-files.txt";
#endif
}

// Packs four 16-bit numbers into two words: "5.0.2195.1" gives 0x00050000 and 0x08930001.
bool ParseFileVersion(const std::string &text, uint32_t *pHigh, uint32_t *pLow) {
  uint32_t parts[4];
  std::vector<std::string> items;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, '.')) items.push_back(item);
  if (items.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    // ParseU32 alone would also take hexadecimal, so each item must consist of digits.
    if (items[i].empty() || items[i].find_first_not_of("0123456789") != std::string::npos) return false;
    if (!ParseU32(items[i], &parts[i]) || parts[i] > 0xFFFF) return false;
  }
  *pHigh = (parts[0] << 16) | parts[1];
  *pLow = (parts[2] << 16) | parts[3];
  return true;
}

bool LoadManifest(const std::string &path, Manifest *pManifest, std::string *pErr) {
  *pManifest = Manifest();
  return Reader(path, pManifest).Read(pErr);
}

uint32_t PackageVersionIn(const Manifest &m, size_t package, uint32_t release) {
  // The setup program and the setup-interface library are named by the build they are.
  if (m.packages[package].part == MANIFEST_PART_SETUP) return release;
  int64_t v = int64_t(m.packages[package].builtinVersion) + int64_t(release) - int64_t(m.build);
  if (v < 0) return 0;
  return v > 0xFFFFFFFEll ? 0xFFFFFFFEu : uint32_t(v);
}

}  // namespace toolkit
