// Tools' library: signing, package writing and difference encoding.
//
// The tools run on the build host and take host paths.  The package and signature functions of
// filesig take the system's own (Windows) paths, so every call into filesig goes through
// LayerPath(), which names a host file by its Z: form.
#ifndef TOOLS_TOOLKIT_H
#define TOOLS_TOOLKIT_H

#include <windows.h>

#include <cryptopp/integer.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace toolkit {

typedef std::vector<BYTE> Bytes;

// ---------------------------------------------------------------------------------------------
// Host files

// The Z: form of a host path: "/tmp/a" gives "Z:\tmp\a"; a relative path is taken from the
// host's current directory.  The machine gets its drive Z: (the option HostDrive) when it lacks it.
std::string LayerPath(const std::string &hostPath);

// Whole-file reads and writes on host paths.  WriteHostFile replaces the file atomically (a
// temporary beside it, then a rename) and gives it the mode bits nMode.
bool ReadHostFile(const std::string &path, Bytes *pOut, std::string *pErr);
bool WriteHostFile(const std::string &path, const void *pData, size_t nLen, std::string *pErr,
                   unsigned nMode = 0644);
// Mode bits of an existing file, or nDefault.
unsigned HostFileMode(const std::string &path, unsigned nDefault);

// A temporary file that is removed when the object goes away.
class TempFile {
public:
  TempFile();
  ~TempFile();
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  bool Create(std::string *pErr);  // creates an empty file in the temporary folder
  const std::string &Path() const { return m_path; }

private:
  std::string m_path;
};

// The longest content the package formats can describe (their lengths are 32-bit).
const size_t kMaxContentLength = 0xFFFFFFFFu;
bool CheckContentLength(const std::string &what, size_t nLen, std::string *pErr);

// ---------------------------------------------------------------------------------------------
// DSA keys and signatures

struct DsaKey {
  CryptoPP::Integer p, q, g, y, x;
};

// Path of the project's test private key (a build setting).
std::string DefaultKeyFile();
// Reads a key file of lines "name = HEX" for p, q, g, y and x; checks the sizes (160-bit q,
// at most 1024-bit p) and that y = g^x mod p.
bool LoadDsaKey(const std::string &path, DsaKey *pKey, std::string *pErr);
// Signs a 16-byte digest, read as a big-endian number, into r||s (20 bytes each).  The nonce is
// derived from the key and the digest (RFC 6979, HMAC-SHA-256), so equal inputs give equal
// signatures.
bool SignDigest(const DsaKey &key, const BYTE digest[16], BYTE signature[40], std::string *pErr);

// ---------------------------------------------------------------------------------------------
// Signature trailers

enum TrailerKind { TRAILER_BINARY, TRAILER_TEXT_DSA, TRAILER_TEXT_MD5 };

struct SignOptions {
  TrailerKind kind = TRAILER_BINARY;
  // Text MD5 blocks: the line prefix whose lines the digest leaves out; none when not set.
  bool bHasPrefix = false;
  std::string prefix;
  // Text blocks: a line end after the block.
  bool bLineEndAfter = true;
};

// Appends a trailer of the chosen kind to the content.  A text block is put on a line of its
// own: when the text does not end with a line end, one is added before the block (CR LF, or LF
// for a text whose lines end with LF alone).  The DSA kinds need a key.
bool AppendTrailer(Bytes *pContent, const SignOptions &options, const DsaKey *pKey, std::string *pErr);

// The 48 bytes of a binary trailer for a signature.
Bytes BinaryTrailer(const BYTE signature[40]);

// Signs the MD5 of a whole host file; *pSize (when given) receives the file's length.
bool SignFileMd5(const std::string &hostPath, const DsaKey &key, BYTE signature[40], size_t *pSize,
                 std::string *pErr);
// Appends a binary trailer to a host file with the system's own trailer writer (WriteSignature)
// and reads it back, since that writer does not check its writes.
bool AppendSignatureFile(const std::string &hostPath, const BYTE signature[40], std::string *pErr);
// Signs a full package file on disk: SignFileMd5, then AppendSignatureFile.
bool SignPackageFile(const std::string &hostPath, const DsaKey &key, std::string *pErr);

// ---------------------------------------------------------------------------------------------
// Full packages

// WriteFullPackage of the content, then (with a key) the binary trailer.
bool WritePackage(const std::string &hostPath, const Bytes &content, const DsaKey *pKey, std::string *pErr);
// LoadFullPackage.
bool ReadPackage(const std::string &hostPath, Bytes *pContent, std::string *pErr);
// The signature of the full package file WriteFullPackage makes for the content.
bool SignPackageOf(const Bytes &content, const DsaKey &key, BYTE signature[40], std::string *pErr);

// ---------------------------------------------------------------------------------------------
// Patch stream encoder

struct PatchStats {
  size_t literals = 0, literalBytes = 0;
  size_t copies = 0, copyBytes = 0;
  size_t seeksForward = 0, seeksBack = 0;
};

struct PatchOptions {
  // Longest run one command carries; longer literals and copies are split.  The command
  // number holds the length in its upper 30 bits.
  size_t maxCommandLength = (size_t(1) << 30) - 1;
};

// A patch stream that turns the old content into the new one: literals, copies and seek-and-copy
// commands found by a block index over the old content, ended by the command 0.  Both lengths
// are at most kMaxContentLength, as in the package formats.
Bytes EncodePatch(const BYTE *pOld, size_t nOldLen, const BYTE *pNew, size_t nNewLen,
                  PatchStats *pStats = nullptr, const PatchOptions &options = PatchOptions());

// ---------------------------------------------------------------------------------------------
// Difference packages

struct DiffPackageInfo {
  size_t oldLength = 0, newLength = 0;
  size_t patchLength = 0, compressedPatchLength = 0;
  BYTE signature[40] = {};
  PatchStats stats;
};

// The bytes of a difference package from oldContent to newContent, carrying the signature of
// the full package rebuilt from newContent.
bool MakeDiffPackage(const Bytes &oldContent, const Bytes &newContent, const DsaKey &key, Bytes *pPackage,
                     DiffPackageInfo *pInfo, std::string *pErr);

// Loads a difference package (LoadDiffPackage) and rebuilds the new content from the old one
// (PerformDiff).  The old content must have the length the package names.
bool ApplyDiffPackage(const Bytes &oldContent, const std::string &diffHostPath, Bytes *pNewContent,
                      BYTE signature[40], std::string *pErr);

// Writes the rebuilt full package as the system does (WriteFullPackage, then the binary trailer
// with the difference package's signature) and checks it with VerifyFileSignatureEx in the DSA
// mode against that signature.
bool WriteRebuiltPackage(const std::string &hostPath, const Bytes &newContent, const BYTE signature[40],
                         bool bVerify, std::string *pErr);

// ---------------------------------------------------------------------------------------------
// Stand-in program files for tests, demos and benchmarks

// Content shaped like a 32-bit program file: a header, code made of common instruction
// patterns with 32-bit addresses and call offsets, strings, address tables and padding.
Bytes MakeStandInProgram(size_t nSize, uint32_t seed);

struct RevisionPlan {
  int insertions = 8;         // inserted code of 16 to 512 bytes
  int deletions = 4;          // removed ranges of 16 to 256 bytes
  int changedBytes = 64;      // single changed bytes
  int changedAddresses = 300; // 32-bit values moved by a small amount
  int movedRegions = 2;       // ranges of 4 to 64 KiB moved elsewhere
};

// A later version of a stand-in program: the plan's edits at places chosen by the seed.
Bytes MakeStandInRevision(const Bytes &old, uint32_t seed, const RevisionPlan &plan = RevisionPlan());

// ---------------------------------------------------------------------------------------------
// Command lines of the tools

class CommandLine {
public:
  // valueOptions take the next argument; flagOptions take none.  Anything else that starts
  // with "-" is an error; "--" ends the options.
  CommandLine(int argc, char **argv, const std::vector<std::string> &valueOptions,
              const std::vector<std::string> &flagOptions);
  bool Ok() const { return m_error.empty(); }
  const std::string &Error() const { return m_error; }
  bool Has(const std::string &option) const { return m_given.count(option) != 0; }
  // The option's value, or fallback when not given.
  std::string Value(const std::string &option, const std::string &fallback = std::string()) const;
  const std::vector<std::string> &Positional() const { return m_positional; }

private:
  std::map<std::string, std::string> m_given;
  std::vector<std::string> m_positional;
  std::string m_error;
};

// The frame of a tool's main: parses the command line (with --help and -h added), prints the
// usage for --help, reports a malformed command line, and otherwise returns run's result.
int ToolMain(int argc, char **argv, const char *tool, const char *usage, std::vector<std::string> valueOptions,
             std::vector<std::string> flagOptions, const std::function<int(const CommandLine &)> &run);

// Prints "tool: message" to stderr and returns 1 (the tools' exit code for a failure).
int Fail(const char *tool, const std::string &message);
// Prints "tool: message", a blank line and the usage text to stderr and returns 2.
int UsageError(const char *tool, const std::string &message, const char *usage);

// Loads the key named by --key, or the default key.
bool LoadKeyOption(const CommandLine &cmd, DsaKey *pKey, std::string *pErr);

// Parses a decimal size with an optional K, M or G suffix (powers of 1024).
bool ParseSize(const std::string &text, size_t *pValue);

std::string Hex(const BYTE *pData, size_t nLen);

}  // namespace toolkit

#endif
