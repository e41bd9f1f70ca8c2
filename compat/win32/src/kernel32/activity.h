// Which threads of the process still have something to do, for the UI driver's defaults.
//
// A thread takes part when CreateThread made it, when it made a thread with CreateThread, or
// when it uses the window system.  Such a thread is idle while it waits for another thread or
// for a person: a message loop with nothing to do, a wait without a time limit on objects of
// this process, a message sent to another thread.  The process is quiet when every thread that
// takes part has been idle for a while: then only a person could make it go on, and the UI
// driver answers for the absent person.
#ifndef W32_SRC_ACTIVITY_H
#define W32_SRC_ACTIVITY_H

#include <windows.h>

namespace w32::activity {

// The calling thread takes part from now on (harmless when it does already).
void Enlist();
// The calling thread ends.
void Retire();

// The calling thread is idle while an object of this lives (nested ones count once).
class Idle {
public:
  Idle();
  ~Idle();
  Idle(const Idle &) = delete;
  Idle &operator=(const Idle &) = delete;
};

// The calling thread works while an object of this lives, also inside an Idle.
class Busy {
public:
  Busy();
  ~Busy();
  Busy(const Busy &) = delete;
  Busy &operator=(const Busy &) = delete;
};

// Has every thread that takes part been idle for at least dwMilliseconds (real time)?
bool Quiet(DWORD dwMilliseconds);

}  // namespace w32::activity

#endif
