// Handles on files: dispositions, share modes across handles and processes, read-only files,
// delete-on-close, and reading, writing, seeking and sizing through a handle.
#include "process_fixture.h"

#include <windows.h>

#include <signal.h>
#include <sys/wait.h>

namespace {

using FileHandles = ProcessTest;

// Fixes the security attributes and the template file to null. dwFlags takes file attributes as
// well as FILE_FLAG_ values, as CreateFileA joins both in one argument.
HANDLE Open(const char *pszPath, DWORD dwAccess, DWORD dwShare, DWORD dwDisposition, DWORD dwFlags = 0) {
  return CreateFileA(pszPath, dwAccess, dwShare, nullptr, dwDisposition, dwFlags, nullptr);
}

// Reads from the handle's current position until a read gives no bytes or fails. Text is appended
// by count, so zero bytes in the file are kept.
std::string ReadAllOf(HANDLE h) {
  std::string str;
  char buf[256];
  DWORD n;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) str.append(buf, n);
  return str;
}

TEST_F(FileHandles, CreationDispositions) {
  WriteHost(DriveC("there.txt"), "old data");
  // The rows share one file and build on each other: CREATE_ALWAYS empties there.txt, so the rows
  // that expect "old data" must come before it. The refused rows for none.txt must leave nothing
  // behind for the later ones.
  struct Case {
    const char *pszPath;
    DWORD dwAccess, dwDisposition;
    bool bOpens;
    DWORD dwError;  // the last error, also after a success (183 when an *_ALWAYS open found the file)
    const char *pszAfter;  // the file's content afterwards, nullptr when it must not exist
  } cases[] = {
      {"C:\\there.txt", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old data"},
      {"C:\\THERE.TXT", GENERIC_READ, OPEN_EXISTING, true, ERROR_SUCCESS, "old data"},
      {"C:\\there.txt", GENERIC_READ, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old data"},
      {"C:\\there.txt", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"C:\\none.txt", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"C:\\NoDir\\none.txt", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\none.txt", GENERIC_WRITE, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"C:\\none.txt", GENERIC_READ, 0, false, ERROR_INVALID_PARAMETER, nullptr},
      {"C:\\new.txt", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"C:\\Windows", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, nullptr},
  };
  for (const Case &c : cases) {
    // A value that no row expects, so a successful open has to set the last error itself, to 0 or
    // to ERROR_ALREADY_EXISTS.
    SetLastError(0xDEAD);
    HANDLE h = Open(c.pszPath, c.dwAccess, FILE_SHARE_READ, c.dwDisposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.bOpens) << c.pszPath << " " << c.dwDisposition;
    // Checked before CloseHandle and the host read, which could change the last error.
    EXPECT_EQ(GetLastError(), c.dwError) << c.pszPath << " " << c.dwDisposition;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.pszAfter) {
      std::string strName = std::string(c.pszPath).substr(3);
      // The file was created on the host as there.txt, and the host path is built in that spelling
      // even for THERE.TXT. The cast keeps a negative char away from tolower, which is undefined
      // for it.
      for (char &ch : strName) ch = char(tolower((unsigned char)ch));
      EXPECT_EQ(ReadHost(DriveC(strName)), c.pszAfter) << c.pszPath;
    }
  }
  EXPECT_FALSE(HostExists(DriveC("none.txt")));
  // TRUNCATE_EXISTING needs write access.
  EXPECT_EQ(Open("C:\\there.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(FileHandles, ShareModesBetweenTwoHandles) {
  WriteHost(DriveC("shared.dat"), "s");
  // The check goes both ways: the first handle must share what the second wants to do, and the
  // second must share what the first is doing. In the third row the first handle writes and shares
  // everything asked, but the second shares reading alone, so it is refused; in the fourth the
  // second also shares writing and opens.
  struct Case {
    DWORD dwAccess1, dwShare1, dwAccess2, dwShare2;
    bool bSecondOpens;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},           // write not shared
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ, false},  // it writes
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
      {GENERIC_READ, 0, 0, 0, true},  // an open for attributes only takes part in no share check
      {GENERIC_READ, FILE_SHARE_READ, DELETE, FILE_SHARE_READ, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, DELETE, FILE_SHARE_READ, true},
  };
  for (const Case &c : cases) {
    HANDLE h1 = Open("C:\\shared.dat", c.dwAccess1, c.dwShare1, OPEN_EXISTING);
    ASSERT_NE(h1, INVALID_HANDLE_VALUE);
    // The other spelling must meet the same bookkeeping entry, or no conflict would be seen.
    HANDLE h2 = Open("C:\\SHARED.DAT", c.dwAccess2, c.dwShare2, OPEN_EXISTING);
    EXPECT_EQ(h2 != INVALID_HANDLE_VALUE, c.bSecondOpens)
        << std::hex << c.dwAccess1 << "/" << c.dwShare1 << " then " << c.dwAccess2 << "/" << c.dwShare2;
    if (h2 == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(h2);
    }
    // Closed in each round, or the next row would also be checked against this handle.
    CloseHandle(h1);
  }
  // A refused overwrite leaves the file alone.
  HANDLE h = Open("C:\\shared.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // The share check has to come before the truncation; the other way round the open would fail and
  // the content be lost all the same.
  EXPECT_EQ(Open("C:\\shared.dat", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadHost(DriveC("shared.dat")), "s");
  // The C runtime's opens and CreateFileA meet in one bookkeeping.
  EXPECT_EQ(fopen("C:\\shared.dat", "ab"), nullptr);
  CloseHandle(h);
}

TEST_F(FileHandles, ShareModesHoldAcrossProcesses) {
  WriteHost(DriveC("locked.dat"), "l");
  // The pipe lets the child say when its handle is open, so the parent does not test too early.
  int fdsReady[2];
  ASSERT_EQ(pipe(fdsReady), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HANDLE h = Open("C:\\locked.dat", GENERIC_WRITE, 0, OPEN_EXISTING);
    char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    if (write(fdsReady[1], &c, 1) != 1) _exit(2);
    // Keeps the handle open until the parent kills the child.
    pause();
    _exit(0);
  }
  char c = 0;
  // Blocks until the child has tried its open; 'n' would mean that the open itself failed.
  ASSERT_EQ(read(fdsReady[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  // Sharing reading and writing does not help here, because the child's handle shares nothing.
  EXPECT_EQ(Open("C:\\locked.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  // Deletion takes part in the share check like an open that asks for DELETE.
  EXPECT_FALSE(DeleteFileA("C:\\locked.dat"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  // SIGKILL gives the child no chance to close its handle or tidy up, so the lock has to end with
  // the process itself.
  kill(pid, SIGKILL);
  // Waits until the child is really gone; otherwise the next open could still meet its handle.
  waitpid(pid, nullptr, 0);
  HANDLE h = Open("C:\\locked.dat", GENERIC_READ, 0, OPEN_EXISTING);  // the dead process's handle is gone
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  close(fdsReady[0]);
  close(fdsReady[1]);
}

TEST_F(FileHandles, ReadOnlyFilesRefuseWritesDeletionAndOverwrite) {
  WriteHost(DriveC("ro.txt"), "keep");
  WriteHost(DriveC("other.txt"), "other");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Open("C:\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Reading alone would be allowed, but delete-on-close needs the right to delete, which a
  // read-only file refuses.
  EXPECT_EQ(Open("C:\\ro.txt", GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Open("C:\\ro.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Overwriting by copy and by move is refused just like CREATE_ALWAYS, and the content check
  // below covers all these attempts.
  EXPECT_FALSE(CopyFileA("C:\\other.txt", "C:\\ro.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(MoveFileExA("C:\\other.txt", "C:\\ro.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadHost(DriveC("ro.txt")), "keep");
  HANDLE h = Open("C:\\ro.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);  // reading is fine
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // A file created read-only keeps a writable handle.
  h = Open("C:\\made-ro.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  // The attribute stops later opens for writing, not the handle that created the file.
  EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
  CloseHandle(h);
  // Creation adds the archive attribute to the one asked for.
  EXPECT_EQ(GetFileAttributesA("C:\\made-ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(FileHandles, HiddenFilesNeedTheirAttributesToBeOverwritten) {
  WriteHost(DriveC("hidden.ini"), "h");
  ASSERT_TRUE(SetFileAttributesA("C:\\hidden.ini", FILE_ATTRIBUTE_HIDDEN));
  // CREATE_ALWAYS on a hidden file succeeds when the caller passes the hidden attribute too; the
  // same call with FILE_ATTRIBUTE_HIDDEN below goes through.
  EXPECT_EQ(Open("C:\\hidden.ini", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(fopen("C:\\hidden.ini", "w"), nullptr);  // the C runtime's overwrite too
  HANDLE h = Open("C:\\hidden.ini", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA("C:\\hidden.ini"), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(FileHandles, DeleteOnCloseWaitsForTheLastHandle) {
  HANDLE h = Open("C:\\scratch.tmp", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                  FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // h shares deletion and reading, but this open does not share deletion in return, which a
  // delete-on-close handle requires.
  EXPECT_EQ(Open("C:\\scratch.tmp", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));  // it must share deletion
  HANDLE hDup = nullptr;
  // The duplicate refers to the same open file, so closing h leaves one handle and the file stays
  // until hDup is closed.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &hDup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(HostExists(DriveC("scratch.tmp")));
  EXPECT_TRUE(CloseHandle(hDup));
  EXPECT_FALSE(HostExists(DriveC("scratch.tmp")));
  // A closed handle is refused the second time instead of deleting or closing anything again.
  EXPECT_FALSE(CloseHandle(hDup));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FileHandles, ReadWriteSeekAndSize) {
  HANDLE h = Open("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Four before the end of 10 bytes is position 6, so the read below gets "6789" although the
  // buffer has room for 16.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "6789");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  // The pointer stands at 10 after the reads, and 10 - 20 would lie before the start of the file.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  // The file ends at the pointer, so 10 bytes become the three of "012".
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts at 7 to show that GetFileSize really writes the high half, even when it is 0.
  DWORD dwHigh = 7;
  EXPECT_EQ(GetFileSize(h, &dwHigh), 3u);
  EXPECT_EQ(dwHigh, 0u);
  // Past 4 GiB only with the high part.
  LONG lHigh = 1;
  // The position is 1 * 2^32 + 5; the low half is returned and the high half comes back through
  // lHigh.
  EXPECT_EQ(SetFilePointer(h, 5, &lHigh, FILE_BEGIN), 5u);
  EXPECT_EQ(lHigh, 1);
  // One step back is 2^32 + 4, which does not fit in 32 bits, and without a high part there is
  // nowhere to report the rest.
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  LARGE_INTEGER li, liPos;
  li.QuadPart = 1;
  ASSERT_TRUE(SetFilePointerEx(h, li, &liPos, FILE_BEGIN));
  EXPECT_EQ(liPos.QuadPart, 1);
  ASSERT_TRUE(FlushFileBuffers(h));
  // Moving the pointer past the end did not enlarge the file; it still has 3 bytes.
  ASSERT_TRUE(GetFileSizeEx(h, &li));
  EXPECT_EQ(li.QuadPart, 3);
  CloseHandle(h);
  EXPECT_EQ(ReadHost(DriveC("data.bin")), "012");

  // A handle does only what it was opened for.
  h = Open("C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Changing the size and flushing both need write access, as writing does.
  EXPECT_FALSE(SetEndOfFile(h));
  EXPECT_FALSE(FlushFileBuffers(h));
  // The refused calls did not move the pointer, so the whole file is still read from the start.
  EXPECT_EQ(ReadAllOf(h), "012");
  CloseHandle(h);
  h = Open("C:\\data.bin", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(h);
  // Appending only: every write lands at the end.
  h = Open("C:\\data.bin", FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_EXISTING);
  // With append access alone this seek has no effect on where the write lands: "AB" follows "012".
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteFile(h, "AB", 2, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(ReadHost(DriveC("data.bin")), "012AB");
  // A full disk refuses writes.
  h = Open("C:\\data.bin", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  W32SimulateDiskFull('C', TRUE);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  // Switched off again as soon as the refusal is seen, so the simulated full disk does not reach
  // later writes.
  W32SimulateDiskFull('C', FALSE);
  CloseHandle(h);
  // h is closed by now, so the error is about the handle and not about its missing read access.
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FileHandles, TimesAndInformation) {
  HANDLE h = Open("C:\\timed.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  WriteFile(h, "abc", 3, &n, nullptr);
  // 2005-06-07 08:09:10 UTC, and a creation time a year before.
  FILETIME ftWrite, ftCreate;
  // FILETIME has no 64-bit member, so the union does the arithmetic and its halves are copied
  // over.
  ULARGE_INTEGER u;
  u.QuadPart = 127623557500000000ull;
  ftWrite.dwLowDateTime = u.u.LowPart;
  ftWrite.dwHighDateTime = u.u.HighPart;
  // FILETIME counts steps of 100 ns: 315360000000000 steps are 31,536,000 seconds, or 365 days.
  u.QuadPart -= 315360000000000ull;
  ftCreate.dwLowDateTime = u.u.LowPart;
  ftCreate.dwHighDateTime = u.u.HighPart;
  // The null leaves the access time as it is; creation and write time are set separately.
  ASSERT_TRUE(SetFileTime(h, &ftCreate, nullptr, &ftWrite));
  FILETIME c, a, w;
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(w.dwLowDateTime, ftWrite.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, ftWrite.dwHighDateTime);
  EXPECT_EQ(c.dwLowDateTime, ftCreate.dwLowDateTime);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  // The three bytes of "abc" count in the size even though the handle is still open.
  EXPECT_EQ(info.nFileSizeLow, 3u);
  EXPECT_EQ(info.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, ftWrite.dwLowDateTime);
  CloseHandle(h);
  // The times show in the file's attribute data as well.
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA("C:\\timed.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, ftWrite.dwHighDateTime);
  EXPECT_EQ(data.ftCreationTime.dwHighDateTime, ftCreate.dwHighDateTime);
  EXPECT_EQ(data.nFileSizeLow, 3u);
  // A folder opens with backup semantics, for its times.
  h = Open("C:\\Windows", GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING,
           FILE_FLAG_BACKUP_SEMANTICS);
  // The same folder is refused with "access denied" in CreationDispositions, where
  // FILE_FLAG_BACKUP_SEMANTICS is not given.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Needs FILE_WRITE_ATTRIBUTES, which the open asked for beside reading; changing times does not
  // take GENERIC_WRITE.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ftWrite));
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  // The folder reports the directory attribute alone, without the archive attribute that a new
  // file gets.
  EXPECT_EQ(info.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, ftWrite.dwLowDateTime);
  CloseHandle(h);
}

}  // namespace
