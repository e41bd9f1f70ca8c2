// The run folder: made and marked at the start of a run, removed by later runs, never by a run
// that starts while it is held.
#include <windows.h>

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "machine_control.h"
#include "foundation/filutil.h"
#include "foundation/tempstorage.h"
#include "syshelper_fixture.h"

namespace {

// Works in the temporary folder of the simulated machine. A TempStorage stands for one run:
// CreateTempStorage starts it and the destructor ends it, so the inner braces in the tests mark
// how long a run lasts.
class TempStorageTest : public SysHelperTest {
protected:
  // The folder is asked for on each call, so it follows a change of machine within a test.
  std::string Temp() {
    std::string str;
    filGetTempFolder(str, nullptr, false);
    return str;
  }
  std::string In(const char *pszName) { return Temp() + "\\" + pszName; }
  // Gives the last five digits of the thread's id, filled up with zeros: 1234567 gives "34567" and
  // 42 gives "00042". Run folders made by this thread end with them. _snprintf writes no
  // terminator when it fills its count, hence the zero set by hand.
  static std::string Digits() {
    char sz[8];
    _snprintf(sz, sizeof(sz) - 1, "%05u", (UINT)(GetCurrentThreadId() % 100000));
    sz[7] = 0;
    return sz;
  }
  // Relies on filCreatePath to make missing parents too, as with "\\deep" below a run folder that
  // does not exist yet.
  void MakeFolderWithFile(const std::string &strFolder) {
    ASSERT_EQ(filCreatePath(strFolder.c_str(), nullptr), 0u);
    PutFile((strFolder + "\\data.bin").c_str(), "payload");
  }
  static void CollectPending(const W32PendingOperation *pOp, void *pContext) {
    static_cast<std::vector<std::string> *>(pContext)->push_back(pOp->pszSource);
  }
  std::vector<std::string> Pending() {
    std::vector<std::string> v;
    W32EnumPendingOperations(CollectPending, &v);
    return v;
  }
};

TEST_F(TempStorageTest, ARunMakesItsFolderAndRemovesThoseOfEarlierRuns) {
  MakeFolderWithFile(In("_wq_lumI.tm~a12345"));
  MakeFolderWithFile(In("_wq_lumI.tm~q00007\\deep"));
  PutFile(In(("_wq_lumI.tm~a" + Digits()).c_str()).c_str(), "a file, no folder");  // takes the letter a
  std::string strRun;
  {
    TempStorage storage;
    CreateTempStorage(storage, strRun);
    // With the digits 00042, the file occupies "~a00042", so the run must move on to "~b00042".
    EXPECT_EQ(strRun, In(("_wq_lumI.tm~b" + Digits()).c_str()));
    EXPECT_TRUE(Exists(strRun.c_str()));
    EXPECT_TRUE(storage.m_bKeep);
    EXPECT_TRUE(storage.m_bCreated);
    // Checked while the storage is alive: a run that makes its own folder clears the old ones at
    // its start, whatever their letter and digits.
    EXPECT_FALSE(Exists(In("_wq_lumI.tm~a12345").c_str()));
    EXPECT_FALSE(Exists(In("_wq_lumI.tm~q00007").c_str()));
    EXPECT_TRUE(Exists(In(("_wq_lumI.tm~a" + Digits()).c_str()).c_str()));  // not a folder: passed over
    PutFile((strRun + "\\onefile").c_str(), "download");
  }
  EXPECT_TRUE(Exists((strRun + "\\onefile").c_str()));  // the run's own folder stays after the run
  EXPECT_TRUE(RunFolderMadeByThisRun());

  // The next run removes it (and may make one of the same name: the name is its thread's).
  std::string strNext;
  TempStorage next;
  CreateTempStorage(next, strNext);
  EXPECT_FALSE(Exists((strRun + "\\onefile").c_str()));
}

TEST_F(TempStorageTest, ASecondRunLeavesTheFolderOfTheRunningOne) {
  std::string strFirst, strSecond;
  // Held by pointer so that the test can end the first run at a chosen point, after the second one
  // is over.
  auto first = std::make_unique<TempStorage>();
  CreateTempStorage(*first, strFirst);
  PutFile((strFirst + "\\servers.def").c_str(), "list");
  // The open mark shows that the folder is in use. A run that starts meanwhile must pass it over
  // and take another name.
  ASSERT_NE(first->m_hMark, INVALID_HANDLE_VALUE);
  {
    TempStorage second;  // started while the first one runs
    CreateTempStorage(second, strSecond);
    EXPECT_NE(strSecond, strFirst);
    EXPECT_EQ(GetFile((strFirst + "\\servers.def").c_str()), "list");
  }
  first.reset();  // the first run ends; its folder stays until a later run
  std::string strThird;
  TempStorage third;
  CreateTempStorage(third, strThird);
  EXPECT_FALSE(Exists((strFirst + "\\servers.def").c_str()));
  // The third run may reuse a name it has just cleared. A folder with an old name may therefore
  // exist only if it is the third run's own.
  EXPECT_EQ(Exists(strFirst.c_str()), strFirst == strThird);
  EXPECT_EQ(Exists(strSecond.c_str()), strSecond == strThird);
}

TEST_F(TempStorageTest, AFolderFromTheSelfExtractorGoesAtTheEndAlsoWhatIsStillOpen) {
  NEEDS_MACHINE_CONTROL("the simulated restart");
  for (const char *pszProfile : {"XP", "98"}) {
    SCOPED_TRACE(pszProfile);
    UseProfile(pszProfile);
    std::string strSfx = In("_wq_lumI.tm~sfx001");
    MakeFolderWithFile(strSfx + "\\pkg");
    PutFile((strSfx + "\\held.rzk").c_str(), "package");
    MakeFolderWithFile(In("_wq_lumI.tm~old999"));
    HANDLE hHeld = CreateFileA((strSfx + "\\held.rzk").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    {
      TempStorage storage;
      std::string strRun = strSfx;  // "/sfxstorage"
      CreateTempStorage(storage, strRun);
      EXPECT_EQ(strRun, strSfx);
      EXPECT_FALSE(storage.m_bKeep);
      EXPECT_FALSE(storage.m_bCreated);
      EXPECT_TRUE(Exists((strSfx + "\\pkg\\data.bin").c_str()));
    }
    // The end of the run: after the run's own restart list was handed over.
    EXPECT_FALSE(Exists(In("_wq_lumI.tm~old999").c_str()));
    EXPECT_FALSE(Exists((strSfx + "\\pkg").c_str()));
    EXPECT_TRUE(Exists((strSfx + "\\held.rzk").c_str()));
    std::vector<std::string> pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    char szShort[MAX_PATH] = "";
    GetShortPathNameA((strSfx + "\\held.rzk").c_str(), szShort, sizeof(szShort));
    EXPECT_TRUE(_stricmp(pending[0].c_str(), (strSfx + "\\held.rzk").c_str()) == 0 ||
                _stricmp(pending[0].c_str(), szShort) == 0)
        << pending[0];
    CloseHandle(hHeld);
    ASSERT_TRUE(W32SimulateRestart(nullptr, nullptr));
    EXPECT_FALSE(Exists((strSfx + "\\held.rzk").c_str()));
  }
}

TEST_F(TempStorageTest, AFolderNamedElsewhereIsKept) {
  MakeFolderWithFile("C:\\sfxpkg");
  MakeFolderWithFile(In("_wq_lumI.tm~old999"));
  {
    TempStorage storage;
    std::string strRun = "C:\\sfxpkg";
    CreateTempStorage(storage, strRun);
    EXPECT_EQ(strRun, "C:\\sfxpkg");
    EXPECT_TRUE(Exists(In("_wq_lumI.tm~old999").c_str()));  // not at the start of such a run
  }
  // A folder outside the temporary folder keeps its content, and no mark file stays behind in it.
  // The old run folders are still cleared, but only when this run ends.
  EXPECT_EQ(GetFile("C:\\sfxpkg\\data.bin"), "payload");
  EXPECT_FALSE(Exists(("C:\\sfxpkg\\" TEMP_STORAGE_MARK)));
  EXPECT_FALSE(Exists(In("_wq_lumI.tm~old999").c_str()));
}

TEST_F(TempStorageTest, NamesWithoutTempVariablesAndWithoutAFreeLetter) {
  SetEnvironmentVariableA("TEMP", nullptr);
  SetEnvironmentVariableA("TMP", nullptr);
  // With both variables gone the folder falls back to C:\TEMP, which is made here beforehand.
  ASSERT_TRUE(CreateDirectoryA("C:\\TEMP", nullptr));
  std::string strRun;
  TempStorage storage;
  CreateTempStorage(storage, strRun);
  EXPECT_EQ(strRun, "C:\\TEMP\\_wq_lumI.tm~a" + Digits());
  EXPECT_TRUE(Exists(strRun.c_str()));

  // Takes all 26 names that this thread could form from the template, one for each letter.
  for (char c = 'a'; c <= 'z'; ++c) PutFile(("C:\\TEMP\\n" + std::string(1, c) + Digits()).c_str(), "");
  char szName[] = "C:\\TEMP\\nXXXXXX";
  EXPECT_FALSE(MakeUniqueName(szName));
  EXPECT_STREQ(szName, "C:\\TEMP\\nXXXXXX");  // the template stays
  // Five places are one too few for a letter and five digits.
  char szShort[] = "XXXXX";
  EXPECT_FALSE(MakeUniqueName(szShort));
}

}  // namespace
