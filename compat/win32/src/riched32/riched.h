// The rich edit control's window classes, registered when a program loads the rich edit library.
#pragma once

namespace w32::re {

// Registers "RICHEDIT" (version 1.0, bVersion1) or "RichEdit20A" (version 2.0).
void RegisterClasses(bool bVersion1);

}  // namespace w32::re
