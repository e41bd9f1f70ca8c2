#include "updatestate.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

UpdateState *s_pUpdateState = nullptr;

}  // namespace

void SetUpdateState(UpdateState *pState) { s_pUpdateState = pState; }

UpdateState &GetUpdateState() {
  if (!s_pUpdateState) {
    fputs("setup: the download and package state is used before it was plugged in\n", stderr);
    abort();
  }
  return *s_pUpdateState;
}
