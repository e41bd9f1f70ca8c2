// The operations of a run, dispatched down the class chain SetupProcessPro ->
// SetupProcessWin32Tovak -> SetupProcessWin32 -> SetupProcess: each class handles the
// operations it knows and passes the rest to its base.
//
// SetupProcess knows the operations and the order of the steps of an installation and an
// uninstallation; SetupProcessWin32 adds the single-instance lock and the Windows-wide steps
// with empty or generic bodies; the product's two classes fill in the product's steps.  The
// virtual operations are declared in their slot order.  Every step argument is 0 unless a
// caller says otherwise.
#ifndef TOVAKSETUP_ENGINE_SETUPPROCESS_H
#define TOVAKSETUP_ENGINE_SETUPPROCESS_H

#include <windows.h>

class SetupProcess {
public:
  SetupProcess() = default;
  virtual ~SetupProcess();
  SetupProcess(const SetupProcess &) = delete;
  SetupProcess &operator=(const SetupProcess &) = delete;

  // The wizard pages before an installation, from nFirstPage on (0: the first).
  virtual DWORD AskInstall(int nFirstPage) = 0;
  virtual DWORD AskUninstall(int nStep) = 0;
  virtual DWORD DoInstall(int nStep) = 0;
  virtual DWORD DoUninstall(int nStep) = 0;
  virtual DWORD AfterInstall(int nStep) = 0;
  virtual DWORD AfterUninstall(int nStep) = 0;
  virtual DWORD FinishInstall(int nStep) = 0;
  virtual DWORD FinishUninstall(int nStep) = 0;
  virtual DWORD CleanupInstall(int nStep) = 0;
  virtual DWORD CleanupUninstall(int nStep) = 0;
  virtual DWORD InstallPackages() = 0;
  virtual DWORD RegisterComponents() = 0;
  // The install template: ask, install, after-install; finish and clean up in every case.
  virtual DWORD Install();
  // The uninstall template, the same for an uninstallation.
  virtual DWORD Uninstall();
  // Runs one operation (InstOp); the result code of the run.
  virtual DWORD Do(int nOperation);
  // 0 after taking the lock, RES_ALREADY_RUNNING while another run holds it, or the Windows
  // error that kept the lock from being made.
  virtual DWORD LockInstance() = 0;
  virtual DWORD UnlockInstance() = 0;
  // 0 to go on, else the result that ends the run.
  virtual DWORD PreInstallTest() = 0;

  // The update operations over the update machinery.
  // Loads the product information (and with bDownload fetches it first); with bSetParts the
  // parts to install follow from it.
  DWORD LoadInfo(bool bDownload, bool bSetParts);
  // LoadInfo from the update servers, going on to the next server after a server error.
  DWORD LoadInfoWithFailover();
  // The check for updates; sets m_bSomethingDone when an update exists.
  DWORD CheckUpdate();
  // Downloads the packages of the selection, updating the setup program itself first when it
  // must (RES_NEW_SETUP then).
  DWORD UpdateGetPackages();
};

class SetupProcessWin32 : public SetupProcess {
public:
  ~SetupProcessWin32() override;

  DWORD AskInstall(int nFirstPage) override;
  DWORD AskUninstall(int nStep) override;
  DWORD DoInstall(int nStep) override;
  DWORD DoUninstall(int nStep) override;
  DWORD AfterInstall(int nStep) override;
  DWORD AfterUninstall(int nStep) override;
  DWORD FinishInstall(int nStep) override;
  DWORD FinishUninstall(int nStep) override;
  DWORD CleanupInstall(int nStep) override;
  DWORD CleanupUninstall(int nStep) override;
  DWORD Do(int nOperation) override;
  DWORD LockInstance() override;
  DWORD UnlockInstance() override;

  // The Windows-wide steps of the installation and uninstallation sequences.
  virtual DWORD ApplyAdminIni();
  virtual DWORD WriteProductIni();
  virtual DWORD RemoveProductIni();
  virtual DWORD RegisterFileTypes();
  virtual DWORD UnregisterProduct();
  virtual DWORD WriteProductLabels();
  virtual DWORD InstallServices();
  virtual DWORD UninstallServices();
  virtual DWORD ReinstallServices();
  virtual DWORD RegisterFiles();
  virtual DWORD UnregisterFiles();
  virtual DWORD WriteUninstallEntry();

  // Closes the progress window and shows the finish page with its own texts.  Returns 0.
  DWORD ShowFinishPage();

  HANDLE m_hLock = nullptr;       // the single-instance mutex while it is held
};

class SetupProcessWin32Tovak : public SetupProcessWin32 {
public:
  SetupProcessWin32Tovak();
  ~SetupProcessWin32Tovak() override;

  DWORD AskInstall(int nFirstPage) override;
  DWORD DoInstall(int nStep) override;
  DWORD DoUninstall(int nStep) override;
  DWORD InstallPackages() override;
  DWORD RegisterComponents() override;
  DWORD Do(int nOperation) override;
  DWORD PreInstallTest() override;
  DWORD WriteProductIni() override;
  DWORD RegisterFileTypes() override;
  DWORD UnregisterProduct() override;
  DWORD WriteProductLabels() override;
  DWORD InstallServices() override;
  DWORD UninstallServices() override;
  DWORD ReinstallServices() override;

  virtual DWORD CreateShortcuts() = 0;
  virtual DWORD InstallComponentExtras() = 0;
  virtual DWORD UninstallComponentExtras(bool bAll) = 0;

  // The maintenance page of an installed product and its loop; false when the user chose no
  // operation.
  bool RunMaintenanceDialog();
  // True when the self-extracting source lacks a selected component.
  bool IsSfxIncomplete();
  // Shared libraries of earlier versions that the product no longer uses; nothing to do in this
  // version.  Returns 0.
  DWORD RemoveOldSharedDlls();
  // The product's configuration file brought up to date after a package installation.
  DWORD UpdateProductIni();

  bool m_bShowFinalError;         // cleared once a finish page or the final error was shown

private:
  // The finish page of an update step with its result and one of its texts (a string id, 0
  // for none).
  void ShowUpdateFinish(DWORD dwResult, UINT nSuccessId, UINT nErrorId);
};

class SetupProcessPro : public SetupProcessWin32Tovak {
public:
  ~SetupProcessPro() override;

  DWORD AskInstall(int nFirstPage) override;
  DWORD AfterInstall(int nStep) override;
  DWORD Do(int nOperation) override;
  DWORD PreInstallTest() override;
  DWORD CreateShortcuts() override;
  DWORD InstallComponentExtras() override;
  DWORD UninstallComponentExtras(bool bAll) override;

  // Before the operation of an installed product run without one: the maintenance page.
  // False means that no operation was chosen.
  bool Precheck();
};

// The program's one setup process (defined with the program's other global objects).
extern SetupProcessPro g_SetupProcess;

// True when a run of the operation that ends with the result saves its settings at its end.
bool SavesSettingsAtEnd(int nOperation, DWORD dwResult);

// Name of the single-instance mutex on the running system.
const char *GetInstanceMutexName();

#endif
