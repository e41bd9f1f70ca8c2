// System messages: FormatMessageA's texts, languages, inserts and buffers.
#include "machine_fixture.h"

#include <string.h>
#include <windows.h>

#include <string>

namespace {

std::string SystemText(DWORD dwId, DWORD dwLang = 0, DWORD dwExtra = FORMAT_MESSAGE_IGNORE_INSERTS) {
  char sz[512] = "untouched";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | dwExtra, nullptr, dwId, dwLang, sz, sizeof sz, nullptr);
  if (!n) {
    EXPECT_STREQ(sz, "untouched");
    return "<" + std::to_string(GetLastError()) + ">";
  }
  EXPECT_EQ(n, strlen(sz));
  return sz;
}

std::string FromString(const char *pszFormat, DWORD dwFlags, ...) {
  char sz[512];
  va_list ap;
  va_start(ap, dwFlags);
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | dwFlags, pszFormat, 0, 0, sz, sizeof sz, &ap);
  va_end(ap);
  return n ? std::string(sz) : "<" + std::to_string(GetLastError()) + ">";
}

TEST(SystemMessages, EnglishTextsEndInALineBreak) {
  EXPECT_EQ(SystemText(2), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(SystemText(5), "Access is denied.\r\n");
  EXPECT_EQ(SystemText(1223), "The operation was canceled by the user.\r\n");
  EXPECT_EQ(SystemText(1460), "This operation returned because the timeout period expired.\r\n");
  EXPECT_EQ(SystemText(10061), "No connection could be made because the target machine actively refused it.\r\n");
  EXPECT_EQ(SystemText(12029), "A connection with the server could not be established\r\n");
  EXPECT_EQ(SystemText(193), "%1 is not a valid Win32 application.\r\n");
  EXPECT_EQ(SystemText(0x80070005), "Access is denied.\r\n");
  EXPECT_EQ(SystemText(DWORD(NTE_BAD_DATA)), "Bad Data.\r\n");
}

TEST(SystemMessages, LanguagesAndUnknownNumbers) {
  for (DWORD dwLang : {0x0000u, 0x0400u, 0x0800u, 0x0409u})
    EXPECT_EQ(SystemText(5, dwLang), "Access is denied.\r\n") << dwLang;
  EXPECT_EQ(SystemText(5, 0x0405), "<15100>");  // Czech: the system has English texts only
  EXPECT_EQ(SystemText(0x2000001B), "<317>");
  EXPECT_EQ(SystemText(0xFFFFFFFF), "<317>");
}

TEST(SystemMessages, InsertsWidthAndBuffers) {
  char sz[64];
  // An insert without arguments is refused rather than read from nowhere.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 193, 0, sz, sizeof sz, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("setup.exe")};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, 193, 0, sz, sizeof sz,
                           reinterpret_cast<va_list *>(args));
  EXPECT_STREQ(sz, "setup.exe is not a valid Win32 application.\r\n");
  EXPECT_EQ(n, strlen(sz));
  // With a width the text's own line break becomes a blank.
  EXPECT_EQ(SystemText(5, 0, FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK), "Access is denied. ");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, sz, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

  LPSTR psz = nullptr;
  n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 5, 0,
                           reinterpret_cast<LPSTR>(&psz), 0, nullptr);
  ASSERT_NE(psz, nullptr);
  EXPECT_EQ(n, 19u);
  EXPECT_STREQ(psz, "Access is denied.\r\n");
  EXPECT_EQ(LocalFree(psz), nullptr);
}

TEST(SystemMessages, FormatsFromAString) {
  EXPECT_EQ(FromString("%1 of %2!d! (%3!08lX!)%n", 0, "File", 7, 0xBEEFu), "File of 7 (0000BEEF)\r\n");
  EXPECT_EQ(FromString("%2 %1", 0, "b", "a"), "a b");
  EXPECT_EQ(FromString("100%% done%0 not this", 0), "100% done");
  EXPECT_EQ(FromString("keep %1 as is", FORMAT_MESSAGE_IGNORE_INSERTS), "keep %1 as is");
  EXPECT_EQ(FromString("[%1!5s!]", 0, "ab"), "[   ab]");
}

}  // namespace
