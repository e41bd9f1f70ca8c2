// The release builder's releases, read back by the setup program's readers: the product
// information and part files, the signatures of every package, difference and information
// file, and difference chains that rebuild the newer full packages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/results.h"
#include "ini.h"
#include "md5.h"
#include "package.h"
#include "signature.h"
#include "update/packageinfo.h"
#include "update_fixture.h"

namespace fs = std::filesystem;
using toolkit::Bytes;

namespace {

const uint32_t kBuild = SETUP_BUILD;  // the release whose files the tables describe

// Build() writes a release into a folder of its own, and the two readers below load it into the
// global records with that folder as storage. Each reader resets this state first, so whatever a
// test wants to see of one release must be looked at before the next reader runs.
class ReleaseTest : public UpdateFolderTest {
protected:
  static const toolkit::Manifest &Manifest() { return TheManifest(); }

  // A start version of -1 means that none is given, which leaves 0 usable as a real one. A failed
  // build is reported, but the folder name is returned all the same.
  std::string Build(uint32_t dwVersion, const std::string &strPrevious = "", int nFromVersion = -1) {
    toolkit::ReleaseOptions opt;
    // The builder refuses a folder that is not empty, so each version needs its own, and the
    // suffix keeps a build with a start version apart from one without.
    opt.outDir = m_strRoot + "/release-" + std::to_string(dwVersion) + (nFromVersion >= 0 ? "-from" : "");
    opt.version = dwVersion;
    opt.previousDir = strPrevious;
    opt.hasFromVersion = nFromVersion >= 0;
    opt.fromVersion = nFromVersion >= 0 ? (uint32_t)nFromVersion : 0;
    opt.serverUrls = {"http://127.0.0.1:8081/a", "http://127.0.0.1:8082/b"};
    // A build other than the running one, so these releases carry a list but do not forbid the
    // setup program that reads them.
    opt.forbiddenBuilds = {341};
    toolkit::ReleaseReport report;
    std::string err;
    EXPECT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
    return opt.outDir;
  }

  static std::string Layer(const std::string &strPath) { return toolkit::LayerPath(strPath); }
  // Throws when the file does not exist, which fails the test, so the size checks also prove that
  // the file is there.
  static uintmax_t Size(const std::string &strPath) { return fs::file_size(strPath); }
  static std::string Read(const std::string &strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Reads a release as an update reads it from its storage folder, and checks every package
  // file the part files describe.  nSteps: the difference steps expected per package.
  void ReadAsSetupProgram(const std::string &strDir, uint32_t dwVersion, size_t nSteps) {
    const toolkit::Manifest &m = Manifest();
    ResetState(Layer(strDir));
    ASSERT_EQ(g_PackageManager.LoadProdFile(), 0u);
    EXPECT_FALSE(g_PackageManager.m_bBuildForbidden);
    for (int nType = 0; nType < PART_COUNT; ++nType) {
      const PartRecord &part = *GetPartRecord(nType);
      EXPECT_EQ(part.m_strLatestName, m.partNames[nType]);
      EXPECT_EQ(part.m_nLatestVersion, (int)dwVersion);
      std::string strPartFile = strDir + "/" + part.LatestPartFileName();
      // The length and the signature listed in the product information must be those of the part
      // file itself, or an update would refuse what it has fetched.
      EXPECT_EQ(part.m_dwLatestLength, Size(strPartFile));
      EXPECT_TRUE(VerifyFileSignatureEx(Layer(strPartFile).c_str(), part.m_abLatestSignature, SIGMODE_DSA, nullptr));
    }
    // Makes the latest parts the installed ones, because LoadAllPartsRzks() opens the part files
    // by their installed names and versions.
    g_PackageManager.SetPartsToInstall();
    ASSERT_EQ(g_PackageManager.LoadAllPartsRzks(), 0u);
    for (int p = 0; p < PACKAGE_COUNT; ++p) {
      const PackageRecord &pkg = PackageTable[p];
      SCOPED_TRACE(pkg.m_pszName);
      const PackageInfo *pInfo = pkg.m_pInfo;
      ASSERT_NE(pInfo, nullptr);
      EXPECT_EQ(pInfo->NewestVersion(), toolkit::PackageVersionIn(m, p, dwVersion));
      char szName[FULL_PACKAGE_NAME_SIZE];
      FullPackageName(szName, pkg.m_pszName, pInfo->NewestVersion());
      std::string strFull = strDir + "/" + szName;
      // The signature comes from the part file's entry, so this ties the full package to its
      // description and does not merely show that it is signed.
      EXPECT_TRUE(VerifyFileSignatureEx(Layer(strFull).c_str(), pInfo->m_Signature, SIGMODE_DSA, nullptr));
      EXPECT_EQ(pInfo->NewestSize(), Size(strFull));
      // The increment is itself a difference file: it has no chain.
      ASSERT_EQ(pInfo->m_Versions.size(), p == 29 ? 1 : 1 + nSteps);
      // The first entry's size is that of the full package. The size of each later entry is that
      // of the difference from its version up to the one before it. With two steps the sizes are
      // those of full 2, difference 1 to 2 and difference 0 to 1. The versions must fall strictly,
      // or a chain would lead nowhere.
      for (size_t i = 1; i < pInfo->m_Versions.size(); ++i) {
        char szDiff[DIFF_PACKAGE_NAME_SIZE];
        // The newer version comes first in the name of a difference file, then the older one.
        DiffPackageName(szDiff, pkg.m_pszName, pInfo->m_Versions[i - 1].m_dwVersion, pInfo->m_Versions[i].m_dwVersion);
        std::string strDiff = strDir + "/" + szDiff;
        EXPECT_EQ(pInfo->m_Versions[i].m_dwSize, Size(strDiff)) << szDiff;
        EXPECT_TRUE(VerifyFileSignature(Layer(strDiff).c_str(), SIGMODE_DSA, nullptr)) << szDiff;
        EXPECT_LT(pInfo->m_Versions[i].m_dwVersion, pInfo->m_Versions[i - 1].m_dwVersion);
      }
    }
  }

  // Rebuilds every package's newest full file from the full file of an older release and the
  // newer release's difference chain, as an update does, and compares it with the served one.
  void RebuildFromChains(const std::string &strOld, const std::string &strNew, uint32_t dwNewVersion) {
    const toolkit::Manifest &m = Manifest();
    ResetState(Layer(strNew));
    ASSERT_EQ(g_PackageManager.LoadProdFile(), 0u);
    g_PackageManager.SetPartsToInstall();
    ASSERT_EQ(g_PackageManager.LoadAllPartsRzks(), 0u);
    int nRebuilt = 0;
    for (int p = 0; p < PACKAGE_COUNT; ++p) {
      const PackageInfo *pInfo = PackageTable[p].m_pInfo;
      // Passes over a package without a chain. The count at the end makes sure that this happens
      // for one package only.
      if (pInfo->m_Versions.size() < 2) continue;
      const std::string strName = PackageTable[p].m_pszName;
      SCOPED_TRACE(strName);
      std::string err;
      Bytes content;
      // The last entry is the oldest version the chain can start from, and the older release must
      // hold the full package of exactly that version.
      const uint32_t dwOldest = pInfo->m_Versions.back().m_dwVersion;
      ASSERT_TRUE(toolkit::ReadPackage(strOld + "/" + toolkit::FullPackageFileName(strName, dwOldest), &content, &err))
          << err;
      std::string strRebuilt;
      // Walks from the oldest version to the newest. With three entries, i = 2 turns version [2]
      // into [1], then i = 1 turns [1] into [0]. The loop stops before 0, as the first entry has
      // no newer neighbour.
      for (size_t i = pInfo->m_Versions.size() - 1; i > 0; --i) {
        uint32_t dwOlder = pInfo->m_Versions[i].m_dwVersion, dwNewer = pInfo->m_Versions[i - 1].m_dwVersion;
        BYTE signature[40];
        Bytes next;
        // Besides the new content this yields the signature of the newer full package, which the
        // difference file carries along.
        ASSERT_TRUE(toolkit::ApplyDiffPackage(content, strNew + "/" + toolkit::DiffPackageFileName(strName, dwNewer, dwOlder),
                                              &next, signature, &err))
            << err;
        strRebuilt = m_strRoot + "/rebuilt-" + toolkit::FullPackageFileName(strName, dwNewer);
        // The file is written with that signature and without a signing key, as an update has
        // none.
        ASSERT_TRUE(toolkit::WriteRebuiltPackage(strRebuilt, next, signature, true, &err)) << err;
        // The result of one step is the base of the next, so the order of the steps cannot be
        // changed.
        content = std::move(next);
      }
      EXPECT_EQ(pInfo->m_Versions[0].m_dwVersion, toolkit::PackageVersionIn(m, p, dwNewVersion));
      // Compared byte for byte, signature included. A rebuilt package must therefore be packed
      // exactly as the builder packed the served one. Only the last file of the chain is compared.
      EXPECT_EQ(Read(strRebuilt), Read(strNew + "/" + toolkit::FullPackageFileName(strName, pInfo->NewestVersion())));
      ++nRebuilt;
    }
    // All packages but the increment, which has no chain. Without this count, a release lacking
    // its chains would pass with nothing rebuilt.
    EXPECT_EQ(nRebuilt, PACKAGE_COUNT - 1);
  }
};

TEST_F(ReleaseTest, TwoVersionsAreReadAndTheirChainsRebuild) {
  const std::string strOld = Build(kBuild);
  const std::string strNew = Build(kBuild + 1, strOld);
  // Built without a previous release or a start version, so there is nothing to make differences
  // from and each package has one entry.
  ReadAsSetupProgram(strOld, kBuild, 0);
  // The build the tables describe carries every package at its built-in version, the setup
  // program and the setup-interface library at the build they are.
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    const PackageRecord &pkg = PackageTable[p];
    // Reads the infos the call above has loaded. It has to stand before the next reader, which
    // replaces them with those of the newer release.
    EXPECT_EQ(pkg.m_pInfo->NewestVersion(), p < 2 ? (DWORD)kBuild : pkg.m_dwBuiltinVersion) << pkg.m_pszName;
  }
  ReadAsSetupProgram(strNew, kBuild + 1, 1);
  RebuildFromChains(strOld, strNew, kBuild + 1);
}

TEST_F(ReleaseTest, ChainsFromAnEarlierVersion) {
  const std::string strOld = Build(kBuild);
  // No older folder is given, so the builder makes the versions in between itself. From kBuild to
  // kBuild + 2 that is two steps per package.
  const std::string strNew = Build(kBuild + 2, "", kBuild);
  ReadAsSetupProgram(strNew, kBuild + 2, 2);
  // The starting files come from a separate build of the older version. The chain fits them only
  // if the builder makes the same content for a version each time.
  RebuildFromChains(strOld, strNew, kBuild + 2);
}

// The information files: signed as the setup program checks them, the server lists readable,
// every additional file as its list describes it, and a stamp of each information file's time.
TEST_F(ReleaseTest, InformationFiles) {
  const std::string strDir = Build(kBuild + 1);
  const std::string strServers = Layer(strDir + "/servers.def"), strMirror = Layer(strDir + "/servers_mirror.def");
  EXPECT_TRUE(VerifyFileSignature(strServers.c_str(), SIGMODE_DSA, nullptr));
  // Each list must also fail in the other mode, so that a list signed in the weaker way cannot
  // stand in for servers.def.
  EXPECT_FALSE(VerifyFileSignature(strServers.c_str(), SIGMODE_MD5, nullptr));
  EXPECT_TRUE(VerifyFileSignature(strMirror.c_str(), SIGMODE_MD5, nullptr));
  EXPECT_FALSE(VerifyFileSignature(strMirror.c_str(), SIGMODE_DSA, nullptr));
  for (const std::string &strList : {strServers, strMirror}) {
    char sz[260];
    EXPECT_EQ(IniGetInt("servers", "count", 0, strList.c_str()), 2);
    // The default is 1 and the expected value 0, so the key must really be in the file. The count
    // above works the same way with a default of 0.
    EXPECT_EQ(IniGetInt("servers", "maintenance", 1, strList.c_str()), 0);
    IniGetString("server1", "url", "", sz, sizeof(sz), strList.c_str());
    // The servers are numbered from 0 in the order of the addresses given, so server1 is the
    // second.
    EXPECT_STREQ(sz, "http://127.0.0.1:8082/b");
    IniGetString("server0", "products", "", sz, sizeof(sz), strList.c_str());
    EXPECT_STREQ(sz, "wq_lum");
  }

  const std::string strAddFiles = Layer(strDir + "/addfiles_wq_lum.def");
  EXPECT_TRUE(VerifyFileSignature(strAddFiles.c_str(), SIGMODE_MD5, ";"));
  const long nCount = IniGetInt("files", "count", 0, strAddFiles.c_str());
  EXPECT_EQ(nCount, 2);
  for (long i = 0; i < nCount; ++i) {
    char sz[260];
    IniGetString("files", ("file" + std::to_string(i)).c_str(), "", sz, sizeof(sz), strAddFiles.c_str());
    std::vector<std::string> fields;
    std::stringstream ss(sz);
    std::string field;
    while (std::getline(ss, field, ',')) fields.push_back(field);
    // Folder, name, size, MD5 sum in hexadecimal and modification time. The count is asserted
    // because the lines below index the fields without a test of their own.
    ASSERT_EQ(fields.size(), 5u) << sz;
    const std::string strFile = strDir + "/" + fields[0] + "/" + fields[1];
    EXPECT_EQ(std::to_string(Size(strFile)), fields[2]);
    BYTE digest[16];
    Md5File(digest, Layer(strFile).c_str(), 0, 0);
    EXPECT_EQ(toolkit::Hex(digest, 16), fields[3]);
    struct stat st;
    ASSERT_EQ(stat(strFile.c_str(), &st), 0);
    EXPECT_EQ(std::to_string(st.st_mtime), fields[4]);
  }

  const long long nTime = Manifest().time + 86400;  // a day per version past the build
  for (const char *pszName : {"servers.def", "servers_mirror.def", "prod-wq_lum.rzk", "addfiles_wq_lum.def"}) {
    struct stat st;
    ASSERT_EQ(stat((strDir + "/" + pszName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, nTime) << pszName;
    // The stamp is the bare decimal number, without even a line end, and the same number as the
    // file's own modification time.
    EXPECT_EQ(Read(strDir + "/" + pszName + ".stamp"), std::to_string(nTime)) << pszName;
  }

  // The virus database: the increment applies to the full database of the release, and its
  // result is a transformation stream that yields the database file.
  ResetState(Layer(strDir));
  ASSERT_EQ(g_PackageManager.LoadProdFile(), 0u);
  g_PackageManager.SetPartsToInstall();
  ASSERT_EQ(g_PackageManager.LoadAllPartsRzks(), 0u);
  char szRzb[FULL_PACKAGE_NAME_SIZE], szRzbm[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(szRzb, "rzb", PackageTable[28].m_pInfo->NewestVersion());
  FullPackageName(szRzbm, "rzbm", PackageTable[29].m_pInfo->NewestVersion());
  BYTE *pFull = nullptr;
  DWORD dwFull = 0;
  ASSERT_TRUE(LoadFullPackage(Layer(strDir + "/" + szRzb).c_str(), &pFull, &dwFull));
  DiffPackage pdx;
  ASSERT_TRUE(LoadDiffPackage(Layer(strDir + "/" + szRzbm).c_str(), &pdx));
  // The increment states the length of the file it applies to, which ties it to this very database
  // package.
  EXPECT_EQ(pdx.m_dwOldLen, dwFull);
  std::vector<BYTE> patched(pdx.m_dwNewLen + 1);
  // The patch turns the unpacked full database into a buffer of the new length, and that buffer is
  // the input of the next step.
  EXPECT_TRUE(PerformDiff(pFull, dwFull, patched.data(), pdx.m_dwNewLen, pdx.m_pPatch, pdx.m_dwPatchLen, nullptr));
  BYTE *pDatabase = nullptr;
  DWORD dwDatabase = 0;
  EXPECT_TRUE(PerformBufferTransformations(patched.data(), pdx.m_dwNewLen, &pDatabase, &dwDatabase));
  // A rough lower bound: it catches an empty or badly cut result without fixing the exact size.
  EXPECT_GT(dwDatabase, dwFull / 2);
  // The two buffers come from the package functions and belong to the caller, so they are given
  // back with the matching function.
  FreePackageBuffer(pDatabase);
  FreePackageBuffer(pFull);
}

TEST_F(ReleaseTest, ForbiddenBuildsAndVersions) {
  toolkit::ReleaseOptions opt;
  opt.outDir = m_strRoot + "/forbidden";
  opt.version = kBuild - 1;
  // What counts is the build of the program that reads the release, not the version of the
  // release, which is one lower here.
  opt.forbiddenBuilds = {340, kBuild};
  toolkit::ReleaseReport report;
  std::string err;
  ASSERT_TRUE(toolkit::BuildRelease(Manifest(), opt, Key(), &report, &err)) << err;
  ResetState(Layer(opt.outDir));
  // A forbidden build is no load error: the file is read to its end and only the flag tells.
  EXPECT_EQ(g_PackageManager.LoadProdFile(), 0u);
  EXPECT_TRUE(g_PackageManager.m_bBuildForbidden);
  // An older release moves every package back by one version, but none below 0.
  const toolkit::Manifest &m = Manifest();
  EXPECT_EQ(toolkit::PackageVersionIn(m, 2, kBuild - 1), 0x13bu);
  // Package 26 stands at version 0 in kBuild, so one step back would be -1 and is held at 0. Three
  // releases on it is 3.
  EXPECT_EQ(toolkit::PackageVersionIn(m, 26, kBuild - 1), 0u);
  EXPECT_EQ(toolkit::PackageVersionIn(m, 26, kBuild + 3), 3u);
  // The same two versions as they appear in file names, in hexadecimal.
  EXPECT_TRUE(fs::exists(opt.outDir + "/winsys-0.rzk"));
  EXPECT_TRUE(fs::exists(opt.outDir + "/wq_lum_core-13b.rzk"));

  // A previous release that is newer, a folder in use, a start version that is not older.
  toolkit::ReleaseOptions bad = opt;
  bad.outDir = m_strRoot + "/older";
  bad.version = kBuild - 2;
  bad.previousDir = opt.outDir;
  // The message is compared as well in each of these cases, since a refusal alone would not show
  // which rule caused it.
  EXPECT_FALSE(toolkit::BuildRelease(m, bad, Key(), &report, &err));
  EXPECT_NE(err.find("in the previous release, newer than"), std::string::npos) << err;
  bad = opt;
  // The options are those of the first build again, whose folder is now full.
  EXPECT_FALSE(toolkit::BuildRelease(m, bad, Key(), &report, &err));
  EXPECT_NE(err.find("is not empty"), std::string::npos) << err;
  bad.outDir = m_strRoot + "/from";
  bad.hasFromVersion = true;
  bad.fromVersion = bad.version;
  EXPECT_FALSE(toolkit::BuildRelease(m, bad, Key(), &report, &err));
  EXPECT_NE(err.find("must be below"), std::string::npos) << err;
  // The start version is taken back, so that only the absent previous release is left to object
  // to.
  bad.hasFromVersion = false;
  bad.previousDir = m_strRoot + "/nothing-here";
  EXPECT_FALSE(toolkit::BuildRelease(m, bad, Key(), &report, &err));
  EXPECT_NE(err.find("prod-wq_lum.rzk is missing or not signed"), std::string::npos) << err;
}

// The stand-ins of the product's programs come from the folder the tools are given (a Windows
// build's, whose programs carry ".exe"), and a folder without one is refused.
TEST_F(ReleaseTest, StandInsComeFromTheFolderGiven) {
  const toolkit::Manifest &m = Manifest();
  // The number of files stands for "not found", and the assertion after the loop catches it before
  // it is used as an index.
  size_t nSched = m.files.size();
  for (size_t f = 0; f < m.files.size(); ++f)
    if (m.files[f].name == "sched.exe") nSched = f;
  ASSERT_LT(nSched, m.files.size());
  ASSERT_EQ(m.files[nSched].standin, "helper");
  const uint32_t dwBuiltin = m.packages[m.files[nSched].package].builtinVersion;

  const std::string strFolder = m_strRoot + "/windows-standins";
  fs::create_directories(strFolder);
  std::ofstream(strFolder + "/tvhelper.exe", std::ios::binary) << "MZ helper of the Windows build";
  struct Restore {
    ~Restore() { toolkit::SetStandInFolder(TOVAK_STANDIN_DIR); }
  } restore;
  toolkit::SetStandInFolder(strFolder);
  Bytes program;
  std::string err;
  // At the built-in version the program is passed on unchanged. At any other version, as in the
  // next call, a text is appended that makes the content differ.
  ASSERT_TRUE(toolkit::StandInContent(m, nSched, dwBuiltin, &program, &err)) << err;
  EXPECT_EQ(std::string(program.begin(), program.end()), "MZ helper of the Windows build");
  ASSERT_TRUE(toolkit::StandInContent(m, nSched, dwBuiltin + 1, &program, &err)) << err;
  // A search backwards from position 0 can match only there, so this tests how the content begins.
  EXPECT_EQ(std::string(program.begin(), program.end()).rfind("MZ helper of the Windows build\n#tovak! stand-in", 0), 0u);

  fs::remove(strFolder + "/tvhelper.exe");
  // The same call succeeded before the file was removed, so the program must be read anew each
  // time.
  EXPECT_FALSE(toolkit::StandInContent(m, nSched, dwBuiltin, &program, &err));
  EXPECT_NE(err.find("cannot read the stand-in program " + strFolder + "/tvhelper"), std::string::npos) << err;
}

// The command line: malformed ones are refused with the usage before anything is made.
TEST_F(ReleaseTest, CommandLine) {
  std::error_code ec;
  // The tool is looked for beside the folder of this test program: from /b/tests/x two steps up to
  // /b, then /b/tools/tvrelease.
  const std::string strTool = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string() +
                              "/tools/tvrelease";
  // A build without the tools is no failure, so the test is skipped.
  if (!fs::exists(strTool)) GTEST_SKIP() << "no " << strTool;
  auto run = [&](const std::string &strArgs, std::string *pErr) {
    std::string strErr = m_strRoot + "/stderr";
    int status = system((strTool + " " + strArgs + " >/dev/null 2>" + strErr).c_str());
    *pErr = Read(strErr);
    // system() returns a wait status, not the exit code. A tool ended by a signal gives -1, which
    // matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string out = " --out " + m_strRoot + "/cli";
  // Exit code 2 stands for a command line that cannot be understood, 1 for a well-formed one whose
  // release cannot be made.
  const struct {
    std::string args;
    int nExit;
    const char *pszMessage;
  } kCases[] = {
      {"--version 342", 2, "--out is required"},
      {out, 2, "--version is required"},
      {out + " --version 34x", 2, "--version takes"},
      {out + " --version 342 --previous x --from-version 341", 2, "not both"},
      {out + " --version 342 --from-version 342", 1, "must be below"},
      {out + " --version 342 --colour", 2, "--colour"},
      {out + " --version 342 --manifest " + m_strRoot + "/none.txt", 1, "cannot be read"},
  };
  for (const auto &c : kCases) {
    std::string err;
    EXPECT_EQ(run(c.args, &err), c.nExit) << c.args;
    EXPECT_NE(err.find(c.pszMessage), std::string::npos) << c.args << ": " << err;
  }
  // Checked after all the cases, so none of them, not even those that ended with 1, has made the
  // output folder.
  EXPECT_FALSE(fs::exists(m_strRoot + "/cli"));
}

}  // namespace
