// The registry helpers, the two INI-file helpers that go through the system's profile functions,
// the shell context-menu registration, and the deletion of a key in every user's registry.
//
// They keep no state; they log through the helper surroundings (helperenv.h) under the category
// "registry".  Functions with a final bLog argument write their success lines (the readers also
// their failure lines) only when it is set; the setters always log their failures.
#ifndef TOVAKSETUP_FOUNDATION_REGUTIL_H
#define TOVAKSETUP_FOUNDATION_REGUTIL_H

#include <windows.h>

// Fixed places of the registry.
#define REG_RUN_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
#define REG_RUNONCE_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"
#define REG_APP_PATHS_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths"
#define REG_VDD_KEY "SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers"
#define REG_PROFILE_LIST_NT_KEY "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"
#define REG_PROFILE_LIST_9X_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList"
#define REG_APPROVED_SHELLEX_KEY "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"

// ---- Keys and values (pszValue null: the key's default value) ----

// Creates (or opens) the key and closes it again.  Returns a Windows error code.
DWORD regCreateKey(HKEY hRoot, const char *pszKey);
// True when the key opens for reading and, when a name is given, the value exists.
bool regValueExists(HKEY hRoot, const char *pszKey, const char *pszValue);
// Creates the key when needed and sets a REG_SZ or REG_DWORD value.  Returns a Windows error code.
DWORD regSetString(HKEY hRoot, const char *pszKey, const char *pszValue, const char *pszText, bool bLog);
DWORD regSetDword(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD dwValue, bool bLog);
// Reads a value of at most 4 bytes, whatever its type, into *pdwValue (written only on success;
// a shorter value fills the low bytes of a zero).  Returns a Windows error code.
DWORD regGetDword(HKEY hRoot, const char *pszKey, const char *pszValue, DWORD *pdwValue, bool bLog);
// Reads a value's bytes into a buffer of nSize bytes cleared first.  The result is always a
// terminated text: a value that does not fit with its terminator fails with ERROR_MORE_DATA and
// leaves the buffer empty.  Returns a Windows error code.
DWORD regGetString(HKEY hRoot, const char *pszKey, const char *pszValue, char *pszBuffer, DWORD nSize, bool bLog);
// Deletes the key with everything below it.  False when the path is empty or malformed (an
// empty component, a leading or trailing backslash: a root is never deleted by accident) or the
// key does not open with full access; true otherwise, whether or not the last deletion worked.
bool regDeleteKeyTree(HKEY hRoot, const char *pszKey);
// Deletes one value; false when the path is empty, the key does not open or the deletion fails.
bool regDeleteValue(HKEY hRoot, const char *pszKey, const char *pszValue);
// Deletes the key and then the keys above it, as long as each holds neither values nor sub-keys;
// the first nKeep components of the path always stay.  A key that does not exist is passed over.
void regDeleteEmptyKeys(HKEY hRoot, const char *pszKey, int nKeep);
// Creates every key of the path with full access, one component at a time (at most 255
// characters each).  False when the first component cannot be created.
bool regCreateKeyPath(HKEY hRoot, const char *pszKey);

// ---- Special places ----

// "Run" or "RunOnce" value: the program's short path (quoted long path while the program does
// not exist yet), a blank and the arguments when there are any.  Returns 0.
DWORD regSetRunValue(HKEY hRoot, const char *pszValue, const char *pszProgram, const char *pszArguments,
                     bool bRunOnce, bool bLog);
DWORD regDeleteRunValue(HKEY hRoot, const char *pszValue, bool bRunOnce);
// The App Paths entry of a program: "Path" = folder, default value = folder\file.
DWORD regSetAppPath(const char *pszFolder, const char *pszFile, bool bLog);
// Deletes the program's App Paths entry when its "Path" is this folder (in any case).  Returns
// the result of reading "Path".
DWORD regDeleteAppPath(const char *pszFolder, const char *pszFile, bool bLog);
// The list of virtual device drivers (Windows NT): "VDD" as an empty multi-string, a driver path
// added at the end (once: a path already listed stays single), and the entries ending in a text
// removed (at most 20 per call).
bool regCreateVddValue();
DWORD regAddVdd(const char *pszDriver);
bool regRemoveVdd(const char *pszText);
// The shell context-menu handler of a library.  Return 0.
DWORD shlRegisterContextMenu(const char *pszHandler, const char *pszClassId, const char *pszLibrary, bool bLog);
DWORD shlUnregisterContextMenu(const char *pszHandler, const char *pszClassId);

// ---- INI files through the system's profile functions ----

// Writes key = value unless the section has the key already (in any case) and bForce is clear.
DWORD iniWriteDefault(const char *pszSection, const char *pszKey, const char *pszValue, const char *pszFile,
                      bool bForce);
// Writes every entry of the source section into the destination section, key by key.
DWORD iniCopySection(const char *pszSourceSection, const char *pszSourceFile, const char *pszTargetSection,
                     const char *pszTargetFile);

// ---- Other users' registry ----

// The root of a user's registry: with a profile (a sub-key of the open profile list) its hive,
// loaded under HKEY_USERS as "Kv_" + the sub-key's name (the name goes into pszHiveName, at least
// 260 bytes, passed empty, and must be unloaded by the caller), or the logged-on user's own
// HKEY_USERS\<sub-key> when the hive is in use (pszHiveName stays empty); without a profile the
// default profile (bDefault) or HKEY_CURRENT_USER.  Null when it cannot be opened.
HKEY regOpenUserHive(const char *pszProfile, HKEY hProfileList, bool bDefault, char *pszHiveName);
// Deletes the key path with everything below it in every user's registry and in the default
// profile.  Returns 0.
DWORD regDeleteKeyAllUsers(const char *pszKey);

#endif
