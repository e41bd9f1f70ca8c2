// The walls around the simulated machine: each process has a Windows current folder of its own
// on a drive of the machine, only the machine option HostDrive gives a drive Z: (never into the
// machine folder itself), the layer's own stores cannot be named by any Windows path, and access
// is checked on the one canonical path of a file, whatever spelling reached it.
#include "process_fixture.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

class Walls : public ProcessTest {
protected:
  // Runs the test child through w32run (with its options before the program) and returns the
  // exit code it printed, or -1.
  long RunTool(const std::string &strOptions, const std::string &strArgs) {
    std::string strCmd = "'" + std::string(W32_RUN_TOOL) + "' --machine '" + m_strMachine + "' " + strOptions + " '" +
                         W32_TEST_CHILD + "' " + strArgs + " 2>&1";
    FILE *f = popen(strCmd.c_str(), "r");
    if (!f) return -1;
    char buf[256] = "";
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    buf[n] = 0;
    pclose(f);
    unsigned int nCode;
    return sscanf(buf, "exit code: 0x%x", &nCode) == 1 ? long(nCode) : -1;
  }

  // The Z: form of a host path, without switching the drive on.
  static std::string ZForm(const std::string &strHost) {
    std::string str = "Z:" + strHost;
    for (char &c : str)
      if (c == '/') c = '\\';
    return str;
  }

  static std::string Upper(std::string str) {
    for (char &c : str) c = char(toupper((unsigned char)c));
    return str;
  }
};

TEST_F(Walls, EachProcessHasAWindowsCurrentFolderOfItsOwn) {
  char sz[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof sz, sz), 0u);
  EXPECT_STREQ(sz, "C:\\WINDOWS\\system32");  // the profile's system folder
  const std::string strHostCwd = std::filesystem::current_path().string();
  WriteHost(DriveC("Work/Sub/f.txt"), "w");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Work"));
  EXPECT_EQ(std::filesystem::current_path().string(), strHostCwd);  // the host's own stays
  for (const char *psz : {"Sub\\f.txt", ".\\Sub\\f.txt", "\\Work\\Sub\\f.txt", "C:Sub\\f.txt", "Sub\\..\\Sub\\f.txt",
                          "..\\..\\Work\\Sub\\f.txt"})
    EXPECT_EQ(GetFileAttributesA(psz), DWORD(FILE_ATTRIBUTE_ARCHIVE)) << psz;
  // Outside the system (tests, tools) a path without a drive or a backslash is the host's.
  WriteHost(m_strRoot + "/host.txt", "h");
  EXPECT_EQ(GetFileAttributesA((m_strRoot + "/host.txt").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));

  // A program of the machine starts in the folder it is given, else in its parent's; w32run
  // gives it the folder of --dir, else the profile's.
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(Start(W32_TEST_CHILD, Quoted(W32_TEST_CHILD) + " record", &pi, 0, "C:\\Work\\Sub"));
  EXPECT_EQ(Finish(pi), 0u);
  ASSERT_GE(Record().size(), 6u);
  EXPECT_EQ(Record()[5], "C:\\Work\\Sub");
  ASSERT_EQ(RunChild("record"), 0u);
  EXPECT_EQ(Record()[5], "C:\\Work");
  ASSERT_EQ(RunTool("", "record"), 0);
  EXPECT_EQ(Record()[5], "C:\\WINDOWS\\system32");
  ASSERT_EQ(RunTool("--dir 'C:\\Work'", "record"), 0);
  EXPECT_EQ(Record()[5], "C:\\Work");
}

TEST_F(Walls, AProgramOfTheMachineResolvesEveryPathOnTheMachine) {
  WriteHost(DriveC("Work/plain.txt"), "p");
  // A file of the host's current directory, which no program of the machine may reach.
  const std::string strHostName = "w32wall-" + std::to_string(getpid()) + ".txt";
  WriteHost(std::filesystem::current_path().string() + "/" + strHostName, "host");
  struct Case {
    std::string strPath;
    long nResult;  // what "open" ends with
  } cases[] = {
      {"plain.txt", 0},                             // the current folder's, not the host's
      {".\\plain.txt", 0},
      {"\\Work\\plain.txt", 0},
      {"..\\..\\..\\Work\\plain.txt", 0},           // ".." stops at the root of the drive
      {strHostName, ERROR_FILE_NOT_FOUND},          // the host's current directory is not reached
      {"/etc/passwd", ERROR_PATH_NOT_FOUND},        // C:\etc\passwd
      {"\\\\?\\plain.txt", ERROR_FILE_NOT_FOUND},   // a name of the object namespace
      {"\\\\?\\..\\..\\etc\\passwd", ERROR_PATH_NOT_FOUND},
      {"Z:\\etc\\passwd", ERROR_PATH_NOT_FOUND},    // no drive Z: without the option
      {"nul", 0},                                   // the device
  };
  for (const Case &c : cases)
    EXPECT_EQ(RunTool("--dir 'C:\\Work'", "open '" + c.strPath + "'"), c.nResult) << c.strPath;
  std::filesystem::remove(std::filesystem::current_path().string() + "/" + strHostName);
}

TEST_F(Walls, DriveZOnlyWhereTheMachineOptionGivesIt) {
  WriteHost(m_strRoot + "/outside/host.txt", "h");
  const std::string strZ = ZForm(m_strRoot + "/outside/host.txt");
  const DWORD dwZ = DWORD(1) << ('Z' - 'A');
  EXPECT_FALSE(W32HostDriveEnabled());
  EXPECT_EQ(GetFileAttributesA(strZ.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetLogicalDrives() & dwZ, 0u);
  EXPECT_EQ(GetDriveTypeA("Z:\\"), UINT(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(RunChild("open " + strZ), DWORD(ERROR_PATH_NOT_FOUND));

  ASSERT_TRUE(W32SetHostDrive(TRUE));
  EXPECT_TRUE(W32HostDriveEnabled());
  EXPECT_EQ(GetFileAttributesA(strZ.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetLogicalDrives() & dwZ, dwZ);
  EXPECT_EQ(GetDriveTypeA("Z:\\"), UINT(DRIVE_FIXED));
  EXPECT_EQ(RunChild("open " + strZ), 0u);

  // Never for a user who is no administrator: not in this process, not in the programs he runs.
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  EXPECT_EQ(RunTool("--user bob", "open " + strZ), long(ERROR_PATH_NOT_FOUND));
  W32SetProcessIdentity("bob", 1);
  EXPECT_EQ(GetFileAttributesA(strZ.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  W32SetProcessIdentity(nullptr, 0);

  ASSERT_TRUE(W32SetHostDrive(FALSE));
  EXPECT_EQ(GetFileAttributesA(strZ.c_str()), INVALID_FILE_ATTRIBUTES);

  // The machine tool sets the option when it makes a machine.
  std::string strOut;
  ASSERT_EQ(RunMachineTool("create '" + m_strRoot + "/with-z' --host-drive on", &strOut), 0) << strOut;
  UseMachineFolder(m_strRoot + "/with-z");
  EXPECT_TRUE(W32HostDriveEnabled());
  EXPECT_EQ(GetFileAttributesA(strZ.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Walls, DriveZNeverReachesTheMachineFolder) {
  ASSERT_TRUE(W32SetHostDrive(TRUE));
  WriteHost(DriveC("inside.txt"), "c");
  ASSERT_EQ(symlink(m_strMachine.c_str(), (m_strRoot + "/door").c_str()), 0);
  const std::string strMachine = ZForm(m_strMachine);
  const std::string strProfile = ReadHost(m_strMachine + "/profile.ini");
  const std::vector<std::string> spellings = {
      strMachine,
      strMachine + "\\profile.ini",
      strMachine + "\\registry.db",
      strMachine + "\\drive_c\\inside.txt",
      ZForm(m_strRoot) + "\\machine\\..\\machine\\profile.ini",
      Upper(strMachine) + "\\PROFILE.INI",     // Z: finds names without regard to case
      strMachine + "\\profile.ini. ",          // the dots and blanks Windows drops
      "\\\\?\\" + strMachine + "\\profile.ini",
      ZForm(m_strRoot) + "\\door\\profile.ini",  // a host link into the machine
      ZForm(m_strRoot) + "\\door",
  };
  for (const std::string &str : spellings) {
    const char *psz = str.c_str();
    EXPECT_EQ(GetFileAttributesA(psz), INVALID_FILE_ATTRIBUTES) << psz;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << psz;
    EXPECT_EQ(CreateFileA(psz, GENERIC_READ | GENERIC_WRITE, 7, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE)
        << psz;
    EXPECT_FALSE(DeleteFileA(psz)) << psz;
    EXPECT_FALSE(CopyFileA(psz, "C:\\copy.txt", FALSE)) << psz;
    EXPECT_FALSE(CopyFileA("C:\\inside.txt", psz, FALSE)) << psz;
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA((str + "\\*").c_str(), &data), INVALID_HANDLE_VALUE) << psz;
  }
  EXPECT_FALSE(CreateDirectoryA((strMachine + "\\drive_c\\made").c_str(), nullptr));
  EXPECT_FALSE(MoveFileA("C:\\inside.txt", (strMachine + "\\moved.txt").c_str()));
  EXPECT_EQ(ReadHost(m_strMachine + "/profile.ini"), strProfile);
  EXPECT_TRUE(HostExists(DriveC("inside.txt")));
  EXPECT_FALSE(HostExists(DriveC("made")));
  EXPECT_FALSE(HostExists(DriveC("copy.txt")));
  // The host outside the machine is still there.
  WriteHost(m_strRoot + "/beside.txt", "b");
  EXPECT_EQ(GetFileAttributesA(ZForm(m_strRoot + "/beside.txt").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Walls, TheLayersOwnStoresCannotBeNamed) {
  ASSERT_TRUE(W32SetHostDrive(TRUE));
  ASSERT_TRUE(CreateDirectoryA("C:\\dir", nullptr));
  WriteHost(DriveC("dir/f.txt"), "f");
  ASSERT_TRUE(SetFileAttributesA("C:\\dir\\f.txt", FILE_ATTRIBUTE_HIDDEN));
  const std::string strStore = DriveC("dir/.w32:meta");
  ASSERT_TRUE(HostExists(strStore));
  const std::string strKept = ReadHost(strStore);
  struct Case {
    std::string strPath;
    DWORD dwError;
  } cases[] = {
      {"C:\\dir\\.w32:meta", ERROR_INVALID_NAME},
      {"C:/dir/.W32:META", ERROR_INVALID_NAME},
      {"C:\\dir\\.w32:meta. ", ERROR_INVALID_NAME},
      {"\\\\?\\C:\\dir\\.w32:meta", ERROR_INVALID_NAME},
      {"C:\\dir\\.w32", ERROR_FILE_NOT_FOUND},  // a name of its own, not the store's stream
      {ZForm(strStore), ERROR_INVALID_NAME},
  };
  for (const Case &c : cases) {
    const char *psz = c.strPath.c_str();
    EXPECT_EQ(GetFileAttributesA(psz), INVALID_FILE_ATTRIBUTES) << psz;
    EXPECT_EQ(GetLastError(), c.dwError) << psz;
    EXPECT_EQ(CreateFileA(psz, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE) << psz;
    EXPECT_FALSE(DeleteFileA(psz)) << psz;
    EXPECT_FALSE(MoveFileA(psz, "C:\\dir\\taken.txt")) << psz;
  }
  EXPECT_EQ(ReadHost(strStore), strKept);
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA("C:\\dir\\.w32*", &data), INVALID_HANDLE_VALUE);

  // A copy on its way is as unreachable: it is written under a name no Windows path can spell.
  struct Seen {
    std::vector<std::string> names;
  } seen;
  auto progress = [](LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE,
                     LPVOID pData) -> DWORD {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("C:\\dir\\*", &d);
    for (BOOL b = h != INVALID_HANDLE_VALUE; b; b = FindNextFileA(h, &d))
      static_cast<Seen *>(pData)->names.push_back(d.cFileName);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    return PROGRESS_CONTINUE;
  };
  ASSERT_TRUE(CopyFileExA("C:\\dir\\f.txt", "C:\\dir\\g.txt", progress, &seen, nullptr, 0));
  ASSERT_FALSE(seen.names.empty());
  for (const std::string &str : seen.names) EXPECT_TRUE(str == "." || str == ".." || str == "f.txt") << str;
}

TEST_F(Walls, AccessIsCheckedOnTheOneCanonicalPath) {
  ASSERT_TRUE(W32SetHostDrive(TRUE));
  ASSERT_TRUE(CreateDirectoryA("C:\\Secret Files", nullptr));
  WriteHost(DriveC("Secret Files/f.txt"), "s");
  WriteHost(DriveC("tree/keep"), "");
  ASSERT_EQ(symlink(DriveC("Secret Files").c_str(), DriveC("tree/link").c_str()), 0);
  // Only administrators, and nothing taken from above.
  std::vector<BYTE> acl(64);
  ASSERT_TRUE(InitializeAcl((PACL)acl.data(), DWORD(acl.size()), ACL_REVISION));
  PSID pAdmins = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("BA", &pAdmins));
  ASSERT_TRUE(AddAccessAllowedAceEx((PACL)acl.data(), ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                    FILE_ALL_ACCESS, pAdmins));
  LocalFree(pAdmins);
  ASSERT_EQ(SetNamedSecurityInfoA((LPSTR) "C:\\Secret Files", SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  (PACL)acl.data(), nullptr),
            DWORD(ERROR_SUCCESS));
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);
  struct Case {
    std::string strPath;
    DWORD dwError;
  } cases[] = {
      {"C:\\Secret Files\\f.txt", ERROR_ACCESS_DENIED},
      {"c:\\SECRET FILES\\F.TXT", ERROR_ACCESS_DENIED},
      {"C:\\SECRET~1\\f.txt", ERROR_ACCESS_DENIED},
      {"C:\\tree\\..\\Secret Files\\f.txt", ERROR_ACCESS_DENIED},
      {"C:/Secret Files/f.txt", ERROR_ACCESS_DENIED},
      {"C:\\Secret Files. \\f.txt. ", ERROR_ACCESS_DENIED},
      {"\\\\?\\C:\\Secret Files\\f.txt", ERROR_ACCESS_DENIED},
      {"\\\\.\\C:\\Secret Files\\f.txt", ERROR_ACCESS_DENIED},
      {"C:\\tree\\link\\f.txt", ERROR_ACCESS_DENIED},  // through a junction
      {ZForm(DriveC("Secret Files/f.txt")), ERROR_PATH_NOT_FOUND},  // no Z: for him
  };
  for (const Case &c : cases) {
    const char *psz = c.strPath.c_str();
    EXPECT_EQ(CreateFileA(psz, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << psz;
    EXPECT_EQ(GetLastError(), c.dwError) << psz;
    EXPECT_FALSE(DeleteFileA(psz)) << psz;
    EXPECT_EQ(GetLastError(), c.dwError) << psz;
    EXPECT_FALSE(CopyFileA(psz, "C:\\tree\\copy.txt", FALSE)) << psz;
  }
  EXPECT_FALSE(CreateFileA("C:\\tree\\link\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr) !=
               INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  W32SetProcessIdentity(nullptr, 0);
  EXPECT_TRUE(HostExists(DriveC("Secret Files/f.txt")));
  EXPECT_FALSE(HostExists(DriveC("Secret Files/new.txt")));
  HANDLE h = CreateFileA("C:\\tree\\link\\f.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);  // an administrator may
  CloseHandle(h);
}

// A process remembers the folders it has mapped; a folder moved, replaced or turned into a link
// on the host afterwards is walked again, walls and all.
TEST_F(Walls, AFolderMappedBeforeIsWalkedAgainWhenItChanged) {
  WriteHost(DriveC("tree/Sub/f.txt"), "a");
  const char szFile[] = "C:\\tree\\Sub\\f.txt";
  ASSERT_EQ(GetFileAttributesA(szFile), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  // Moved away, and a folder of another spelling in its place.
  ASSERT_EQ(rename(DriveC("tree/Sub").c_str(), DriveC("tree/Old").c_str()), 0);
  WriteHost(DriveC("tree/SUB/f.txt"), "b");
  ASSERT_EQ(GetFileAttributesA(szFile), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  HANDLE h = CreateFileA(szFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char c = 0;
  DWORD dw = 0;
  EXPECT_TRUE(ReadFile(h, &c, 1, &dw, nullptr));
  EXPECT_EQ(c, 'b');
  CloseHandle(h);
  // A link out of the machine in its place.
  std::filesystem::remove_all(DriveC("tree/SUB"));
  WriteHost(m_strRoot + "/outside/f.txt", "o");
  ASSERT_EQ(symlink((m_strRoot + "/outside").c_str(), DriveC("tree/Sub").c_str()), 0);
  EXPECT_EQ(GetFileAttributesA(szFile), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // A file in its place.
  ASSERT_EQ(unlink(DriveC("tree/Sub").c_str()), 0);
  WriteHost(DriveC("tree/Sub"), "f");
  EXPECT_EQ(GetFileAttributesA(szFile), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

}  // namespace
