// The launcher's pieces that need no machine: the update service's request and reply, and the
// form of a push request.
#include <gtest/gtest.h>

#include <string>

#include "launcher.h"

namespace {

TEST(PipeProtocolTest, RequestFieldsAndLimit) {
  std::string strRequest;
  ASSERT_TRUE(BuildPipeRequest(&strRequest, "C:\\s\\tovak.setup", "\"C:\\s\\tovak.setup\" /refresh", 1));
  const char kExpected[] = "C:\\s\\tovak.setup\0\"C:\\s\\tovak.setup\" /refresh\0" "1\0";  // and the literal's NUL
  EXPECT_EQ(strRequest, std::string(kExpected, sizeof kExpected));
  // The path and the command line each fit 260 bytes with the NUL, together they need not.
  std::string str259(259, 'c');
  EXPECT_TRUE(BuildPipeRequest(&strRequest, str259.c_str(), str259.c_str(), 0));
  EXPECT_EQ(strRequest.size(), 259u + 1 + 259 + 1 + 2 + 1);
  EXPECT_FALSE(BuildPipeRequest(&strRequest, (str259 + "p").c_str(), "c", 0));
  EXPECT_FALSE(BuildPipeRequest(&strRequest, "p", (str259 + "c").c_str(), 0));
}

TEST(PipeProtocolTest, OnlyAReplyOfTheExactFormCounts) {
  const struct {
    std::string strReply;
    bool bValid;
    int nResult;
    unsigned nCode;
  } kCases[] = {
      {std::string("00000000\0" "20000001\0\0", 19), true, 0, 0x20000001},
      {std::string("00000001\0" "FFFFFFFF\0\0", 19), true, 1, 0xFFFFFFFF},
      {std::string("00000002\0" "00000000\0\0", 19), true, 2, 0},
      {std::string("00000000\0" "20000001\0", 18), false, 0, 0},
      {std::string("00000000\0" "20000001\0\0\0", 20), false, 0, 0},
      {std::string("00000000\0" "2000000a\0\0", 19), false, 0, 0},  // upper-case digits only
      {std::string("00000003\0" "00000000\0\0", 19), false, 0, 0},  // no such result
      {std::string("0000000 \0" "00000000\0\0", 19), false, 0, 0},
      {std::string("00000000\0" "00000000\0x", 19), false, 0, 0},
      {std::string("000000000" "00000000\0\0", 19), false, 0, 0},
  };
  for (const auto &c : kCases) {
    int nResult = -1;
    unsigned nCode = 12345;
    EXPECT_EQ(ParsePipeReply((const BYTE *)c.strReply.data(), (DWORD)c.strReply.size(), &nResult, &nCode), c.bValid)
        << c.strReply.c_str();
    if (c.bValid) {
      EXPECT_EQ(nResult, c.nResult);
      EXPECT_EQ(nCode, c.nCode);
    } else {
      EXPECT_EQ(nResult, -1);
      EXPECT_EQ(nCode, 12345u);
    }
  }
}

TEST(PushRequestFormTest, OnlyTheRequestsOwnForm) {
  const std::string kSig(80, 'F');
  const struct {
    std::string strRequest;
    bool bValid;
  } kCases[] = {
      {"rzb-1a2-" + kSig, true},
      {"wq_lum_core-13e-" + kSig, true},
      {std::string(63, 'n') + "-1-" + kSig, true},
      {std::string(64, 'n') + "-1-" + kSig, false},
      {"rzb-123456789-" + kSig, false},
      {"rzb--" + kSig, false},
      {"-1-" + kSig, false},
      {"rzb-1-" + kSig.substr(1), false},
      {"rzb-1-" + kSig + "0", false},
      {"rzb-1-" + kSig.substr(1) + "g", false},
      {"rzb-1-" + kSig + " /uninstall", false},
      {"x /uninstall-1-" + kSig, false},
      {"r\"b-1-" + kSig, false},
      {"", false},
  };
  for (const auto &c : kCases) EXPECT_EQ(IsPushRequestForm(c.strRequest.c_str()), c.bValid) << c.strRequest;
}

}  // namespace
