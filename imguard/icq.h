// ICQ: the files it receives are checked with the product's checker program.
#ifndef IMGUARD_ICQ_H
#define IMGUARD_ICQ_H

#include <windows.h>

DWORD RunICQMonitoring();
DWORD StopICQMonitoring();
// ICQ's notification of a received file: runs the checker on it when the messenger kind and
// the ICQ switch are on.
int WINAPI ICQFileCallback(const char *pszPath);

#endif
