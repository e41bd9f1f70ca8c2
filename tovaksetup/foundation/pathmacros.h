// Path macros and message variables of the setup context (SG::ExpandPath, SGW32::ExpandPath,
// SG::ExpandMessageVars).
//
// Path macros, recognised only at the start of a path and without regard to case:
//   "."               the source folder            "%SETUPPATH%"     program folder\Setup
//   "%ROPATH%"        the program folder           "%ADMINSRCPATH%"  the source folder in sfx runs,
//   "%RWPATH%"        program folder\DATA                            else as "%ADMINPATH%"
//   "%TEMP%"          the run folder               "%ADMINPATH%"     program folder\Setup\admin
//   "%QTXLOGPATH%"    program folder\DATA\LOG      "%LANGPATH%"      the UI language's folder
//   "%SYS%", "%WINDIR%", "%PRGFILES%"              the system, Windows and program files folders
// Any other path has its environment variables expanded.  Trailing backslashes are removed,
// then the optional name is joined.
//
// Message variables, replaced anywhere in a text: "%ROPATH%", "%CURR_SERV_NAME%",
// "%CURR_SERV_PORT%", "%CURR_SERV_IP%", "%CURR_SERV_URL%", "%DLD_FILES%", "%DLD_BYTES%",
// "%DLD_KBYTES%", "%DLD_TIME_MS%" (whole seconds), "%HTTP_CODE%", "%DLD_TIME%",
// "%SERVERS_COUNT%", "%SETUP_VER_OLD%", "%SETUP_VER%".
#ifndef TOVAKSETUP_FOUNDATION_PATHMACROS_H
#define TOVAKSETUP_FOUNDATION_PATHMACROS_H

#include <windows.h>

// The program folder's subfolder for a UI language, or nullptr for a language whose files lie
// in the program folder itself.
const char *GetLanguageFolder(WORD wLanguage);

#endif
