/* Files, folders and volumes: handles on files, attributes, searches, 8.3 names, copies and
   moves, temporary names and free space.  Include windows.h (this header is included from
   there, through winbase.h). */
#ifndef _FILEAPI_
#define _FILEAPI_

#include <windows.h>
#include "winnt.h"

/* ---- Attributes, access rights and share modes ---- */
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
/* Means that no other attribute is set, so it has meaning only when used alone. */
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_SPARSE_FILE 0x00000200
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000
/* Every bit is set, so any attribute test on this value succeeds. Compare with it first, or a
   missing path passes for a folder when FILE_ATTRIBUTE_DIRECTORY is tested. */
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define IO_REPARSE_TAG_MOUNT_POINT 0xA0000003
#define IO_REPARSE_TAG_SYMLINK 0xA000000C

/* Files and folders share these bits: 0x0001 reads a file's data but lists a folder's names, and
   0x0002, 0x0004 and 0x0020 are paired in the same way. */
#define FILE_READ_DATA 0x0001
#define FILE_LIST_DIRECTORY 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_ADD_FILE 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_ADD_SUBDIRECTORY 0x0004
#define FILE_READ_EA 0x0008
#define FILE_WRITE_EA 0x0010
#define FILE_EXECUTE 0x0020
#define FILE_TRAVERSE 0x0020
#define FILE_DELETE_CHILD 0x0040
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
/* 0x1FF is the sum of the nine specific rights above, 0x0001 up to 0x0100. */
#define FILE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF)
#define FILE_GENERIC_READ (STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE)
#define FILE_GENERIC_WRITE \
  (STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | FILE_APPEND_DATA | SYNCHRONIZE)
#define FILE_GENERIC_EXECUTE (STANDARD_RIGHTS_EXECUTE | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE)

/* Share modes say what other handles may do while this one is open; 0 shares nothing.
   FILE_SHARE_DELETE also lets the file be renamed. */
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

/* ---- Handles on files ---- */
#define CREATE_NEW 1
/* CREATE_ALWAYS empties a file that exists, while OPEN_ALWAYS keeps its contents.
   TRUNCATE_EXISTING fails when there is no file and needs write access. */
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

/* These flags travel in the same argument as the attributes. The lowest one, 0x00200000, lies
   above the highest attribute, 0x00004000, so the two sets can be combined with OR. */
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
/* Needed to open a handle on a folder; without it CreateFileA refuses folders. */
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_POSIX_SEMANTICS 0x01000000
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
/* Also a valid low half of a position, as for offset 4,294,967,295. When the high half is in use,
   GetLastError has to tell an error from a position; INVALID_FILE_SIZE has the same ambiguity. */
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  /* The two halves of the file position and Pointer occupy the same storage, so writing one
     overwrites the other. The position is OffsetHigh * 2^32 + Offset. */
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

/* The volume serial number and the two index halves together identify a file, so two paths that
   are hard links to one file give the same values. The size is nFileSizeHigh * 2^32 +
   nFileSizeLow: 1 and 0 mean 4 GiB. */
typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

/* Share modes hold across handles and processes (ERROR_SHARING_VIOLATION); a read-only file
   refuses write access and deletion (ERROR_ACCESS_DENIED).  On a file an OVERLAPPED gives the
   offset and the call completes at once; pipes ("\\.\pipe\name", namedpipeapi.h) also do
   overlapped I/O. */
W32API_FN HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
/* At the end of a file the call succeeds with a count of 0, so a read loop must test the count as
   well as the result. */
W32API_FN BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                               LPOVERLAPPED lpOverlapped);
W32API_FN BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
/* lpDistanceToMoveHigh is read as the upper half of the distance and then receives the upper half
   of the new position. When it is null, the distance is a signed 32-bit number. */
W32API_FN DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                      DWORD dwMoveMethod);
W32API_FN BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                       DWORD dwMoveMethod);
/* Cuts or extends the file at the current file pointer, so position the pointer first. */
W32API_FN BOOL WINAPI SetEndOfFile(HANDLE hFile);
W32API_FN DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
W32API_FN BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
W32API_FN BOOL WINAPI FlushFileBuffers(HANDLE hFile);
W32API_FN BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                  LPFILETIME lpLastWriteTime);
/* A null time pointer leaves that time as it is. */
W32API_FN BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                                  const FILETIME *lpLastWriteTime);
W32API_FN BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
#define CreateFile CreateFileA

/* ---- Attributes ---- */
typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;

/* The fields have the order of the first six in WIN32_FIND_DATAA. BY_HANDLE_FILE_INFORMATION
   differs after the times, where it has the volume serial number, so the structures can't be cast
   to one another. */
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

W32API_FN DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
W32API_FN BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
W32API_FN BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                           LPVOID lpFileInformation);
#define GetFileAttributes GetFileAttributesA
#define SetFileAttributes SetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA

/* ---- Searches ---- */
typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;  /* the reparse tag of a reparse point */
  DWORD dwReserved1;
  /* The name alone, without the folder that was searched; callers have to join the two again
     before they open the file. */
  CHAR cFileName[MAX_PATH];
  /* An 8.3 name needs 8 + 1 + 3 characters and a terminator, 13 in all. The field is empty when
     the file has no separate short name. */
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

/* Windows wildcards: "*" and "*.*" match every name, "*." the names without a dot, "?" one
   character (or none before a dot or at the end); a pattern matches a long name or its short
   name. */
W32API_FN HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
/* FindFirstFileA has already delivered the first match, so loops use that one before calling this.
   FALSE with ERROR_NO_MORE_FILES is the normal end; another error means the search broke off. */
W32API_FN BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
/* Search handles are closed here and not with CloseHandle. */
W32API_FN BOOL WINAPI FindClose(HANDLE hFindFile);
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA

/* ---- Names and paths ---- */
W32API_FN DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
W32API_FN DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
/* Works on the text of the name and the current directory; the file need not exist. lpFilePart
   points into lpBuffer, so it is valid just as long as that buffer. */
W32API_FN DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart);
W32API_FN DWORD WINAPI SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength,
                                   LPSTR lpBuffer, LPSTR *lpFilePart);
/* With uUnique 0 it finds an unused name and creates the empty file, which the caller must delete.
   Another number just forms the name, without a check that it is free. The result buffer needs
   MAX_PATH characters. */
W32API_FN UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                       LPSTR lpTempFileName);
W32API_FN DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
/* The current directory belongs to the whole process, so a change affects relative paths in all
   its threads. */
W32API_FN BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
#define GetShortPathName GetShortPathNameA
#define GetLongPathName GetLongPathNameA
#define GetFullPathName GetFullPathNameA
#define SearchPath SearchPathA
#define GetTempFileName GetTempFileNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA

/* ---- Copies, moves, deletions and folders ---- */
#define MOVEFILE_REPLACE_EXISTING 0x00000001
/* Lets a move to another volume be done as a copy followed by a deletion; without it such a move
   fails. */
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define COPY_FILE_FAIL_IF_EXISTS 0x00000001
#define PROGRESS_CONTINUE 0
/* PROGRESS_CANCEL deletes the partial destination and PROGRESS_STOP keeps it. PROGRESS_QUIET goes
   on copying without further callbacks. */
#define PROGRESS_CANCEL 1
#define PROGRESS_STOP 2
#define PROGRESS_QUIET 3
#define CALLBACK_CHUNK_FINISHED 0x00000000
#define CALLBACK_STREAM_SWITCH 0x00000001

typedef DWORD(WINAPI *LPPROGRESS_ROUTINE)(LARGE_INTEGER TotalFileSize, LARGE_INTEGER TotalBytesTransferred,
                                          LARGE_INTEGER StreamSize, LARGE_INTEGER StreamBytesTransferred,
                                          DWORD dwStreamNumber, DWORD dwCallbackReason, HANDLE hSourceFile,
                                          HANDLE hDestinationFile, LPVOID lpData);

/* MOVEFILE_DELAY_UNTIL_REBOOT records the operation for the next restart (Windows NT); Windows 9x
   has no MoveFileExA (ERROR_CALL_NOT_IMPLEMENTED). */
W32API_FN BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
W32API_FN BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
W32API_FN BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
W32API_FN BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
W32API_FN BOOL WINAPI CopyFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, LPPROGRESS_ROUTINE lpProgressRoutine,
                                  LPVOID lpData, LPBOOL pbCancel, DWORD dwCopyFlags);
W32API_FN BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
/* The folder must be empty, so its contents have to be deleted first. */
W32API_FN BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
#define MoveFileEx MoveFileExA
#define MoveFile MoveFileA
#define DeleteFile DeleteFileA
#define CopyFile CopyFileA
#define CopyFileEx CopyFileExA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA

/* ---- Drives and volumes ---- */
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004
#define FILE_PERSISTENT_ACLS 0x00000008

W32API_FN BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                        LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
W32API_FN BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                          PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
W32API_FN UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName);
W32API_FN BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                            LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                            LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                                            DWORD nFileSystemNameSize);
W32API_FN DWORD WINAPI GetLogicalDrives(void);
#define GetDiskFreeSpace GetDiskFreeSpaceA
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExA
#define GetDriveType GetDriveTypeA
#define GetVolumeInformation GetVolumeInformationA

/* ---- Change notifications on folders ----
   A notification is signalled by the first change of a kind its filter names in the folder
   (its subfolders are not watched: bWatchSubtree TRUE gives ERROR_NOT_SUPPORTED); a wait does
   not reset it.  FindNextChangeNotification asks for the next change: when changes came after
   the one that signalled it, it stays signalled, else it is reset.  A folder that is missing
   gives ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, a file ERROR_DIRECTORY; the failure value
   is INVALID_HANDLE_VALUE. */
#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x00000020
#define FILE_NOTIFY_CHANGE_CREATION 0x00000040
#define FILE_NOTIFY_CHANGE_SECURITY 0x00000100
W32API_FN HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter);
W32API_FN BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle);
W32API_FN BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle);
#define FindFirstChangeNotification FindFirstChangeNotificationA

#endif
