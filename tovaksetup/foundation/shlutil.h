// The shell and COM helpers: the desktop and Start-menu folders of the current user or of all
// users, shell links and program groups, Internet shortcut files, the folder browser, the
// self-registration of libraries (now, or at the next logon through the registration helper),
// and the shared-file counts of libraries.
//
// They keep no state and log through the helper surroundings (helperenv.h) under the category
// "file".  Paths are full ANSI paths; folders are MAX_PATH buffers.
#ifndef TOVAKSETUP_FOUNDATION_SHLUTIL_H
#define TOVAKSETUP_FOUNDATION_SHLUTIL_H

#include <windows.h>

#define REG_SHELL_FOLDERS_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"

// ---- Shell folders ----

// The desktop folder: of all users ("Common Desktop") with bAllUsers on Windows NT, else the
// current user's ("Desktop").  Returns the registry's error when the value is missing.
DWORD shlGetDesktopFolder(char *pszFolder, bool bAllUsers);
// The "Programs" (bPrograms) or "Start Menu" folder, of all users only with bAllUsers on Windows NT.
DWORD shlGetProgramsFolder(char *pszFolder, bool bAllUsers, bool bPrograms);

// ---- Links and groups ----

// Creates the link file (its folder first) to the target folder\file with the arguments, the
// working folder and the icon (index 0).  Returns 3 when the folder cannot be made, the failing
// result when the link cannot be saved (both logged), else 0.
DWORD shlCreateLink(const char *pszTargetFolder, const char *pszTargetFile, const char *pszArguments,
                    const char *pszWorkingFolder, const char *pszLinkFile, const char *pszIconPath);
// The link in the desktop folder, or in a group's folder below the Programs (bPrograms) or Start
// Menu folder.  Return 0, or the error when the folder is not known or the link not made.
DWORD shlCreateDesktopLink(const char *pszTargetFolder, const char *pszTargetFile, const char *pszArguments,
                           const char *pszWorkingFolder, const char *pszLinkName, const char *pszIconPath,
                           bool bAllUsers);
DWORD shlCreateProgramsLink(const char *pszGroup, const char *pszTargetFolder, const char *pszTargetFile,
                            const char *pszArguments, const char *pszWorkingFolder, const char *pszLinkName,
                            const char *pszIconPath, bool bAllUsers, bool bPrograms);
// Delete a link file; false when it cannot be deleted or its folder is not known.
bool shlDeleteDesktopLink(const char *pszLinkName, bool bAllUsers);
bool shlDeleteProgramsLink(const char *pszGroup, const char *pszLinkName, bool bAllUsers, bool bPrograms);
// Deletes the group's files and then its folder (a group with sub-folders stays, with the error
// of its removal).  Returns a Windows error code; ERROR_INVALID_NAME for an empty group name.
DWORD shlDeleteProgramGroup(const char *pszGroup, bool bAllUsers, bool bPrograms);
// Writes an Internet shortcut file anew ("[DEFAULT] BASEURL", "[InternetShortcut] URL").  Returns 0.
DWORD shlWriteUrlFile(const char *pszFile, const char *pszBaseUrl, const char *pszUrl);

// ---- The folder browser ----

// Shows the folder browser under the owner window with the caption and the prompt; with a start
// folder it is preselected (a drive root with its backslash, any other folder without).  True
// with the chosen folder in pszFolder (MAX_PATH bytes); false on cancel, the buffer unchanged.
bool shlBrowseFolder(HWND hOwner, const char *pszCaption, const char *pszPrompt, char *pszFolder,
                     const char *pszStartFolder);

// ---- Self-registration ----

// Registers the library through its "DllRegisterServer" now; or, deferred, writes the run-once
// value pszValueName (HKEY_LOCAL_MACHINE, unless it exists) that runs the registration helper
// program with the library's path in double quotes at the next logon.  Returns 0, or why the
// registration did not happen: the error of the load, ERROR_PROC_NOT_FOUND, or the entry point's
// result.
DWORD comRegisterLibraryWith(const char *pszLibrary, bool bDefer, const char *pszValueName,
                             const char *pszHelperProgram);
// The same through "DllUnregisterServer" (never deferred).
DWORD comUnregisterLibrary(const char *pszLibrary);

// The setup program's forms (shlsetup.cpp): the helper is "%ROPATH%\qtxRegSvr.exe", and the
// installation's own counts are kept in "SharedDLLs" below the product's registry key.
DWORD comRegisterLibrary(const char *pszLibrary, bool bDefer, const char *pszValueName);
DWORD regSharedDllAddRef(const char *pszFile);
DWORD regSharedDllRelease(const char *pszFile);

// ---- Shared-file counts ----

// Counts one more user of a shared file.  With an owner key (below HKEY_LOCAL_MACHINE) the
// installation's own count is kept there too, and a file it counted already is not counted again.
// Returns a Windows error code.
DWORD regSharedDllAddRefFor(const char *pszFile, const char *pszOwnerKey);
// One user less: a count of 1 removes the value, a missing or zero count changes nothing (0).
// With an owner key its record of the file goes too.  Returns a Windows error code.
DWORD regSharedDllReleaseFor(const char *pszFile, const char *pszOwnerKey);

#endif
