// The pipe request's fields and the reply's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol.h"

namespace {

PipeRequest Parse(const std::string &strBytes) {
  std::vector<char> buffer(strBytes.begin(), strBytes.end());
  buffer.resize(buffer.size() + 4, 0);  // zero bytes follow, as in the service's buffer
  PipeRequest r;
  ParsePipeRequest(buffer.data(), DWORD(strBytes.size()), &r);
  return r;
}

TEST(PipeProtocol, ReplyOfAnExitCode) {
  char sz[PIPE_REPLY_SIZE];
  FormatPipeReply(PIPE_RESULT_ENDED, 0x20000001, sz);
  EXPECT_EQ(std::string(sz, PIPE_REPLY_SIZE), std::string("00000000\0" "20000001\0\0", 19));
  FormatPipeReply(PIPE_RESULT_STOPPED, 0xFFFFFFFF, sz);
  EXPECT_EQ(std::string(sz, PIPE_REPLY_SIZE), std::string("00000001\0" "FFFFFFFF\0\0", 19));
  FormatPipeReply(PIPE_RESULT_FAILED, 0xABC, sz);
  EXPECT_EQ(std::string(sz, PIPE_REPLY_SIZE), std::string("00000002\0" "00000ABC\0\0", 19));
}

TEST(PipeProtocol, RequestFields) {
  struct Case {
    std::string strBytes, strProgram, strLine;
    DWORD dwSession;
  } kCases[] = {
      {std::string("C:\\a.setup\0\"C:\\a.setup\" /x\0" "3\0\0", 28), "C:\\a.setup", "\"C:\\a.setup\" /x", 3},
      {std::string("p\0l\0abc\0\0", 9), "p", "l", 0},          // no digits: session 0
      {std::string("p\0l\0  +12x\0\0", 12), "p", "l", 12},      // blanks, a sign, digits up to the first other
      {std::string("p\0l\0\0\0", 6), "p", "l", 0},             // empty session
      {std::string("p", 1), "p", "", 0},                        // fields missing
      {std::string(32768, 'x'), std::string(32768, 'x'), "", 0},  // no NUL at all: ends with the message
  };
  for (const Case &c : kCases) {
    PipeRequest r = Parse(c.strBytes);
    EXPECT_EQ(r.strProgram, c.strProgram);
    EXPECT_EQ(r.strCommandLine, c.strLine);
    EXPECT_EQ(r.dwClaimedSession, c.dwSession);
  }
}

}  // namespace
