// The holder of the run folder, a global of the program.
//
// For now it only carries its keep flag: making the run folder and removing the folders of
// earlier runs come with the run folder handling.
#ifndef TOVAKSETUP_FOUNDATION_TEMPSTORAGE_H
#define TOVAKSETUP_FOUNDATION_TEMPSTORAGE_H

class TempStorage {
public:
  TempStorage() = default;
  TempStorage(const TempStorage &) = delete;
  TempStorage &operator=(const TempStorage &) = delete;

  bool m_bKeep = false;  // set: the run folder stays after the run
};

// The program's run folder holder (defined with the program's other global objects).
extern TempStorage g_TempStorage;

#endif
