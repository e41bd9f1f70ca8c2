// The program's global objects that the update code under test refers to, built as the
// program builds them.  A scratch machine of their own is made first (in this file, so before
// them), so that building the context never touches a user's default machine.  The log,
// g_SetupLog, is defined by packagechoice_test.cpp.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <w32layer.h>

#include "foundation/context.h"
#include "foundation/rebootops.h"
#include "update/downloadmanager.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"

namespace {

struct GlobalsMachine {
  GlobalsMachine() {
    const char *pszBase = getenv("TOVAK_TEST_TMP");
    std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/tsupdate-globals-XXXXXX";
    if (mkdtemp(&strTemplate[0])) m_strRoot = strTemplate;
    setenv("W32_MACHINE", (m_strRoot + "/machine").c_str(), 1);
    W32ReloadMachine();
  }
  ~GlobalsMachine() {
    std::error_code ec;
    if (!m_strRoot.empty()) std::filesystem::remove_all(m_strRoot, ec);
  }
  std::string m_strRoot;
};

GlobalsMachine s_machine;

}  // namespace

RebootRenameList g_RebootRenames;
RebootDeleteList g_RebootDeletes;
SGW32P g_Setup;
DownloadManager g_DownloadManager(nullptr);
PackageManagerPro g_PackageManager;
PartRecord g_PartProgram(PART_PROGRAM);
PartRecord g_PartRzb(PART_RZB);
PartRecord g_PartNews(PART_NEWS);
PartRecord g_PartSetup(PART_SETUP);

namespace {

// The run's download and package state, as the program plugs it in at start.
const bool s_bUpdateStatePlugged = (PlugInProgramUpdateState(), true);

}  // namespace
