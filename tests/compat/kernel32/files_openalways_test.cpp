// OPEN_ALWAYS when several processes make the same file at once: each gets it, none fails
// because another made it first.
#include "process_fixture.h"

namespace {

TEST_F(ProcessTest, ProcessesThatOpenAlwaysTheSameNewFileAllGetIt) {
  const int kProcesses = 6;
  for (int nRound = 0; nRound < 5; ++nRound) {
    std::string strFile = "C:\\appended" + std::to_string(nRound) + ".txt";
    PROCESS_INFORMATION pi[kProcesses];
    for (int i = 0; i < kProcesses; ++i)
      ASSERT_TRUE(Start(W32_TEST_CHILD, Quoted(W32_TEST_CHILD) + " append " + strFile + " line" + std::to_string(i), &pi[i]));
    for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(Finish(pi[i]), 0u) << "round " << nRound;
    std::string strText = ReadHost(DriveC("appended" + std::to_string(nRound) + ".txt"));
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), kProcesses) << strText;
  }
}

}  // namespace
