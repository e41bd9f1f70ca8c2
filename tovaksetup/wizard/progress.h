// The progress callback that long steps report to.
#ifndef TOVAKSETUP_WIZARD_PROGRESS_H
#define TOVAKSETUP_WIZARD_PROGRESS_H

// Reports one event (event code, value, text); returns -1 once the user has asked to cancel,
// else 0.
int prgCallback(int nEvent, int nValue, const char *pszText);

#endif
