// Host files, command lines and messages of the tools.
#include "toolkit.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#ifdef _WIN32
// The Windows build of the library serves the tests of the Windows build: host paths are
// Windows paths there, and files are binary.
#define O_CLOEXEC O_BINARY
#else
#include <w32layer.h>
#endif

namespace toolkit {

namespace {

// Reads and writes whole host files, parses tool command lines and formats values and errors as
// text. The file functions return false on failure and put a message in *pErr; ErrnoText reads
// errno for it, so no other call may change errno before it runs. ToolMain drives the command line
// half: it builds a CommandLine, answers help requests and usage errors itself, and calls the
// tool's own function only when parsing left no error.
std::string ErrnoText(const std::string &what, const std::string &path) {
  return what + " " + path + ": " + strerror(errno);
}

// write may take fewer bytes than asked, so the loop moves on by what was accepted and repeats a
// call that a signal interrupted. One call gets at most 1 GiB; a 3 GiB buffer needs at least
// three.
bool WriteAll(int fd, const BYTE *p, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd, p, n > (1u << 30) ? (1u << 30) : n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += done;
    n -= size_t(done);
  }
  return true;
}

}  // namespace

std::string LayerPath(const std::string &hostPath) {
#ifndef _WIN32
  // A machine has Z: only when it is asked for.
  if (!W32HostDriveEnabled()) W32SetHostDrive(TRUE);
#endif
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(hostPath), ec);
  if (ec) p = std::filesystem::path(hostPath);
  std::string s = p.lexically_normal().string();
  // A trailing separator would name a folder; files never have one.
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  for (char &c : s) {
    if (c == '/') c = '\\';
  }
#ifdef _WIN32
  return s;
#else
  return "Z:" + s;
#endif
}

bool ReadHostFile(const std::string &path, Bytes *pOut, std::string *pErr) {
  pOut->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *pErr = ErrnoText("cannot open", path);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *pErr = "not a regular file: " + path;
    ::close(fd);
    return false;
  }
  try {
    pOut->resize(size_t(st.st_size));
  } catch (const std::bad_alloc &) {
    *pErr = "not enough memory to read " + path;
    ::close(fd);
    return false;
  }
  size_t got = 0;
  for (;;) {
    if (got == pOut->size()) pOut->resize(got + 65536);  // the file grew since fstat
    ssize_t n = ::read(fd, pOut->data() + got, pOut->size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      *pErr = ErrnoText("cannot read", path);
      ::close(fd);
      pOut->clear();
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  pOut->resize(got);
  ::close(fd);
  return true;
}

#ifdef _WIN32
bool WriteHostFile(const std::string &path, const void *pData, size_t nLen, std::string *pErr, unsigned) {
  std::string tmp = path + ".tmp";
  int fd = ::_open(tmp.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  bool ok = fd >= 0 && WriteAll(fd, static_cast<const BYTE *>(pData), nLen);
  if (fd >= 0 && ::_close(fd) != 0) ok = false;
  if (ok && !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *pErr = "cannot write " + path + ": error " + std::to_string(GetLastError());
    ::_unlink(tmp.c_str());
    return false;
  }
  if (!ok) {
    *pErr = ErrnoText("cannot write", path);
    ::_unlink(tmp.c_str());
  }
  return ok;
}
#else
bool WriteHostFile(const std::string &path, const void *pData, size_t nLen, std::string *pErr, unsigned nMode) {
  std::string tmp = path + ".tmp-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *pErr = ErrnoText("cannot create a file beside", path);
    return false;
  }
  bool ok = WriteAll(fd, static_cast<const BYTE *>(pData), nLen) && ::fchmod(fd, nMode & 07777) == 0;
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::renameat(AT_FDCWD, name.data(), AT_FDCWD, path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(name.data());
    errno = savedErrno;
    *pErr = ErrnoText("cannot write", path);
  }
  return ok;
}
#endif

unsigned HostFileMode(const std::string &path, unsigned nDefault) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return nDefault;
  return unsigned(st.st_mode) & 07777;
}

TempFile::TempFile() {}

TempFile::~TempFile() {
  if (!m_path.empty()) ::unlink(m_path.c_str());
}

// Only the name is kept; the file itself is left empty and closed for others to fill.
bool TempFile::Create(std::string *pErr) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string pattern = (dir / "tvtool-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *pErr = ErrnoText("cannot create a temporary file in", dir.string());
    return false;
  }
  ::close(fd);
  // A repeated call removes the earlier file, but only after the new one exists, so a failed call
  // leaves the object as it was.
  if (!m_path.empty()) ::unlink(m_path.c_str());
  m_path = name.data();
  return true;
}

bool CheckContentLength(const std::string &what, size_t nLen, std::string *pErr) {
  if (nLen <= kMaxContentLength) return true;
  *pErr = what + " is " + std::to_string(nLen) + " bytes long; packages hold at most 4 GiB - 1";
  return false;
}

CommandLine::CommandLine(int argc, char **argv, const std::vector<std::string> &valueOptions,
                         const std::vector<std::string> &flagOptions) {
  auto listed = [](const std::vector<std::string> &list, const std::string &s) {
    for (const std::string &item : list) {
      if (item == s) return true;
    }
    return false;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is shorter than two characters and so counts as positional, as does everything
    // after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      m_positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (listed(valueOptions, arg)) {
      if (i + 1 >= argc) {
        if (m_error.empty()) m_error = "option " + arg + " needs a value";
        break;
      }
      // The next argument is taken as the value even if it starts with "-"; a repeated option
      // keeps its last value.
      m_given[arg] = argv[++i];
    } else if (listed(flagOptions, arg)) {
      m_given[arg] = std::string();
    } else if (m_error.empty()) {
      // Only the first error is kept. Parsing goes on, so that a later --help is still seen.
      m_error = "unknown option " + arg;
    }
  }
}

// The fallback serves only for an option that was not given; a given flag yields its stored empty
// string.
std::string CommandLine::Value(const std::string &option, const std::string &fallback) const {
  auto it = m_given.find(option);
  return it == m_given.end() ? fallback : it->second;
}

int ToolMain(int argc, char **argv, const char *tool, const char *usage, std::vector<std::string> valueOptions,
             std::vector<std::string> flagOptions, const std::function<int(const CommandLine &)> &run) {
  flagOptions.push_back("--help");
  flagOptions.push_back("-h");
  CommandLine cmd(argc, argv, valueOptions, flagOptions);
  // Help comes before the error check: an unknown option together with --help still prints the
  // usage and returns 0.
  if (cmd.Has("--help") || cmd.Has("-h")) {
    fputs(usage, stdout);
    return 0;
  }
  if (!cmd.Ok()) return UsageError(tool, cmd.Error(), usage);
  return run(cmd);
}

int Fail(const char *tool, const std::string &message) {
  fprintf(stderr, "%s: %s\n", tool, message.c_str());
  return 1;
}

int UsageError(const char *tool, const std::string &message, const char *usage) {
  fprintf(stderr, "%s: %s\n\n%s", tool, message.c_str(), usage);
  return 2;
}

bool LoadKeyOption(const CommandLine &cmd, DsaKey *pKey, std::string *pErr) {
  return LoadDsaKey(cmd.Value("--key", DefaultKeyFile()), pKey, pErr);
}

bool ParseSize(const std::string &text, size_t *pValue) {
  // strtoull would skip leading spaces and accept a sign, so the first character must be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long v = strtoull(text.c_str(), &end, 10);
  if (errno != 0) return false;
  unsigned long long scale = 1;
  std::string suffix(end);
  if (suffix == "K" || suffix == "k") scale = 1ull << 10;
  else if (suffix == "M" || suffix == "m") scale = 1ull << 20;
  else if (suffix == "G" || suffix == "g") scale = 1ull << 30;
  else if (!suffix.empty()) return false;
  // Checked by division, before the product can overflow. "64K" passes and gives 64 * 1024 =
  // 65536.
  if (v > (~0ull) / scale) return false;
  *pValue = size_t(v * scale);
  return true;
}

std::string Hex(const BYTE *pData, size_t nLen) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(nLen * 2);
  for (size_t i = 0; i < nLen; ++i) {
    s += kDigits[pData[i] >> 4];
    s += kDigits[pData[i] & 15];
  }
  return s;
}

}  // namespace toolkit
