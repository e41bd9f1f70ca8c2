// The bytes the manifest describes: program files, the setup programs, the virus database and
// its increment, the news pages, and the names of package files.
#include "release.h"

#include "peimage.h"

#include <zlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace toolkit {

namespace {

uint32_t Fnv1a(const std::string &text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    char l = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    h = (h ^ BYTE(l)) * 16777619u;
  }
  return h;
}

// The seed of one thing at one version.
uint32_t SeedOf(const std::string &what, uint32_t version) { return Fnv1a(what) ^ (version * 0x9E3779B1u); }

// Small generator for the texts (the program stand-ins have their own).
class Lcg {
public:
  explicit Lcg(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    m_state = m_state * 1103515245u + 12345u;
    return m_state >> 8;
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
  uint32_t m_state;
};

const char *const kTextWords[] = {
    "tovak!",   "Antivirus", "protects", "your",     "computer", "from",     "viruses",  "worms",   "and",
    "trojans",  "the",       "resident", "shield",   "checks",   "every",    "file",     "when",    "it",
    "is",       "opened",    "update",   "servers",  "database", "scanner",  "program",  "folder",  "mail",
    "messages", "settings",  "report",   "infected", "cleaned",  "deleted",  "moved",    "to",      "quarantine",
    "please",   "restart",   "Windows",  "after",    "installation", "licence", "agreement", "version", "news"};

bool IsTextName(const std::string &name) {
  static const char *const kText[] = {".txt", ".htm", ".html", ".lng", ".lst", ".cfg", ".css",
                                      ".xsl", ".ini", ".inf",  ".def", ".xml", ".dat"};
  std::string lower;
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  for (const char *ext : kText) {
    size_t n = strlen(ext);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

void PutU16(BYTE *p, uint32_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}

void PutU32At(BYTE *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

void AppendU32(Bytes *pOut, uint32_t v) {
  for (int i = 0; i < 4; ++i) pOut->push_back(BYTE(v >> (8 * i)));
}

// Makes a program stand-in a 32-bit image whose version resource gives that file version, so
// that a reader of version information finds what the tables hold.  The image's headers take
// the first 4 KiB, the rest stays the stand-in's code and data; a smaller file gets none.
void StampVersion(Bytes *pContent, uint32_t high, uint32_t low, bool library, const std::string &name) {
  const peimage::Version v = {high, low, high, low, library, "Brenn Software", nullptr, "tovak! Antivirus", name.c_str()};
  if (pContent->size() >= peimage::kHeaderSize) peimage::Stamp(pContent->data(), uint32_t(pContent->size()), v);
}

// A program of our own, built for the layer, is no Windows image: it carries the version
// resource after its end, where the layer reads it.
void AppendVersion(Bytes *pContent, uint32_t high, uint32_t low, bool library, const std::string &name) {
  const peimage::Version v = {high, low, high, low, library, "Brenn Software", nullptr, "tovak! Antivirus", name.c_str()};
  std::vector<uint8_t> trailer = peimage::VersionTrailer(v);
  pContent->insert(pContent->end(), trailer.begin(), trailer.end());
}

bool IsLibraryName(const std::string &name) {
  return name.size() <= 4 || strcasecmp(name.c_str() + name.size() - 4, ".exe") != 0;
}

// Edits in proportion to the size, so that small files change as well and large ones stay
// mostly equal.
RevisionPlan PlanFor(size_t size) {
  auto clamp = [](size_t v, size_t lo, size_t hi) { return int(v < lo ? lo : v > hi ? hi : v); };
  RevisionPlan plan;
  plan.insertions = clamp(size / 32768, 1, 8);
  plan.deletions = clamp(size / 65536, 1, 4);
  plan.changedBytes = clamp(size / 1024, 2, 64);
  plan.changedAddresses = clamp(size / 256, 4, 300);
  plan.movedRegions = size >= 262144 ? 2 : size >= 131072 ? 1 : 0;
  return plan;
}

// A later text: a few lines added at line starts.
Bytes ReviseText(const Bytes &base, uint32_t seed) {
  Lcg rng(seed);
  Bytes out = base;
  size_t lines = 1 + base.size() / 2048;
  for (size_t i = 0; i < lines; ++i) {
    size_t at = out.empty() ? 0 : rng.Below(uint32_t(out.size()));
    while (at > 0 && out[at - 1] != '\n') --at;
    std::string add = std::string("Revised ") + kTextWords[rng.Below(sizeof(kTextWords) / sizeof(kTextWords[0]))] +
                      " " + std::to_string(seed % 1000) + ".\r\n";
    out.insert(out.begin() + at, add.begin(), add.end());
  }
  return out;
}

// The content at a version from the content at a base version.
Bytes AtVersion(const Bytes &base, uint32_t baseVersion, uint32_t version, const std::string &what, bool text) {
  if (version == baseVersion) return base;
  uint32_t seed = SeedOf(what, version);
  return text ? ReviseText(base, seed) : MakeStandInRevision(base, seed, PlanFor(base.size()));
}

// The virus database of the "rzb" package: a small header and signature records.
Bytes MakeDatabase(size_t size, uint32_t seed) {
  Bytes out;
  const char magic[] = "QTXRZB4\x1a";
  out.insert(out.end(), magic, magic + 8);
  AppendU32(&out, seed);
  Lcg rng(seed);
  while (out.size() < size) {
    // A record: length, a name of letters, and pattern bytes.
    size_t len = 12 + rng.Below(40);
    out.push_back(BYTE(len));
    for (int i = 0; i < 8; ++i) out.push_back(BYTE('A' + rng.Below(26)));
    for (size_t i = 0; i < len; ++i) out.push_back(BYTE(rng.Next()));
  }
  out.resize(size);
  return out;
}

Bytes MakeNewsPage(size_t size, uint32_t seed, uint32_t version) {
  std::string head = "<html><head><title>tovak! news</title></head><body>\r\n<h1>News " + std::to_string(version) +
                     "</h1>\r\n<p>";
  std::string tail = "</p>\r\n</body></html>\r\n";
  Bytes out(head.begin(), head.end());
  if (size > head.size() + tail.size()) {
    Bytes body = MakeStandInText(size - head.size() - tail.size(), seed);
    out.insert(out.end(), body.begin(), body.end());
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace

Bytes MakeStandInText(size_t nSize, uint32_t seed) {
  Lcg rng(seed);
  std::string out;
  out.reserve(nSize + 64);
  size_t column = 0;
  while (out.size() < nSize) {
    const char *w = kTextWords[rng.Below(sizeof(kTextWords) / sizeof(kTextWords[0]))];
    if (column > 60) {
      out += "\r\n";
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += w;
    column += strlen(w);
  }
  out.resize(nSize);
  if (nSize >= 2) {
    out[nSize - 2] = '\r';
    out[nSize - 1] = '\n';
  }
  return Bytes(out.begin(), out.end());
}

void ProgramFileVersionAt(const Manifest &m, size_t file, uint32_t packageVersion, uint32_t *pHigh, uint32_t *pLow) {
  const ManifestFile &f = m.files[file];
  *pHigh = f.versionHigh;
  *pLow = f.versionLow;
  if (!f.versionHigh && !f.versionLow) return;
  int64_t build = int64_t(f.versionLow & 0xFFFF) + int64_t(packageVersion) - int64_t(m.packages[f.package].builtinVersion);
  *pLow = (f.versionLow & 0xFFFF0000u) | uint32_t(build < 0 ? 0 : build > 0xFFFF ? 0xFFFF : build);
}

Bytes ProgramFileContent(const Manifest &m, size_t file, uint32_t packageVersion) {
  const ManifestFile &f = m.files[file];
  if (!f.standin.empty()) {
    // Without its stand-in the release would not be the one the tables describe.
    Bytes program;
    std::string err;
    if (!StandInContent(m, file, packageVersion, &program, &err)) {
      fprintf(stderr, "toolkit: %s\n", err.c_str());
      abort();
    }
    if (f.versionHigh || f.versionLow) {
      uint32_t high, low;
      ProgramFileVersionAt(m, file, packageVersion, &high, &low);
      AppendVersion(&program, high, low, IsLibraryName(f.name), f.name);
    }
    return program;
  }
  const std::string what = f.folder + f.name;
  const bool text = IsTextName(f.name);
  const uint32_t seed = SeedOf(what, 0);
  Bytes base = text ? MakeStandInText(f.size, seed) : MakeStandInProgram(f.size, seed);
  Bytes out = AtVersion(base, m.packages[f.package].builtinVersion, packageVersion, what, text);
  if (!text && (f.versionHigh || f.versionLow)) {
    uint32_t high, low;
    ProgramFileVersionAt(m, file, packageVersion, &high, &low);
    StampVersion(&out, high, low, IsLibraryName(f.name), f.name);
  }
  return out;
}

bool PackageContent(const Manifest &m, size_t package, uint32_t version, const ContentSources &sources,
                    const Bytes *pRzbContent, Bytes *pContent, std::string *pErr) {
  const ManifestPackage &p = m.packages[package];
  const uint32_t seed = SeedOf(p.name, 0);
  Bytes &out = *pContent;
  out.clear();
  switch (p.kind) {
    case CONTENT_FILES:
      for (size_t f = p.filesFirst; f < p.filesFirst + p.filesCount; ++f) {
        Bytes b = ProgramFileContent(m, f, version);
        out.insert(out.end(), b.begin(), b.end());
      }
      return CheckContentLength("the content of package " + p.name, out.size(), pErr);
    case CONTENT_PROGRAM: {
      bool isSetup = strcasecmp(p.name.c_str(), "tovaksetup") == 0;
      bool isInstlink = strcasecmp(p.name.c_str(), "inlk_wq_lum") == 0;
      if (isSetup && sources.hasSetupProgram) {
        out = AtVersion(sources.setupProgram, sources.newestSetupVersion, version, p.name, false);
      } else if (isInstlink && sources.hasInstlink) {
        out = AtVersion(sources.instlink, sources.newestInstlinkVersion, version, p.name, false);
      } else {
        // The stand-in of this build's program, revised for every other release.
        out = AtVersion(MakeStandInProgram(p.contentSize, seed), m.build, version, p.name, false);
        StampVersion(&out, 0x00040001, version << 16, isInstlink, isInstlink ? "instlink.dll" : "setup.exe");
      }
      return true;
    }
    case CONTENT_RZB:
      out = AtVersion(MakeDatabase(p.contentSize, seed), p.builtinVersion, version, p.name, false);
      return true;
    case CONTENT_NEWS:
      out = MakeNewsPage(p.contentSize, SeedOf(p.name, version), version);
      return true;
    case CONTENT_RZBM: {
      if (!pRzbContent) {
        *pErr = "the increment " + p.name + " needs the database it applies to";
        return false;
      }
      // The database as it stands after the increment: the full database with new records
      // added at its end; compressed in its first half and XORed in the rest.
      Bytes source = *pRzbContent;
      const size_t kHeader = 12;
      Bytes added = MakeDatabase(kHeader + p.contentSize, SeedOf(p.name, version));
      source.insert(source.end(), added.begin() + kHeader, added.end());
      return MakeTransformStream(source, source.size() / 2, BYTE(0x5A ^ version), &out, pErr);
    }
  }
  return false;
}

bool MakeTransformStream(const Bytes &source, size_t nCompressed, BYTE key, Bytes *pStream, std::string *pErr) {
  if (nCompressed > source.size()) {
    *pErr = "the compressed range is longer than the source";
    return false;
  }
  if (!CheckContentLength("the transformation source", source.size(), pErr)) return false;
  uLongf packedLen = compressBound(uLong(nCompressed));
  Bytes packed(packedLen + 1);
  if (compress2(packed.data(), &packedLen, source.data(), uLong(nCompressed), 9) != Z_OK) {
    *pErr = "cannot compress the database";
    return false;
  }
  packed.resize(packedLen);
  const size_t xorLen = source.size() - nCompressed;

  Bytes output = packed;
  for (size_t i = 0; i < xorLen; ++i) output.push_back(BYTE(source[nCompressed + i] ^ key));
  if (!CheckContentLength("the database", output.size(), pErr)) return false;

  Bytes &s = *pStream;
  s.clear();
  AppendU32(&s, uint32_t(source.size()));
  s.insert(s.end(), source.begin(), source.end());
  AppendU32(&s, uint32_t(output.size()));
  // Compress the first range into the start of the output, exactly as large as it packs.
  s.push_back(1);
  s.push_back(16);
  AppendU32(&s, 0);
  AppendU32(&s, uint32_t(nCompressed));
  AppendU32(&s, 0);
  AppendU32(&s, uint32_t(packedLen));
  // XOR the rest in after it.
  s.push_back(2);
  s.push_back(13);
  AppendU32(&s, uint32_t(nCompressed));
  AppendU32(&s, uint32_t(xorLen));
  AppendU32(&s, uint32_t(packedLen));
  s.push_back(key);
  // The end, then the CRC-32 of the output.
  s.push_back(0);
  s.push_back(0);
  AppendU32(&s, uint32_t(crc32(0L, output.data(), uInt(output.size()))));
  return true;
}

void AppendChunk(Bytes *pOut, const char *pszTag, const Bytes &data) {
  pOut->insert(pOut->end(), pszTag, pszTag + 4);
  AppendU32(pOut, uint32_t(data.size()));
  pOut->insert(pOut->end(), data.begin(), data.end());
}

void AppendChunk(Bytes *pOut, const char *pszTag, const std::string &text) {
  AppendChunk(pOut, pszTag, Bytes(text.begin(), text.end()));
}

void AppendChunkU32(Bytes *pOut, const char *pszTag, uint32_t value) {
  Bytes data;
  AppendU32(&data, value);
  AppendChunk(pOut, pszTag, data);
}

std::string FullPackageFileName(const std::string &name, uint32_t version) {
  char hex[16];
  snprintf(hex, sizeof(hex), "%x", version);
  std::string s = name + "-" + hex + ".rzk";
  for (char &c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return s;
}

std::string DiffPackageFileName(const std::string &name, uint32_t newer, uint32_t older) {
  char hex[16];
  snprintf(hex, sizeof(hex), "%x", older);
  std::string s = FullPackageFileName(name, newer);
  return s.substr(0, s.size() - 4) + "-" + hex + ".rzk";
}

std::string PartFileName(const std::string &partName, uint32_t version) {
  return "part-" + FullPackageFileName(partName, version);
}

}  // namespace toolkit
