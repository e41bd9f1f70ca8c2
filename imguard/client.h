// The clients the provider recognises in the processes it is loaded into.
#ifndef IMGUARD_CLIENT_H
#define IMGUARD_CLIENT_H

#include <windows.h>

#include <stddef.h>

#include "folders.h"

enum ClientKind : DWORD {
  CLIENT_NONE = 0,
  CLIENT_ICQ = 0x001,
  CLIENT_MSN4 = 0x002,
  CLIENT_MSN5 = 0x004,
  CLIENT_YAHOO = 0x008,
  CLIENT_AIM = 0x010,
  CLIENT_TRILLIAN = 0x020,
  CLIENT_KAZAA = 0x040,
  CLIENT_KAZAALITE = 0x080,
  CLIENT_DC = 0x100,
  CLIENT_DCPP = 0x200,
  CLIENT_BEARSHARE = 0x400,
  CLIENT_IMESH = 0x800,
};

enum ClientMechanism { kIcqNotifications, kSettingsTimer, kFolderMonitor };

struct ClientInfo {
  ClientKind kind;
  const char *pszModule;    // the module whose presence makes a process this client
  ClientMechanism mechanism;
  int nProviderKind;        // 1 messengers, 2 file sharing
  const char *pszWord;      // the word in its events' names (folder-watched clients)
  size_t nSwitchOffset;     // its switch in the configuration
  FolderReader pfnReader;   // its download folder (folder-watched clients)
};

// The client this process is, or null.
const ClientInfo *CurrentClient();
// The hook's first call in a client process starts the client's mechanism (once, whichever
// thread makes the first window); later calls and other processes do nothing.
void StartClientOnce();

// Is scanning on for this process's client: its kind started and not paused, and its switch
// on?  False when the configuration is not mapped or the process watches no folder.
bool IsScanningEnabled();
// Is this process's client switch on (the kinds not consulted)?
bool ClientSwitchOn();

#endif
