#include "progress.h"

#include "../foundation/context.h"

int prgCallback(int nEvent, int nValue, const char *pszText) {
  // There is no progress window yet: the events are not shown, only a cancel is answered.
  (void)nEvent;
  (void)nValue;
  (void)pszText;
  return g_Setup.m_bCancelRequested ? -1 : 0;
}
