// Change notifications on folders: what fires them, Windows' re-arm rule, errors.
#include "machine_fixture.h"

#include <windows.h>

#include <sys/stat.h>
#include <sys/time.h>

namespace {

class ChangeNotifyTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::filesystem::create_directories(DriveC("/Watched"));
  }
  void TearDown() override {
    if (m_h != INVALID_HANDLE_VALUE) FindCloseChangeNotification(m_h);
    MachineTest::TearDown();
  }

  void Watch(DWORD dwFilter) {
    m_h = FindFirstChangeNotificationA("C:\\Watched", FALSE, dwFilter);
    ASSERT_NE(m_h, INVALID_HANDLE_VALUE) << GetLastError();
  }
  bool Signaled(DWORD dwMs = 0) const { return WaitForSingleObject(m_h, dwMs) == WAIT_OBJECT_0; }

  HANDLE m_h = INVALID_HANDLE_VALUE;
};

TEST_F(ChangeNotifyTest, FiresOnceUntilRearmed) {
  Watch(FILE_NOTIFY_CHANGE_FILE_NAME);
  EXPECT_FALSE(Signaled(50));
  WriteHost(DriveC("/Watched/a.txt"), "a");  // written outside the layer: still seen
  EXPECT_TRUE(Signaled(2000));
  EXPECT_TRUE(Signaled());  // a wait does not reset it
  ASSERT_TRUE(FindNextChangeNotification(m_h));
  EXPECT_FALSE(Signaled(50));
  // A write to an existing file is no change of names.
  WriteHost(DriveC("/Watched/a.txt"), "changed");
  EXPECT_FALSE(Signaled(100));
  ASSERT_TRUE(MoveFileA("C:\\Watched\\a.txt", "C:\\Watched\\b.txt"));
  EXPECT_TRUE(Signaled(2000));
}

TEST_F(ChangeNotifyTest, ChangesWhileSignaledKeepItSignaledOnce) {
  Watch(FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  WriteHost(DriveC("/Watched/a.txt"), "a");
  ASSERT_TRUE(Signaled(2000));
  // A change after the one that signalled it: the next request completes at once.
  WriteHost(DriveC("/Watched/a.txt"), "more");
  usleep(50000);
  ASSERT_TRUE(FindNextChangeNotification(m_h));
  EXPECT_TRUE(Signaled());
  // Nothing since: the re-arm resets it.
  ASSERT_TRUE(FindNextChangeNotification(m_h));
  EXPECT_FALSE(Signaled(100));
}

TEST_F(ChangeNotifyTest, ReArmingASignaledNotificationForgetsItsChange) {
  Watch(FILE_NOTIFY_CHANGE_FILE_NAME);
  WriteHost(DriveC("/Watched/a.txt"), "a");
  usleep(50000);
  // The change completed the request; re-arming without a further change drops it.
  ASSERT_TRUE(FindNextChangeNotification(m_h));
  EXPECT_FALSE(Signaled(100));
}

TEST_F(ChangeNotifyTest, FiltersTellTheKindsOfChange) {
  WriteHost(DriveC("/Watched/a.txt"), "a");
  std::filesystem::create_directories(DriveC("/Watched/sub"));
  Watch(FILE_NOTIFY_CHANGE_LAST_WRITE);
  WriteHost(DriveC("/Watched/sub/deep.txt"), "x");  // subfolders are not watched
  EXPECT_FALSE(Signaled(100));
  // The layer's store of attributes beside the files is no write of a file.
  ASSERT_TRUE(SetFileAttributesA("C:\\Watched\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(Signaled(100));
  FindCloseChangeNotification(m_h);
  Watch(FILE_NOTIFY_CHANGE_ATTRIBUTES);
  ASSERT_TRUE(SetFileAttributesA("C:\\Watched\\a.txt", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(Signaled(2000));
  FindCloseChangeNotification(m_h);
  Watch(FILE_NOTIFY_CHANGE_DIR_NAME);
  WriteHost(DriveC("/Watched/b.txt"), "b");
  EXPECT_FALSE(Signaled(100));
  ASSERT_TRUE(CreateDirectoryA("C:\\Watched\\newsub", nullptr));
  EXPECT_TRUE(Signaled(2000));
}

TEST_F(ChangeNotifyTest, AFolderThatGoesSignalsAndCannotBeRearmed) {
  Watch(FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_TRUE(RemoveDirectoryA("C:\\Watched"));
  EXPECT_TRUE(Signaled(2000));
  EXPECT_FALSE(FindNextChangeNotification(m_h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(ChangeNotifyTest, Errors) {
  struct Case {
    const char *pszPath;
    BOOL bSubtree;
    DWORD dwFilter;
    DWORD dwError;
  } cases[] = {
      {"C:\\Missing", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_FILE_NOT_FOUND},
      {"C:\\Missing\\deeper", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_PATH_NOT_FOUND},
      {"C:\\Watched\\file.txt", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_DIRECTORY},
      {"C:\\Watched", FALSE, 0, ERROR_INVALID_PARAMETER},
      {"C:\\Watched", FALSE, 0x80, ERROR_INVALID_PARAMETER},
      {"C:\\Watched", TRUE, FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_NOT_SUPPORTED},
  };
  WriteHost(DriveC("/Watched/file.txt"), "x");
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindFirstChangeNotificationA(c.pszPath, c.bSubtree, c.dwFilter), INVALID_HANDLE_VALUE) << c.pszPath;
    EXPECT_EQ(GetLastError(), c.dwError) << c.pszPath;
  }
  EXPECT_FALSE(FindNextChangeNotification(nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(ChangeNotifyTest, WaitsTogetherWithEvents) {
  Watch(FILE_NOTIFY_CHANGE_FILE_NAME);
  HANDLE hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE handles[2] = {m_h, hEvent};
  SetEvent(hEvent);
  WriteHost(DriveC("/Watched/a.txt"), "a");
  usleep(50000);
  // The lowest signalled index wins; only the event is consumed by its wait.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 2000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(FindNextChangeNotification(m_h));
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 50), (DWORD)WAIT_TIMEOUT);
  CloseHandle(hEvent);
}

}  // namespace
