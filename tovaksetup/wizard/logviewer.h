// The setup log viewer: the run's log as coloured rich text, filtered by verbosity and by
// category, and copied to the clipboard as plain and as rich text.
#ifndef TOVAKSETUP_WIZARD_LOGVIEWER_H
#define TOVAKSETUP_WIZARD_LOGVIEWER_H

#include <windows.h>

#include <string>

#include "../foundation/bitset.h"
#include "../foundation/setuplog.h"

// Shows the viewer as a modal dialog owned by hOwner (null: no owner) and returns 0 when it
// closes.  Only one viewer exists at a time: while one is open a second call returns 0 at once.
// Every category is shown at the start and the verbosity is "Debug".
int dlgSetupLog(HWND hOwner);

// The viewer's document: the entries of the log whose level is at most nMaxLevel and whose
// category's bit is set, one paragraph each (date, time and category in black, the text in bold
// in the colour of its level).  The document has no closing brace.
std::string BuildLogDocument(const SetupLog &log, int nMaxLevel, const BitSet &categories);

#endif
