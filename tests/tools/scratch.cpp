/*
 * Gives the tool tests one temporary folder per process, with helpers to read, write and generate
 * bytes. The folder is made during static initialization, which also points W32_MACHINE into it,
 * and it is removed at normal exit. File names combine it with a running counter; the signing key
 * is loaded on first use and then shared.
 */
#include "scratch.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <random>

namespace scratch {

namespace {

// Made before any test runs, so that every call of the layer sees the fresh machine.
struct ScratchFolder {
  std::string dir;
  ScratchFolder() {
    const char *base = getenv("TOVAK_TEST_TMP");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tvtools-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable copy with its terminating
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) abort();
    dir = name.data();
    setenv("W32_MACHINE", (dir + "/machine").c_str(), 1);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A local static is built on first call, so other static initializers can use the folder too.
ScratchFolder &Folder() {
  static ScratchFolder folder;
  return folder;
}

[[maybe_unused]] const bool kFolderMade = !Folder().dir.empty();

}  // namespace

const std::string &Dir() { return Folder().dir; }

std::string NewPath(const std::string &stem) {
  static int counter = 0;
  return Dir() + "/" + std::to_string(++counter) + "-" + stem;
}

void Write(const std::string &path, const toolkit::Bytes &data) {
  std::string err;
  ASSERT_TRUE(toolkit::WriteHostFile(path, data.data(), data.size(), &err)) << err;
}

toolkit::Bytes Read(const std::string &path) {
  toolkit::Bytes data;
  std::string err;
  EXPECT_TRUE(toolkit::ReadHostFile(path, &data, &err)) << err;
  return data;
}

toolkit::Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  toolkit::Bytes b(n);
  for (BYTE &x : b) x = BYTE(rng());
  return b;
}

toolkit::Bytes Text(const std::string &s) { return toolkit::Bytes(s.begin(), s.end()); }

const toolkit::DsaKey &TestKey() {
  static toolkit::DsaKey key;
  static bool loaded = false;
  // A failed load is tried and reported again on the next call.
  if (!loaded) {
    std::string err;
    loaded = toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &key, &err);
    if (!loaded) ADD_FAILURE() << err;
  }
  return key;
}

}  // namespace scratch
