// A machine with the product's setup folder holding a release of the release builder, and the
// program's state reset as at the start of a run of an installed product.
#ifndef TESTS_ENGINE_PRODUCT_FIXTURE_H
#define TESTS_ENGINE_PRODUCT_FIXTURE_H

#include <string.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/rebootops.h"
#include "release.h"
#include "toolkit.h"
#include "update/packageinfo.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"

class ProductTest : public EngineTest {
protected:
  static constexpr const char *kProgramFolder = "C:\\Program Files\\Brenn Software\\Tovak4";
  static constexpr const char *kProgramHost = "Program Files/Brenn Software/Tovak4";
  static constexpr const char *kTempFolder = "C:\\WINDOWS\\Temp\\tvk1";

  void TearDown() override {
    ResetProgramState();
    EngineTest::TearDown();
  }

  static const toolkit::Manifest &Manifest() {
    static toolkit::Manifest s_manifest;
    static bool s_bLoaded = false;
    if (!s_bLoaded) {
      std::string err;
      s_bLoaded = toolkit::LoadManifest(toolkit::DefaultManifestFile(), &s_manifest, &err);
      EXPECT_TRUE(s_bLoaded) << err;
    }
    return s_manifest;
  }
  static const toolkit::DsaKey &Key() {
    static toolkit::DsaKey s_key;
    static bool s_bLoaded = false;
    if (!s_bLoaded) {
      std::string err;
      s_bLoaded = toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &s_key, &err);
      EXPECT_TRUE(s_bLoaded) << err;
    }
    return s_key;
  }

  // A host folder of this process for what the tests make once, removed when the process ends.
  static const std::string &ScratchFolder() {
    static std::string s_strRoot;
    if (s_strRoot.empty()) {
      const char *pszBase = getenv("TOVAK_TEST_TMP");
      std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/tsengine-releases-XXXXXX";
      if (mkdtemp(&strTemplate[0])) s_strRoot = strTemplate;
      static struct Cleanup {
        ~Cleanup() {
          std::error_code ec;
          if (!s_strRoot.empty()) std::filesystem::remove_all(s_strRoot, ec);
        }
      } s_cleanup;
    }
    return s_strRoot;
  }

  // A release of the release builder, made once per process and version into a host folder.
  static std::string Release(uint32_t dwVersion) {
    static std::map<uint32_t, std::string> s_releases;
    auto it = s_releases.find(dwVersion);
    if (it != s_releases.end()) return it->second;
    const std::string &s_strRoot = ScratchFolder();
    toolkit::ReleaseOptions opt;
    opt.outDir = s_strRoot + "/release-" + std::to_string(dwVersion);
    opt.version = dwVersion;
    opt.serverUrls = {"http://127.0.0.1:9/srv"};
    toolkit::ReleaseReport report;
    std::string err;
    EXPECT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
    return s_releases[dwVersion] = opt.outDir;
  }

  // A fresh machine of the profile with the product's folders and the release's files in its
  // setup folder, which is the storage folder; the program state as at a run's start with the
  // product information and part files of that release loaded.
  void UseProduct(const char *pszProfile, uint32_t dwRelease = SETUP_BUILD) {
    UseMachine(pszProfile);
    ResetProgramState();
    SGW32P &sg = g_Setup;
    sg.m_OsVersion.dwOSVersionInfoSize = sizeof(sg.m_OsVersion);
    GetVersionExA(&sg.m_OsVersion);
    sg.m_strProgramPath = kProgramFolder;
    sg.m_strTempPath = kTempFolder;
    sg.m_strSourcePath = kTempFolder;
    std::filesystem::create_directories(DriveC("WINDOWS/Temp/tvk1"));
    std::filesystem::create_directories(Host("DATA"));
    std::filesystem::create_directories(Host("Setup"));
    for (const auto &e : std::filesystem::directory_iterator(Release(dwRelease))) {
      if (!e.is_regular_file()) continue;
      std::filesystem::copy_file(e.path(), Host("Setup/" + e.path().filename().string()));
    }
    sg.ExpandPath(g_PackageManager.m_strStorage, "%SETUPPATH%");
    PackageManagerPro &pm = g_PackageManager;
    ASSERT_EQ(pm.LoadProdFile(), 0u);
    pm.SetPartsToInstall();
    ASSERT_EQ(pm.LoadAllPartsRzks(), 0u);
  }

  static void ResetProgramState() {
    SGW32P &sg = g_Setup;
    sg.m_nOperation = INST_OP_UPDATE_INSTALL_PACKAGES;
    sg.m_nDldSrc = DLDSRC_NONE;
    sg.m_bOverwrite = false;
    sg.m_bSomethingDone = false;
    sg.m_bRebootNeeded = false;
    sg.m_wLanguage = 1033;
    PackageManagerPro &pm = g_PackageManager;
    pm.FreePackageInfos();
    pm.m_bProdInfoLoaded = pm.m_bBuildForbidden = false;
    pm.m_PartSet.SetAll();
    pm.m_Components.ClearAll();
    pm.m_SfxMissing.ClearAll();
    pm.m_ExistingFiles.ClearAll();
    for (int nType = 0; nType < PART_COUNT; ++nType) {
      PartRecord &part = *GetPartRecord(nType);
      part.m_strInstalledName.clear();
      part.m_strLatestName.clear();
      part.m_strRecordedName.clear();
      part.m_nInstalledVersion = part.m_nStartVersion = part.m_nLatestVersion = part.m_nRecordedVersion = -1;
    }
    g_RebootRenames.clear();
    g_RebootDeletes.clear();
    g_SetupLog.Release();
    g_SetupLog.Start();
  }

  // Host path below the program folder.
  std::string Host(const std::string &strRel) const { return DriveC(std::string(kProgramHost) + "/" + strRel); }
  // Puts a signed full package of the content below the program folder.  The tools reach the
  // host only outside the machine (Z: never leads into it): the package is made in the host's
  // temporary folder and copied in.
  bool PutPackage(const std::string &strRel, const toolkit::Bytes &content, std::string *pErr) const {
    toolkit::TempFile temp;
    if (!temp.Create(pErr) || !toolkit::WritePackage(temp.Path(), content, &Key(), pErr)) return false;
    std::error_code ec;
    std::filesystem::copy_file(temp.Path(), Host(strRel), std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) *pErr = ec.message();
    return !ec;
  }
  // A file's content read through the layer (Windows paths find names in any case); empty when
  // it cannot be read.
  static std::string ReadWin(const std::string &strPath) {
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string strContent(GetFileSize(h, nullptr), '\0');
    DWORD dwRead = 0;
    if (!strContent.empty()) ReadFile(h, &strContent[0], (DWORD)strContent.size(), &dwRead, nullptr);
    CloseHandle(h);
    strContent.resize(dwRead);
    return strContent;
  }
  static void WriteWin(const std::string &strPath, const std::string &strContent) {
    HANDLE h = CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << strPath << " " << GetLastError();
    DWORD dw = 0;
    WriteFile(h, strContent.data(), (DWORD)strContent.size(), &dw, nullptr);
    CloseHandle(h);
  }
  static bool ExistsWin(const std::string &strPath) { return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static std::string FilePath(int nFile) { return g_PackageManager.ProgramFilePath(nFile); }
  // The modification time of a file in seconds since 1970.
  static DWORD FileTimeOf(const std::string &strPath) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data)) return 0;
    ULONGLONG ull = ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
    return (DWORD)(ull / 10000000ull - 11644473600ull);
  }

  static int FindComponent(const char *pszName) {
    for (int c = 0; c < COMPONENT_COUNT; ++c)
      if (strcmp(ComponentTable[c].m_pszName, pszName) == 0) return c;
    ADD_FAILURE() << "no component " << pszName;
    return 0;
  }
  static int FindFile(const char *pszName) {
    for (int f = 0; f < PROGRAM_FILE_COUNT; ++f)
      if (strcmp(ProgramFileTable[f].m_pszName, pszName) == 0) return f;
    ADD_FAILURE() << "no program file " << pszName;
    return 0;
  }
  // Selects the components with what they require, then what the files present on the machine
  // bring in (as every installation's look at the present files does: on XP the system's own
  // "psapi.dll" brings in the NT core).
  static void Select(std::initializer_list<const char *> names) {
    for (const char *psz : names) g_PackageManager.SelectComponent(g_PackageManager.m_Components, FindComponent(psz));
    g_PackageManager.SetExistingFilesBitmap();
  }
  // The files of the selection, as the tables give them.
  static std::vector<int> SelectedFiles() {
    BitSet files(PROGRAM_FILE_COUNT);
    g_PackageManager.ComponentsToFiles(files, g_PackageManager.m_Components);
    std::vector<int> out;
    for (int f = 0; f < PROGRAM_FILE_COUNT; ++f)
      if (!files.IsBitClear(f)) out.push_back(f);
    return out;
  }
};

#endif
