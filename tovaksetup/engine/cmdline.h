// The setup program's command line: split into tokens, read in two passes.
#ifndef TOVAKSETUP_ENGINE_CMDLINE_H
#define TOVAKSETUP_ENGINE_CMDLINE_H

#include <windows.h>

#include "../foundation/cmdtokens.h"

#include <string>
#include <vector>

// The first pass: operation, download source, part set, folders and OEM id.  The tokens it
// does not use are left in the list for the second pass.  Returns 0, or RES_INVALID_CMDLINE
// when the OEM id cannot name a registry key and a file (the id is not taken then).
DWORD ParseCommandLinePass1(TokenList &tokens);
// The second pass: UI mode, restart, overwrite, maintenance choices, language, destination
// folder, logging and the update service's account.  Unknown switches are logged and ignored.
void ParseCommandLinePass2(TokenList &tokens);

// The command line as it may be logged: every token that the two passes take as the update
// service's password (the argument of "/updsvcpwd" by their rules) is replaced by stars.
std::string MaskCommandLineSecrets(const char *pszText);

// The LANGID of a "/lang" code: "cze", "eng", ... or a hexadecimal number.
WORD LanguageFromCode(const char *pszCode);

#endif
