// A scratch folder per test with a storage folder and a program folder (its "Setup" folder is
// "%SETUPPATH%"), the test key, and the part records and package manager reset around each test.
#ifndef TESTS_UPDATE_UPDATE_FIXTURE_H
#define TESTS_UPDATE_UPDATE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "release.h"
#include "toolkit.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"

// A value read once per process by load(value, error); a failure fails the test that asked.
template <typename T, typename Load>
const T &LoadOnce(Load load) {
  static T value;
  static bool bLoaded = false;
  if (!bLoaded) {
    std::string err;
    bLoaded = load(&value, &err);
    EXPECT_TRUE(bLoaded) << err;
  }
  return value;
}

// True when an entry of the log holds the text.
inline bool LogHas(const std::string &strText) {
  for (size_t i = 0; i < g_SetupLog.GetCount(); ++i) {
    if (g_SetupLog.GetEntry(i).m_strText.find(strText) != std::string::npos) return true;
  }
  return false;
}

inline const toolkit::Manifest &TheManifest() {
  return LoadOnce<toolkit::Manifest>([](toolkit::Manifest *pManifest, std::string *pErr) {
    return toolkit::LoadManifest(toolkit::DefaultManifestFile(), pManifest, pErr);
  });
}

class UpdateFolderTest : public ::testing::Test {
protected:
  static const toolkit::DsaKey &Key() {
    return LoadOnce<toolkit::DsaKey>([](toolkit::DsaKey *pKey, std::string *pErr) {
      return toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), pKey, pErr);
    });
  }

  static std::string NewScratch(const char *pszStem) {
    const char *pszBase = getenv("TOVAK_TEST_TMP");
    std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/" + pszStem + "-XXXXXX";
    EXPECT_NE(mkdtemp(&strTemplate[0]), nullptr);
    return strTemplate;
  }

  void SetUp() override {
    m_strRoot = NewScratch("tsupdate");
    std::filesystem::create_directories(Storage());
    std::filesystem::create_directories(SetupFolder());
    g_Setup.m_strProgramPath = toolkit::LayerPath(m_strRoot + "/prog");
    // The run folder of the test's own (files fetched are checked there first).
    std::filesystem::create_directories(m_strRoot + "/run");
    g_Setup.m_strTempPath = toolkit::LayerPath(m_strRoot + "/run");
    ResetState(toolkit::LayerPath(Storage()));
    g_SetupLog.Release();
  }

  void TearDown() override {
    ResetState("");
    g_SetupLog.Release();
    std::error_code ec;
    std::filesystem::remove_all(m_strRoot, ec);
  }

  static void ResetState(const std::string &strStorage) {
    for (int nType = 0; nType < PART_COUNT; ++nType) {
      PartRecord &part = *GetPartRecord(nType);
      part.m_strInstalledName.clear();
      part.m_strLatestName.clear();
      part.m_nInstalledVersion = part.m_nStartVersion = part.m_nLatestVersion = -1;
      part.m_dwLatestLength = 0;
      memset(part.m_abLatestSignature, 0, sizeof(part.m_abLatestSignature));
    }
    g_PackageManager.FreePackageInfos();
    g_PackageManager.m_bProdInfoLoaded = false;
    g_PackageManager.m_bBuildForbidden = false;
    g_PackageManager.m_PartSet.SetAll();
    g_PackageManager.m_strStorage = strStorage;
  }

  std::string Storage() const { return m_strRoot + "/storage"; }
  std::string SetupFolder() const { return m_strRoot + "/prog/Setup"; }

  // A full package of the content, signed with the test key (or not).
  static void WritePackage(const std::string &strPath, const std::string &strContent, bool bSigned = true) {
    std::string err;
    toolkit::Bytes content(strContent.begin(), strContent.end());
    ASSERT_TRUE(toolkit::WritePackage(strPath, content, bSigned ? &Key() : nullptr, &err)) << err;
  }

  std::string m_strRoot;
};

// Chunk bytes for hand-made information files.
inline std::string U32(DWORD v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}
inline std::string Chunk(const std::string &tag, const std::string &data) {
  return tag + U32((DWORD)data.size()) + data;
}

#endif
