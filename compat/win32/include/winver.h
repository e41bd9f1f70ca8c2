/* Version information of files (version.dll): the version resource of a program or library and
   the values inside it.  Included from windows.h. */
#ifndef _WINVER_H_
#define _WINVER_H_

#include <windows.h>

#define VS_FILE_INFO ((LPSTR)16) /* RT_VERSION */
#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL

#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VS_FF_PATCHED 0x00000004L
#define VS_FF_PRIVATEBUILD 0x00000008L
#define VS_FF_INFOINFERRED 0x00000010L
#define VS_FF_SPECIALBUILD 0x00000020L

#define VOS_UNKNOWN 0x00000000L
#define VOS_DOS 0x00010000L
#define VOS_NT 0x00040000L
#define VOS__WINDOWS32 0x00000004L
#define VOS_DOS_WINDOWS32 0x00010004L
#define VOS_NT_WINDOWS32 0x00040004L

#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT_DRV 0x00000003L
#define VFT_FONT 0x00000004L
#define VFT_VXD 0x00000005L
#define VFT_STATIC_LIB 0x00000007L

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;        /* VS_FFI_SIGNATURE */
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;    /* major << 16 | minor */
  DWORD dwFileVersionLS;    /* release << 16 | build */
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

/* The bytes GetFileVersionInfoA needs for the file's version information; 0 (and the last
   error) when the file has none. */
W32API_FN DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
/* Copies the version information into a block of dwLen bytes (the size asked for before). */
W32API_FN BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
/* A value of the block: "\" the fixed information, "\VarFileInfo\Translation" the language and
   code-page pairs, "\StringFileInfo\<lang><codepage>\<name>" a text.  *lplpBuffer points into the
   block; *puLen is the length (characters of a text with its terminator, bytes otherwise). */
W32API_FN BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen);

#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA

#endif
