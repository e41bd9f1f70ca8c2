// The product information file, the part files and the installed state of the parts, read from
// hand-made files: what is taken, what is ignored and what fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "foundation/results.h"
#include "signature.h"
#include "update/downloadmanager.h"
#include "update/packageinfo.h"
#include "update_fixture.h"

namespace {

// Forty equal bytes, the length the readers demand of a signature: the cases below with 39 and 41
// bytes are refused. The letter tells afterwards whose signature was taken.
std::string Sig(char c) { return std::string(40, c); }

// One "PART" chunk; a field given as nullptr is left out.
std::string Part(const char *pszName, const char *pszType, const std::string &strSig, const std::string *pFlen,
                 const std::string *pVers) {
  // A null name leaves the NAME chunk out, while "" writes a NAME chunk of length 0. Both are
  // refused, but they are different inputs.
  std::string s;
  if (pszName) s += Chunk("NAME", pszName);
  if (pszType) s += Chunk("TYPE", pszType);
  // FSIG is written as given, whatever its length, so that a caller can pass one of 39 bytes.
  s += Chunk("FSIG", strSig);
  if (pFlen) s += Chunk("FLEN", *pFlen);
  if (pVers) s += Chunk("VERS", *pVers);
  return Chunk("PART", s);
}

// The signature letter is the first letter of the type, so "program" gets forty times 'p'. The
// type must therefore not be null here, unlike in Part().
std::string GoodPart(const char *pszName, const char *pszType, DWORD dwVersion, DWORD dwLength = 1234) {
  std::string flen = U32(dwLength), vers = U32(dwVersion);
  return Part(pszName, pszType, Sig(pszType[0]), &flen, &vers);
}

class ProdFileTest : public UpdateFolderTest {
protected:
  // Writes the file under the name LoadProdFile() reads, over an earlier one. The results land in
  // the global package manager and part records, so a second Load() in a test meets the state the
  // first one left, unless ResetState() comes between.
  DWORD Load(const std::string &strContent, bool bSigned = true) {
    WritePackage(Storage() + "/prod-wq_lum.rzk", strContent, bSigned);
    return g_PackageManager.LoadProdFile();
  }
};

TEST_F(ProdFileTest, TakesTheLatestStateOfEachPart) {
  // The forbidden list holds only the neighbours of 342, the number that forbids this build in the
  // next test, so the flag must stay false. The unknown XTRA chunk must be passed over without an
  // error.
  std::string content = Chunk("FORB", U32(341) + U32(343)) + Chunk("XTRA", "skipped") +
                        GoodPart("prg_wq_lum", "program", 0x157, 4000) + GoodPart("rzb_wq_lum", "rzb", 0x12b) +
                        GoodPart("news_wq_lum", "news", 7) + GoodPart("setup_wq_lum", "setup", 0x157);
  EXPECT_EQ(Load(content), 0u);
  EXPECT_TRUE(g_PackageManager.m_bProdInfoLoaded);
  EXPECT_FALSE(g_PackageManager.m_bBuildForbidden);
  EXPECT_EQ(g_PartProgram.m_strLatestName, "prg_wq_lum");
  EXPECT_EQ(g_PartProgram.m_nLatestVersion, 0x157);
  EXPECT_EQ(g_PartProgram.m_dwLatestLength, 4000u);
  EXPECT_EQ(std::string((char *)g_PartProgram.m_abLatestSignature, 40), Sig('p'));
  EXPECT_EQ(g_PartRzb.m_nLatestVersion, 0x12b);
  EXPECT_EQ(g_PartNews.m_strLatestName, "news_wq_lum");
  // File names carry the version in hexadecimal without a prefix: 0x157 becomes "157".
  EXPECT_EQ(g_PartSetup.LatestPartFileName(), "part-setup_wq_lum-157.rzk");
  EXPECT_EQ(g_PartProgram.m_nInstalledVersion, -1);  // only the latest state changes
  EXPECT_TRUE(LogHas("LatestPartInfo: rzb = rzb_wq_lum-12b"));
}

TEST_F(ProdFileTest, MalformedChunks) {
  // Three bytes are too short for a DWORD. The same string serves as a bad FLEN and as a bad VERS,
  // since only its length matters.
  const std::string flen3 = "123", vers4 = U32(0x157), flen4 = U32(10);
  // Chunks are taken in order, and what an earlier one set stays when a later one fails: in the
  // case with PART claiming 1000 bytes, the FORB before it has already forbidden the build. A
  // short FLEN does no harm for a type of no part, but the length of FSIG counts there too. Fewer
  // bytes than a chunk header, such as "PAR", simply end the content.
  const struct {
    const char *pszName;
    std::string content;
    DWORD dwResult;
    bool bForbidden;
  } kCases[] = {
      {"this build among the forbidden ones", Chunk("FORB", U32(341) + U32(342) + "xy"), 0, true},
      {"a type of no part, with a short FLEN", Part("x", "extra", Sig('x'), &flen3, &vers4), 0, false},
      {"a part's FLEN of three bytes", Part("news_wq_lum", "news", Sig('n'), &flen3, &vers4), RES_BROKEN_PACKAGE, false},
      {"a part's VERS of three bytes", Part("news_wq_lum", "news", Sig('n'), &flen4, &flen3), RES_BROKEN_PACKAGE,
       false},
      {"an FSIG of 39 bytes, even of no part", Part("x", "extra", std::string(39, 's'), &flen4, &vers4),
       RES_BROKEN_PACKAGE, false},
      {"an empty name", Part("", "program", Sig('p'), &flen4, &vers4), RES_BROKEN_PACKAGE, false},
      {"no name", Part(nullptr, "program", Sig('p'), &flen4, &vers4), RES_BROKEN_PACKAGE, false},
      {"a name that leaves the folder", Part("..\\..\\x", "program", Sig('p'), &flen4, &vers4), RES_BROKEN_PACKAGE,
       false},
      {"a name with the version separator", Part("prg-x", "program", Sig('p'), &flen4, &vers4), RES_BROKEN_PACKAGE,
       false},
      {"a field running past its part", Chunk("PART", Chunk("NAME", "p") + "TYPE" + U32(50) + "program"),
       RES_BROKEN_PACKAGE, false},
      {"a chunk running past the content", Chunk("FORB", U32(342)) + "PART" + U32(1000), RES_BROKEN_PACKAGE, true},
      {"a header cut short at the end", GoodPart("prg_wq_lum", "program", 5) + "PAR", 0, false},
  };
  for (const auto &c : kCases) {
    // Starts from fresh records in the same storage folder, so that no flag or name seen below can
    // come from the case before.
    ResetState(g_PackageManager.m_strStorage);
    EXPECT_EQ(Load(c.content), c.dwResult) << c.pszName;
    // The loaded flag must agree with the result in each case, because DownloadPartFiles() refuses
    // to work without it.
    EXPECT_EQ(g_PackageManager.m_bProdInfoLoaded, c.dwResult == 0) << c.pszName;
    EXPECT_EQ(g_PackageManager.m_bBuildForbidden, c.bForbidden) << c.pszName;
  }
  // A failed part changes nothing; a short VERS keeps the version unknown.
  ResetState(g_PackageManager.m_strStorage);
  // NAME, TYPE and FSIG come before the bad FLEN and are valid, so the empty name below shows that
  // a part record is filled only once its whole chunk has been accepted.
  EXPECT_EQ(Load(Part("news_wq_lum", "news", Sig('n'), &flen3, &vers4)), RES_BROKEN_PACKAGE);
  EXPECT_TRUE(g_PartNews.m_strLatestName.empty());
  // Here VERS is left out altogether, which is no error: the version stays -1 while the length of
  // 10 is taken.
  EXPECT_EQ(Load(Part("news_wq_lum", "news", Sig('n'), &flen4, nullptr)), 0u);
  EXPECT_EQ(g_PartNews.m_nLatestVersion, -1);
  EXPECT_EQ(g_PartNews.m_dwLatestLength, 10u);
}

TEST_F(ProdFileTest, RefusesAFileWithoutValidSignature) {
  const std::string content = GoodPart("prg_wq_lum", "program", 0x157);
  // This load has to succeed first: the flag is then true, and the unsigned file after it must
  // bring it back to false.
  EXPECT_EQ(Load(content), 0u);
  EXPECT_EQ(Load(content, false), RES_BROKEN_PACKAGE);
  EXPECT_FALSE(g_PackageManager.m_bProdInfoLoaded);
  EXPECT_TRUE(LogHas("ERROR: Unable to load prod-wq_lum.rzk"));
  std::filesystem::remove(Storage() + "/prod-wq_lum.rzk");
  // An absent file gives the same result as one with a bad signature, and its time reads as 0
  // instead of failing.
  EXPECT_EQ(g_PackageManager.LoadProdFile(), RES_BROKEN_PACKAGE);
  EXPECT_EQ(g_PackageManager.ProdFileTime(), 0u);
}

TEST_F(ProdFileTest, ProdFileTime) {
  Load(GoodPart("prg_wq_lum", "program", 0x157));
  // The time is set after Load(), since writing the file would stamp it anew. ProdFileTime() must
  // give it back in the same unit, seconds as utime() takes them.
  struct utimbuf times = {1074124800, 1074124800};
  ASSERT_EQ(utime((Storage() + "/prod-wq_lum.rzk").c_str(), &times), 0);
  EXPECT_EQ(g_PackageManager.ProdFileTime(), 1074124800u);
}

// Part files in the storage folder: one package entry per "PKG2" (or "PACK") chunk.
class PartFileTest : public UpdateFolderTest {
protected:
  // One package entry. VERS is a row of 8-byte pairs, version then size, with the newest version
  // first, so its length must be a multiple of 8 and not 0.
  static std::string Package(const std::string &strName, const std::string &strVers, const char *pszTag = "PKG2",
                             const std::string &strSig = Sig('s')) {
    return Chunk(pszTag, Chunk("NAME", strName) + Chunk("SIGF", strSig) + Chunk("VERS", strVers));
  }
  static std::string Vers(DWORD dwNewest, DWORD dwSize) { return U32(dwNewest) + U32(dwSize); }

  // The four part files with every package of the table, at the installed versions.
  void WriteAllParts(const std::string &strExtra = "", int nLeaveOut = -1) {
    // Indexed by part type, so the order must be that of the part records GetPartRecord() returns.
    const char *kNames[PART_COUNT] = {"prg_wq_lum", "rzb_wq_lum", "news_wq_lum", "setup_wq_lum"};
    for (int nType = 0; nType < PART_COUNT; ++nType) {
      PartRecord &part = *GetPartRecord(nType);
      // The installed name and version are set before the file is written, because
      // InstalledPartFileName() builds the path from them and LoadAllPartsRzks() later looks for
      // the same name.
      part.m_strInstalledName = kNames[nType];
      part.m_nInstalledVersion = 0x157;
      // The extra entry goes in front of the program part's own packages, so it is read before
      // them.
      std::string content = nType == PART_PROGRAM ? strExtra : "";
      // Each part owns a run of the package table, from its first package up to but not including
      // first plus count. The default nLeaveOut of -1 matches no index.
      for (int p = part.m_nFirstPackage; p < part.m_nFirstPackage + part.m_nPackageCount; ++p) {
        if (p == nLeaveOut) continue;
        // Two versions whose numbers follow from the index, so that a mixed-up entry shows:
        // package 5 gets version 6 with size 500, then version 5 with size 10. Package 3 uses the
        // tag PACK to show that both tags are accepted.
        content += Package(PackageTable[p].m_pszName, Vers(p + 1, 100 * p) + U32(p) + U32(10), p == 3 ? "PACK" : "PKG2");
      }
      WritePackage(Storage() + "/" + part.InstalledPartFileName(), content, false);
    }
  }
};

TEST_F(PartFileTest, LoadsEveryPackage) {
  // An entry whose name is not in the package table is passed over, and the load still succeeds.
  WriteAllParts(Package("not_a_package", Vers(1, 1)));
  EXPECT_EQ(g_PackageManager.LoadAllPartsRzks(), 0u);
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    const PackageInfo *pInfo = PackageTable[p].m_pInfo;
    ASSERT_NE(pInfo, nullptr) << PackageTable[p].m_pszName;
    EXPECT_EQ(pInfo->m_nIndex, p);
    ASSERT_EQ(pInfo->m_Versions.size(), 2u);
    EXPECT_EQ(pInfo->NewestVersion(), (DWORD)p + 1);
    EXPECT_EQ(pInfo->NewestSize(), 100u * p);
    EXPECT_EQ(pInfo->m_Versions[1].m_dwVersion, (DWORD)p);
    EXPECT_FALSE(pInfo->m_Versions[1].m_bDownload);
    EXPECT_EQ(pInfo->m_Signature[39], 's');
  }
  EXPECT_TRUE(LogHas("Loaded pkg info 'wq_lum_dll40A', containing 2 subversions"));
  // Freeing must also null the table's pointers, as a record left pointing at a freed info would
  // look loaded.
  g_PackageManager.FreePackageInfos();
  for (const PackageRecord &pkg : PackageTable) EXPECT_EQ(pkg.m_pInfo, nullptr);
}

TEST_F(PartFileTest, MalformedPackageEntries) {
  // The fourth and later cases break the structure, the first three a length. Twelve bytes of VERS
  // are one and a half pairs. The VERS that claims 9 bytes has 8 left in its entry, so it passes
  // the end by one.
  const struct {
    const char *pszName;
    std::string entry;
  } kCases[] = {
      {"VERS of 12 bytes", Package("kvscan", Vers(2, 2) + U32(1))},
      {"VERS of no bytes", Package("kvscan", "")},
      {"SIGF of 41 bytes", Package("kvscan", Vers(2, 2), "PKG2", Sig('s') + "s")},
      {"no name", Chunk("PKG2", Chunk("SIGF", Sig('s')) + Chunk("VERS", Vers(2, 2)))},
      {"a field past its entry", Chunk("PKG2", Chunk("NAME", "kvscan") + "VERS" + U32(9) + Vers(2, 2))},
      {"an entry past the content", "PKG2" + U32(100) + Chunk("NAME", "kvscan")},
  };
  for (const auto &c : kCases) {
    ResetState(g_PackageManager.m_strStorage);
    // The bad entry stands in the program part, and the other three part files are good, so the
    // failure can come only from the entry.
    WriteAllParts(c.entry);
    EXPECT_EQ(g_PackageManager.LoadAllPartsRzks(), RES_BROKEN_PACKAGE) << c.pszName;
  }
}

TEST_F(PartFileTest, EveryPackageMustBeDescribed) {
  // The part file itself is well formed without this package. The failure comes from the check
  // that each package of the table has got its info.
  WriteAllParts("", PACKAGE_NEWS_OTHER);
  EXPECT_EQ(g_PackageManager.LoadAllPartsRzks(), RES_BROKEN_PACKAGE);
  EXPECT_TRUE(LogHas("ERROR: Package 'news409' did not load!"));
  // A missing part file fails by its name.
  std::filesystem::remove(Storage() + "/" + g_PartRzb.InstalledPartFileName());
  EXPECT_EQ(g_PackageManager.LoadAllPartsRzks(), RES_BROKEN_PACKAGE);
  EXPECT_TRUE(LogHas("ERROR: Unable to load 'part-rzb_wq_lum-157.rzk'"));
}

TEST_F(PartFileTest, SetPartsToInstall) {
  for (int nType = 0; nType < PART_COUNT; ++nType) {
    GetPartRecord(nType)->m_strLatestName = "latest";
    // The versions differ by part type: the news part, type 2, gets 0x162, which is the number the
    // log line below must show.
    GetPartRecord(nType)->m_nLatestVersion = 0x160 + nType;
  }
  // Only parts whose bit is set take over their latest name and version. The set is cleared first
  // so that exactly the two bits below decide, and the other two parts stay at -1.
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_PROGRAM, true);
  g_PackageManager.m_PartSet.SetBit(PART_NEWS, true);
  g_PackageManager.SetPartsToInstall();
  EXPECT_EQ(g_PartProgram.m_nInstalledVersion, 0x160);
  EXPECT_EQ(g_PartNews.m_strInstalledName, "latest");
  EXPECT_EQ(g_PartRzb.m_nInstalledVersion, -1);
  EXPECT_EQ(g_PartSetup.m_nInstalledVersion, -1);
  EXPECT_TRUE(LogHas("Part latest-162 was set to be installed"));
}

// Damaged chunk data, as a part file (read without a signature test) can hold: every reader
// ends cleanly with success or the broken-package code.
TEST_F(PartFileTest, DamagedChunkDataFailsCleanly) {
  const std::string flen = U32(10), vers = U32(0x157);
  // Cuts off the outer tag and length, 8 bytes, because LatestPartInfo() and LoadPackageInfo() are
  // given the inside of a chunk.
  const std::string part = Part("prg_wq_lum", "program", Sig('p'), &flen, &vers).substr(8);
  const std::string package = Package("kvscan", Vers(3, 30) + Vers(2, 20)).substr(8);
  // A fixed seed makes each run damage the data in the same way, so a failing round number can be
  // repeated.
  unsigned nSeed = 12345;
  // A linear congruential generator on unsigned arithmetic, where overflow wraps by definition.
  // The shift drops the low bits, which repeat after few steps.
  auto next = [&nSeed]() { return (nSeed = nSeed * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < 3000; ++i) {
    std::string data = (i % 2 ? part : package);
    int nEdits = 1 + (int)(next() % 4);
    for (int e = 0; e < nEdits; ++e) {
      size_t at = next() % data.size();
      // Overwrites one byte, cuts the data at the position, or inserts one to eight equal bytes
      // there. This damages tags and lengths as well as contents.
      switch (next() % 3) {
      case 0: data[at] = (char)next(); break;
      case 1: data.resize(at); break;
      default: data.insert(at, 1 + next() % 8, (char)next()); break;
      }
      // A cut at position 0 leaves nothing, and the next edit would then take a remainder by zero.
      if (data.empty()) data = "x";
    }
    // Nothing is reset between the rounds, so an entry may also be loaded over one that an earlier
    // round has stored.
    DWORD dwResult = i % 2 ? g_PackageManager.LatestPartInfo((const BYTE *)data.data(), (DWORD)data.size())
                           : g_PackageManager.LoadPackageInfo((const BYTE *)data.data(), (DWORD)data.size());
    ASSERT_TRUE(dwResult == 0 || dwResult == RES_BROKEN_PACKAGE) << i << ": " << dwResult;
  }
}

// The installed state as setup.ini stores it, checked against the part files of the setup folder.
class InstalledPartTest : public UpdateFolderTest {
protected:
  // The content does not matter for these tests, only the name, the folder and whether the
  // signature is there.
  void Touch(const std::string &strName, bool bSigned) { WritePackage(SetupFolder() + "/" + strName, "part", bSigned); }
};

TEST_F(InstalledPartTest, AValidPartFileIsTakenAsItIs) {
  Touch("part-prg_wq_lum-157.rzk", true);
  // The stored text is split at the separator into the name and a hexadecimal version. With a
  // signed file of that name in the setup folder, the version also becomes the start version.
  g_PartProgram.SetInstalledPart("prg_wq_lum-157");
  EXPECT_EQ(g_PartProgram.m_strInstalledName, "prg_wq_lum");
  EXPECT_EQ(g_PartProgram.m_nInstalledVersion, 0x157);
  EXPECT_EQ(g_PartProgram.m_nStartVersion, 0x157);
  EXPECT_TRUE(LogHas("Part prg_wq_lum-157 is installed"));
  EXPECT_EQ(g_PartProgram.InstalledPartFileName(), "part-prg_wq_lum-157.rzk");
  EXPECT_EQ(PartRecord::PartFilePrefix("prg_wq_lum"), "part-prg_wq_lum");
}

TEST_F(InstalledPartTest, AMissingPartFileIsGuessedFromTheFolder) {
  // The stored program part is older than this build, and its file is missing.
  Touch("part-prg_wq_lum-158.rzk", false);
  // The highest version wins, read as hexadecimal: 0x15a is above 0x158. These files are unsigned,
  // so a guess needs only the name.
  Touch("part-prg_wq_lum-15a.rzk", false);
  // Loses against 15a whether or not the upper-case prefix counts as one of the program part.
  Touch("part-PRG_other-159.rzk", false);
  Touch("part-prg_nodash.rzk", false);
  Touch("part-rzb_wq_lum-12b.rzk", false);
  // With 0x999 this would be the highest version of all, so it shows that a folder is not taken
  // for a part file.
  std::filesystem::create_directories(SetupFolder() + "/part-prg_dir-999.rzk");
  g_PartProgram.SetInstalledPart("prg_wq_lum-150");
  EXPECT_EQ(g_PartProgram.m_nInstalledVersion, 0x15a);
  EXPECT_EQ(g_PartProgram.m_strInstalledName, "prg_wq_lum");
  EXPECT_EQ(g_PartProgram.m_nStartVersion, 0x15a);
  EXPECT_TRUE(LogHas("Part prg_wq_lum-15a was guessed as installed"));

  // An unsigned file is no valid part file either.
  g_PartRzb.SetInstalledPart("rzb_wq_lum-12b");
  // The guess comes back to the very file that was refused, so the version equals the stored one,
  // but it is logged as guessed.
  EXPECT_EQ(g_PartRzb.m_nInstalledVersion, 0x12b);
  EXPECT_TRUE(LogHas("Part rzb_wq_lum-12b was guessed as installed"));
}

TEST_F(InstalledPartTest, NothingToGuessFrom) {
  // The program and setup parts are at least this build; the others stay unknown.
  g_PartSetup.SetInstalledPart("setup_wq_lum-100");
  // The stored 0x100 is below this build, so the version is raised to it.
  EXPECT_EQ(g_PartSetup.m_nInstalledVersion, SETUP_BUILD);
  EXPECT_EQ(g_PartSetup.m_strInstalledName, "setup_wq_lum");
  g_PartNews.SetInstalledPart("news_wq_lum-7");
  // The stored 7 is not kept when no file stands behind it.
  EXPECT_EQ(g_PartNews.m_nInstalledVersion, -1);
  EXPECT_EQ(g_PartNews.m_nStartVersion, -1);
  // Without the separator the version is unknown and the name stays.
  g_PartNews.m_strInstalledName = "before";
  g_PartNews.SetInstalledPart("news_wq_lum");
  EXPECT_EQ(g_PartNews.m_strInstalledName, "before");
  EXPECT_EQ(g_PartNews.m_nInstalledVersion, -1);
}

}  // namespace

// The latest part files fetched from the source into the storage folder.
class DownloadPartsTest : public UpdateFolderTest {
protected:
  // The base class has to run first, since Server() lies below the root folder it makes. The
  // source is a local folder, so the tests fetch without a network. It is kept apart from the
  // storage folder, so a part file found in storage has really been fetched.
  void SetUp() override {
    UpdateFolderTest::SetUp();
    std::filesystem::create_directories(Server());
    ServerRecord record;
    record.m_strName = "tmp sfx storage";
    record.m_strUrl = toolkit::LayerPath(Server());
    g_DownloadManager.m_Servers.AddServer(SOURCE_SFX, record);
    g_DownloadManager.m_Servers.SetPriorities("sfx");
    // DownloadPartFiles() fetches from the selected server, so one must be chosen before a test
    // starts.
    ASSERT_TRUE(g_DownloadManager.m_Servers.SelectAnyServer(false));
  }
  std::string Server() const { return m_strRoot + "/server"; }

  // Serves a signed part file of the part at a version and makes it the part's latest.
  void ServeLatest(PartRecord &part, const char *pszName, int nVersion) {
    // Name and version come first because LatestPartFileName() builds the path from them.
    part.m_strLatestName = pszName;
    part.m_nLatestVersion = nVersion;
    const std::string strPath = Server() + "/" + part.LatestPartFileName();
    WritePackage(strPath, Chunk("XTRA", pszName));
    BYTE signature[40];
    // The signature and the length are read back from the finished file, so the record matches it
    // just as a product information file would.
    ASSERT_TRUE(ReadSignature(toolkit::LayerPath(strPath).c_str(), signature, nullptr, nullptr));
    memcpy(part.m_abLatestSignature, signature, sizeof(signature));
    part.m_dwLatestLength = (DWORD)std::filesystem::file_size(strPath);
  }
};

TEST_F(DownloadPartsTest, NeedsTheProductInformation) {
  EXPECT_EQ(g_PackageManager.DownloadPartFiles(), RES_BROKEN_PACKAGE);
}

TEST_F(DownloadPartsTest, FetchesTheLatestPartsAndDropsOlderOnes) {
  const char *kNames[PART_COUNT] = {"prg_wq_lum", "rzb_wq_lum", "news_wq_lum", "setup_wq_lum"};
  for (int nType = 0; nType < PART_COUNT; ++nType) ServeLatest(*GetPartRecord(nType), kNames[nType], 0x158);
  // An older part file of the news part in the setup folder goes once the newer one is there.
  g_PartNews.m_strInstalledName = "news_wq_lum";
  g_PartNews.m_nInstalledVersion = 0x150;
  WritePackage(SetupFolder() + "/part-news_wq_lum-150.rzk", "old");
  // Set by hand in place of LoadProdFile(), whose results ServeLatest() has filled in. Without it
  // the download is refused, as the test above shows.
  g_PackageManager.m_bProdInfoLoaded = true;
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_NEWS, true);  // its installed file is valid: asked for

  EXPECT_EQ(g_PackageManager.DownloadPartFiles(), 0u);
  for (int nType = 0; nType < PART_COUNT; ++nType) {
    const PartRecord &part = *GetPartRecord(nType);
    EXPECT_TRUE(std::filesystem::exists(Storage() + "/" + part.LatestPartFileName())) << kNames[nType];
    // A fetched part becomes the installed one at once: the test makes no call to
    // SetPartsToInstall().
    EXPECT_EQ(part.m_nInstalledVersion, 0x158);
    EXPECT_FALSE(g_PackageManager.m_PartSet.IsBitClear(nType));  // asked for, or no valid installed file
  }
  EXPECT_FALSE(std::filesystem::exists(SetupFolder() + "/part-news_wq_lum-150.rzk"));
}

// A listed length that no download can have (above 0x7FFFFFFF) is a broken product
// information file: refused before anything is fetched.
TEST_F(DownloadPartsTest, ALengthAboveTwoGigabytesIsRefused) {
  ServeLatest(g_PartProgram, "prg_wq_lum", 0x158);
  std::filesystem::remove(Server() + "/" + g_PartProgram.LatestPartFileName());  // never asked for
  g_PackageManager.m_bProdInfoLoaded = true;
  const int nPause = g_DownloadManager.m_nPause;
  g_DownloadManager.m_nPause = 0;
  // The first value above the limit and the largest one. As signed 32-bit numbers they would be
  // negative, the second one -1.
  for (DWORD dwLength : {0x80000000u, 0xFFFFFFFFu}) {
    g_PartProgram.m_dwLatestLength = dwLength;
    EXPECT_EQ(g_PackageManager.DownloadPartFiles(), RES_BROKEN_PACKAGE) << dwLength;
  }
  // The pause is global and must be put back for other tests. The checks before it are EXPECTs,
  // which go on after a failure, so this line is reached.
  g_DownloadManager.m_nPause = nPause;
}

TEST_F(DownloadPartsTest, AFetchThatFailsEndsWithItsResult) {
  ServeLatest(g_PartProgram, "prg_wq_lum", 0x158);
  std::filesystem::remove(Server() + "/" + g_PartProgram.LatestPartFileName());
  g_PackageManager.m_bProdInfoLoaded = true;
  const int nPause = g_DownloadManager.m_nPause;
  g_DownloadManager.m_nPause = 0;  // no waiting between the attempts
  EXPECT_NE(g_PackageManager.DownloadPartFiles(), 0u);
  g_DownloadManager.m_nPause = nPause;
  // A failed fetch must leave nothing under the final name, where a later run would take it for
  // the part file.
  EXPECT_FALSE(std::filesystem::exists(Storage() + "/" + g_PartProgram.LatestPartFileName()));
}
