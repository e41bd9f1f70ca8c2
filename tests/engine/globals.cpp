// The program's global objects that the code under test refers to.  They are built before any
// test runs, on a scratch machine of their own, so that no test touches a user's default machine.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <w32layer.h>

#include "engine_fixture.h"
#include "foundation/context.h"
#include "foundation/rebootops.h"
#include "foundation/setuplog.h"
#include "update/downloadmanager.h"
#include "update/packagemanager.h"
#include "update/partrecord.h"
#include "wizard/pagestate.h"
#include "wizard/progress.h"

namespace {

struct ScratchMachine {
  ScratchMachine() {
    const char *pszBase = getenv("TOVAK_TEST_TMP");
    std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/tsengine-XXXXXX";
    if (mkdtemp(&strTemplate[0])) m_strRoot = strTemplate;
    m_strMachine = m_strRoot + "/machine";
    setenv("W32_MACHINE", m_strMachine.c_str(), 1);
    W32ReloadMachine();
  }
  ~ScratchMachine() {
    std::error_code ec;
    if (!m_strRoot.empty()) std::filesystem::remove_all(m_strRoot, ec);
  }
  std::string m_strRoot, m_strMachine;
};

ScratchMachine s_scratch;

}  // namespace

const char *ScratchMachineFolder() { return s_scratch.m_strMachine.c_str(); }

// The wizard pages' state.
std::string g_strDestination;
BitSet g_ConfigTypical(COMPONENT_COUNT), g_ConfigMinimal(COMPONENT_COUNT), g_ConfigCustom(COMPONENT_COUNT);
BitSet g_ConfigParts(PART_COUNT);
IconListItem g_ConfigItems[4];
BitSet g_ChangeInstalled(COMPONENT_COUNT), g_ChangeSelected(COMPONENT_COUNT);
BitSet g_ChangeParts(PART_COUNT);
IconListItem g_ChangeItems[4];
RebootRenameList g_RebootRenames;
RebootDeleteList g_RebootDeletes;
SGW32P g_Setup;
DownloadManager g_DownloadManager(prgCallback);
SetupLog g_SetupLog;
PackageManagerPro g_PackageManager;
PartRecord g_PartProgram(PART_PROGRAM, 2, 26);
PartRecord g_PartRzb(PART_RZB, 28, 2);
PartRecord g_PartNews(PART_NEWS, 30, 2);
PartRecord g_PartSetup(PART_SETUP, 0, 2);

namespace {

// The run's download and package state, as the program plugs it in at start.
const bool s_bUpdateStatePlugged = (PlugInProgramUpdateState(), true);

}  // namespace
