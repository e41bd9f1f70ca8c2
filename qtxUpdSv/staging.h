// The service's own copies of the programs it starts.
//
// The setup folder, where the setup-interface library puts its copies of the setup program, is
// open to every user.  A program checked there could be replaced before it starts, and the
// libraries it loads from its own folder planted beside it.  So the service copies the program
// into a folder of its own below the system folder, which only the local system and the
// administrators can change, checks the signature of that copy and starts that copy.
#ifndef QTXUPDSV_STAGING_H
#define QTXUPDSV_STAGING_H

#include <windows.h>

#include <string>

// A program larger than this is no setup program of the product and is not copied.
const DWORD STAGED_PROGRAM_MAX = 64 * 1024 * 1024;

// Copies the program into the service's folder (made when it is missing) under a name of its
// own.  Returns ERROR_SUCCESS with the copy's path, or the Windows error (ERROR_FILE_TOO_LARGE
// for a program above STAGED_PROGRAM_MAX).
DWORD StageProgram(const std::string &strProgram, std::string *pstrCopy);

// Deletes a copy (a few tries: the process that ran it may still be going away).
void RemoveStagedProgram(const std::string &strCopy);

// Deletes the copies that earlier runs of the service left (programs that outlived a stop).
void RemoveLeftoverCopies();

#endif
