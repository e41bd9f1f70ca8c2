// Selections: components from a choice or an install type, with what they require and what
// depends on them, on the system and in the language of the run; their files and packages.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

#include "foundation/context.h"
#include "update_fixture.h"

namespace {

// Drives the global package manager over bit sets and compares the bits it leaves with expected
// component or package numbers. The fixture first sets the global state to Windows XP and Czech,
// so a test that needs another system or language changes it before selecting. Selecting a
// component adds what it requires, deselecting one removes what depends on it, and selected
// components are turned into files and those into packages. The expected numbers are row positions
// in the built-in tables, so moving a row there changes them here.
std::set<int> Bits(const BitSet &set) {
  std::set<int> bits;
  for (int i = 0; i < set.GetBitCount(); ++i) {
    if (!set.IsBitClear(i)) bits.insert(i);
  }
  return bits;
}

class SelectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // System and language are globals that outlast a test, so both are kept for TearDown to put
    // back.
    m_saved = g_Setup.m_OsVersion;
    m_wSavedLanguage = g_Setup.m_wLanguage;
    g_PackageManager.m_SfxMissing.ClearAll();
    // The log starts empty, so a text found in it later was written during this test.
    g_SetupLog.Release();
    UseSystem(VER_PLATFORM_WIN32_NT, 5, 1);
    g_Setup.m_wLanguage = 1029;
  }
  void TearDown() override {
    g_Setup.m_OsVersion = m_saved;
    g_Setup.m_wLanguage = m_wSavedLanguage;
    // A test may leave missing bits set; uncleared, they would keep components out of later
    // selections.
    g_PackageManager.m_SfxMissing.ClearAll();
    g_SetupLog.Release();
  }
  static void UseSystem(DWORD dwPlatform, DWORD dwMajor, DWORD dwMinor) {
    g_Setup.m_OsVersion.dwPlatformId = dwPlatform;
    g_Setup.m_OsVersion.dwMajorVersion = dwMajor;
    g_Setup.m_OsVersion.dwMinorVersion = dwMinor;
  }
  // Starts from an empty set and selects the components one after another into it, so the result
  // holds them and what they pull in, with nothing left from an earlier call.
  static std::set<int> Select(std::initializer_list<int> components) {
    BitSet set(COMPONENT_COUNT);
    for (int c : components) g_PackageManager.SelectComponent(set, c);
    return Bits(set);
  }

  OSVERSIONINFOA m_saved;
  WORD m_wSavedLanguage;
};

TEST_F(SelectionTest, ARequiredComponentComesWithWhatItRequires) {
  // The script blocker on Windows XP, whatever the language: the core, its system libraries
  // and skins, and the professional core.
  EXPECT_EQ(Select({29}), (std::set<int>{29, 0, 36, 37, 2, 1}));
  g_Setup.m_wLanguage = 1041;
  EXPECT_EQ(Select({29}), (std::set<int>{29, 0, 36, 37, 2, 1}));
  // Help needs its language files, also in another language.
  EXPECT_EQ(Select({17}), (std::set<int>{17, 7}));
  // What the self-extracting source lacks stays out, but what it requires comes in.
  g_PackageManager.m_SfxMissing.SetBit(36, true);
  g_PackageManager.m_SfxMissing.SetBit(29, true);
  // Component 29 is marked missing, yet its requirements 0 and 1 are still followed. Of what 0
  // requires, 36 falls to its own missing bit, while 37 and 2 stay.
  EXPECT_EQ(Select({29}), (std::set<int>{0, 37, 2, 1}));
  // The missing bit refuses a component even with all three switches off.
  EXPECT_FALSE(g_PackageManager.IsComponentSelectable(29, false, false, false));
}

TEST_F(SelectionTest, SelectableBySystemAndLanguage) {
  const struct {
    DWORD dwPlatform, dwMajor, dwMinor;
    bool b9x, bNt;
  } kSystems[] = {{VER_PLATFORM_WIN32_WINDOWS, 4, 10, true, false},
                  {VER_PLATFORM_WIN32_NT, 4, 0, false, true},
                  {VER_PLATFORM_WIN32_NT, 5, 1, false, true}};
  for (const auto &s : kSystems) {
    UseSystem(s.dwPlatform, s.dwMajor, s.dwMinor);
    // The third argument turns the system check on: with it, component 3 passes on Windows 9x only
    // and component 4 on NT only. Without it, as in the last check of the loop, 3 passes on all
    // three systems.
    EXPECT_EQ(g_PackageManager.IsComponentSelectable(3, false, true, true), s.b9x) << s.dwMajor << "." << s.dwMinor;
    EXPECT_EQ(g_PackageManager.IsComponentSelectable(4, false, true, true), s.bNt) << s.dwMajor << "." << s.dwMinor;
    EXPECT_TRUE(g_PackageManager.IsComponentSelectable(3, false, false, true));
  }
  EXPECT_TRUE(g_PackageManager.IsComponentSelectable(5, true, true, true));   // Czech
  // The second argument turns the language check on. The run is in Czech (1029), so component 7
  // fails here and passes in the next check, where only that switch differs.
  EXPECT_FALSE(g_PackageManager.IsComponentSelectable(7, true, true, true));  // English
  EXPECT_TRUE(g_PackageManager.IsComponentSelectable(7, false, true, true));
  EXPECT_TRUE(g_PackageManager.IsComponentSelectable(0, true, true, true));   // every language
}

TEST_F(SelectionTest, InstallTypes) {
  g_Setup.m_wLanguage = 1033;
  BitSet parts(PART_COUNT, true), components(COMPONENT_COUNT);
  EXPECT_EQ(g_PackageManager.SelectByInstallType(components, parts, COMPFLAG_MINIMAL), 0u);
  std::set<int> minimal = Bits(components);
  for (int c : {1, 29, 31, 32, 33, 34, 3}) EXPECT_EQ(minimal.count(c), 0u) << ComponentTable[c].m_pszName;
  // These rows have the minimal type, run on NT, and have language 0 or 1033. Component 4 is in as
  // the NT core, while 3 is out as its Windows 9x counterpart.
  for (int c : {0, 2, 4, 7, 17, 25, 26, 27, 28, 30, 35, 36, 37}) EXPECT_EQ(minimal.count(c), 1u) << ComponentTable[c].m_pszName;
  EXPECT_EQ(minimal.size(), 13u);

  // One matching type is enough: 34 is a custom row without the typical flag and still comes in.
  // Rows 32 and 33 have no type at all, so no install type brings them.
  g_PackageManager.SelectByInstallType(components, parts, COMPFLAG_TYPICAL | COMPFLAG_CUSTOM);
  std::set<int> full = Bits(components);
  for (int c : {1, 29, 31, 34}) EXPECT_EQ(full.count(c), 1u) << ComponentTable[c].m_pszName;
  for (int c : {32, 33, 3, 5}) EXPECT_EQ(full.count(c), 0u) << ComponentTable[c].m_pszName;

  // Without the program part nothing is selected, and what was selected is cleared.
  parts.SetBit(PART_PROGRAM, false);
  g_PackageManager.SelectByInstallType(components, parts, COMPFLAG_TYPICAL);
  EXPECT_TRUE(Bits(components).empty());
}

TEST_F(SelectionTest, DeselectTakesWhatDependsOnIt) {
  BitSet set(COMPONENT_COUNT, true);
  g_PackageManager.DeselectComponent(set, 7);
  EXPECT_TRUE(set.IsBitClear(7));
  EXPECT_TRUE(set.IsBitClear(17));
  EXPECT_FALSE(set.IsBitClear(5));
  set.SetAll();
  g_PackageManager.DeselectComponent(set, 36);
  std::set<int> gone;
  for (int c = 0; c < COMPONENT_COUNT; ++c) {
    if (set.IsBitClear(c)) gone.insert(c);
  }
  // The removal spreads over more than one step: 36 takes 0 and 35, and 0 takes the other ten,
  // which makes 13.
  EXPECT_EQ(gone, (std::set<int>{36, 0, 35, 26, 30, 29, 3, 4, 28, 1, 27, 25, 34}));
}

TEST_F(SelectionTest, FilesAndPackages) {
  BitSet components(COMPONENT_COUNT), files(PROGRAM_FILE_COUNT), packages(PACKAGE_COUNT);
  components.SetBit(33, true);
  components.SetBit(12, true);
  g_PackageManager.ComponentsToFiles(files, components);
  // Component 33 has one file and component 12 has 21.
  EXPECT_EQ(files.Count(), 22);
  EXPECT_FALSE(files.IsBitClear(ComponentFileList[ComponentTable[33].m_wFilesFirst]));
  g_PackageManager.FilesToPackages(packages, files);
  // One wanted file is enough to select its package: the single file of component 33 brings in
  // package 2, which holds 77.
  EXPECT_EQ(Bits(packages), (std::set<int>{2, 9}));

  components.SetAll();
  g_PackageManager.ComponentsToFiles(files, components);
  EXPECT_EQ(files.Count(), PROGRAM_FILE_COUNT);
  g_PackageManager.FilesToPackages(packages, files);
  std::set<int> program;
  for (int p = 2; p <= 27; ++p) program.insert(p);
  EXPECT_EQ(Bits(packages), program);

  BitSet existing(PROGRAM_FILE_COUNT);
  existing.SetBit(0, true);
  existing.SetBit(313, true);
  components.ClearAll();
  components.SetBit(0, true);
  // The file set is still full from the step before, so the count of 49 below also shows that the
  // call replaces the old content.
  g_PackageManager.ComponentsToFiles(files, components);
  g_PackageManager.FilterOutExistingFiles(files, existing);
  EXPECT_EQ(files.Count(), 49);
  EXPECT_TRUE(files.IsBitClear(0));
  // The numbers are the wanted files, the existing files, and the wanted files left over. Only
  // file 0 is in both sets; file 313 is not among the 50 of component 0, so 49 remain and not 48.
  EXPECT_TRUE(LogHas("FilterOutExistingFiles: 50 & 2 = 49"));
}

}  // namespace
