// The release builder: the files the update servers serve and a self-extracting folder holds.
//
//   <package>-<version>.rzk           full package of every package's newest version
//   <package>-<newer>-<older>.rzk     difference packages along each package's version chain
//   part-<part name>-<version>.rzk    the part files: per package its signature and versions
//   prod-wq_lum.rzk                   the product information: per part its latest part file
//   servers.def, servers_mirror.def   the server lists (DSA text block; MD5 text block)
//   addfiles_wq_lum.def, admin\...    the administrator's additional files and their list
//   <information file>.stamp          the modification time of each information file
//
// Every package, difference and information file carries the signature the setup program
// checks; all names are in lower case with hexadecimal versions.
#include "release.h"

#include <md5.h>
#include <signature.h>

#include <string.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <map>

#include "../../tovaksetup/update/chunkstream.h"

namespace toolkit {

namespace {

const char kProdFile[] = "prod-wq_lum.rzk";
const char kServersFile[] = "servers.def";
const char kMirrorFile[] = "servers_mirror.def";
const char kAddFilesFile[] = "addfiles_wq_lum.def";
const char kAdminFolder[] = "admin";
const char kProduct[] = "wq_lum";
const char kDefaultServerUrl[] = "http://127.0.0.1/wq_lum";
// The most difference steps the setup program takes for one package in a run.
const uint32_t kMaxChainSteps = 100;

// In a part file this is a pair of little-endian 32-bit numbers, eight bytes in total. In the
// first entry of a chain, size is the length of the full package; in the later ones it is the
// length of the difference package that leads from the version of the entry before down in the
// list to this one.
struct VersionEntry {
  uint32_t version, size;
};

// What a part file says about one package.
struct PackageEntry {
  // Copied out of the full package after signing. The part file passes it on, and ContinueChain
  // compares it to tell whether two releases hold the same package.
  BYTE signature[40];
  std::vector<VersionEntry> versions;  // newest first
};

// Changes ASCII letters only, so the result doesn't depend on the locale. The map of previous
// packages is filled and searched through it, which makes the lookup indifferent to case.
std::string Lower(std::string s) {
  for (char &c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return s;
}

// Hexadecimal without padding or prefix, so 255 gives "ff". At most eight digits and the
// terminator are written, which fits the buffer.
std::string Hex32(uint32_t v) {
  char sz[16];
  snprintf(sz, sizeof(sz), "%x", v);
  return sz;
}

// The chunks store lengths in 32 bits, so a file of 4 GB or more is refused here instead of having
// its length cut off.
bool FileSize(const std::string &path, uint32_t *pSize, std::string *pErr) {
  std::error_code ec;
  uintmax_t n = std::filesystem::file_size(path, ec);
  if (ec || n > 0xFFFFFFFFu) {
    *pErr = "cannot measure " + path;
    return false;
  }
  *pSize = uint32_t(n);
  return true;
}

// The content of a full package that must carry a valid signature of this build's key, and the
// 40 bytes of that signature.
bool ReadSignedPackage(const std::string &path, Bytes *pContent, BYTE signature[40], std::string *pErr) {
  std::string layer = LayerPath(path);
  int kind = -1;
  // The signature is verified before its bytes are copied out, and the content is read after both.
  // A caller that gets true can therefore compare the 40 bytes and use the content without another
  // check.
  if (!VerifyFileSignature(layer.c_str(), SIGMODE_DSA, nullptr) ||
      !ReadSignature(layer.c_str(), signature, &kind, nullptr)) {
    *pErr = path + " is missing or not signed with the public key of this build";
    return false;
  }
  return ReadPackage(path, pContent, pErr);
}

// The package entries of a previous release, read the way the setup program reads them: the
// product information file names the part files, the part files hold the packages.
bool ReadPreviousRelease(const std::string &dir, std::map<std::string, PackageEntry> *pPackages, std::string *pErr) {
  Bytes prod;
  BYTE signature[40];
  // The same buffer takes the signatures of the product information and of each part file. They
  // are not used afterwards; the ones that matter later are those in the package entries.
  if (!ReadSignedPackage(dir + "/" + kProdFile, &prod, signature, pErr)) return false;
  ChunkStream parts(prod.data(), DWORD(prod.size()));
  DWORD tag, len;
  const BYTE *data;
  int read;
  while ((read = parts.Next(&tag, &data, &len)) == CHUNK_OK) {
    // Chunks with other tags are passed over, among them the FORB chunk that ProdFile puts in
    // front of the parts.
    if (tag != CHUNK_PART) continue;
    std::string name;
    uint32_t version = 0;
    bool hasVersion = false;
    ChunkStream fields(data, len);
    int readField;
    DWORD ftag, flen;
    const BYTE *fdata;
    while ((readField = fields.Next(&ftag, &fdata, &flen)) == CHUNK_OK) {
      if (ftag == CHUNK_NAME) name = ChunkStream::Text(fdata, flen);
      // A version chunk of another length is ignored, which leaves hasVersion false and has the
      // part rejected below.
      if (ftag == CHUNK_VERS && flen == 4) {
        version = ChunkStream::ReadU32(fdata);
        hasVersion = true;
      }
    }
    // The inner loop ends both at the end of the data and at a malformed chunk, so CHUNK_BAD has
    // to be tested after it. Name and version are both needed to form the part file's name.
    if (readField == CHUNK_BAD || name.empty() || !hasVersion) {
      *pErr = dir + "/" + kProdFile + " holds a damaged part";
      return false;
    }
    std::string partPath = dir + "/" + PartFileName(name, version);
    Bytes part;
    if (!ReadSignedPackage(partPath, &part, signature, pErr)) return false;
    ChunkStream packages(part.data(), DWORD(part.size()));
    int readPackage;
    while ((readPackage = packages.Next(&ftag, &fdata, &flen)) == CHUNK_OK) {
      // Both tags are accepted on reading, with the same items inside; PartFile writes PKG2.
      if (ftag != CHUNK_PKG2 && ftag != CHUNK_PACK) continue;
      std::string package;
      PackageEntry entry = {};
      bool hasSignature = false;
      ChunkStream items(fdata, flen);
      DWORD itag, ilen;
      const BYTE *idata;
      int readItem;
      while ((readItem = items.Next(&itag, &idata, &ilen)) == CHUNK_OK) {
        if (itag == CHUNK_NAME) package = ChunkStream::Text(idata, ilen);
        if (itag == CHUNK_SIGF && ilen == 40) {
          memcpy(entry.signature, idata, 40);
          hasSignature = true;
        }
        // Eight bytes make one version and size pair, so 24 bytes give three entries. A length
        // that is not a multiple of eight adds nothing, and an entry left without versions is
        // rejected below.
        if (itag == CHUNK_VERS && ilen % 8 == 0) {
          for (DWORD i = 0; i < ilen; i += 8)
            entry.versions.push_back({ChunkStream::ReadU32(idata + i), ChunkStream::ReadU32(idata + i + 4)});
        }
      }
      // A non-empty version list is a promise to ContinueChain, which takes versions[0] without
      // checking.
      if (readItem == CHUNK_BAD || package.empty() || !hasSignature || entry.versions.empty()) {
        *pErr = partPath + " holds a damaged package entry";
        return false;
      }
      (*pPackages)[Lower(package)] = entry;
    }
    if (readPackage == CHUNK_BAD) {
      *pErr = partPath + " is damaged";
      return false;
    }
  }
  if (read == CHUNK_BAD) {
    *pErr = dir + "/" + kProdFile + " is damaged";
    return false;
  }
  return true;
}

// Sections count from 0 and names from 1: with two addresses and the prefix "main", [server0] is
// named main1 and [server1] main2. Addresses go in as given, and the statistics address is the
// same for all servers.
std::string ServerList(const std::vector<std::string> &urls, const char *pszNames, const std::string &statsUrl) {
  std::string s = "[servers]\r\nmaintenance=0\r\ncount=" + std::to_string(urls.size()) + "\r\n";
  for (size_t i = 0; i < urls.size(); ++i) {
    s += "[server" + std::to_string(i) + "]\r\navailable=1\r\nurl=" + urls[i] + "\r\nname=" + pszNames +
         std::to_string(i + 1) + "\r\nstats=" + statsUrl + "\r\nproducts=" + kProduct + "\r\n";
  }
  return s;
}

// Builds one release in a single call of Run. Signatures and sizes flow upwards: Package collects
// them per package, PartFile writes them into the part files, and ProdFile records the part files'
// own signatures and lengths. A lower file must therefore be final before the one above it is
// made. Methods return false with the reason in *pErr, and the first failure ends the run.
class Builder {
public:
  Builder(const Manifest &m, const ReleaseOptions &opt, const DsaKey &key, ReleaseReport *pReport)
      : m(m), opt(opt), key(key), report(*pReport) {}

  bool Run(std::string *pErr) {
    // Must come first: it sets the time, the content sources and the previous release's entries
    // that the later steps read.
    if (!Prepare(pErr)) return false;
    std::vector<PackageEntry> entries(m.packages.size());
    // Handed from package to package: the CONTENT_RZB package fills it and the CONTENT_RZBM
    // package is built against it. The manifest must therefore list the former before the latter.
    Bytes rzbContent;
    for (size_t p = 0; p < m.packages.size(); ++p) {
      if (!Package(p, &rzbContent, &entries[p], pErr)) return false;
    }
    // Only the signature of these entries is used, and their version lists stay empty.
    std::vector<PackageEntry> parts(4);
    std::vector<uint32_t> partLengths(4);
    for (int part = 0; part < 4; ++part) {
      if (!PartFile(part, entries, parts[part].signature, &partLengths[part], pErr)) return false;
    }
    // Stamps runs last because it sets the time on the information files, and writing one of them
    // again would change that time.
    return ProdFile(parts, partLengths, pErr) && ServerLists(pErr) && AdditionalFiles(pErr) && Stamps(pErr);
  }

private:
  bool Prepare(std::string *pErr) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (opt.outDir.empty()) return Error(pErr, "no output folder");
    // Both options decide where the difference chain comes from, and Package follows just one of
    // them.
    if (opt.hasFromVersion && !opt.previousDir.empty())
      return Error(pErr, "give either a previous release or a version to start from, not both");
    // The first comparison also protects the second: the unsigned subtraction would wrap if
    // fromVersion were the larger. Version 150 may start from 50, which is 100 steps, but not from
    // 49.
    if (opt.hasFromVersion && (opt.fromVersion >= opt.version || opt.version - opt.fromVersion > kMaxChainSteps))
      return Error(pErr, "the version to start from must be below the release's version, by at most " +
                             std::to_string(kMaxChainSteps));
    if (fs::exists(opt.outDir, ec)) {
      if (!fs::is_directory(opt.outDir, ec)) return Error(pErr, opt.outDir + " is not a folder");
      if (!fs::is_empty(opt.outDir, ec)) return Error(pErr, opt.outDir + " is not empty");
    }
    if (!opt.previousDir.empty()) {
      if (fs::equivalent(opt.previousDir, opt.outDir, ec)) return Error(pErr, "the previous release is the output folder");
      // Read before the output folder is created, so a damaged previous release leaves nothing
      // behind.
      if (!ReadPreviousRelease(opt.previousDir, &previous, pErr)) return false;
    }
    fs::create_directories(opt.outDir + "/" + kAdminFolder, ec);
    if (ec) return Error(pErr, "cannot create " + opt.outDir + ": " + ec.message());

    if (opt.hasTime) {
      time = opt.time;
    } else {
      // The default moves the manifest's time by one day per version: a release two above the
      // manifest's build is dated 172800 seconds later. The sum is done in 64 bits because the
      // difference may be negative; the result must be above 0 and fit in 32 bits.
      int64_t t = int64_t(m.time) + (int64_t(opt.version) - int64_t(m.build)) * 86400;
      if (t <= 0 || t > 0xFFFFFFFFll) return Error(pErr, "this version has no default time; give one");
      time = uint32_t(t);
    }
    int setup = m.FindPackage("tovaksetup"), instlink = m.FindPackage("inlk_wq_lum");
    if (!opt.setupProgramFile.empty()) {
      // When the package is not in the manifest, the test stops before the file is read and *pErr
      // is still empty, so Missing supplies the text.
      if (setup < 0 || !ReadHostFile(opt.setupProgramFile, &sources.setupProgram, pErr)) return Missing(pErr, "tovaksetup");
      sources.hasSetupProgram = true;
      // The given program counts as the content of the package's version in this release. This
      // number tells PackageContent which version the bytes belong to.
      sources.newestSetupVersion = PackageVersionIn(m, size_t(setup), opt.version);
    }
    if (!opt.instlinkFile.empty()) {
      if (instlink < 0 || !ReadHostFile(opt.instlinkFile, &sources.instlink, pErr)) return Missing(pErr, "inlk_wq_lum");
      sources.hasInstlink = true;
      sources.newestInstlinkVersion = PackageVersionIn(m, size_t(instlink), opt.version);
    }
    return true;
  }

  // Leaves a message that is already there alone, so the reason a file could not be read is not
  // replaced. This relies on *pErr being empty when Prepare starts.
  bool Missing(std::string *pErr, const char *pszPackage) {
    if (pErr->empty()) *pErr = std::string("the manifest has no package ") + pszPackage;
    return false;
  }

  static bool Error(std::string *pErr, const std::string &what) {
    *pErr = what;
    return false;
  }

  std::string Out(const std::string &name) const { return opt.outDir + "/" + name; }

  // The name is relative to the output folder and is reported that way, after the write has
  // succeeded.
  bool WriteOut(const std::string &name, const Bytes &data, std::string *pErr) {
    if (!WriteHostFile(Out(name), data.data(), data.size(), pErr)) return false;
    report.files.push_back(name);
    return true;
  }

  // Writes a signed file and gives its signature and length.
  bool WriteSigned(const std::string &name, const Bytes *pContent, const Bytes *pRaw, BYTE signature[40],
                   uint32_t *pSize, std::string *pErr) {
    // Give exactly one of pContent and pRaw. Content is packed and signed by WritePackage, while
    // raw bytes are already a package and are signed after they have been written. WriteOut
    // reports the name itself, so only the first branch adds it here.
    if (pContent) {
      if (!WritePackage(Out(name), *pContent, &key, pErr)) return false;
      report.files.push_back(name);
    } else if (!WriteOut(name, *pRaw, pErr) || !SignPackageFile(Out(name), key, pErr)) {
      return false;
    }
    int kind;
    // Read back from the finished file, so what goes into the part and product files is what the
    // file really carries.
    if (!ReadSignature(LayerPath(Out(name)).c_str(), signature, &kind, nullptr))
      return Error(pErr, "cannot read back the signature of " + name);
    // Measured after signing, on the file as it will be served, because adding the signature may
    // change the length.
    return FileSize(Out(name), pSize, pErr);
  }

  bool Content(size_t p, uint32_t version, const Bytes *pRzb, Bytes *pOut, std::string *pErr) {
    return PackageContent(m, p, version, sources, pRzb, pOut, pErr);
  }

  // A difference package from one content to another, signed, added to the chain.
  bool Diff(size_t p, const Bytes &older, uint32_t olderVersion, const Bytes &newer, uint32_t newerVersion,
            PackageEntry *pEntry, std::string *pErr) {
    Bytes diff;
    if (!MakeDiffPackage(older, newer, key, &diff, nullptr, pErr)) return false;
    BYTE signature[40];
    uint32_t size;
    if (!WriteSigned(DiffPackageFileName(m.packages[p].name, newerVersion, olderVersion), nullptr, &diff, signature,
                     &size, pErr))
      return false;
    ++report.diffPackages;
    // Entries are appended, so callers must make their steps from the newest to the oldest. The
    // pair holds the older version with the length of the difference file that starts from it.
    pEntry->versions.push_back({olderVersion, size});
    return true;
  }

  // Writes the full package and then its difference chain. The full package's entry has to be the
  // first in pEntry->versions, since the chain is read as steps down from it.
  bool Package(size_t p, Bytes *pRzbContent, PackageEntry *pEntry, std::string *pErr) {
    const ManifestPackage &pkg = m.packages[p];
    const uint32_t version = PackageVersionIn(m, p, opt.version);
    Bytes content;
    if (!Content(p, version, pRzbContent, &content, pErr)) return false;
    uint32_t size;
    const std::string name = FullPackageFileName(pkg.name, version);
    if (pkg.kind == CONTENT_RZBM) {
      // The increment is a difference package against the database of the same release.
      Bytes diff;
      if (!MakeDiffPackage(*pRzbContent, content, key, &diff, nullptr, pErr) ||
          !WriteSigned(name, nullptr, &diff, pEntry->signature, &size, pErr))
        return false;
      pEntry->versions.push_back({version, size});
      ++report.fullPackages;
      return true;  // an increment has no chain of its own
    }
    if (!WriteSigned(name, &content, nullptr, pEntry->signature, &size, pErr)) return false;
    ++report.fullPackages;
    pEntry->versions.push_back({version, size});
    // Kept for the increment that follows. It is the content at this release's version, because
    // the increment must apply to the database served beside it.
    if (pkg.kind == CONTENT_RZB) *pRzbContent = content;

    if (opt.hasFromVersion) {
      // Each older version down to that of the first release, one step at a time.
      Bytes newer = content;
      uint32_t newerVersion = version;
      // The test comes before the decrement, so with version 5 and fromVersion 3 the body runs for
      // 4 and 3. It also ends correctly at fromVersion 0, where the wrapped value is not used.
      for (uint32_t r = opt.version; r-- > opt.fromVersion;) {
        uint32_t older = PackageVersionIn(m, p, r);
        // Package versions do not go below 0, so several releases can share version 0. Without
        // this a package would get a difference from a version to itself.
        if (older == newerVersion) continue;
        Bytes olderContent;
        if (!Content(p, older, nullptr, &olderContent, pErr) ||
            !Diff(p, olderContent, older, newer, newerVersion, pEntry, pErr))
          return false;
        // The older content becomes the target of the next step, so each version is generated once
        // and two contents are held at a time.
        newer = std::move(olderContent);
        newerVersion = older;
      }
    } else if (!opt.previousDir.empty()) {
      return ContinueChain(p, version, content, pEntry, pErr);
    }
    return true;
  }

  // The previous release's chain with one more step in front: from its newest version to ours.
  bool ContinueChain(size_t p, uint32_t version, const Bytes &content, PackageEntry *pEntry, std::string *pErr) {
    const ManifestPackage &pkg = m.packages[p];
    auto it = previous.find(Lower(pkg.name));
    if (it == previous.end()) return true;  // a package new in this release
    const PackageEntry &prev = it->second;
    const uint32_t prevNewest = prev.versions[0].version;
    if (prevNewest > version)
      return Error(pErr, "package " + pkg.name + " is at version " + Hex32(prevNewest) +
                             " in the previous release, newer than " + Hex32(version));
    if (prevNewest == version) {
      // Signatures are compared in place of contents. This depends on signing the same content
      // twice giving the same 40 bytes.
      if (memcmp(prev.signature, pEntry->signature, 40) != 0)
        return Error(pErr, "package " + pkg.name + " has version " + Hex32(version) +
                               " in both releases but a different content");
    } else {
      Bytes older;
      BYTE signature[40];
      if (!ReadSignedPackage(opt.previousDir + "/" + FullPackageFileName(pkg.name, prevNewest), &older, signature,
                             pErr))
        return false;
      // The new difference starts from this file, so it must be the very package that the previous
      // part file announced to the clients.
      if (memcmp(signature, prev.signature, 40) != 0)
        return Error(pErr, "the previous release's " + FullPackageFileName(pkg.name, prevNewest) +
                               " is not the one its part file describes");
      if (!Diff(p, older, prevNewest, content, version, pEntry, pErr)) return false;
    }
    // The older steps as the previous release serves them.
    for (size_t i = 1; i < prev.versions.size() && pEntry->versions.size() <= kMaxChainSteps; ++i) {
      std::string diffName = DiffPackageFileName(pkg.name, prev.versions[i - 1].version, prev.versions[i].version);
      Bytes diff;
      if (!ReadHostFile(opt.previousDir + "/" + diffName, &diff, pErr) || !WriteOut(diffName, diff, pErr)) return false;
      ++report.diffPackages;
      // The entry is taken over with its old size, which fits because the difference file is
      // copied byte for byte.
      pEntry->versions.push_back(prev.versions[i]);
    }
    return true;
  }

  bool PartFile(int part, const std::vector<PackageEntry> &entries, BYTE signature[40], uint32_t *pSize,
                std::string *pErr) {
    size_t first, count;
    m.PartPackages(part, &first, &count);
    Bytes content;
    for (size_t p = first; p < first + count; ++p) {
      Bytes chunk, vers;
      AppendChunk(&chunk, "NAME", m.packages[p].name);
      AppendChunk(&chunk, "SIGF", Bytes(entries[p].signature, entries[p].signature + 40));
      for (const VersionEntry &v : entries[p].versions) {
        for (uint32_t x : {v.version, v.size}) {
          // Lowest byte first: version 0x1a with size 0x1234 becomes 1a 00 00 00 34 12 00 00.
          // ReadPreviousRelease expects this layout when the release later serves as the previous
          // one.
          for (int i = 0; i < 4; ++i) vers.push_back(BYTE(x >> (8 * i)));
        }
      }
      AppendChunk(&chunk, "VERS", vers);
      AppendChunk(&content, "PKG2", chunk);
    }
    // Part files are named by the release's version, not by those of their packages, which may
    // differ from it.
    return WriteSigned(PartFileName(m.partNames[part], opt.version), &content, nullptr, signature, pSize, pErr);
  }

  bool ProdFile(const std::vector<PackageEntry> &parts, const std::vector<uint32_t> &lengths, std::string *pErr) {
    Bytes content, forbidden;
    for (uint32_t build : opt.forbiddenBuilds) {
      for (int i = 0; i < 4; ++i) forbidden.push_back(BYTE(build >> (8 * i)));
    }
    // Written even when no build is forbidden; the chunk is then empty.
    AppendChunk(&content, "FORB", forbidden);
    for (int part = 0; part < 4; ++part) {
      Bytes chunk;
      AppendChunk(&chunk, "NAME", m.partNames[part]);
      AppendChunk(&chunk, "TYPE", std::string(kPartTypeNames[part]));
      AppendChunk(&chunk, "FSIG", Bytes(parts[part].signature, parts[part].signature + 40));
      AppendChunkU32(&chunk, "FLEN", lengths[part]);
      // Together with the NAME chunk this gives the part file's name, so it must be the version
      // PartFile used for naming.
      AppendChunkU32(&chunk, "VERS", opt.version);
      AppendChunk(&content, "PART", chunk);
    }
    BYTE signature[40];
    uint32_t size;
    return WriteSigned(kProdFile, &content, nullptr, signature, &size, pErr);
  }

  // The trailer is added in memory before the file is written, so the text must be complete when
  // it comes here. A null pszPrefix leaves the prefix options at their defaults.
  bool WriteText(const std::string &name, const std::string &text, TrailerKind kind, const char *pszPrefix,
                 std::string *pErr) {
    Bytes data(text.begin(), text.end());
    SignOptions options;
    options.kind = kind;
    if (pszPrefix) {
      options.bHasPrefix = true;
      options.prefix = pszPrefix;
    }
    return AppendTrailer(&data, options, &key, pErr) && WriteOut(name, data, pErr);
  }

  bool ServerLists(std::string *pErr) {
    std::vector<std::string> urls = opt.serverUrls;
    if (urls.empty()) urls.push_back(kDefaultServerUrl);
    // Without mirror addresses the mirror list repeats the main ones, including the default
    // address put in just above. The two files then differ in server names and in the kind of
    // trailer.
    std::vector<std::string> mirrors = opt.mirrorUrls.empty() ? urls : opt.mirrorUrls;
    return WriteText(kServersFile, ServerList(urls, "main", opt.statsUrl), TRAILER_TEXT_DSA, nullptr, pErr) &&
           WriteText(kMirrorFile, ServerList(mirrors, "mirror", opt.statsUrl), TRAILER_TEXT_MD5, nullptr, pErr);
  }

  bool AdditionalFiles(std::string *pErr) {
    struct AddFile {
      std::string name;
      Bytes data;
    };
    std::vector<AddFile> files;
    if (opt.additionalFiles.empty()) {
      files.push_back({"Tasks.xml", MakeStandInText(3072, opt.version)});
      files.push_back({"qtxResp.dat", MakeStandInProgram(2048, opt.version)});
    }
    for (const std::string &path : opt.additionalFiles) {
      AddFile f;
      f.name = std::filesystem::path(path).filename().string();
      // The name becomes one field of a comma-separated line, so a comma in it would shift the
      // fields after it. A path that ends in a slash has no file name and is refused too.
      if (f.name.empty() || f.name.find_first_of(",\\:;") != std::string::npos)
        return Error(pErr, "an additional file's name may hold none of , \\ : ; (" + path + ")");
      if (!ReadHostFile(path, &f.data, pErr)) return false;
      files.push_back(std::move(f));
    }
    std::string list = "; Additional files of release " + Hex32(opt.version) + "\r\n[files]\r\ncount=" +
                       std::to_string(files.size()) + "\r\n";
    for (size_t i = 0; i < files.size(); ++i) {
      BYTE digest[16];
      Md5Buffer(digest, files[i].data.data(), DWORD(files[i].data.size()));
      std::string name = std::string(kAdminFolder) + "/" + files[i].name;
      // The file gets the same time that its list line states, so the two agree.
      if (!WriteOut(name, files[i].data, pErr) || !SetTime(name, pErr)) return false;
      // One line per file, in the form file0=admin,name,size,MD5 in hexadecimal,time, with size
      // and time in decimal.
      list += "file" + std::to_string(i) + "=" + kAdminFolder + "," + files[i].name + "," +
              std::to_string(files[i].data.size()) + "," + Hex(digest, 16) + "," + std::to_string(time) + "\r\n";
    }
    return WriteText(kAddFilesFile, list, TRAILER_TEXT_MD5, ";", pErr);
  }

  bool SetTime(const std::string &name, std::string *pErr) {
    struct utimbuf times;
    times.actime = times.modtime = time_t(time);
    if (utime(Out(name).c_str(), &times) != 0) return Error(pErr, "cannot set the time of " + Out(name));
    return true;
  }

  // The information files that the setup program fetches only when they changed get a
  // companion with their modification time, and that time.
  bool Stamps(std::string *pErr) {
    // The time is set on the information file itself, and its stamp holds the same number as
    // decimal text without a line end.
    for (const char *name : {kServersFile, kMirrorFile, kProdFile, kAddFilesFile}) {
      std::string stamp = std::to_string(time);
      if (!WriteOut(std::string(name) + ".stamp", Bytes(stamp.begin(), stamp.end()), pErr) || !SetTime(name, pErr))
        return false;
    }
    return true;
  }

  // The references are not copies, so the caller's objects must outlive the builder. BuildRelease
  // ensures this by using a temporary within one expression.
  const Manifest &m;
  const ReleaseOptions &opt;
  const DsaKey &key;
  ReleaseReport &report;
  ContentSources sources;
  // Keyed by lower-case package name, and empty when no previous release is given.
  std::map<std::string, PackageEntry> previous;
  uint32_t time = 0;
};

}  // namespace

bool BuildRelease(const Manifest &m, const ReleaseOptions &opt, const DsaKey &key, ReleaseReport *pReport,
                  std::string *pErr) {
  *pReport = ReleaseReport();
  // Needed for more than tidiness: Missing decides by an empty *pErr whether to write its own
  // message.
  pErr->clear();
  // A run that fails after the output folder was created leaves its files there. Prepare refuses a
  // folder that is not empty, so it has to be cleared before another try.
  return Builder(m, opt, key, pReport).Run(pErr);
}

}  // namespace toolkit
