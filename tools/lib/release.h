// The product manifest, the contents it describes and the release builder.
//
// One manifest (tools/manifest/program-files.txt) gives the product's parts, components,
// packages and program files.  tvtables turns it into the setup program's built-in tables and
// tvrelease makes signed releases from it, so the tables and the packages always agree: the
// program files of the build the manifest names are exactly the bytes whose offsets, sizes and
// digests the tables hold.
#ifndef TOOLS_RELEASE_H
#define TOOLS_RELEASE_H

#include "toolkit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace toolkit {

// ---------------------------------------------------------------------------------------------
// Manifest

// Part types, in the order of the setup program's part records.
enum { MANIFEST_PART_PROGRAM = 0, MANIFEST_PART_RZB = 1, MANIFEST_PART_NEWS = 2, MANIFEST_PART_SETUP = 3 };
extern const char *const kPartTypeNames[4];  // "program", "rzb", "news", "setup"

struct ManifestComponent {
  std::string name;
  uint32_t flags = 0;        // install types, systems and editions as the component table holds them
  uint16_t language = 0;     // LANGID, 0 for every language
  std::vector<int> required;    // component indexes, in the order the manifest lists them
  std::vector<int> dependents;
  size_t filesFirst = 0, filesCount = 0;  // the component's run in the component file list
  int line = 0;
};

struct ManifestFile {
  int component = -1;
  std::string folder;        // path macro with a trailing backslash
  std::string name;
  size_t size = 0;           // of the file in the build the manifest names
  uint32_t versionHigh = 0, versionLow = 0;
  uint32_t time = 0;
  uint32_t flags = 0;
  size_t package = 0;
  int line = 0;
};

// What a package without program files carries.
enum ContentKind { CONTENT_FILES, CONTENT_PROGRAM, CONTENT_RZB, CONTENT_RZBM, CONTENT_NEWS };

struct ManifestPackage {
  std::string name;
  uint32_t builtinVersion = 0;
  int part = 0;
  ContentKind kind = CONTENT_FILES;
  size_t contentSize = 0;    // for the kinds other than CONTENT_FILES
  size_t filesFirst = 0, filesCount = 0;
  int line = 0;
};

struct Manifest {
  uint32_t build = 0;        // the setup build whose tables the manifest describes
  uint32_t time = 0;         // modification time of that build's files
  std::string partNames[4];  // names of the part files, by part type
  std::vector<ManifestComponent> components;
  std::vector<ManifestPackage> packages;
  std::vector<ManifestFile> files;           // in table order: package by package
  std::vector<uint16_t> componentFiles;      // program-file indexes, component by component
  std::vector<uint16_t> requiredList, dependentList;  // the components' runs, concatenated
  std::vector<size_t> requiredFirst, dependentFirst;  // per component

  int FindComponent(const std::string &name) const;
  int FindPackage(const std::string &name) const;  // without regard to ASCII case
  // First and count of the packages of a part (its packages are consecutive).
  bool PartPackages(int part, size_t *pFirst, size_t *pCount) const;
};

// Path of the project's manifest (a build setting).
std::string DefaultManifestFile();
// Reads and checks a manifest: every name resolved, every package's files in one run, every
// component's files in one package, the parts' packages consecutive.
bool LoadManifest(const std::string &path, Manifest *pManifest, std::string *pErr);
// Parses a version text "a.b.c.d" into the two 32-bit halves of a file version.
bool ParseFileVersion(const std::string &text, uint32_t *pHigh, uint32_t *pLow);

// ---------------------------------------------------------------------------------------------
// Versions and contents

// A release is named by its version: the version of its parts and of its setup program (the
// setup build it is).  The setup part's packages carry the release's version (release 342 holds
// "tovaksetup-156.rzk"); any other package's version in release R is its built-in version moved
// by R - build, but never below 0: a package that would go below stays at 0 with the content it
// has there.
uint32_t PackageVersionIn(const Manifest &m, size_t package, uint32_t release);

// A program file's version at a version of its package: the manifest's file version with its
// last field moved by the package's distance from its built-in version (kept within 0..65535);
// 0 and 0 for a file without version information.
void ProgramFileVersionAt(const Manifest &m, size_t file, uint32_t packageVersion, uint32_t *pHigh, uint32_t *pLow);

// What the contents of the packages without program files come from.
struct ContentSources {
  bool hasSetupProgram = false, hasInstlink = false;
  Bytes setupProgram, instlink;  // the newest versions of packages "tovaksetup" and "inlk_wq_lum"
  uint32_t newestSetupVersion = 0, newestInstlinkVersion = 0;
};

// The bytes of a program file at a version of its package.  At the built-in version these are
// the bytes the tables of the manifest's build describe; every other version is a revision of
// them.  A program with a file version is an image whose version resource gives its version at
// that package version (ProgramFileVersionAt).
Bytes ProgramFileContent(const Manifest &m, size_t file, uint32_t packageVersion);
// The uncompressed content of a package at a version: its program files one after another, or
// the single file it carries.  "rzbm" needs the content of "rzb" it applies to (pRzbContent).
bool PackageContent(const Manifest &m, size_t package, uint32_t version, const ContentSources &sources,
                    const Bytes *pRzbContent, Bytes *pContent, std::string *pErr);

// A stand-in text of nSize bytes (words and CR LF line ends).
Bytes MakeStandInText(size_t nSize, uint32_t seed);
// A transformation stream whose output is the compressed first part of the source followed by
// the rest XORed with a key, guarded by its CRC-32.
bool MakeTransformStream(const Bytes &source, size_t nCompressed, BYTE key, Bytes *pStream, std::string *pErr);

// ---------------------------------------------------------------------------------------------
// Chunks of the product information and part files: {four letters, 32-bit length, data}

void AppendChunk(Bytes *pOut, const char *pszTag, const Bytes &data);
void AppendChunk(Bytes *pOut, const char *pszTag, const std::string &text);
void AppendChunkU32(Bytes *pOut, const char *pszTag, uint32_t value);

// "<name>-<version>.rzk" and "<name>-<newer>-<older>.rzk" in lower case, hexadecimal versions.
std::string FullPackageFileName(const std::string &name, uint32_t version);
std::string DiffPackageFileName(const std::string &name, uint32_t newer, uint32_t older);
std::string PartFileName(const std::string &partName, uint32_t version);

// ---------------------------------------------------------------------------------------------
// Release builder

struct ReleaseOptions {
  std::string outDir;
  uint32_t version = 0;
  // Difference packages: from a previous release's folder, or made here from a version.
  std::string previousDir;
  bool hasFromVersion = false;
  uint32_t fromVersion = 0;
  std::vector<std::string> serverUrls, mirrorUrls;  // base addresses for the server lists
  std::string statsUrl;
  std::vector<uint32_t> forbiddenBuilds;             // setup builds listed as not to be used
  std::string setupProgramFile, instlinkFile;        // real programs for the setup part
  std::vector<std::string> additionalFiles;          // administrator's files (stand-ins when empty)
  bool hasTime = false;
  uint32_t time = 0;                                 // of the information files
};

struct ReleaseReport {
  std::vector<std::string> files;  // names written, relative to the output folder
  size_t fullPackages = 0, diffPackages = 0;
};

// Makes the release in opt.outDir (created; it must not exist or be empty).
bool BuildRelease(const Manifest &m, const ReleaseOptions &opt, const DsaKey &key, ReleaseReport *pReport,
                  std::string *pErr);

}  // namespace toolkit

#endif
