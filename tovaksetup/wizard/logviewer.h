// The setup log viewer's document (the viewer itself, dlgSetupLog, is in dialogs.h): the run's
// log as coloured rich text, filtered by verbosity and by category.
#ifndef TOVAKSETUP_WIZARD_LOGVIEWER_H
#define TOVAKSETUP_WIZARD_LOGVIEWER_H

#include <windows.h>

#include <string>

#include "../foundation/bitset.h"
#include "../foundation/setuplog.h"

// The viewer's document: the entries of the log whose level is at most nMaxLevel and whose
// category's bit is set, one paragraph each (date, time and category in black, the text in bold
// in the colour of its level).  The document has no closing brace.
std::string BuildLogDocument(const SetupLog &log, int nMaxLevel, const BitSet &categories);

#endif
