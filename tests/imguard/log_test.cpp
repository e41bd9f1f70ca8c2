// The log's entries.
#include "log.h"

#include "imguard_fixture.h"

namespace {

class LogTest : public ProviderTest {
protected:
  void SetUp() override {
    ProviderTest::SetUp();
    W32SetClock(W32_CLOCK_FIXED, 315626635);  // 1980-01-02 02:03:55 UTC
    SYSTEMTIME st;
    GetLocalTime(&st);
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char sz[64];
    snprintf(sz, sizeof sz, "%s %s %02u %02u:%02u:%02u %u\n", kDays[st.wDayOfWeek], kMonths[st.wMonth - 1], st.wDay,
             st.wHour, st.wMinute, st.wSecond, st.wYear);
    m_strTime = sz;
  }
  void TearDown() override {
    W32SetClock(W32_CLOCK_REAL, 0);
    ProviderTest::TearDown();
  }
  std::string m_strTime;
};

TEST_F(LogTest, EntriesAppendTheTimeAndTheMessage) {
  EXPECT_EQ(m_strTime.size(), 25u);  // the classic 24 characters and the line break
  ASSERT_EQ(WriteLog("C:\\imguard.txt", "HookProvider: incorrent parameters!"), 0u);
  ASSERT_EQ(WriteLogError("C:\\imguard.txt", "CreateConfigStructure: OpenMutex failed: ", ERROR_FILE_NOT_FOUND), 0u);
  ASSERT_EQ(WriteLogError("C:\\imguard.txt", "ThreadNotification: WaitForSingleObject failed: ", DWORD(-1)), 0u);
  EXPECT_EQ(ReadHost(DriveC("/imguard.txt")),
            m_strTime + "    HookProvider: incorrent parameters!\n" + m_strTime +
                "    CreateConfigStructure: OpenMutex failed:  The system cannot find the file specified.\r\n\n" +
                m_strTime + "    FormatMessage failed!!!\n");
  EXPECT_EQ(WriteLog("", "x"), (DWORD)ERROR_INVALID_PARAMETER);
  // Held by someone else just now: the line is lost.
  HANDLE h = CreateFileA("C:\\imguard.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteLog("C:\\imguard.txt", "lost"), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  // An entry is cut to 1023 bytes.
  ASSERT_EQ(WriteLog("C:\\long.txt", std::string(2000, 'm').c_str()), 0u);
  EXPECT_EQ(ReadHost(DriveC("/long.txt")).size(), 1023u);
}

}  // namespace
