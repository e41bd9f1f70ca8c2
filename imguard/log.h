// The log "imguard.txt" that every process of the provider appends to.
#ifndef IMGUARD_LOG_H
#define IMGUARD_LOG_H

#include <windows.h>

// Appends "<time>    <message>\n" to the log file; 87 for an empty path, else the error of the
// open (the line is lost when another process holds the file just then).
DWORD WriteLog(const char *pszLogPath, const char *pszMessage);
// The same with the system's text for the error after the message; when the system has none,
// "FormatMessage failed!!!" stands in place of the message.
DWORD WriteLogError(const char *pszLogPath, const char *pszMessage, DWORD dwError);

// The same into the log whose path the shared data holds.
void WriteLogLine(const char *pszMessage);
void WriteLogErrorLine(const char *pszMessage, DWORD dwError);

#endif
