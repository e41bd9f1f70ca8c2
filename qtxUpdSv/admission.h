// Which requests the update service carries out.
//
// The service runs programs with the rights of the local system, for any user logged on to the
// machine, so it starts only what the setup-interface library asks for: the installed product's
// setup program ("setup.ovr") or one of the library's numbered copies of it ("tovak.setup",
// "tovak01.setup" ... "tovak99.setup") in the product's setup folder, with one of the command
// lines the library's exports build (download, install of downloaded packages, change, check
// for updates, push-request check, setup-interface refresh, the rerun after a self-update, and
// the uninstall wizard).  The command line is read with the setup program's own splitting rules,
// so the service sees the switches the setup program will act on.
#ifndef QTXUPDSV_ADMISSION_H
#define QTXUPDSV_ADMISSION_H

#include <windows.h>

#include <string>
#include <vector>

#include "protocol.h"

// What an admitted request starts.
struct AdmittedRequest {
  std::string strProgram;    // the setup program in the product's setup folder (full path)
  std::string strArguments;  // the command line after the program's quoted path (may be empty)
};

// Checks a request.  hClientToken is the client's (impersonation) token: a storage folder
// ("/sfxstorage") must be one the client may read and write.  Returns ERROR_SUCCESS, or the
// refusal: ERROR_INVALID_PARAMETER for a command line of another form, ERROR_ACCESS_DENIED for
// a program that is not the product's setup program or a folder the client may not use,
// ERROR_FILE_NOT_FOUND when the product is not installed, ERROR_PATH_NOT_FOUND for a storage
// folder that does not exist.
DWORD AdmitRequest(const PipeRequest &request, HANDLE hClientToken, AdmittedRequest *pAdmitted);

// The tokens of a command line as the setup program splits it: printable 7-bit characters make
// a token, a token that starts with a double quote ends at the next one (without the quotes),
// and every other byte separates.
void SplitSetupCommandLine(const std::string &strLine, std::vector<std::string> *pTokens);

#endif
