// The host side of the tests that run the programs of the build as a person would: the build
// folder, shell quoting, and commands with their output.
#ifndef TESTS_SUPPORT_HOST_TOOLS_H
#define TESTS_SUPPORT_HOST_TOOLS_H

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// The build folder: TOVAK_BINARY_DIR, else the one this test program lies in (<build>/tests).
inline std::string BinaryDir() {
  if (const char *psz = getenv("TOVAK_BINARY_DIR")) return psz;
  char szExe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
  szExe[n > 0 ? n : 0] = 0;
  return std::filesystem::path(szExe).parent_path().parent_path().string();
}

inline std::string ShellQuote(const std::string &str) {
  std::string strOut = "'";
  for (char c : str) strOut += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return strOut + "'";
}

// Runs a host command; its standard output and error.
inline std::string HostCommand(const std::string &strCommand) {
  FILE *f = popen((strCommand + " 2>&1").c_str(), "r");
  std::string strOut;
  if (!f) return strOut;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) strOut.append(buf, n);
  pclose(f);
  return strOut;
}

#endif
