// The operations of a run, dispatched down the class chain SetupProcessPro ->
// SetupProcessWin32Tovak -> SetupProcessWin32 -> SetupProcess: each class handles the
// operations it knows and passes the rest to its base.
//
// For now the chain knows no operation: every operation ends with RES_BAD_OPERATION.  The
// Windows layer holds the single-instance lock.
#ifndef TOVAKSETUP_ENGINE_SETUPPROCESS_H
#define TOVAKSETUP_ENGINE_SETUPPROCESS_H

#include <windows.h>

class SetupProcess {
public:
  SetupProcess() = default;
  virtual ~SetupProcess();
  SetupProcess(const SetupProcess &) = delete;
  SetupProcess &operator=(const SetupProcess &) = delete;

  virtual DWORD Do(int nOperation);
  // 0 after taking the lock, RES_ALREADY_RUNNING while another run holds it, or the Windows
  // error that kept the lock from being made.
  virtual DWORD LockInstance() = 0;
  virtual DWORD UnlockInstance() = 0;
  // 0 to go on, else the result that ends the run.
  virtual DWORD PreInstallTest() = 0;
};

class SetupProcessWin32 : public SetupProcess {
public:
  ~SetupProcessWin32() override;

  DWORD Do(int nOperation) override;
  DWORD LockInstance() override;
  DWORD UnlockInstance() override;

  HANDLE m_hLock = nullptr;       // the single-instance mutex while it is held
};

class SetupProcessWin32Tovak : public SetupProcessWin32 {
public:
  ~SetupProcessWin32Tovak() override;

  DWORD Do(int nOperation) override;
  DWORD PreInstallTest() override;

  bool m_bShowFinalError = true;  // cleared once a finish page or the final error was shown
};

class SetupProcessPro : public SetupProcessWin32Tovak {
public:
  ~SetupProcessPro() override;

  DWORD Do(int nOperation) override;
  DWORD PreInstallTest() override;
  // The maintenance page of an installed product; false when the user chose no operation.
  bool Precheck();
};

// The program's one setup process (defined with the program's other global objects).
extern SetupProcessPro g_SetupProcess;

// Name of the single-instance mutex on the running system.
const char *GetInstanceMutexName();

#endif
