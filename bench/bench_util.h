// Timing and comparison helpers shared by the benchmarks.
#ifndef BENCH_BENCH_UTIL_H
#define BENCH_BENCH_UTIL_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

namespace bench {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Best (shortest) time of `runs` calls of f; f returns false on failure, which gives -1.
template <class F>
double BestOf(int runs, F f) {
  double best = -1;
  for (int i = 0; i < runs; ++i) {
    double t0 = Now();
    if (!f()) return -1;
    double t = Now() - t0;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

inline bool Shell(const std::string &cmd) {
  int status = system(cmd.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Best time of a shell command, -1 when it fails.
inline double TimeShell(int runs, const std::string &cmd) {
  return BestOf(runs, [&] { return Shell(cmd); });
}

inline bool HaveCommand(const std::string &name) { return Shell("command -v " + name + " >/dev/null 2>&1"); }

// Standard output of a shell command.
inline std::string ShellOutput(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline std::string Quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads a whole file into an uninitialised buffer, as a command-line tool would.
inline bool ReadWhole(const std::string &path, std::unique_ptr<unsigned char[]> *pData, size_t *pLen) {
  int fd = open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  size_t len = size_t(st.st_size), got = 0;
  pData->reset(new unsigned char[len ? len : 1]);
  while (got < len) {
    ssize_t n = read(fd, pData->get() + got, len - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  *pLen = got;
  return got == len;
}

// A read-only mapping of a whole file (its pages read in at once).
class MappedFile {
public:
  MappedFile() {}
  ~MappedFile() {
    if (m_data && m_len) munmap(m_data, m_len);
  }
  MappedFile(const MappedFile &) = delete;
  MappedFile &operator=(const MappedFile &) = delete;
  bool Open(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      if (fd >= 0) close(fd);
      return false;
    }
    m_len = size_t(st.st_size);
    void *p = m_len ? mmap(nullptr, m_len, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    close(fd);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<unsigned char *>(p);
    return true;
  }
  const unsigned char *Data() const { return m_data ? m_data : reinterpret_cast<const unsigned char *>(""); }
  size_t Size() const { return m_len; }

private:
  unsigned char *m_data = nullptr;
  size_t m_len = 0;
};

// Writes a whole file over any earlier one.
inline bool WriteWhole(const std::string &path, const unsigned char *p, size_t len) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n <= 0) break;
    p += n;
    len -= size_t(n);
  }
  return close(fd) == 0 && len == 0;
}

inline double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

// One line "name: ours X unit, theirs Y unit, ratio R (goal ...): met/MISSED".
inline void Verdict(const char *name, const char *unit, double ours, const char *theirName, double theirs,
                    double ratio, const char *goal, bool met) {
  printf("%-26s ours %10.2f %s   %s %10.2f %s   ratio %.3f  (goal %s)  %s\n", name, ours, unit, theirName, theirs,
         unit, ratio, goal, met ? "met" : "MISSED");
}

}  // namespace bench

#endif
