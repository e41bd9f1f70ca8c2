// The file and folder helpers.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine_control.h"
#include "foundation/filutil.h"
#include "foundation/regutil.h"
#include "foundation/setuplog.h"
#include "syshelper_fixture.h"

namespace {

// Runs the file and folder helpers against a C: drive and compares return codes, the files left
// behind, access lists, log lines and the deletions asked for at restart. The fixture carries the
// state that the helpers look up: the zones that decide a new folder's access, the list of pending
// files and the recorded restart operations. A test therefore sets these up before it calls a
// helper. Several tests hold a file open without sharing, or act as a limited user, to provoke the
// failures.
const char kProduct[] = "C:\\Program Files\\Brenn Software\\Tovak4";
// Enough to read, write, run and delete a file, but without WRITE_DAC and WRITE_OWNER, so whoever
// has it cannot change the permissions themselves.
const DWORD kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

class FilHelperTest : public SysHelperTest {
protected:
  // The Everyone entries of a file's list as (flags, mask), and whether the list is protected.
  static std::vector<std::pair<BYTE, DWORD>> EveryoneEntries(const std::string &strPath, bool *pbProtected = nullptr) {
    std::vector<std::pair<BYTE, DWORD>> out;
    // Keeps the order of the list, because one test relies on a folder's own entry coming before
    // the inherited ones.
    for (const AceInfo &a : DaclOf(strPath.c_str(), pbProtected))
      if (a.bEveryone) out.push_back({a.flags, a.mask});
    return out;
  }
  static std::string P(const char *pszRest) { return std::string(kProduct) + pszRest; }
  void UseProductZones() {
    // The admin zone lies inside the Setup zone, so the narrower rule has to win there. The named
    // list holds folders that only inherit, here the program folder itself.
    m_zones.strData = P("\\DATA");
    m_zones.strSetup = P("\\Setup");
    m_zones.strAdmin = P("\\Setup\\admin");
    m_zones.named = {kProduct};
  }
};

TEST_F(FilHelperTest, RootsVersionsAndEmptyFolders) {
  struct {
    const char *pszPath, *pszRoot;
  } roots[] = {{"D:\\a\\b", "D:\\"}, {"\\\\srv\\share\\dir\\f", "\\\\srv\\share\\"}, {"\\\\srv", "\\\\srv\\"},
               {"c:", "c:\\"}, {"relative\\x", ""}};
  for (const auto &r : roots) {
    // The "?" shows that a path without a root gives an empty string and not an untouched buffer.
    char sz[MAX_PATH] = "?";
    filGetRoot(r.pszPath, sz);
    EXPECT_STREQ(sz, r.pszRoot) << r.pszPath;
  }
  struct {
    DWORD aHigh, aLow, bHigh, bLow;
    int nResult;
  } versions[] = {{0x00010002, 0x00030004, 0x00010002, 0x0003000A, -1},
                  {0x00020000, 0x00000000, 0x00010063, 0x00630063, 1},
                  {0x00040001, 0x01560000, 0x00040001, 0x01560000, 0},
                  {0x00010002, 0x00030004, 0x00010001, 0xFFFFFFFF, 1}};
  for (const auto &v : versions) EXPECT_EQ(filCompareVersions(v.aHigh, v.aLow, v.bHigh, v.bLow), v.nResult);

  ASSERT_TRUE(CreateDirectoryA("C:\\e", nullptr));
  // Takes a search pattern, not a folder name. The "." and ".." entries that such a search finds
  // must not count as content.
  EXPECT_TRUE(filIsFolderEmpty("C:\\e\\*.*"));
  PutFile("C:\\e\\x", "1");
  EXPECT_FALSE(filIsFolderEmpty("C:\\e\\*.*"));
  EXPECT_TRUE(filExists("C:\\e"));
  EXPECT_TRUE(filExists("C:\\e\\x"));
  EXPECT_FALSE(filExists("C:\\e\\y"));
}

TEST_F(FilHelperTest, FolderCreation) {
  // Only a file in the middle of the path is an error: C:\file.txt itself gives success although
  // it is no folder, and anything below it gives ERROR_ALREADY_EXISTS. The same path twice
  // succeeds both times, and doubled or trailing backslashes are accepted.
  struct {
    const char *pszPath;
    DWORD dwResult;
  } cases[] = {{"", ERROR_INVALID_PARAMETER},       {"nobackslash", ERROR_INVALID_PARAMETER},
               {"C:\\x\\y\\z", ERROR_SUCCESS},      {"C:\\x\\y\\z", ERROR_SUCCESS},
               {"C:\\file.txt", ERROR_SUCCESS},     {"C:\\file.txt\\sub", ERROR_ALREADY_EXISTS},
               {"Q:\\no\\drive", ERROR_PATH_NOT_FOUND}, {"C:\\double\\\\slash\\", ERROR_SUCCESS}};
  // These have to exist before the loop, as the cases build on them.
  ASSERT_TRUE(CreateDirectoryA("C:\\x", nullptr));
  PutFile("C:\\file.txt", "in the way");
  EXPECT_EQ(filCreatePath(nullptr, nullptr), (DWORD)ERROR_INVALID_PARAMETER);
  for (const auto &c : cases) EXPECT_EQ(filCreatePath(c.pszPath, nullptr), c.dwResult) << c.pszPath;
  EXPECT_TRUE(Exists("C:\\x\\y\\z"));
  EXPECT_TRUE(Exists("C:\\double\\slash"));
  // The file that stood in the way must not be replaced by a folder.
  EXPECT_EQ(GetFile("C:\\file.txt"), "in the way");
}

TEST_F(FilHelperTest, CreatedFoldersGetTheSafeAccess) {
  NEEDS_MACHINE_CONTROL("another user account");
  UseProductZones();
  // Only the parent is made by hand, so the program folder itself is created by the helper and
  // gets its access from the zones.
  ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Brenn Software", nullptr));
  // One call creates Tovak4, DATA and LOG, and the access is chosen for each of them separately:
  // the program folder only inherits, the other two are shared.
  ASSERT_EQ(filCreatePath(P("\\DATA\\LOG").c_str(), nullptr), (DWORD)ERROR_SUCCESS);
  ASSERT_EQ(filCreatePath(P("\\Setup\\admin").c_str(), nullptr), (DWORD)ERROR_SUCCESS);
  ASSERT_EQ(filCreatePath(P("\\Skin").c_str(), nullptr), (DWORD)ERROR_SUCCESS);

  // Shared folders: read, write, create and delete for every user, inherited; no permission changes.
  const std::pair<BYTE, DWORD> kShared = {OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, kModify};
  const std::vector<std::pair<BYTE, DWORD>> kOnlyShared = {kShared};
  EXPECT_EQ(EveryoneEntries(P("\\DATA")), kOnlyShared);
  EXPECT_EQ(EveryoneEntries(P("\\Setup")), kOnlyShared);
  // Only the first entry is compared, since LOG may also inherit one from DATA. Equal flags mean
  // that INHERITED_ACE is not set, so this is the folder's own entry.
  EXPECT_EQ(EveryoneEntries(P("\\DATA\\LOG"))[0], kShared);
  EXPECT_EQ(kModify & (WRITE_DAC | WRITE_OWNER), 0u);
  // The program folder and the others only inherit; the admin folder takes nothing from Setup.
  EXPECT_TRUE(EveryoneEntries(kProduct).empty());
  EXPECT_TRUE(EveryoneEntries(P("\\Skin")).empty());
  bool bProtected = false;
  // Setup hands its entry down to whatever is made below it. The protected list stops that at
  // admin.
  EXPECT_TRUE(EveryoneEntries(P("\\Setup\\admin"), &bProtected).empty());
  EXPECT_TRUE(bProtected);
  // Made without the helper, so nothing but the protected list of its parent can keep the entry
  // for every user away.
  ASSERT_TRUE(CreateDirectoryA(P("\\Setup\\admin\\sub").c_str(), nullptr));
  EXPECT_TRUE(EveryoneEntries(P("\\Setup\\admin\\sub")).empty());

  // A folder that existed before gets nothing; the new one below it does.
  ASSERT_TRUE(CreateDirectoryA(P("\\Setup\\old").c_str(), nullptr));
  SetHelperEnv(nullptr);  // the defaults: nobody's folders get an entry
  ASSERT_EQ(filCreatePath(P("\\Setup\\plain").c_str(), nullptr), (DWORD)ERROR_SUCCESS);
  SetHelperEnv(&m_env);
  EXPECT_EQ(filCreatePath(P("\\Setup\\old").c_str(), nullptr), (DWORD)ERROR_SUCCESS);
  // One entry, not two: had the helper added its own, it would stand beside the inherited one.
  EXPECT_EQ(EveryoneEntries(P("\\Setup\\old")).size(), 1u);  // only what Setup passes on
  EXPECT_EQ(EveryoneEntries(P("\\Setup\\old"))[0].first & INHERITED_ACE, INHERITED_ACE);

  // What the system can see: a limited user writes the data folder, not the program or admin folders.
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  // From here on the process acts as bob without administrator rights, so the checks that need
  // full access had to come first.
  W32SetProcessIdentity("bob", 1);
  HANDLE h = CreateFileA(P("\\DATA\\LOG\\bob.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  for (const char *psz : {"\\evil.exe", "\\Setup\\admin\\admin.ini", "\\Skin\\x.bmp"}) {
    // CREATE_NEW on a name that does not exist needs the right to add a file to the folder, so the
    // denial comes from the folder's list.
    EXPECT_EQ(CreateFileA(P(psz).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE)
        << psz;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << psz;
  }

  // The zones' rules themselves.
  m_zones.strRun = "C:\\TEMP\\_wq_lumI.tm~a00001";
  // A named folder keeps plain inheritance even inside a shared zone, so this entry takes DATA\sfx
  // out of the rule for DATA.
  m_zones.named.push_back(P("\\DATA\\sfx"));
  // Folders are compared without regard to case and only at whole path parts: \data\x belongs to
  // DATA, \DATAX does not. The run folder also matches with a trailing backslash, and its parent
  // C:\TEMP only inherits.
  struct {
    std::string strFolder;
    int nAccess;
  } rules[] = {{P("\\data\\x"), FOLDER_ACCESS_SHARED},       {P("\\DATAX"), FOLDER_ACCESS_INHERIT},
               {P("\\Setup\\ADMIN\\y"), FOLDER_ACCESS_PRIVATE}, {P("\\DATA\\sfx"), FOLDER_ACCESS_INHERIT},
               {"C:\\TEMP\\_wq_lumI.tm~a00001\\", FOLDER_ACCESS_INHERIT}, {kProduct, FOLDER_ACCESS_INHERIT},
               {"C:\\TEMP", FOLDER_ACCESS_INHERIT}};
  for (const auto &r : rules) EXPECT_EQ(ZoneFolderAccess(r.strFolder.c_str(), m_zones), r.nAccess) << r.strFolder;
}

// The run folder (and what the run makes in it) gets no entry for every user: another user
// could otherwise swap a downloaded file between its check and its move into the program folder.
TEST_F(FilHelperTest, TheRunFolderKeepsItsParentsAccess) {
  NEEDS_MACHINE_CONTROL("another user account");
  UseProductZones();
  // The zone has to be set before the folder is created, because access is given at creation.
  m_zones.strRun = "C:\\WINDOWS\\TEMP\\_wq_lumI.tm~a00001";
  ASSERT_EQ(filCreatePath((m_zones.strRun + "\\sub").c_str(), nullptr), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(EveryoneEntries(m_zones.strRun).empty());
  EXPECT_TRUE(EveryoneEntries(m_zones.strRun + "\\sub").empty());
  // Written before the identity changes, so the file belongs to the account that runs the test and
  // not to bob.
  PutFile((m_zones.strRun + "\\onefile").c_str(), "checked download");
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);
  const std::string strChecked = m_zones.strRun + "\\onefile";
  EXPECT_EQ(CreateFileA(strChecked.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Refusing writes alone would not be enough: a user who may delete the file could put another
  // one under the same name.
  EXPECT_FALSE(DeleteFileA(strChecked.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(FilHelperTest, WritabilityRetriesAndShareModes) {
  NEEDS_MACHINE_CONTROL("the virtual clock");
  PutFile("C:\\locked.dat", "data");
  PutFile("C:\\ro.dat", "data");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.dat", FILE_ATTRIBUTE_READONLY));
  // A share mode of 0 keeps out each further open, copy target or deletion with error 32 until
  // this handle is closed.
  HANDLE hHeld = CreateFileA("C:\\locked.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);

  // A file that does not exist has nothing that blocks it, so it counts as writable.
  EXPECT_TRUE(filIsWritable("C:\\missing.dat"));
  EXPECT_FALSE(filIsWritable("C:\\locked.dat"));
  EXPECT_TRUE(Logged("File C:\\locked.dat not writable. Error 0x00000020", LOG_NRM));
  EXPECT_TRUE(filIsWritable("C:\\ro.dat"));  // a read-only file counts as writable...
  EXPECT_EQ(GetFileAttributesA("C:\\ro.dat") & FILE_ATTRIBUTE_READONLY, (DWORD)FILE_ATTRIBUTE_READONLY);  // ...and stays

  // Ten tries, 200 ms apart, then false: a file in use (32), a read-only one (5).
  W32SetClock(W32_CLOCK_VIRTUAL, 1700000000);
  DWORD dwStart = GetTickCount();
  EXPECT_FALSE(filCopyRetry("C:\\ro.dat", "C:\\locked.dat"));
  // The error of the failed copy has to survive the waits, since callers ask for it after the last
  // try.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // Ten tries at 200 ms come to 2000, so the helper also waits after the last try.
  EXPECT_EQ(GetTickCount() - dwStart, 2000u);
  EXPECT_FALSE(filDeleteRetry("C:\\ro.dat"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(filDeleteRetry("C:\\locked.dat"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // With the handle gone the same deletion succeeds. The read-only file can still be copied,
  // because it is only the source.
  CloseHandle(hHeld);
  EXPECT_TRUE(filCopyRetry("C:\\ro.dat", "C:\\copy.dat"));
  EXPECT_TRUE(filDeleteRetry("C:\\locked.dat"));
}

TEST_F(FilHelperTest, SharedFilesAndDeletionsAtRestart) {
  RecordRestartOperations();
  for (const char *psz : {"C:\\one.dll", "C:\\zero.dll", "C:\\free.dll", "C:\\held.dll"}) PutFile(psz, "x");
  // A count of 1 means that somebody still uses the file: it stays, the log says so and the result
  // is still 0. A count of 0 and a file without an entry are both deleted.
  regSetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, "C:\\one.dll", 1, false);
  regSetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, "C:\\zero.dll", 0, false);
  EXPECT_EQ(filDeleteShared("C:\\one.dll", true, false, false), 0u);
  EXPECT_TRUE(Exists("C:\\one.dll"));
  EXPECT_TRUE(Logged("Ignoring remove shared file:C:\\one.dll", LOG_VRB));
  EXPECT_EQ(filDeleteShared("C:\\zero.dll", true, false, false), 0u);
  EXPECT_EQ(filDeleteShared("C:\\free.dll", true, false, false), 0u);
  EXPECT_FALSE(Exists("C:\\zero.dll"));
  EXPECT_FALSE(Exists("C:\\free.dll"));
  // A file that is already gone counts as deleted, even when the restart is allowed.
  EXPECT_EQ(filDeleteShared("C:\\gone.dll", true, true, true), 0u);
  HANDLE hHeld = CreateFileA("C:\\held.dll", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Without leave to wait for the restart the sharing error comes straight back and nothing is
  // recorded. With it the same file gives 0 and one recorded operation.
  EXPECT_EQ(filDeleteFile("C:\\held.dll", false, false), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(m_restartOps.empty());
  EXPECT_EQ(filDeleteFile("C:\\held.dll", true, false), 0u);
  EXPECT_EQ(m_restartOps, std::vector<std::string>{"delete C:\\held.dll"});
  CloseHandle(hHeld);

  // Without the program's restart operations a deletion that must wait fails.
  SetHelperEnv(nullptr);
  // No handle holds the file any more, so it is the third argument that asks to wait for the
  // restart. With the second one alone the file is deleted at once.
  EXPECT_EQ(filDeleteFile("C:\\held.dll", true, true), (DWORD)ERROR_NOT_SUPPORTED);
  EXPECT_EQ(filDeleteFile("C:\\held.dll", true, false), 0u);
  EXPECT_FALSE(Exists("C:\\held.dll"));
}

TEST_F(FilHelperTest, TreesAreDeletedWithoutFollowingLinks) {
  SKIP_UNDER_WINE("it cannot make symbolic links");
  RecordRestartOperations();
  // The tree has one part that can go completely and one, sub, that is kept alive by a held file.
  // The folder outside is reachable only through links.
  ASSERT_EQ(filCreatePath("C:\\tree\\sub\\deep", nullptr), 0u);
  ASSERT_EQ(filCreatePath("C:\\tree\\empty\\inner", nullptr), 0u);
  ASSERT_EQ(filCreatePath("C:\\outside", nullptr), 0u);
  PutFile("C:\\outside\\precious.txt", "keep");
  PutFile("C:\\tree\\a.txt", "1");
  PutFile("C:\\tree\\sub\\deep\\b.txt", "2");
  PutFile("C:\\tree\\sub\\held.txt", "3");
  // The tree deletion has to get rid of read-only files too, where filDeleteRetry gives up on one.
  ASSERT_TRUE(SetFileAttributesA("C:\\tree\\a.txt", FILE_ATTRIBUTE_READONLY));
  // Made through the host's file system, with DriveC giving the real place of a path on drive C:.
  std::filesystem::create_directory_symlink(DriveC("outside"), DriveC("tree/sub/link"));
  std::filesystem::create_symlink(DriveC("outside/precious.txt"), DriveC("tree/filelink"));

  HANDLE hHeld = CreateFileA("C:\\tree\\sub\\held.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  // Without deletion at restart the sub-tree's error is the result.
  EXPECT_EQ(filDeleteTree("C:\\tree", "*.*", true, false), (DWORD)ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(m_restartOps.empty());
  EXPECT_EQ(GetFile("C:\\outside\\precious.txt"), "keep");  // the links were removed, not followed
  EXPECT_TRUE(Exists("C:\\outside"));
  EXPECT_FALSE(Exists("C:\\tree\\sub\\link"));
  EXPECT_FALSE(Exists("C:\\tree\\filelink"));
  EXPECT_FALSE(Exists("C:\\tree\\a.txt"));
  EXPECT_FALSE(Exists("C:\\tree\\empty"));
  EXPECT_FALSE(Exists("C:\\tree\\sub\\deep"));
  EXPECT_TRUE(Exists("C:\\tree\\sub\\held.txt"));

  // With it: the file, then its folder, at the restart; folders deleted now are not asked for.
  EXPECT_EQ(filDeleteTree("C:\\tree", "*.*", true, true), (DWORD)ERROR_DIR_NOT_EMPTY);
  // The order matters, since a folder can be removed at the restart only after its last file.
  // C:\tree itself is not asked for, and the call still reports it as not empty.
  EXPECT_EQ(m_restartOps, (std::vector<std::string>{"delete C:\\tree\\sub\\held.txt", "delete C:\\tree\\sub"}));
  CloseHandle(hHeld);
  EXPECT_EQ(filDeleteTree("C:\\tree", "*.*", true, false), 0u);
  EXPECT_FALSE(Exists("C:\\tree"));

  // A link that matches the folder pattern itself is removed, never emptied.
  std::filesystem::create_directory_symlink(DriveC("outside"), DriveC("planted"));
  // The folder argument may hold a wildcard, so the link is met as a match at the top and not
  // while walking through a tree.
  filDeleteTree("C:\\plant*", "*.*", true, false);
  EXPECT_FALSE(Exists("C:\\planted"));
  EXPECT_EQ(GetFile("C:\\outside\\precious.txt"), "keep");
}

TEST_F(FilHelperTest, LeftoverTemporaryFiles) {
  SKIP_UNDER_WINE("it cannot make symbolic links");
  ASSERT_EQ(filCreatePath("C:\\dl\\sub", nullptr), 0u);
  ASSERT_EQ(filCreatePath("C:\\elsewhere", nullptr), 0u);
  // A name has to contain ".tmp" in lower case: x.tmp2 goes, X.TMP and tmp.dat stay.
  for (const char *psz : {"dld1.tmp", "x.tmp2", "X.TMP", "tmp.dat", "pending.tmp", "sub\\deep.tmp"})
    PutFile(("C:\\dl\\" + std::string(psz)).c_str(), "t");
  PutFile("C:\\elsewhere\\far.tmp", "t");
  std::filesystem::create_directory_symlink(DriveC("elsewhere"), DriveC("dl/link"));
  // A file on the pending list is left alone although its name fits. The list has to be filled
  // before the call.
  m_pending = {"C:\\dl\\pending.tmp"};
  // Subfolders are searched as well, but not through a link, so far.tmp in the other folder
  // survives.
  EXPECT_EQ(filDeleteTmpFiles("C:\\dl", true), 0u);
  for (const char *psz : {"C:\\dl\\dld1.tmp", "C:\\dl\\x.tmp2", "C:\\dl\\sub\\deep.tmp"}) EXPECT_FALSE(Exists(psz)) << psz;
  for (const char *psz : {"C:\\dl\\X.TMP", "C:\\dl\\tmp.dat", "C:\\dl\\pending.tmp", "C:\\elsewhere\\far.tmp"})
    EXPECT_TRUE(Exists(psz)) << psz;
  EXPECT_TRUE(Logged("C:\\dl\\dld1.tmp", LOG_DBG));
}

TEST_F(FilHelperTest, LineEditsAreByteExact) {
  // The text already in the file comes back in lower case, while the new line goes in exactly as
  // given, right below the header. Without the section a blank line and the header are added at
  // the end, and a header that ends the file first gets a line end.
  struct {
    std::string before, after;
  } inserts[] = {
      {"", "\r\n[rename]\r\nnul=c:\\x.dll\r\n"},
      {"[Rename]\r\nA=B\r\n", "[rename]\r\nnul=c:\\x.dll\r\na=b\r\n"},
      {"X=1\n[rename]\nA=B\n", "x=1\n[rename]\nnul=c:\\x.dll\r\na=b\n"},  // the header's own line end
      {"[rename]", "[rename]\r\nnul=c:\\x.dll\r\n"},
  };
  for (const auto &c : inserts) {
    // Written anew for each case, because the helper changes the file in place.
    PutFile("C:\\WININIT.INI", c.before);
    EXPECT_EQ(filInsertSectionLine("C:\\WININIT.INI", "[rename]", "nul=c:\\x.dll\r\n"), 0u);
    EXPECT_EQ(GetFile("C:\\WININIT.INI"), c.after) << c.before;
  }
  // The file is not created when it is missing, and a missing folder gives the same error.
  EXPECT_EQ(filInsertSectionLine("C:\\missing\\WININIT.INI", "[rename]", "x\r\n"), (DWORD)ERROR_FILE_NOT_FOUND);

  // A line goes when it contains the text anywhere, in upper or lower case, and each such line
  // goes, not just the first. Line ends of the lines that stay are kept, be they CR LF or LF.
  struct {
    std::string before, after;
  } removals[] = {
      {"device=a\r\ndevice=C:\\T\\VD.SYS\r\nfiles=40\r\n", "device=a\r\nfiles=40\r\n"},
      {"x\ndevice=c:\\t\\vd.sys", "x\n"},  // a last line without its end
      {"keep\r\n\x1a", "keep\r\n"},      // the final Ctrl-Z goes
      {"c:\\t\\vd.sys\nC:\\T\\VD.SYS\nx=C:\\t\\Vd.Sys\n", ""},
  };
  for (const auto &c : removals) {
    PutFile("C:\\config.nt", c.before);
    EXPECT_EQ(filRemoveLines("C:\\config.nt", "c:\\t\\VD.sys"), 0u);
    EXPECT_EQ(GetFile("C:\\config.nt"), c.after) << c.before;
  }
  // The text may also make up the whole first line, with nothing before it.
  PutFile("C:\\config.nt", "vd.sys\nother\n");
  EXPECT_EQ(filRemoveLines("C:\\config.nt", "vd.sys"), 0u);
  EXPECT_EQ(GetFile("C:\\config.nt"), "other\n");
}

TEST_F(FilHelperTest, DigestsTempNamesAndFreeSpace) {
  NEEDS_MACHINE_CONTROL("the free space of a drive");
  PutFile("C:\\a.bin", "same bytes");
  PutFile("C:\\b.bin", "same bytes");
  PutFile("C:\\c.bin", "other bytes");
  EXPECT_TRUE(filSameDigest("C:\\a.bin", "C:\\b.bin"));
  EXPECT_FALSE(filSameDigest("C:\\a.bin", "C:\\c.bin"));
  // A missing file counts as different, so a caller never takes two files for equal when one could
  // not be read.
  EXPECT_FALSE(filSameDigest("C:\\a.bin", "C:\\missing.bin"));
  HANDLE hHeld = CreateFileA("C:\\b.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(filSameDigest("C:\\a.bin", "C:\\b.bin"));  // unreadable proves nothing
  CloseHandle(hHeld);

  ASSERT_EQ(filCreatePath("C:\\Tovak", nullptr), 0u);
  char szName[MAX_PATH] = "unchanged";
  // Without a folder in the name there is no place for the temporary file. The call fails and
  // leaves the buffer as it was.
  EXPECT_EQ(filGetUniqueTempName(szName, "qtxRegSvr.exe"), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(szName, "unchanged");
  ASSERT_EQ(filGetUniqueTempName(szName, "C:\\Tovak\\qtxRegSvr.exe"), 0u);
  std::string strName = szName;
  // The name lies in the folder of the given file and starts with the first three letters of its
  // name: "C:\Tovak\" has 9 characters and "qtx" brings it to 12.
  EXPECT_EQ(strName.compare(0, 12, "C:\\Tovak\\qtx"), 0) << strName;
  EXPECT_EQ(_stricmp(strName.substr(strName.size() - 4).c_str(), ".tmp"), 0) << strName;
  // Since no file is left under this name, nothing reserves it until the caller uses it.
  EXPECT_FALSE(Exists(szName));  // only the name is handed back

  // More than 32 bits can hold, so a result cut to a DWORD would fail.
  ASSERT_TRUE(W32SetDiskFreeSpace('C', 5000000000ull));
  EXPECT_EQ(filGetFreeSpace("C:\\Tovak\\x"), 5000000000ull);
  // When the drive cannot be asked, the helper logs the error and answers 2^31 bytes, not 0, so
  // the caller goes on as if there were 2 GB.
  EXPECT_EQ(filGetFreeSpace("Q:\\x"), 2147483648ull);
  EXPECT_TRUE(Logged("Error GetDiskFreeSpaceEx(Q:\\):0x00000003", LOG_VRB));
}

TEST_F(FilHelperTest, TheTemporaryFolder) {
  // Both variables are controlled here, so the settings of the machine that runs the tests do not
  // matter.
  SetEnvironmentVariableA("TEMP", nullptr);
  SetEnvironmentVariableA("TMP", "%SystemDrive%\\Tmp");
  std::string strFolder;
  // With false the folder is only named, not created. The %SystemDrive% inside TMP is expanded to
  // C: on the way.
  EXPECT_EQ(filGetTempFolder(strFolder, "run", false), 0u);
  EXPECT_EQ(strFolder, "C:\\Tmp\\run");
  // C:\Tmp does not exist, so run cannot be made in it. The name from the call before is cleared,
  // so no unusable path is left in the string.
  EXPECT_EQ(filGetTempFolder(strFolder, "run", true), (DWORD)ERROR_PATH_NOT_FOUND);  // one folder, not a path
  EXPECT_EQ(strFolder, "");
  SetEnvironmentVariableA("TMP", nullptr);
  // With neither variable set the folder falls back to C:\TEMP and is created. A null name asks
  // for that folder itself, without a subfolder.
  EXPECT_EQ(filGetTempFolder(strFolder, nullptr, true), 0u);
  EXPECT_EQ(strFolder, "C:\\TEMP");
  EXPECT_TRUE(Exists("C:\\TEMP"));
}

}  // namespace
