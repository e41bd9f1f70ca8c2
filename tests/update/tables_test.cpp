// The built-in tables: the rows the product is defined by, the totals of the program files by
// folder and flag, the consistency of the runs, and agreement with the packages the release
// builder makes; the names of parts and package files.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "md5.h"
#include "release.h"
#include "update/partrecord.h"
#include "update/tables.h"
#include "update_fixture.h"

namespace {

// Checks the built-in tables in three ways: against rows written out by hand, against each other,
// and against the content the release builder generates. The tables refer to one another through
// runs, a first index and a count into a shared list, which ListRun copies out for comparison.
// Component runs point into a list of file numbers, while package runs point straight into the
// file table. The tests also expect part records and package entries in their initial state, so
// they rely on nothing in the same process having filled them before. The last tests cover the
// functions that turn part and package names and versions into text and back.
std::vector<int> ListRun(const WORD *pList, int nFirst, int nCount) {
  return std::vector<int>(pList + nFirst, pList + nFirst + nCount);
}

// The component table as the product defines it: name, install types, systems, language, the
// run of files, the required and the dependent components in processing order.
struct ComponentRow {
  const char *pszName;
  DWORD dwTypes, dwSystems;
  // Zero stands for a component that belongs to no single language.
  WORD wLanguage;
  // A position in ComponentFileList, whose entries are the file numbers; it is not itself an index
  // into ProgramFileTable.
  int nFirst, nCount;
  std::vector<int> required, dependents;
};
// ALL contains the W9X and WNT bits and a third one, 0x40000, that no row here uses by itself.
const DWORD T = 0x4, M = 0x8, C = 0x10, ALL = 0x70000, W9X = 0x10000, WNT = 0x20000;
// A row's position is its component number, and the last two columns use these numbers: row 17
// requires 7, and row 7 lists 17 as a dependent. The file runs follow one another without gaps, so
// row 0 with 50 files makes row 1 start at 50, and its 2 files make row 2 start at 52. A new row
// or file therefore shifts what comes after it.
const ComponentRow kComponents[] = {
    {"wq_lum_core", T | M | C, ALL, 0, 0, 50, {36, 37, 2}, {26, 30, 29, 3, 4, 28, 1, 27, 25, 34}},
    {"wq_lum_corepro", T | C, ALL, 0, 50, 2, {0}, {29}},
    {"wq_lum_coreskins", T | M | C, ALL, 0, 52, 5, {}, {0}},
    {"wq_lum_corew9x", T | M | C, W9X, 0, 57, 3, {0}, {}},
    {"wq_lum_corewnt", T | M | C, WNT, 0, 60, 8, {0}, {}},
    {"wq_lum_dll_cze", T | M | C, ALL, 1029, 68, 19, {}, {15}},
    {"wq_lum_dll_dut", T | M | C, ALL, 1043, 87, 19, {}, {16}},
    {"wq_lum_dll_eng", T | M | C, ALL, 1033, 106, 19, {}, {17}},
    {"wq_lum_dll_esp", T | M | C, ALL, 1034, 125, 19, {}, {18}},
    {"wq_lum_dll_ger", T | M | C, ALL, 1031, 144, 19, {}, {19}},
    {"wq_lum_dll_hun", T | M | C, ALL, 1038, 163, 19, {}, {20}},
    {"wq_lum_dll_ita", T | M | C, ALL, 1040, 182, 19, {}, {21}},
    {"wq_lum_dll_jap", T | M | C, ALL, 1041, 201, 21, {}, {22}},
    {"wq_lum_dll_pol", T | M | C, ALL, 1045, 222, 19, {}, {23}},
    {"wq_lum_dll_por", T | M | C, ALL, 1046, 241, 19, {}, {24}},
    {"wq_lum_hlp_cze", T | M | C, ALL, 1029, 260, 2, {5}, {}},
    {"wq_lum_hlp_dut", T | M | C, ALL, 1043, 262, 2, {6}, {}},
    {"wq_lum_hlp_eng", T | M | C, ALL, 1033, 264, 2, {7}, {}},
    {"wq_lum_hlp_esp", T | M | C, ALL, 1034, 266, 1, {8}, {}},
    {"wq_lum_hlp_ger", T | M | C, ALL, 1031, 267, 2, {9}, {}},
    {"wq_lum_hlp_hun", T | M | C, ALL, 1038, 269, 2, {10}, {}},
    {"wq_lum_hlp_ita", T | M | C, ALL, 1040, 271, 2, {11}, {}},
    {"wq_lum_hlp_jap", T | M | C, ALL, 1041, 273, 2, {12}, {}},
    {"wq_lum_hlp_pol", T | M | C, ALL, 1045, 275, 2, {13}, {}},
    {"wq_lum_hlp_por", T | M | C, ALL, 1046, 277, 2, {14}, {}},
    {"wq_lum_res_mai", T | M | C, ALL, 0, 279, 4, {0}, {}},
    {"wq_lum_res_mes", T | M | C, ALL, 0, 283, 2, {0}, {}},
    {"wq_lum_res_out", T | M | C, ALL, 0, 285, 3, {0}, {}},
    {"wq_lum_res_p2p", T | M | C, ALL, 0, 288, 2, {0}, {}},
    {"wq_lum_res_scr", T | C, ALL, 0, 290, 4, {0, 1}, {}},
    {"wq_lum_res_std", T | M | C, ALL, 0, 294, 2, {0}, {}},
    {"wq_lum_skins", T | C, ALL, 0, 296, 2, {}, {}},
    {"wq_lum_skins_jap", 0, ALL, 0, 298, 2, {}, {}},
    {"wq_lum_sysx", 0, ALL, 0, 300, 1, {}, {}},
    {"kv_res_bat", C, ALL, 0, 301, 2, {0}, {}},
    {"kvscan", T | M | C, ALL, 0, 303, 6, {36}, {}},
    {"winsys", T | M | C, ALL, 0, 309, 3, {}, {0, 35}},
    {"winsysgui", T | M | C, ALL, 0, 312, 2, {}, {0}},
};

TEST(TablesTest, ComponentRows) {
  static_assert(sizeof(kComponents) / sizeof(kComponents[0]) == COMPONENT_COUNT, "38 rows");
  for (int i = 0; i < COMPONENT_COUNT; ++i) {
    const ComponentRow &want = kComponents[i];
    const ComponentRecord &row = ComponentTable[i];
    SCOPED_TRACE(want.pszName);
    EXPECT_STREQ(row.m_pszName, want.pszName);
    // The whole flag word is compared, so one extra or lost bit fails the row. All components
    // carry the edition flags in full, which is why the rows above leave them out.
    EXPECT_EQ(row.m_dwFlags, want.dwTypes | want.dwSystems | COMPFLAG_ALL_EDITIONS);
    EXPECT_EQ(row.m_wLanguage, want.wLanguage);
    EXPECT_EQ(row.m_wFilesFirst, want.nFirst);
    EXPECT_EQ(row.m_wFilesCount, want.nCount);
    // The runs are compared as vectors, so the order counts as well as the members.
    // RequiredAndDependentAreInverseAndAcyclic compares sets and would not notice a changed order.
    EXPECT_EQ(ListRun(RequiredComponentList, row.m_wRequiredFirst, row.m_wRequiredCount), want.required);
    EXPECT_EQ(ListRun(DependentComponentList, row.m_wDependentsFirst, row.m_wDependentsCount), want.dependents);
    EXPECT_EQ(row.m_wExcludedCount, 0);
    // Guards the end of the shared list: a run may stop exactly at the list size but not beyond
    // it.
    EXPECT_LE(row.m_wRequiredFirst + row.m_wRequiredCount, RequiredComponentListSize);
    EXPECT_LE(row.m_wDependentsFirst + row.m_wDependentsCount, DependentComponentListSize);
  }
  // Ten dependents of the core, two of winsys, one each of corepro, coreskins and winsysgui, and
  // one for each of the ten language components make 25.
  EXPECT_EQ(DependentComponentListSize, 25);
  // No component has an excluded run, so the one entry of this list belongs to none of them.
  EXPECT_EQ(ExcludedComponentListSize, 1);
}

TEST(TablesTest, PackageRows) {
  const struct {
    const char *pszName;
    DWORD dwVersion;
    DWORD dwFirst, dwCount;
  } kPackages[] = {
      {"inlk_wq_lum", 0, 0, 0},       {"tovaksetup", 0, 0, 0},        {"wq_lum_core", 0x13c, 0, 77},
      {"wq_lum_dll405", 0xb5, 77, 19}, {"wq_lum_dll407", 0xc, 96, 19}, {"wq_lum_dll409", 0xb2, 115, 19},
      {"wq_lum_dll40A", 0x93, 134, 19}, {"wq_lum_dll40e", 0x8, 153, 19}, {"wq_lum_dll410", 0x1e, 172, 19},
      {"wq_lum_dll411", 0x2, 191, 23}, {"wq_lum_dll413", 0xa, 214, 19}, {"wq_lum_dll415", 0xc, 233, 19},
      {"wq_lum_dll416", 0xd, 252, 19}, {"wq_lum_hlp405", 0x114, 271, 2}, {"wq_lum_hlp407", 0x16, 273, 2},
      {"wq_lum_hlp409", 0x115, 275, 2}, {"wq_lum_hlp40A", 0x103, 277, 1}, {"wq_lum_hlp40e", 0x13, 278, 2},
      {"wq_lum_hlp410", 0x41, 280, 2}, {"wq_lum_hlp411", 0, 282, 2},    {"wq_lum_hlp413", 0x16, 284, 2},
      {"wq_lum_hlp415", 0x18, 286, 2}, {"wq_lum_hlp416", 0x16, 288, 2}, {"wq_lum_pro", 0x80, 290, 6},
      {"wq_lum_skins", 0x9, 296, 7},   {"kvscan", 0xc8, 303, 6},        {"winsys", 0, 309, 3},
      {"winsysgui", 0, 312, 2},        {"rzb", 0, 0, 0},                {"rzbm", 0, 0, 0},
      {"news405", 0, 0, 0},            {"news409", 0, 0, 0},
  };
  static_assert(sizeof(kPackages) / sizeof(kPackages[0]) == PACKAGE_COUNT, "32 rows");
  for (int i = 0; i < PACKAGE_COUNT; ++i) {
    SCOPED_TRACE(kPackages[i].pszName);
    EXPECT_STREQ(PackageTable[i].m_pszName, kPackages[i].pszName);
    EXPECT_EQ(PackageTable[i].m_dwBuiltinVersion, kPackages[i].dwVersion);
    EXPECT_EQ(PackageTable[i].m_dwFileCount, kPackages[i].dwCount);
    // A package without files has no meaningful start, so the zero in its row above is only a
    // filler and is not compared.
    if (kPackages[i].dwCount) {
      EXPECT_EQ(PackageTable[i].m_dwFirstFile, kPackages[i].dwFirst);
    }
    // Holds only while no package information has been attached to the table in this process.
    EXPECT_EQ(PackageTable[i].m_pInfo, nullptr);
  }
}

// Every program file belongs to exactly one package run and one component run, each
// component's files lie in one package, and within a package the files follow one another.
TEST(TablesTest, RunsCoverEveryFileOnce) {
  // The first file number not yet covered. Package 2 starts at 0 with 77 files, so package 3 has
  // to start at 77. Packages 0, 1 and 28 to 31 have no program files and are left out.
  DWORD dwNext = 0;
  for (int i = 2; i <= 27; ++i) {
    EXPECT_EQ(PackageTable[i].m_dwFirstFile, dwNext) << PackageTable[i].m_pszName;
    // Offsets count from the start of a package's own content, so they begin again at zero for
    // each package and grow by the size of each file.
    DWORD dwOffset = 0;
    for (DWORD f = PackageTable[i].m_dwFirstFile; f < PackageTable[i].m_dwFirstFile + PackageTable[i].m_dwFileCount; ++f) {
      EXPECT_EQ(ProgramFileTable[f].m_dwOffset, dwOffset) << ProgramFileTable[f].m_pszName;
      dwOffset += ProgramFileTable[f].m_dwSize;
    }
    dwNext += PackageTable[i].m_dwFileCount;
  }
  EXPECT_EQ(dwNext, (DWORD)PROGRAM_FILE_COUNT);

  std::set<int> seen(ComponentFileList, ComponentFileList + PROGRAM_FILE_COUNT);
  // As many distinct numbers as entries, with the largest equal to the count less one, means that
  // the list holds every number from 0 to 313 exactly once.
  EXPECT_EQ(seen.size(), (size_t)PROGRAM_FILE_COUNT);
  EXPECT_EQ(*seen.rbegin(), PROGRAM_FILE_COUNT - 1);
  int nPosition = 0;
  for (const ComponentRecord &c : ComponentTable) {
    // The component runs have to join end to end as well. Together with the check on distinct
    // numbers this gives each file exactly one component.
    EXPECT_EQ(c.m_wFilesFirst, nPosition) << c.m_pszName;
    nPosition += c.m_wFilesCount;
    std::set<int> packages;
    for (int k = c.m_wFilesFirst; k < c.m_wFilesFirst + c.m_wFilesCount; ++k)
      packages.insert(PackageOfFile(ComponentFileList[k]));
    // A component's files must not be spread over two packages. The reverse is allowed: package 2
    // serves several components.
    EXPECT_EQ(packages.size(), 1u) << c.m_pszName;
  }
  EXPECT_EQ(nPosition, PROGRAM_FILE_COUNT);
  // One step outside the table on either side gives -1. The checks after these take the border
  // between packages 2 and 3, then the last file.
  EXPECT_EQ(PackageOfFile(-1), -1);
  EXPECT_EQ(PackageOfFile(PROGRAM_FILE_COUNT), -1);
  EXPECT_EQ(PackageOfFile(76), 2);
  EXPECT_EQ(PackageOfFile(77), 3);
  EXPECT_EQ(PackageOfFile(313), 27);
}

TEST(TablesTest, RequiredAndDependentAreInverseAndAcyclic) {
  std::set<std::pair<int, int>> required, dependents;
  for (int c = 0; c < COMPONENT_COUNT; ++c) {
    const ComponentRecord &row = ComponentTable[c];
    for (int r : ListRun(RequiredComponentList, row.m_wRequiredFirst, row.m_wRequiredCount)) required.insert({c, r});
    // The pair is turned round so that both sets hold the dependent first: row 17 requiring 7 and
    // row 7 listing 17 both give {17, 7}. An entry made in only one of the two lists shows up as a
    // difference.
    for (int d : ListRun(DependentComponentList, row.m_wDependentsFirst, row.m_wDependentsCount))
      dependents.insert({d, c});
  }
  EXPECT_EQ(required, dependents);
  // Acyclic: following required components never comes back (depth-first with colours).
  std::vector<int> colour(COMPONENT_COUNT, 0);
  // A std::function gives the lambda a name by which it can call itself. Colour 0 is not visited,
  // 1 is on the current path and 2 is finished.
  std::function<bool(int)> visit = [&](int c) {
    // Meeting a component that is still on the path means that it requires itself through others.
    if (colour[c] == 1) return false;
    // Reached again by another path, as 0 is from both 1 and 29; that is no cycle, and its
    // requirements need no second walk.
    if (colour[c] == 2) return true;
    colour[c] = 1;
    const ComponentRecord &row = ComponentTable[c];
    for (int r : ListRun(RequiredComponentList, row.m_wRequiredFirst, row.m_wRequiredCount)) {
      if (!visit(r)) return false;
    }
    colour[c] = 2;
    return true;
  };
  // The colours are kept between the calls. After a cycle its members stay at 1, so later
  // components that lead to them fail too, and one cycle may be reported under several names.
  for (int c = 0; c < COMPONENT_COUNT; ++c) EXPECT_TRUE(visit(c)) << ComponentTable[c].m_pszName;
}

TEST(TablesTest, ProgramFilesByFolderAndFlags) {
  std::map<std::string, int> folders;
  std::map<DWORD, int> flags;
  for (const ProgramFileRecord &f : ProgramFileTable) {
    std::string folder = f.m_pszFolder;
    // Folds the help folders of all languages into one key, so "%ROPATH%\ENGLISH\HELP\" counts as
    // "HELP". It has to happen before the count, or each language would get a key of its own.
    if (folder.size() > 6 && folder.compare(folder.size() - 6, 6, "\\HELP\\") == 0) folder = "HELP";
    ++folders[folder];
    ++flags[f.m_dwFlags];
    // Paths are built by joining folder and name directly, as NamedFilesArePresent does, so a
    // folder has to bring its own closing backslash.
    EXPECT_EQ(folder.back() == '\\' || folder == "HELP", true) << folder;
  }
  std::map<std::string, int> wantFolders = {
      {"%ROPATH%\\", 68},           {"%ROPATH%\\images\\", 10}, {"%ROPATH%\\Data\\report\\", 3},
      {"%RWPATH%\\Skin\\", 11},     {"%SETUPPATH%\\INF\\", 5},  {"%SYS%\\", 8},
      {"HELP", 19}};
  // Ten languages with 19 files make 190, and the folders above add 124, which gives the 314 files
  // of the table. Japanese has 19 here too, although its component has 21 files, so some of those
  // lie in other folders.
  for (const char *pszLanguage : {"CZECH", "DUTCH", "ENGLISH", "GERMAN", "HUNGARIAN", "ITALIAN", "JAPANESE", "POLISH",
                                  "PORTUGUESE", "SPANISH"})
    wantFolders[std::string("%ROPATH%\\") + pszLanguage + "\\"] = 19;
  EXPECT_EQ(folders, wantFolders);
  // Keyed by the whole flag word, not by single bits: a file with 0x30 counts there and not under
  // 0x20. The seven counts also add up to 314.
  EXPECT_EQ(flags, (std::map<DWORD, int>{{0x20, 202}, {0x30, 40}, {0, 64}, {0x2, 1}, {0xd, 5}, {0x9, 1}, {0xe, 1}}));

  // Each language has its help folder with two files, Spanish with one.
  for (const ComponentRecord &c : ComponentTable) {
    // The prefix is 11 characters long, so the comparison leaves out the language ending and
    // matches the help components alone.
    if (strncmp(c.m_pszName, "wq_lum_hlp_", 11) != 0) continue;
    for (int k = c.m_wFilesFirst; k < c.m_wFilesFirst + c.m_wFilesCount; ++k)
      EXPECT_NE(strstr(ProgramFileTable[ComponentFileList[k]].m_pszFolder, "\\HELP\\"), nullptr) << c.m_pszName;
  }
}

// The files the product's registration, services, drivers and providers refer to by name.
TEST(TablesTest, NamedFilesArePresent) {
  std::map<std::string, const ProgramFileRecord *> byPath;
  for (const ProgramFileRecord &f : ProgramFileTable) {
    std::string path = std::string(f.m_pszFolder) + f.m_pszName;
    // Windows file names ignore case, so paths are keyed in lower case and two that differ only in
    // case count as the same file. The cast is needed because tolower is undefined for negative
    // values other than EOF.
    for (char &ch : path) ch = (char)tolower((unsigned char)ch);
    // The second member of the result is false when the key was already there, which reports a
    // path that occurs twice.
    EXPECT_TRUE(byPath.emplace(path, &f).second) << path << " twice";
  }
  // Takes its own copy of the path, because it lowers the letters in place to match the keys. A
  // path that is not in the table gives -1, which keeps it apart from a file that is present with
  // flags 0.
  auto flagsOf = [&](std::string path) -> int {
    for (char &ch : path) ch = (char)tolower((unsigned char)ch);
    auto it = byPath.find(path);
    return it == byPath.end() ? -1 : (int)it->second->m_dwFlags;
  };
  for (const char *pszName : {"wupTovak.exe", "wupServ.exe", "wupDisp.exe", "wupPopWz.exe", "wupSimpl.exe",
                              "wupShell.dll", "wupOutXt.dll", "wupMaiSv.exe", "qtxMonVd.dll", "qtxRes.dll",
                              "qtxRegSvr.exe", "qtxUpdSv.exe", "copy64.exe", "sched.exe", "Ekdm4h.dll", "HqResMes.dll",
                              "HqResP2P.dll", "imguard.dll", "qtxmonds.sys", "KvBatEx.bav", "KvBatPlg.tbp"})
    EXPECT_EQ(flagsOf(std::string("%ROPATH%\\") + pszName), 0) << pszName;
  EXPECT_EQ(flagsOf("%ROPATH%\\KvAScr.dll"), 0x2);
  for (const char *pszDriver : {"ekdmker4.sys", "qtxmon.sys", "qtxmon2.sys", "IA64\\ekdmker4.sys", "IA64\\qtxmon2.sys"})
    EXPECT_EQ(flagsOf(std::string("%SETUPPATH%\\INF\\") + pszDriver), 0) << pszDriver;
  for (const char *pszRuntime : {"msvcrt.dll", "msvcp60.dll", "msvcirt.dll", "mfc42.dll", "psapi.dll"})
    EXPECT_EQ(flagsOf(std::string("%SYS%\\") + pszRuntime), 0xd) << pszRuntime;
  EXPECT_EQ(flagsOf("%SYS%\\OleAcc.dll"), 0x9);
  EXPECT_EQ(flagsOf("%SYS%\\actskin4.ocx"), 0xe);
  EXPECT_EQ(flagsOf("%ROPATH%\\ENGLISH\\HELP\\help.chm"), 0x20);
  // The old shared libraries that the setup program removes from the system folder are none
  // of the product's system-folder files.
  for (const char *pszOld : {"qtxCmnB.dll", "qtxCmnOS.dll", "qtxCmnS.dll", "qtxEngin.dll", "qtxScan.dll"})
    EXPECT_EQ(flagsOf(std::string("%SYS%\\") + pszOld), -1) << pszOld;

  // "OleAcc.dll" is the system extras component, whose selection follows its presence.
  const ComponentRecord &sysx = ComponentTable[33];
  // An ASSERT, because the next line reads the first entry of the run, which belongs to this
  // component only if the run is not empty.
  ASSERT_EQ(sysx.m_wFilesCount, 1);
  EXPECT_STREQ(ProgramFileTable[ComponentFileList[sysx.m_wFilesFirst]].m_pszName, "OleAcc.dll");
}

// The tables describe exactly the bytes that the release builder puts into the packages of
// this build, and the versions it gives them.
TEST(TablesTest, AgreeWithTheReleaseBuilder) {
  const toolkit::Manifest &m = TheManifest();
  std::string err;
  // Both sizes are asserted before the loops use the same numbers for the manifest and for the
  // tables.
  ASSERT_EQ(m.packages.size(), (size_t)PACKAGE_COUNT);
  ASSERT_EQ(m.files.size(), (size_t)PROGRAM_FILE_COUNT);
  EXPECT_EQ(m.build, (uint32_t)SETUP_BUILD);
  toolkit::ContentSources sources;
  for (int p = 2; p <= 27; ++p) {
    const PackageRecord &pkg = PackageTable[p];
    // A package keeps the version of its last change, so the version valid for this build is asked
    // for instead of the build number.
    EXPECT_EQ(toolkit::PackageVersionIn(m, p, SETUP_BUILD), pkg.m_dwBuiltinVersion);
    toolkit::Bytes content;
    ASSERT_TRUE(toolkit::PackageContent(m, p, pkg.m_dwBuiltinVersion, sources, nullptr, &content, &err)) << err;
    // The files of a package lie one after another, so the end of the last one is the length of
    // the content. The index is valid because packages 2 to 27 all have files.
    const ProgramFileRecord &last = ProgramFileTable[pkg.m_dwFirstFile + pkg.m_dwFileCount - 1];
    // It has to hold before the digests are taken, since they read the content at the offsets from
    // the table and would run past a shorter buffer.
    ASSERT_EQ(content.size(), (size_t)last.m_dwOffset + last.m_dwSize) << pkg.m_pszName;
    for (DWORD f = pkg.m_dwFirstFile; f < pkg.m_dwFirstFile + pkg.m_dwFileCount; ++f) {
      const ProgramFileRecord &row = ProgramFileTable[f];
      BYTE digest[16];
      Md5Buffer(digest, content.data() + row.m_dwOffset, row.m_dwSize);
      EXPECT_EQ(memcmp(digest, row.m_Digest, 16), 0) << row.m_pszName;
      // All files carry the single time of the manifest.
      EXPECT_EQ(row.m_dwTime, m.time);
    }
  }
}

TEST(TablesTest, PartsAndTheirPackages) {
  // Setup has packages 0 and 1, program 2 to 27, rzb 28 and 29, and news 30 and 31, so the parts
  // divide the 32 packages without gap or overlap.
  const struct {
    int nType;
    PartRecord *pRecord;
    int nFirst, nCount;
  } kParts[] = {{PART_PROGRAM, &g_PartProgram, 2, 26},
                {PART_RZB, &g_PartRzb, 28, 2},
                {PART_NEWS, &g_PartNews, 30, 2},
                {PART_SETUP, &g_PartSetup, 0, 2}};
  for (const auto &part : kParts) {
    SCOPED_TRACE(PartNameFromIndex(part.nType));
    EXPECT_EQ(GetPartRecord(part.nType), part.pRecord);
    EXPECT_EQ(part.pRecord->m_nType, part.nType);
    EXPECT_EQ(part.pRecord->m_nFirstPackage, part.nFirst);
    EXPECT_EQ(part.pRecord->m_nPackageCount, part.nCount);
    // The value -1 means that no version is known, which FormatPartVersion writes as "<unknown>".
    // The records are globals, so this holds only until something fills them in.
    EXPECT_EQ(part.pRecord->m_nInstalledVersion, -1);
    EXPECT_EQ(part.pRecord->m_nLatestVersion, -1);
  }
  EXPECT_EQ(GetPartRecord(4), nullptr);
  EXPECT_EQ(GetPartRecord(-1), nullptr);
}

TEST(TablesTest, PartNames) {
  // The letter case is ignored but the whole word has to match: "RZB" is found, "prg" is not.
  // Empty and null names give -1 like unknown ones.
  EXPECT_EQ(PartIndexFromName("program"), 0);
  EXPECT_EQ(PartIndexFromName("RZB"), 1);
  EXPECT_EQ(PartIndexFromName("News"), 2);
  EXPECT_EQ(PartIndexFromName("setup"), 3);
  EXPECT_EQ(PartIndexFromName("prg"), -1);
  EXPECT_EQ(PartIndexFromName(""), -1);
  EXPECT_EQ(PartIndexFromName(nullptr), -1);
  EXPECT_STREQ(PartNameFromIndex(1), "rzb");
  EXPECT_STREQ(PartNameFromIndex(7), "???");
  EXPECT_STREQ(PartNameFromIndex(-1), "???");
}

TEST(TablesTest, FormatPartVersion) {
  // For the program part the middle number changes from 0 to 1 between 245 and 246. An rzb version
  // is split in hexadecimal at its low byte: 0x1a2b3 gives 0x1a2, padded to "01a2", and "b3". The
  // unknown type 9 is written like the other plain versions.
  const struct {
    int nType, nVersion;
    const char *pszText;
  } kCases[] = {
      {PART_PROGRAM, 245, "4.0.245"}, {PART_PROGRAM, 246, "4.1.246"}, {PART_SETUP, 342, "4.1.342"},
      {PART_RZB, 0x12b, "0001-2b"},   {PART_RZB, 0x1a2b3, "01a2-b3"}, {PART_NEWS, 3, "4.1.3"},
      {9, 100, "4.1.100"},            {PART_RZB, -1, "<unknown>"},    {PART_PROGRAM, -1, "<unknown>"},
  };
  for (const auto &c : kCases) {
    // Filled beforehand, so a call that wrote nothing would leave "x" and fail the comparison.
    char sz[32] = "x";
    FormatPartVersion(c.nType, c.nVersion, sz, sizeof(sz));
    EXPECT_STREQ(sz, c.pszText) << c.nType << " " << c.nVersion;
  }
  char szSmall[4];
  FormatPartVersion(PART_PROGRAM, 342, szSmall, sizeof(szSmall));
  // "4.1.342" does not fit into four bytes; it is cut to three characters and the closing zero.
  EXPECT_STREQ(szSmall, "4.1");
}

TEST(TablesTest, PackageFileNames) {
  char sz[FULL_PACKAGE_NAME_SIZE];
  FullPackageName(sz, PackageTable[6].m_pszName, 0x93);
  // The name is put into lower case and the version follows in hexadecimal without padding, so
  // 0x93 becomes "93".
  EXPECT_STREQ(sz, "wq_lum_dll40a-93.rzk");
  FullPackageName(sz, PackageTable[1].m_pszName, 0x156);
  EXPECT_STREQ(sz, "tovaksetup-156.rzk");
  FullPackageName(sz, "X", 0xFFFFFFFF);
  EXPECT_STREQ(sz, "x-ffffffff.rzk");
  std::string strLong(100, 'A');
  FullPackageName(sz, strLong.c_str(), 1);
  // A name that is too long uses up the whole buffer, so the version and the extension are cut off
  // and only 76 letters remain.
  EXPECT_EQ(strlen(sz), 76u);
  EXPECT_EQ(std::string(sz), std::string(76, 'a'));

  char szDiff[DIFF_PACKAGE_NAME_SIZE];
  DiffPackageName(szDiff, PackageTable[29].m_pszName, 0x12b, 0x129);
  // The two versions appear in the order in which they are passed.
  EXPECT_STREQ(szDiff, "rzbm-12b-129.rzk");
  DiffPackageName(szDiff, strLong.c_str(), 1, 2);
  EXPECT_EQ(strlen(szDiff), 84u);

  // The release builder names its files the same way.
  EXPECT_EQ(toolkit::FullPackageFileName("wq_lum_dll40A", 0x93), "wq_lum_dll40a-93.rzk");
  // Both sides have to give the same text, since the program looks for files under the names that
  // the builder gave them.
  EXPECT_EQ(toolkit::DiffPackageFileName("rzbm", 0x12b, 0x129), "rzbm-12b-129.rzk");

  EXPECT_EQ(FindPackage("WQ_LUM_DLL40a"), 6);
  EXPECT_EQ(FindPackage("news409"), 31);
  // A prefix shared by many packages is not a match; the full name is needed, in any letter case.
  EXPECT_EQ(FindPackage("wq_lum"), -1);
  EXPECT_EQ(FindPackage(nullptr), -1);
  EXPECT_EQ(NewsPackageForLanguage(1029), 30);
  EXPECT_EQ(NewsPackageForLanguage(1033), 31);
  // News exists for 1029 (0x405) and 1033 (0x409) only, and a language without its own package
  // gets the English one.
  EXPECT_EQ(NewsPackageForLanguage(1051), 31);

  // A fixed length of four lets code compare just the first four characters of a file name.
  for (const char *pszPrefix : OldPackagePrefixes) EXPECT_EQ(strlen(pszPrefix), 4u) << pszPrefix;
  EXPECT_STREQ(OldPackagePrefixes[0], "mcor");
  EXPECT_STREQ(OldPackagePrefixes[7], "f40A");
  EXPECT_STREQ(OldPackagePrefixes[OLD_PACKAGE_PREFIX_COUNT - 1], "rzbm");
}

}  // namespace
