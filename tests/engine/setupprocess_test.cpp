// The operation dispatch and the single-instance lock.
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/results.h"
#include "foundation/setuplog.h"
#include "setupprocess.h"
#include "wizard/dialogs.h"

namespace {

// Tests that never call UseMachine stay on the scratch machine, and the base TearDown then has no
// folder to delete. The log is global, so it is emptied on both sides of a test.
class SetupProcessTest : public EngineTest {
protected:
  void SetUp() override { g_SetupLog.Release(); }
  void TearDown() override {
    g_SetupLog.Release();
    EngineTest::TearDown();
  }
};

// Each class logs its own name before handing the operation to its base, so the order of the lines
// is the order of the class chain, from the most derived class to the root.
TEST_F(SetupProcessTest, AnOperationNoClassKnowsPassesEveryClass) {
  SetupProcessPro process;
  g_SetupLog.Start();
  EXPECT_EQ(process.Do(INST_OP_UNKNOWN), RES_BAD_OPERATION);
  std::vector<std::string> lines;
  // Entry 0 is skipped because it is not one of the dispatch lines.
  for (size_t i = 1; i < g_SetupLog.GetCount(); ++i) lines.push_back(g_SetupLog.GetEntry(i).m_strText);
  EXPECT_EQ(lines, (std::vector<std::string>{"Entered SetupProcessPro::Do( INST_OP_UNKNOWN )",
                                             "Entered SetupProcessWin32Tovak::Do( INST_OP_UNKNOWN )",
                                             "Entered SetupProcessWin32::Do( INST_OP_UNKNOWN )",
                                             "Entered SetupProcess::Do( INST_OP_UNKNOWN )"}));
  for (size_t i = 1; i < g_SetupLog.GetCount(); ++i) EXPECT_EQ(g_SetupLog.GetEntry(i).m_nLevel, LOG_DBG);
}

TEST_F(SetupProcessTest, OneRunAtATime) {
  UseMachine("XP");
  // Two objects in one process can stand for two runs, because the lock is a mutex found by name.
  SetupProcessPro first, second;
  EXPECT_STREQ(GetInstanceMutexName(), "Global\\qtx_pro_setup_mutex");
  ASSERT_EQ(first.LockInstance(), 0u);
  EXPECT_NE(first.m_hLock, nullptr);
  EXPECT_EQ(second.LockInstance(), RES_ALREADY_RUNNING);
  EXPECT_EQ(second.m_hLock, nullptr);  // no handle stays open in the second run
  EXPECT_EQ(second.UnlockInstance(), 0u);
  first.UnlockInstance();
  first.UnlockInstance();  // twice is harmless
  EXPECT_EQ(first.m_hLock, nullptr);
  // Once released, the next run takes the lock.
  EXPECT_EQ(second.LockInstance(), 0u);
  // A mutex left held would make later tests in this process see a run in progress.
  second.UnlockInstance();
}

}  // namespace

namespace {

TEST(MessageBoxKinds, FilteredByTheUiMode) {
  // Rows are indexed by the UI mode and columns by the box kind, so renumbering either set of
  // constants breaks the table. For example, kShown[2][1] says that a silent run still shows
  // errors.
  const bool kShown[4][3] = {
      // kind: always, error, question
      {true, true, true},    // wizard
      {true, true, false},   // progress window only
      {true, true, false},   // silent
      {true, false, false},  // very silent
  };
  int nSaved = g_Setup.m_nUiMode;
  for (int nMode = 0; nMode < 4; ++nMode) {
    g_Setup.m_nUiMode = nMode;
    for (int nKind = 0; nKind < 3; ++nKind) EXPECT_EQ(dlgIsBoxShown(nKind), kShown[nMode][nKind]) << nMode << "/" << nKind;
    // A dropped box answers 0 at once.
    if (!kShown[nMode][MSGBOX_QUESTION]) {
      // Called only where the box is dropped, as otherwise a real box would open. 0 is neither
      // IDYES nor IDNO, so callers must expect it as a third answer.
      EXPECT_EQ(dlgMessageBox("q", "c", MB_YESNO, MSGBOX_QUESTION, nullptr), 0);
    }
  }
  g_Setup.m_nUiMode = nSaved;
}

// The "Global\" prefix makes the name common to all terminal sessions. It needs both the NT
// platform and major version 5 or later: NT 4.0 and Windows 4.90 get the plain name.
TEST(InstanceMutex, GlobalFromWindows2000On) {
  OSVERSIONINFOA saved = g_Setup.m_OsVersion;
  g_Setup.m_OsVersion.dwPlatformId = VER_PLATFORM_WIN32_NT;
  g_Setup.m_OsVersion.dwMajorVersion = 4;
  g_Setup.m_OsVersion.dwMinorVersion = 0;
  EXPECT_STREQ(GetInstanceMutexName(), "qtx_pro_setup_mutex");
  g_Setup.m_OsVersion.dwMajorVersion = 5;
  EXPECT_STREQ(GetInstanceMutexName(), "Global\\qtx_pro_setup_mutex");
  g_Setup.m_OsVersion.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  g_Setup.m_OsVersion.dwMajorVersion = 4;
  g_Setup.m_OsVersion.dwMinorVersion = 90;
  EXPECT_STREQ(GetInstanceMutexName(), "qtx_pro_setup_mutex");
  // OneRunAtATime expects the prefixed name, so the changed version must not outlive this test.
  g_Setup.m_OsVersion = saved;
}

}  // namespace
