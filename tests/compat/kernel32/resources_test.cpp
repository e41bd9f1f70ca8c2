// Resources compiled from .rc scripts and embedded in the test program (res/strings*.rc) and in
// a shared library (res/library.rc): lookup, language matching and string loading.
#include "machine_fixture.h"

#include <windows.h>
#include <w32layer.h>

#include <dlfcn.h>
#include <string.h>

#include <functional>
#include <thread>

#include "fixture_ids.h"
#include "resfixture.h"

namespace {

class ResourcesTest : public MachineTest {
protected:
  // Moves the test to a fresh machine with the given code page and user language.
  void UseMachine(UINT nCodePage, LANGID wUserLanguage) {
    W32Profile profile;
    ASSERT_TRUE(W32FindNamedProfile("XP", &profile));
    profile.nAnsiCodePage = nCodePage;
    profile.wUserLanguage = profile.wSystemLanguage = wUserLanguage;
    std::string strFolder = m_strRoot + "/machine-" + std::to_string(nCodePage) + "-" + std::to_string(wUserLanguage);
    ASSERT_TRUE(W32CreateMachine(strFolder.c_str(), &profile));
    setenv("W32_MACHINE", strFolder.c_str(), 1);
    W32ReloadMachine();
  }

  // The data of a resource as bytes; "<error N>" when it is not found.
  static std::string Data(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
    SetLastError(0);
    HRSRC hRes = FindResourceExA(hModule, lpType, lpName, wLanguage);
    if (!hRes) return "<error " + std::to_string(GetLastError()) + ">";
    HGLOBAL hData = LoadResource(hModule, hRes);
    const char *p = static_cast<const char *>(LockResource(hData));
    return p ? std::string(p, SizeofResource(hModule, hRes)) : "<not loaded>";
  }

  // The string table entry in a language, as UTF-16 (the block's counted string).
  static std::u16string TableString(WORD wLanguage, UINT uID) {
    HRSRC hRes = FindResourceExA(nullptr, RT_STRING, MAKEINTRESOURCE(uID / 16 + 1), wLanguage);
    if (!hRes) return u"<missing>";
    const char16_t *p = static_cast<const char16_t *>(LockResource(LoadResource(nullptr, hRes)));
    for (UINT i = 0; i < uID % 16; ++i) p += *p + 1;
    return std::u16string(p + 1, *p);
  }

  // Runs f on a new thread, whose thread locale is the user's default: the test's own thread
  // may keep a thread locale that an earlier test set.
  static void OnFreshThread(const std::function<void()> &f) { std::thread(f).join(); }

  static HMODULE LibraryHandle() {
    Dl_info info;
    EXPECT_NE(dladdr(W32ResFixtureAnchor(), &info), 0);
    return static_cast<HMODULE>(info.dli_fbase);
  }
};

TEST_F(ResourcesTest, LanguageMatchingIsExactThenPrimaryNeutral) {
  EXPECT_EQ(TableString(1033, IDS_GREETING), u"Hello");
  EXPECT_EQ(TableString(1031, IDS_GREETING), u"Hallo");  // German (Germany) reaches neutral German 7
  EXPECT_EQ(TableString(7, IDS_GREETING), u"Hallo");
  EXPECT_EQ(TableString(1041, IDS_GREETING), u"\u3053\u3093\u306B\u3061\u306F");
  EXPECT_EQ(TableString(1029, IDS_GREETING), u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148");

  struct Case {
    WORD wLanguage;
    LPCSTR lpType, lpName;
    DWORD dwError;
  };
  const Case kFailures[] = {
      {1036, RT_STRING, MAKEINTRESOURCE(1), ERROR_RESOURCE_LANG_NOT_FOUND},   // French: no fallback
      {2057, RT_STRING, MAKEINTRESOURCE(1), ERROR_RESOURCE_LANG_NOT_FOUND},   // English (UK) has no 9
      {1033, RT_STRING, MAKEINTRESOURCE(99), ERROR_RESOURCE_NAME_NOT_FOUND},
      {1033, RT_ACCELERATOR, MAKEINTRESOURCE(1), ERROR_RESOURCE_TYPE_NOT_FOUND},  // none in the fixtures
      {1033, RT_RCDATA, "MISSING", ERROR_RESOURCE_NAME_NOT_FOUND},
      {1033, RT_RCDATA, "#abc", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case &c : kFailures) {
    SetLastError(0);
    EXPECT_EQ(FindResourceExA(nullptr, c.lpType, c.lpName, c.wLanguage), nullptr) << c.wLanguage;
    EXPECT_EQ(GetLastError(), c.dwError) << c.wLanguage;
  }
}

TEST_F(ResourcesTest, NamesAndTypesByIdStringAndHashForm) {
  const std::string strProgram("program*\0", 9);  // an RCDATA number is 16 bits
  EXPECT_EQ(Data(nullptr, RT_RCDATA, MAKEINTRESOURCE(IDR_PAYLOAD), 1033), strProgram);
  EXPECT_EQ(Data(nullptr, "#10", "#100", 1033), strProgram);
  EXPECT_EQ(Data(nullptr, RT_RCDATA, "payload", 1033), "named");  // names ignore case
  EXPECT_EQ(Data(nullptr, "Fixture", MAKEINTRESOURCE(IDR_PAYLOAD), 1033), "typed by name");

  // FindResourceA searches the UI languages: the user's 1033 here.
  HRSRC hRes = FindResourceA(nullptr, MAKEINTRESOURCE(IDR_PAYLOAD), RT_RCDATA);
  ASSERT_NE(hRes, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, hRes), 9u);
  EXPECT_FALSE(FreeResource(LoadResource(nullptr, hRes)));

  // A dialog template, as the dialog functions read it: DLGTEMPLATEEX starts with 1, 0xFFFF.
  const WORD *pDlg = static_cast<const WORD *>(
      LockResource(LoadResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG))));
  ASSERT_NE(pDlg, nullptr);
  EXPECT_EQ(pDlg[0], 1);
  EXPECT_EQ(pDlg[1], 0xFFFF);
}

TEST_F(ResourcesTest, UiLanguageSearchOfFindResourceA) {
  struct Case {
    LANGID wUser;
    const char16_t *pszExpected;
  };
  // The user's language, else its neutral form, else English.
  const Case kCases[] = {
      {0x0405, u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"},
      {0x0807, u"Hallo"},  // German (Switzerland) -> neutral German
      {0x040C, u"Hello"},  // French -> English
  };
  for (const Case &c : kCases) {
    UseMachine(1252, c.wUser);
    OnFreshThread([&] {
      const WCHAR *pText = nullptr;
      int n = LoadStringW(nullptr, IDS_GREETING, reinterpret_cast<LPWSTR>(&pText), 0);
      ASSERT_GT(n, 0) << c.wUser;
      EXPECT_EQ(std::u16string(pText, size_t(n)), c.pszExpected) << c.wUser;
    });
  }

  // The thread locale comes first.
  UseMachine(1252, 0x0409);
  OnFreshThread([] {
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
    WCHAR buf[32];
    EXPECT_EQ(LoadStringW(nullptr, IDS_GREETING, buf, 32), 5);
    EXPECT_EQ(std::u16string(buf), u"Hallo");
  });
}

TEST_F(ResourcesTest, LoadStringWBufferRules) {
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(nullptr, IDS_TWO_LINES, buf, 8), 7);  // cut to size - 1, terminated
  EXPECT_EQ(std::u16string(buf), u"First l");
  EXPECT_EQ(LoadStringW(nullptr, IDS_GREETING, buf, 1), 0);
  EXPECT_EQ(buf[0], 0);

  WCHAR big[64];
  EXPECT_EQ(LoadStringW(nullptr, IDS_TWO_LINES, big, 64), 22);
  EXPECT_EQ(std::u16string(big), u"First line\nSecond line");
  EXPECT_EQ(LoadStringW(nullptr, IDS_BLOCK_TWO, big, 64), 12);

  // A slot of a present block without a string is empty; a missing block leaves the buffer.
  big[0] = u'x';
  EXPECT_EQ(LoadStringW(nullptr, IDS_EMPTY_SLOT, big, 64), 0);
  EXPECT_EQ(big[0], 0);
  big[0] = u'x';
  EXPECT_EQ(LoadStringW(nullptr, 999, big, 64), 0);
  EXPECT_EQ(big[0], u'x');

  // Size 0: a read-only pointer to the counted text, not terminated.
  const WCHAR *pText = nullptr;
  EXPECT_EQ(LoadStringW(nullptr, IDS_TWO_LINES, reinterpret_cast<LPWSTR>(&pText), 0), 22);
  ASSERT_NE(pText, nullptr);
  EXPECT_EQ(std::u16string(pText, 5), u"First");
  EXPECT_EQ(pText[-1], 22);
}

TEST_F(ResourcesTest, LoadStringAConvertsToTheAnsiCodePage) {
  char buf[64];
  EXPECT_EQ(LoadStringA(nullptr, IDS_TWO_LINES, buf, sizeof buf), 22);
  EXPECT_STREQ(buf, "First line\nSecond line");
  EXPECT_EQ(LoadStringA(nullptr, IDS_GREETING, buf, 3), 2);
  EXPECT_STREQ(buf, "He");
  buf[0] = 'x';
  EXPECT_EQ(LoadStringA(nullptr, 999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");

  UseMachine(1250, 0x0405);
  OnFreshThread([&] {
    EXPECT_EQ(LoadStringA(nullptr, IDS_GREETING, buf, sizeof buf), 20);
    EXPECT_STREQ(buf, "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2");
  });

  // Japanese in code page 932: 3 characters, 6 bytes; a cut never splits a double-byte one.
  UseMachine(932, 0x0411);
  OnFreshThread([&] {
    EXPECT_EQ(LoadStringA(nullptr, IDS_JAPANESE, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "\x93\xFA\x96\x7B\x8C\xEA");
    EXPECT_EQ(LoadStringA(nullptr, IDS_JAPANESE, buf, 4), 2);
    EXPECT_STREQ(buf, "\x93\xFA");
  });
}

TEST_F(ResourcesTest, ALibraryHasItsOwnResources) {
  HMODULE hLib = LibraryHandle();
  EXPECT_EQ(Data(hLib, RT_RCDATA, MAKEINTRESOURCE(IDR_PAYLOAD), 1033), "library");
  EXPECT_EQ(Data(nullptr, RT_RCDATA, MAKEINTRESOURCE(IDR_PAYLOAD), 1033), std::string("program*\0", 9));
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(hLib, IDS_GREETING, buf, 64), 22);
  EXPECT_EQ(std::u16string(buf), u"Hello from the library");
  EXPECT_EQ(Data(hLib, RT_DIALOG, MAKEINTRESOURCE(IDD_SMALL), 1033),
            "<error " + std::to_string(ERROR_RESOURCE_TYPE_NOT_FOUND) + ">");

  // An image without resources (the layer itself).
  Dl_info info;
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&FindResourceExA), &info), 0);
  EXPECT_EQ(Data(static_cast<HMODULE>(info.dli_fbase), RT_RCDATA, MAKEINTRESOURCE(IDR_PAYLOAD), 1033),
            "<error " + std::to_string(ERROR_RESOURCE_DATA_NOT_FOUND) + ">");
}

TEST_F(ResourcesTest, RegistrationRejectsDataThatIsNotARes) {
  static const unsigned char kTruncated[] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF};
  EXPECT_FALSE(W32RegisterResources(kTruncated, sizeof kTruncated, kTruncated));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT));
  // A record whose data runs past the end.
  unsigned char bad[64] = {};
  bad[0] = 0xFF;  // DataSize 255
  bad[4] = 32;    // HeaderSize 32
  bad[8] = bad[9] = 0xFF;
  bad[10] = 10;
  bad[12] = bad[13] = 0xFF;
  bad[14] = 1;
  EXPECT_FALSE(W32RegisterResources(bad, sizeof bad, bad));
}

}  // namespace
