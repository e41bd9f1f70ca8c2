// The threads that take part in the process's work and whether they are idle (see activity.h).
#include "activity.h"

#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace w32::activity {

namespace {

using Clock = std::chrono::steady_clock;

// The Idle and Busy scopes the thread is in; the innermost one counts.
struct ThreadActivity {
  std::vector<bool> scopes;  // true for Idle
  Clock::time_point since = Clock::now();  // when it last became idle
  bool IsIdle() const { return !scopes.empty() && scopes.back(); }
};

std::mutex &TheLock() {
  static std::mutex *s_p = new std::mutex;
  return *s_p;
}

std::map<pid_t, ThreadActivity> &Threads() {
  static auto *s_p = new std::map<pid_t, ThreadActivity>;
  return *s_p;
}

// Takes the thread out of the table when it ends, however it ends.
struct Membership {
  bool bEnlisted = false;
  ~Membership() {
    if (bEnlisted) Retire();
  }
};
thread_local Membership t_membership;

// Changes the calling thread's state; keeps the time it became idle.
template <class F>
void Change(F f) {
  std::lock_guard<std::mutex> lock(TheLock());
  auto it = Threads().find(gettid());
  if (it == Threads().end()) return;
  bool bWasIdle = it->second.IsIdle();
  f(it->second);
  if (!bWasIdle && it->second.IsIdle()) it->second.since = Clock::now();
}

}  // namespace

void Enlist() {
  if (t_membership.bEnlisted) return;
  t_membership.bEnlisted = true;
  std::lock_guard<std::mutex> lock(TheLock());
  Threads()[gettid()];
}

void Retire() {
  t_membership.bEnlisted = false;
  std::lock_guard<std::mutex> lock(TheLock());
  Threads().erase(gettid());
}

Idle::Idle() {
  Change([](ThreadActivity &a) { a.scopes.push_back(true); });
}

Idle::~Idle() {
  Change([](ThreadActivity &a) {
    if (!a.scopes.empty()) a.scopes.pop_back();
  });
}

Busy::Busy() {
  Change([](ThreadActivity &a) { a.scopes.push_back(false); });
}

Busy::~Busy() {
  Change([](ThreadActivity &a) {
    if (!a.scopes.empty()) a.scopes.pop_back();
  });
}

bool Quiet(DWORD dwMilliseconds) {
  std::lock_guard<std::mutex> lock(TheLock());
  Clock::time_point now = Clock::now();
  for (const auto &entry : Threads()) {
    const ThreadActivity &a = entry.second;
    if (!a.IsIdle() || now - a.since < std::chrono::milliseconds(dwMilliseconds)) return false;
  }
  return true;
}

}  // namespace w32::activity
