// Program-file installation from the release builder's packages: what counts as present and
// current, what is written now and what at the restart, what goes as obsolete, and the failures.
#include "../compat/file_holder.h"
#include "foundation/results.h"
#include "md5.h"
#include "product_fixture.h"

namespace {

class InstallTest : public ProductTest {
protected:
  void SetUp() override { UseProduct("XP"); }

  static bool LogHasPart(const std::string &strText) {
    for (size_t i = 0; i < g_SetupLog.GetCount(); ++i)
      if (g_SetupLog.GetEntry(i).m_strText.find(strText) != std::string::npos) return true;
    return false;
  }

  // The file's content has the digest the tables give it.
  bool IsCurrent(int nFile) {
    std::string strContent = ReadWin(FilePath(nFile));
    BYTE abDigest[16];
    Md5Buffer(abDigest, strContent.data(), (DWORD)strContent.size());
    return memcmp(abDigest, ProgramFileTable[nFile].m_Digest, 16) == 0;
  }
};

TEST_F(InstallTest, AnInstallationWritesEveryFileOnceAndLeavesCurrentFilesAlone) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"wq_lum_dll_eng", "wq_lum_hlp_eng", "winsys"});
  const std::vector<int> files = SelectedFiles();
  // On XP the system's own libraries under the version rule are newer than the product's
  // ("psapi.dll", "msvcrt.dll", "OleAcc.dll"): they count as current and stay.
  std::vector<int> systemNewer;
  for (int f : files)
    if ((ProgramFileTable[f].m_dwFlags & PFFLAG_VERSION_RULE) && ExistsWin(FilePath(f))) systemNewer.push_back(f);
  EXPECT_FALSE(systemNewer.empty());
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  int nWritten = 0;
  for (int f : files) {
    const ProgramFileRecord &row = ProgramFileTable[f];
    SCOPED_TRACE(row.m_pszName);
    if (std::find(systemNewer.begin(), systemNewer.end(), f) != systemNewer.end()) {
      EXPECT_FALSE(IsCurrent(f));
      continue;
    }
    EXPECT_TRUE(IsCurrent(f));
    EXPECT_EQ(FileTimeOf(FilePath(f)), row.m_dwTime);
    ++nWritten;
  }
  bool bLogged = false;
  for (size_t i = 0; i < g_SetupLog.GetCount(); ++i)
    bLogged |= g_SetupLog.GetEntry(i).m_strText.rfind("program: installed " + std::to_string(nWritten) + " files (", 0) == 0;
  EXPECT_TRUE(bLogged);
  EXPECT_TRUE(g_Setup.m_bSomethingDone);
  EXPECT_FALSE(g_Setup.m_bRebootNeeded);
  EXPECT_FALSE(ExistsWin(std::string(kTempFolder) + "\\onefile"));
  g_PackageManager.SetExistingFilesBitmap();
  EXPECT_EQ(g_PackageManager.GetNeededBytes(g_PackageManager.m_PartSet, g_PackageManager.m_Components), 0u);

  // A second run finds everything present and current.
  g_Setup.m_bSomethingDone = false;
  g_SetupLog.Release();
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  EXPECT_TRUE(SetupLogHas("program: installed 0 files (0 bytes), removed 0 files"));
  EXPECT_FALSE(g_Setup.m_bSomethingDone);
}

// The rules by which an installed copy counts as current, row flag by row flag.
TEST_F(InstallTest, WhatCountsAsCurrent) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"wq_lum_dll_eng", "winsys", "wq_lum_corewnt"});
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  const int nPlain = FindFile("wupTovak.exe"), nPsapi = FindFile("psapi.dll"), nRuntime = FindFile("msvcp60.dll");
  const int nNeverOverwrite = [] {
    for (int f = 0; f < PROGRAM_FILE_COUNT; ++f)
      if (ProgramFileTable[f].m_dwFlags & PFFLAG_NEVER_OVERWRITE) return f;
    return -1;
  }();
  ASSERT_GE(nNeverOverwrite, 0);
  // Another content: a plain row is extracted again, a never-overwritten one stays.
  for (int f : {nPlain, nNeverOverwrite}) WriteWin(FilePath(f), "changed by the user");
  // The version rule: psapi.dll of XP is newer than the product's, and stays; msvcp60.dll
  // without version information is replaced.
  WriteWin(FilePath(nRuntime), "no version information here");
  g_PackageManager.SetExistingFilesBitmap();
  const BitSet &existing = g_PackageManager.m_ExistingFiles;
  EXPECT_TRUE(existing.IsBitClear(nPlain));
  EXPECT_FALSE(existing.IsBitClear(nNeverOverwrite));
  EXPECT_TRUE(existing.IsBitClear(nRuntime));
  EXPECT_FALSE(existing.IsBitClear(nPsapi));  // the system's 5.1.2600.2180 against 5.0.2195.2103
  EXPECT_TRUE(g_PackageManager.FileVersionNotOlder(nPsapi));
  EXPECT_FALSE(g_PackageManager.FileVersionNotOlder(nRuntime));

  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  EXPECT_TRUE(IsCurrent(nPlain));
  EXPECT_TRUE(IsCurrent(nRuntime));
  EXPECT_EQ(ReadWin(FilePath(nNeverOverwrite)), "changed by the user");
  EXPECT_FALSE(IsCurrent(nPsapi));
}

TEST_F(InstallTest, AnOlderSystemLibraryIsReplacedByTheVersionRule) {
  UseProduct("98");
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"winsys"});
  const int nRuntime = FindFile("msvcrt.dll");
  EXPECT_FALSE(g_PackageManager.FileVersionNotOlder(nRuntime));  // 98's 6.0.8797.0 against 6.1.8637.0
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  EXPECT_TRUE(IsCurrent(nRuntime));
  EXPECT_TRUE(g_PackageManager.FileVersionNotOlder(nRuntime));
}

TEST_F(InstallTest, AnUpdateReplacesAtTheRestartUnlessTheRowOrOverwriteSaysNow) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"wq_lum_dll_eng", "winsys"});
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  const int nLibrary = FindFile("msvcp60.dll");   // no direct flag
  ASSERT_EQ(ProgramFileTable[nLibrary].m_dwFlags & PFFLAG_DIRECT, 0u);
  int nDirect = -1;
  for (int f : SelectedFiles())
    if (ProgramFileTable[f].m_dwFlags & PFFLAG_DIRECT) nDirect = f;
  ASSERT_GE(nDirect, 0);
  // The file-protection cache holds a copy of the library: it gets the new one too.
  std::filesystem::create_directories(DriveC("WINDOWS/system32/dllcache"));
  WriteHost(DriveC("WINDOWS/system32/dllcache/msvcp60.dll"), "cached");
  for (int f : {nLibrary, nDirect}) WriteWin(FilePath(f), "old");

  g_Setup.m_nOperation = INST_OP_UPDATE;
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  EXPECT_TRUE(IsCurrent(nDirect));
  EXPECT_EQ(ReadWin(FilePath(nLibrary)), "old");
  EXPECT_TRUE(g_Setup.m_bRebootNeeded);
  ASSERT_EQ(g_RebootRenames.size(), 1u);
  EXPECT_NE(std::string(g_RebootRenames[0].szDestination).find("msvcp60.dll"), std::string::npos);
  EXPECT_NE(ReadWin("C:\\WINDOWS\\system32\\dllcache\\msvcp60.dll"), "cached");
  // A pending file does not count as present: the next run stages it again.
  EXPECT_EQ(filCommitRebootOperations(0), 0u);
  g_PackageManager.SetExistingFilesBitmap();
  EXPECT_TRUE(g_PackageManager.m_ExistingFiles.IsBitClear(nLibrary));

  // "/overwrite" replaces it at once.
  UseProduct("XP");
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"winsys"});
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  WriteWin(FilePath(nLibrary), "old");
  g_Setup.m_nOperation = INST_OP_UPDATE;
  g_Setup.m_bOverwrite = true;
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  EXPECT_TRUE(IsCurrent(nLibrary));
  EXPECT_FALSE(g_Setup.m_bRebootNeeded);
}

TEST_F(InstallTest, OverwriteRefusesALockedFileBeforeAnyChange) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"wq_lum_dll_eng", "wq_lum_hlp_eng"});
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  std::vector<int> files = SelectedFiles();
  ASSERT_GE(files.size(), 2u);
  for (int f : files) WriteWin(FilePath(f), "old");
  // The help component is dropped as well: its files would go as obsolete.
  g_PackageManager.DeselectComponent(g_PackageManager.m_Components, FindComponent("wq_lum_hlp_eng"));
  std::vector<int> kept = SelectedFiles();
  FileHolder holder(g_PackageManager.ProgramFilePath(kept.back()));
  g_Setup.m_nOperation = INST_OP_UPDATE;
  g_Setup.m_bOverwrite = true;
  EXPECT_EQ(g_PackageManager.Extract(), RES_FILES_LOCKED);
  EXPECT_TRUE(SetupLogHas("Locked file, can't overwrite: '" + g_PackageManager.ProgramFilePath(kept.back()) + "'"));
  for (int f : files) EXPECT_EQ(ReadWin(FilePath(f)), "old") << ProgramFileTable[f].m_pszName;
}

TEST_F(InstallTest, ADeselectedComponentLosesItsFilesButNotSharedOrPermanentOnes) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"wq_lum_dll_eng", "wq_lum_hlp_eng", "winsys"});
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  const int nHelp = ComponentFileList[ComponentTable[FindComponent("wq_lum_hlp_eng")].m_wFilesFirst];
  const int nCounted = nHelp + 1;  // another help file, still counted by another program
  const int nPermanent = FindFile("msvcp60.dll");  // flag 0x1
  ASSERT_TRUE(ExistsWin(FilePath(nHelp)));
  ASSERT_EQ(SetRegDword("Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", FilePath(nCounted).c_str(), 1),
            ERROR_SUCCESS);
  // The change deselects the help and the system libraries.
  g_PackageManager.DeselectComponent(g_PackageManager.m_Components, FindComponent("wq_lum_hlp_eng"));
  g_PackageManager.DeselectComponent(g_PackageManager.m_Components, FindComponent("winsys"));
  ASSERT_EQ(g_PackageManager.Extract(), 0u);
  EXPECT_FALSE(ExistsWin(FilePath(nHelp)));
  EXPECT_TRUE(ExistsWin(FilePath(nCounted)));
  EXPECT_TRUE(ExistsWin(FilePath(nPermanent)));
  EXPECT_TRUE(SetupLogHas("Removing obsolete program file: " + g_PackageManager.ProgramFilePath(nHelp)));
  // The look at the present files after the removal finds the help file another program still
  // counts, and takes its component back into the selection.
  EXPECT_FALSE(g_PackageManager.m_Components.IsBitClear(FindComponent("wq_lum_hlp_eng")));
}

TEST_F(InstallTest, ABadPackageEndsTheInstallationButKeepsWhatWasInstalled) {
  g_Setup.m_nOperation = INST_OP_INSTALL;
  Select({"wq_lum_dll_eng", "wq_lum_hlp_eng"});
  BitSet files(PROGRAM_FILE_COUNT), packages(PACKAGE_COUNT);
  g_PackageManager.ComponentsToFiles(files, g_PackageManager.m_Components);
  g_PackageManager.FilesToPackages(packages, files);
  int nFirst = -1, nSecond = -1;
  for (int p = 0; p < PACKAGE_COUNT; ++p)
    if (!packages.IsBitClear(p)) (nFirst < 0 ? nFirst : nSecond) = p;
  ASSERT_GE(nSecond, 0);
  // The second package holds other bytes than the tables describe.
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, PackageTable[nSecond].m_pszName, PackageTable[nSecond].m_pInfo->NewestVersion());
  std::string err;
  ASSERT_TRUE(PutPackage(std::string("Setup/") + szName,
                         toolkit::Bytes(PackageTable[nSecond].m_dwFileCount * 4096 + 100000, 'x'), &err))
      << err;
  EXPECT_EQ(g_PackageManager.Extract(), RES_BROKEN_PACKAGE);
  EXPECT_TRUE(LogHasPart("' but failed miserably."));
  const PackageRecord &first = PackageTable[nFirst];
  for (DWORD f = first.m_dwFirstFile; f < first.m_dwFirstFile + first.m_dwFileCount; ++f) {
    if (!files.IsBitClear((int)f) && !(ProgramFileTable[f].m_dwFlags & PFFLAG_VERSION_RULE)) {
      EXPECT_TRUE(IsCurrent((int)f)) << ProgramFileTable[f].m_pszName;
    }
  }
  // A package file that is missing fails the same way.
  FullPackageName(szName, first.m_pszName, first.m_pInfo->NewestVersion());
  std::filesystem::remove(Host(std::string("Setup/") + szName));
  WriteWin(FilePath((int)first.m_dwFirstFile), "changed");
  EXPECT_EQ(g_PackageManager.Extract(), RES_BROKEN_PACKAGE);
  EXPECT_TRUE(SetupLogHas(std::string("Extracting from ") + szName + " (0)"));
}

TEST_F(InstallTest, ASelfExtractingSourceWithoutPackagesOffersNoComponentWithFiles) {
  g_Setup.m_nDldSrc = DLDSRC_SFX;
  g_PackageManager.SetSfxComponentsBitmap();
  for (int c = 0; c < COMPONENT_COUNT; ++c)
    EXPECT_EQ(g_PackageManager.m_SfxMissing.IsBitClear(c), ComponentTable[c].m_wFilesCount == 0) << c;
  // The run folder holding a package under its built-in version supplies its components.
  const int nEnglish = FindComponent("wq_lum_dll_eng");
  const int nPackage = PackageOfFile(ComponentFileList[ComponentTable[nEnglish].m_wFilesFirst]);
  char szName[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szName, PackageTable[nPackage].m_pszName, PackageTable[nPackage].m_dwBuiltinVersion);
  std::filesystem::copy_file(Host(std::string("Setup/") + szName), DriveC(std::string("WINDOWS/Temp/tvk1/") + szName));
  g_PackageManager.SetSfxComponentsBitmap();
  EXPECT_TRUE(g_PackageManager.m_SfxMissing.IsBitClear(nEnglish));
  EXPECT_FALSE(g_PackageManager.IsComponentSelectable(FindComponent("wq_lum_hlp_eng"), false, true, true));
  // Any other source lacks nothing.
  g_Setup.m_nDldSrc = DLDSRC_INET;
  g_PackageManager.SetSfxComponentsBitmap();
  EXPECT_EQ(g_PackageManager.m_SfxMissing.Count(), 0);
}

}  // namespace
