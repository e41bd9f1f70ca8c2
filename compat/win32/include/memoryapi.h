/* File mappings: memory shared by the processes of the machine.  Include windows.h (this
   header is included from there, through winbase.h). */
#ifndef _MEMORYAPI_H_
#define _MEMORYAPI_H_

#include <windows.h>

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define SEC_COMMIT 0x08000000

#define SECTION_QUERY 0x0001
#define SECTION_MAP_WRITE 0x0002
#define SECTION_MAP_READ 0x0004
#define SECTION_MAP_EXECUTE 0x0008
#define SECTION_EXTEND_SIZE 0x0010
#define SECTION_ALL_ACCESS \
  (STANDARD_RIGHTS_REQUIRED | SECTION_QUERY | SECTION_MAP_WRITE | SECTION_MAP_READ | SECTION_MAP_EXECUTE | \
   SECTION_EXTEND_SIZE)
#define FILE_MAP_COPY SECTION_QUERY
#define FILE_MAP_WRITE SECTION_MAP_WRITE
#define FILE_MAP_READ SECTION_MAP_READ
#define FILE_MAP_EXECUTE 0x0020
#define FILE_MAP_ALL_ACCESS SECTION_ALL_ACCESS

/* Mappings backed by the paging file (hFile INVALID_HANDLE_VALUE); a file handle gives
   ERROR_NOT_SUPPORTED.  Names follow the rules of the other named objects ("Global\", sessions,
   ERROR_ALREADY_EXISTS with a handle to the existing mapping, which keeps its size).  A mapping
   keeps its security: the descriptor given, else the creator's default (the creator, SYSTEM and,
   for an administrator, the Administrators group); opening one, also through CreateFileMappingA,
   needs the access asked for (ERROR_ACCESS_DENIED).  A view keeps its mapping alive after the
   handles are closed. */
W32API_FN HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                           DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                           LPCSTR lpName);
W32API_FN HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
/* The offset is a multiple of 64 KiB (ERROR_MAPPED_ALIGNMENT); 0 bytes maps the rest of the
   mapping.  A read-only view is read-only memory. */
W32API_FN LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                      DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
W32API_FN BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);
W32API_FN BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);
#define CreateFileMapping CreateFileMappingA
#define OpenFileMapping OpenFileMappingA

#endif
