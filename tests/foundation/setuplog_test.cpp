#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <type_traits>

#include "foundation/setuplog.h"
#include "foundation_fixture.h"

namespace {

// A log of the test's own that gives its storage back.
struct TestLog : SetupLog {
  // SetupLog is trivially destructible, as the last test asserts, so the entries would stay
  // allocated after each test without this call.
  ~TestLog() { Release(); }
};

// A machine in central Europe whose clock stands still at a chosen moment.
class SetupLogTest : public FoundationTest {
protected:
  void SetUp() override {
    NEEDS_MACHINE_CONTROL("a fixed clock and a machine in a chosen time zone");
    StartMachineAt(1075000000);  // 2004-01-25 03:06:40 UTC
  }

  // The clock variable is set before the machine is made. A test may call this again to replace
  // the machine from SetUp, as the summer time test does. A failed ASSERT leaves only this
  // function, and then no machine is made.
  void StartMachineAt(long nUnixSeconds) {
    std::string strClock = "fixed:" + std::to_string(nUnixSeconds);
    setenv("W32_CLOCK", strClock.c_str(), 1);
    W32Profile profile = DefaultProfile();
    ASSERT_TRUE(W32SetProfileTimeZone(&profile, "W. Europe Standard Time"));
    MakeMachine(profile);
  }

  void TearDown() override {
    // The variable belongs to the whole process, so it would otherwise still be set for tests that
    // run later.
    unsetenv("W32_CLOCK");
    FoundationTest::TearDown();
  }

  // A log with an entry of every level and category, two unknown ones and a line break.
  static void Fill(SetupLog &log) {
    log.Start();
    log.Add(LOG_NRM, LOGCAT_REGISTRY, "registry line");
    log.Add(LOG_VRB, LOGCAT_PACKAGE, "package line");
    log.Add(LOG_DBG, LOGCAT_INTERNET, "internet line");
    log.Add(LOG_VRB, LOGCAT_INI, "ini line");
    log.Add(LOG_NRM, LOGCAT_SYSTEM, "system line");
    // Level 7 lies above LOG_DBG, so this entry drops out of any file written with one of the
    // named levels as its limit.
    log.Add(7, 9, "odd values");
    log.Add(LOG_MIN, LOGCAT_FILE, "two\nlines");
    log.Stop();
  }

  std::string m_strLog = "C:\\setup.log";
  std::string HostLog() const { return DriveC("setup.log"); }
};

}  // namespace

TEST_F(SetupLogTest, ShortFormatUpToALevel) {
  TestLog log;
  Fill(log);
  // The limit is inclusive: LOG_DBG lets the four named levels through. Of the nine entries from
  // Fill, eight are expected, without "odd values". The line break inside an entry stays a bare
  // "\n", while each entry ends with "\r\n".
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), LOG_DBG, LOGFMT_SHORT), 0u);
  EXPECT_EQ(ReadHost(HostLog()),
            "04:06:40 min/gen  Started: 25.01.2004, 04:06:40\r\n"
            "04:06:40 nrm/reg  registry line\r\n"
            "04:06:40 vrb/pkg  package line\r\n"
            "04:06:40 dbg/int  internet line\r\n"
            "04:06:40 vrb/ini  ini line\r\n"
            "04:06:40 nrm/sys  system line\r\n"
            "04:06:40 min/fil  two\nlines\r\n"
            "04:06:40 min/gen  Stopped: 25.01.2004, 04:06:40\r\n"
            "\r\n\r\n");
}

TEST_F(SetupLogTest, TabFormatCarriesDateSecondsAndLongCategory) {
  TestLog log;
  Fill(log);
  // LOG_NRM keeps "min" and "nrm", which leaves five of the nine entries. This format has no
  // column for the level.
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), LOG_NRM, LOGFMT_TABS), 0u);
  EXPECT_EQ(ReadHost(HostLog()),
            "25.01.2004\t04:06:40.000\t1075000000\tgeneral\tStarted: 25.01.2004, 04:06:40\r\n"
            "25.01.2004\t04:06:40.000\t1075000000\tregistry\tregistry line\r\n"
            "25.01.2004\t04:06:40.000\t1075000000\tsystem\tsystem line\r\n"
            "25.01.2004\t04:06:40.000\t1075000000\tfile\ttwo\nlines\r\n"
            "25.01.2004\t04:06:40.000\t1075000000\tgeneral\tStopped: 25.01.2004, 04:06:40\r\n"
            "\r\n\r\n");
}

TEST_F(SetupLogTest, UnknownLevelsAndCategoriesAreWrittenAsQuestionMarks) {
  TestLog log;
  log.Add(7, 9, "odd values");
  // The limit must be 7 here, or the entry would be filtered out. The second write goes to the
  // same file, so both formats are expected one after the other.
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), 7, LOGFMT_SHORT), 0u);
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), 7, LOGFMT_TABS), 0u);
  EXPECT_EQ(ReadHost(HostLog()),
            "04:06:40 ???" "/???  odd values\r\n\r\n\r\n"
            "25.01.2004\t04:06:40.000\t1075000000\t???\todd values\r\n\r\n\r\n");
}

TEST_F(SetupLogTest, BlocksAreAppendedAndEmptyFiltersWriteOnlyTheEnd) {
  TestLog log;
  log.Add(LOG_MIN, LOGCAT_GENERAL, "first");
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), LOG_DBG, LOGFMT_SHORT), 0u);
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), LOG_DBG, LOGFMT_SHORT), 0u);
  // No level is as low as -1, and the format 2 in the next call yields no entry lines either. Both
  // calls still return 0 and append the two closing line ends.
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), -1, LOGFMT_SHORT), 0u);
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), LOG_DBG, 2), 0u);
  const std::string strBlock = "04:06:40 min/gen  first\r\n\r\n\r\n";
  EXPECT_EQ(ReadHost(HostLog()), strBlock + strBlock + "\r\n\r\n" + "\r\n\r\n");
}

TEST_F(SetupLogTest, DaylightSavingTimeOfTheEntrysDate) {
  StartMachineAt(1088650000);  // 2004-07-01 02:46:40 UTC, summer time in central Europe
  TestLog log;
  log.Start();
  ASSERT_EQ(log.WriteFile(m_strLog.c_str(), LOG_MIN, LOGFMT_SHORT), 0u);
  // The offset is two hours in July, so 02:46:40 UTC becomes 04:46:40. With the winter offset of
  // one hour it would read 03:46:40.
  EXPECT_EQ(ReadHost(HostLog()), "04:46:40 min/gen  Started: 01.07.2004, 04:46:40\r\n\r\n\r\n");
}

TEST_F(SetupLogTest, MissingFolderGivesTwoAndCreatesNothing) {
  TestLog log;
  log.Add(LOG_MIN, LOGCAT_GENERAL, "x");
  EXPECT_EQ(log.WriteFile("C:\\no such folder\\setup.log", LOG_DBG, LOGFMT_SHORT), 2u);
  EXPECT_FALSE(std::filesystem::exists(DriveC("no such folder")));
}

TEST_F(SetupLogTest, StartEmptiesTheLog) {
  TestLog log;
  // A hundred entries go in, and only the one that Start itself adds may be left.
  for (int i = 0; i < 100; ++i) log.Add(LOG_DBG, LOGCAT_FILE, "before");
  log.Start();
  ASSERT_EQ(log.GetCount(), 1u);
  const LogEntry &entry = log.GetEntry(0);
  EXPECT_EQ(entry.m_strText, "Started: 25.01.2004, 04:06:40");
  EXPECT_EQ(entry.m_nLevel, LOG_MIN);
  EXPECT_EQ(entry.m_nCategory, LOGCAT_GENERAL);
  EXPECT_EQ(entry.m_nTime, 1075000000);
}

TEST_F(SetupLogTest, FormattedTextsAreCutButAddedTextsAreKept) {
  TestLog log;
  // 40000 characters are more than the 32767 that Printf and AddPair keep, while Add takes the
  // whole text.
  std::string strLong(40000, 'x');
  log.Add(LOG_MIN, LOGCAT_GENERAL, strLong.c_str());
  log.Printf(LOG_MIN, LOGCAT_GENERAL, "%s", strLong.c_str());
  // The first part alone fills the 32767 characters, so nothing of "tail" is left in the entry.
  log.AddPair(LOG_MIN, LOGCAT_GENERAL, strLong.c_str(), "tail");
  log.AddPair(LOG_MIN, LOGCAT_GENERAL, "Cmdline: ", "/silent");
  // Windows' conversions: 'l' is 32 bits.
  log.Printf(LOG_MIN, LOGCAT_GENERAL, "Old version: %lx (%ld)", (LONG)-1, (LONG)-1);
  ASSERT_EQ(log.GetCount(), 5u);
  EXPECT_EQ(log.GetEntry(0).m_strText.size(), 40000u);
  EXPECT_EQ(log.GetEntry(1).m_strText, std::string(32767, 'x'));
  EXPECT_EQ(log.GetEntry(2).m_strText, std::string(32767, 'x'));
  EXPECT_EQ(log.GetEntry(3).m_strText, "Cmdline: /silent");
  EXPECT_EQ(log.GetEntry(4).m_strText, "Old version: ffffffff (-1)");
}

TEST(SetupLogNames, LevelsAndCategories) {
  // The position in each array is the numeric value of the level or category, so these tables also
  // fix the order of the constants.
  const char *const levels[] = {"min", "nrm", "vrb", "dbg"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(GetLogLevelName(i), levels[i]);
  const char *const longNames[] = {"general", "file", "registry", "ini", "system", "package", "internet"};
  const char *const shortNames[] = {"gen", "fil", "reg", "ini", "sys", "pkg", "int"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(GetLogCategoryName(i), longNames[i]);
    EXPECT_STREQ(GetLogCategoryShortName(i), shortNames[i]);
  }
  for (int i : {-1, 4, 7, 9}) EXPECT_STREQ(GetLogLevelName(i), "???");
  for (int i : {-1, 7, 9}) {
    EXPECT_STREQ(GetLogCategoryName(i), "???");
    EXPECT_STREQ(GetLogCategoryShortName(i), "???");
  }
}

// The program's log needs no constructor: objects built before its definition can log into it.
extern SetupLog g_EarlyLog;
struct LogsWhileBuilt {
  LogsWhileBuilt() { g_EarlyLog.Add(LOG_MIN, LOGCAT_GENERAL, "built early"); }
};
// Globals of one source file that need code to run are initialised in the order of their
// definitions, so this constructor runs before the definition of the log below is reached. A log
// with a run-time constructor would be built second and could wipe out the early entry.
LogsWhileBuilt g_LogsWhileBuilt;
SetupLog g_EarlyLog;

TEST(SetupLogLifetime, UsableBeforeAndAfterEveryOtherGlobal) {
  ASSERT_EQ(g_EarlyLog.GetCount(), 1u);
  EXPECT_EQ(g_EarlyLog.GetEntry(0).m_strText, "built early");
  // Constant initialisation and no destructor to run at exit.
  static constexpr SetupLog kProbe;
  (void)kProbe;
  static_assert(std::is_trivially_destructible<SetupLog>::value, "the log is never torn down");
}
