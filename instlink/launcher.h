// The setup program launcher: runs "setup.ovr" of the setup folder, or a numbered copy of it,
// directly or through the update service's pipe, and hands back its exit status.
#ifndef INSTLINK_LAUNCHER_H
#define INSTLINK_LAUNCHER_H

#include <windows.h>

#include <string>

// The copy flag: exactly 1 runs a numbered copy, anything else the program in place.
const int RUN_IN_PLACE = 0;
const int RUN_COPY = 1;

// Command lines are formed in buffers of this size.
const size_t kCommandLineSize = 260;

// Runs the program with the arguments (may be NULL): directly when bDirect is set or the update
// service does not run, else through the service; waits for it unless bNoWait is set.  Returns
// an InstlinkResult (0, 1, 2; through the service the reply's result); *pnStatus receives the
// program's exit code, the Windows error of a failed start, or the service's code.
int LaunchSetupProgram(const char *pszProgram, const char *pszArgs, int bDirect, int nCopy, int bNoWait,
                       unsigned *pnStatus);
// LaunchSetupProgram for "setup.ovr" of the product of the OEM name (3 when it is not found).
int RunSetupOvr(const char *pszOem, const char *pszArgs, int bDirect, int nCopy, int bNoWait, unsigned *pnStatus);

// ---- Command-line pieces, appended to a command line ----
// ' /oem "<name>"' for a name (also an empty one), nothing for NULL.
void AppendOemSwitch(std::string &strLine, const char *pszOem);
// ' <text> ' for a text, nothing for NULL.
void AppendExtraArgs(std::string &strLine, const char *pszText);
// 1 " /updaterzb", 2 " /updatenews", otherwise nothing.
void AppendPartSwitch(std::string &strLine, int nPart);
// 1 " /silent", 2 " /verysilent", otherwise nothing.
void AppendSilenceSwitch(std::string &strLine, int nSilence);

// A push request in its own form: a package name (1 to 63 printable 7-bit characters, no "-"
// and no quote), "-", a version of 1 to 8 hexadecimal digits, "-", and a signature of 80
// hexadecimal digits.
bool IsPushRequestForm(const char *pszRequest);

// ---- The update service's road ----
// The update service's name.
#define UPDATE_SERVICE_NAME "qtxUpdSv"
// The request: program path, NUL, command line, NUL, the session id in decimal, NUL, NUL.
// False when the path or the command line does not fit 260 bytes with its NUL.
bool BuildPipeRequest(std::string *pstrRequest, const char *pszProgram, const char *pszCommandLine, DWORD dwSession);
// A reply of exactly the protocol's form ("%08X" result, NUL, "%08X" code, NUL, NUL, with a
// result of 0, 1 or 2): true with its result and code.
bool ParsePipeReply(const BYTE *pReply, DWORD nBytes, int *pnResult, unsigned *pnCode);
// Sends the request for the program and its command line and waits for the reply.  Returns 0,
// 1 or 2 as LaunchSetupProgram does (the copy is the caller's to delete).
int RunThroughService(const char *pszProgram, const char *pszCommandLine, unsigned *pnStatus);

#endif
