// The entries of host folders, listed once and taken again while the folder is unchanged.
//
// Every name that a path does not spell exactly lists its folder (another spelling of it may be
// there), and so does every new long name (its short name must differ from the others): an
// installation lists the same folders thousands of times.  A listing is kept with the folder's
// change time as it was before the listing, and is used again while the folder has that change
// time still, so a name made, removed or renamed in it by any process is seen.  That holds only
// where a change after the look always gives a new change time: a file system that switches to
// fine timestamps once a time has been read (ext4, XFS, Btrfs and tmpfs from Linux 6.13 on), or
// a change time older than the current tick of the coarse clock the file systems take their
// times from.  Other listings are not kept.
#include "listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <time.h>

#include <map>
#include <mutex>
#include <unordered_map>

namespace w32 {

namespace {

struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct statx_timestamp changed {};
  std::shared_ptr<const std::vector<std::string>> entries;
};

std::mutex g_lock;
std::unordered_map<std::string, Listing> g_listings;
std::map<dev_t, bool> g_fineTimes;  // per device: a change after a look always moves the time
const size_t kMaxListings = 256;

bool SameTime(const struct statx_timestamp &a, const struct statx_timestamp &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Linux 6.13 or later.
bool KernelHasFineTimes() {
  static const bool bFine = [] {
    struct utsname u;
    int nMajor = 0, nMinor = 0;
    if (uname(&u) != 0 || sscanf(u.release, "%d.%d", &nMajor, &nMinor) != 2) return false;
    return nMajor > 6 || (nMajor == 6 && nMinor >= 13);
  }();
  return bFine;
}

// Whether the file system of a folder gives a change after a look a new change time.  Called
// with g_lock held.
bool FineTimes(dev_t dev, const std::string &strDir) {
  if (!KernelHasFineTimes()) return false;
  auto it = g_fineTimes.find(dev);
  if (it != g_fineTimes.end()) return it->second;
  struct statfs sfs;
  bool bFine = false;
  if (statfs(strDir.c_str(), &sfs) == 0) {
    const unsigned long nType = (unsigned long)sfs.f_type;
    bFine = nType == 0xEF53ul /* ext4 */ || nType == 0x58465342ul /* XFS */ || nType == 0x9123683Eul /* Btrfs */ ||
            nType == 0x01021994ul /* tmpfs */;
  }
  g_fineTimes[dev] = bFine;
  return bFine;
}

// A change time before the coarse clock's current tick: any later change has a later time.
bool BeforeThisTick(const struct statx_timestamp &t) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
  return t.tv_sec < now.tv_sec || (t.tv_sec == now.tv_sec && (long)t.tv_nsec < now.tv_nsec);
}

std::shared_ptr<const std::vector<std::string>> ListNow(const std::string &strDir) {
  auto entries = std::make_shared<std::vector<std::string>>();
  if (DIR *pDir = opendir(strDir.c_str())) {
    while (struct dirent *pEnt = readdir(pDir))
      if (strcmp(pEnt->d_name, ".") != 0 && strcmp(pEnt->d_name, "..") != 0) entries->push_back(pEnt->d_name);
    closedir(pDir);
  }
  return entries;
}

}  // namespace

std::shared_ptr<const std::vector<std::string>> FolderEntries(const std::string &strDir) {
  struct statx stx;
  if (statx(AT_FDCWD, strDir.c_str(), 0, STATX_TYPE | STATX_INO | STATX_CTIME, &stx) != 0 ||
      !S_ISDIR(stx.stx_mode) || !(stx.stx_mask & STATX_CTIME))
    return ListNow(strDir);
  Listing now;
  now.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  now.ino = stx.stx_ino;
  now.changed = stx.stx_ctime;
  bool bKeep;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_listings.find(strDir);
    if (it != g_listings.end()) {
      const Listing &known = it->second;
      if (known.dev == now.dev && known.ino == now.ino && SameTime(known.changed, now.changed)) return known.entries;
      g_listings.erase(it);
    }
    bKeep = FineTimes(now.dev, strDir) || BeforeThisTick(now.changed);
  }
  now.entries = ListNow(strDir);
  if (bKeep) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_listings.size() >= kMaxListings) g_listings.clear();
    g_listings[strDir] = now;
  }
  return now.entries;
}

void ForgetFolderEntries() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_listings.clear();
}

}  // namespace w32
