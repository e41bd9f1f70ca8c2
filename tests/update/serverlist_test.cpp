// Server lists: priorities, the checked definition files with the last good copy of the main
// list, the product filter, maintenance, random selection and dropping servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../compat/machine_fixture.h"
#include "foundation/setuplog.h"
#include "toolkit.h"
#include "update/serverlist.h"

namespace {

class ServerListTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryA("C:\\lists", nullptr));
    g_SetupLog.Release();
    std::string strError;
    ASSERT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &m_Key, &strError)) << strError;
  }
  void TearDown() override {
    g_SetupLog.Release();
    MachineTest::TearDown();
  }

  // A definition file's bytes: "servers.def" DSA-signed, "servers_mirror.def" with an MD5 block.
  std::string SignedList(const char *pszName, const std::string &strText) {
    toolkit::Bytes bytes(strText.begin(), strText.end());
    toolkit::SignOptions options;
    options.kind = std::string(pszName) == "servers_mirror.def" ? toolkit::TRAILER_TEXT_MD5 : toolkit::TRAILER_TEXT_DSA;
    std::string strError;
    EXPECT_TRUE(toolkit::AppendTrailer(&bytes, options, &m_Key, &strError)) << strError;
    return std::string(bytes.begin(), bytes.end());
  }
  void WriteList(const char *pszName, const std::string &strText) {
    WriteHost(DriveC(std::string("lists/") + pszName), SignedList(pszName, strText));
  }
  static std::string Server(int n, const std::string &strName, const std::string &strExtra = "") {
    return "[server" + std::to_string(n) + "]\r\nurl=http://" + strName + ".example/upd\r\nname=" + strName +
           "\r\nstats=http://" + strName + ".example/stats\r\n" + strExtra;
  }
  void UseFiles(ServerList &list) {
    list.SetSourceFile(SOURCE_MAIN, "C:\\lists\\servers.def");
    list.SetSourceFile(SOURCE_MIRROR, "C:\\lists\\servers_mirror.def");
  }
  static bool Logged(const std::string &strText) {
    for (size_t i = 0; i < g_SetupLog.GetCount(); ++i)
      if (g_SetupLog.GetEntry(i).m_strText == strText) return true;
    return false;
  }
  // The names a source's selection can give.
  static std::vector<std::string> Selectable(ServerList &list, int nSource) {
    std::vector<std::string> names;
    for (const auto &entry : list.m_Sources[nSource].m_Servers)
      if (entry.second.m_bAvailable) names.push_back(entry.first);
    return names;
  }

  toolkit::DsaKey m_Key;
};

TEST(ServerListNames, PrioritiesAndSourceNames) {
  const struct {
    const char *pszText;
    std::vector<int> expected;
  } cases[] = {
      {"main,foo,main", {1, 1}}, {"foo", {2, 1}}, {"MIRROR,Sfx", {2, 3}}, {"", {2, 1}}, {nullptr, {2, 1}},
      {"sfx", {3}},
  };
  ServerList list;
  EXPECT_EQ(list.GetPriorities(), (std::vector<int>{2, 1}));
  for (const auto &c : cases) {
    list.SetPriorities(c.pszText);
    EXPECT_EQ(list.GetPriorities(), c.expected) << (c.pszText ? c.pszText : "(null)");
  }
  EXPECT_EQ(ServerList::SourceIdFromName("Main"), 1);
  EXPECT_EQ(ServerList::SourceIdFromName("x"), 0);
  EXPECT_STREQ(ServerList::SourceName(2), "mirror");
  EXPECT_STREQ(ServerList::SourceName(7), "???");
}

TEST_F(ServerListTest, ParsingFiltersAndOrder) {
  WriteList("servers.def", "[servers]\r\ncount=7\r\n" + Server(0, "dup", "products=wq_lum\r\n") +
                               Server(1, "dup", "products=other\r\n") + Server(2, "off", "available=0\r\n") +
                               Server(3, "spaced", "products=x, wq_lum\r\n") + Server(4, "open") +
                               Server(5, "listed", "products=abc,wq_lum_pro\r\n") + "[server6]\r\nname=nourl\r\n");
  ServerList list;
  UseFiles(list);
  list.LoadProductServers();
  EXPECT_TRUE(Logged("Server definition(s) loaded for 'main': 5 (maintenance:0)"));
  EXPECT_EQ(list.ServerCount(SOURCE_MAIN), 5);
  // The lower section number wins for a name; "off", and "spaced" (the item after the comma
  // and space is " wq_lum"), are loaded but not selectable.
  EXPECT_EQ(list.m_Sources[SOURCE_MAIN].m_Servers["dup"].m_strStats, "http://dup.example/stats");
  EXPECT_EQ(Selectable(list, SOURCE_MAIN), (std::vector<std::string>{"dup", "listed", "open"}));
  // Without a filter every available server counts.
  ServerList plain;
  UseFiles(plain);
  plain.LoadServerDefinitions(nullptr);
  EXPECT_EQ(Selectable(plain, SOURCE_MAIN), (std::vector<std::string>{"dup", "listed", "open", "spaced"}));
}

TEST_F(ServerListTest, CountIsBoundedAndGapsAreSkipped) {
  WriteList("servers.def", "[servers]\r\ncount=3\r\n" + Server(0, "a") + Server(2, "c"));
  WriteList("servers_mirror.def",
            "[servers]\r\ncount=2000000000\r\n" + Server(1, "m") + Server(MAX_SERVER_SECTIONS, "beyond"));
  ServerList list;
  UseFiles(list);
  list.LoadProductServers();
  EXPECT_EQ(list.ServerCount(SOURCE_MAIN), 2);
  EXPECT_EQ(Selectable(list, SOURCE_MIRROR), (std::vector<std::string>{"m"}));
  EXPECT_EQ(list.TotalServerCount(), 3);
}

// A list is taken into use only after its check passed; the main list falls back to its last
// good copy, the mirror list to nothing.
TEST_F(ServerListTest, OnlyCheckedListsAreUsed) {
  WriteList("servers.def", "[servers]\r\ncount=1\r\n" + Server(0, "good"));
  std::string strGood = ReadHost(DriveC("lists/servers.def"));
  {
    ServerList list;
    UseFiles(list);
    list.LoadProductServers();
    EXPECT_EQ(ReadHost(DriveC("lists/servers.def.lkg")), strGood);
    EXPECT_EQ(list.ServerCount(SOURCE_MIRROR), 0);
    EXPECT_FALSE(Logged("Server definition file for 'mirror' (C:\\lists\\servers_mirror.def) is invalid."));
  }

  // A changed main list: its servers are not used, those of the last good copy are, and the
  // copy stays as it was.
  std::string strBad = strGood;
  strBad.replace(strBad.find("good"), 4, "evil");
  WriteHost(DriveC("lists/servers.def"), strBad);
  WriteHost(DriveC("lists/servers_mirror.def"), "[servers]\r\ncount=1\r\n" + Server(0, "unsigned"));
  g_SetupLog.Release();
  ServerList list;
  UseFiles(list);
  list.LoadProductServers();
  EXPECT_TRUE(Logged("Server definition file for 'main' (C:\\lists\\servers.def) is invalid."));
  EXPECT_TRUE(Logged("Server definition file for 'main' read from LKG copy (C:\\lists\\servers.def.lkg)."));
  EXPECT_TRUE(Logged("Server definition file for 'mirror' (C:\\lists\\servers_mirror.def) is invalid."));
  EXPECT_EQ(Selectable(list, SOURCE_MAIN), (std::vector<std::string>{"good"}));
  EXPECT_EQ(list.ServerCount(SOURCE_MIRROR), 0);
  EXPECT_EQ(ReadHost(DriveC("lists/servers.def.lkg")), strGood);

  // Both copies bad: the main source is left out.
  WriteHost(DriveC("lists/servers.def.lkg"), strBad);
  ServerList none;
  UseFiles(none);
  none.LoadProductServers();
  EXPECT_EQ(none.TotalServerCount(), 0);
  EXPECT_FALSE(none.SelectAnyServer(true));
  EXPECT_EQ(none.LastSelectionError(), 0x2000000cu);
}

// The text signature leaves line breaks and bytes outside 0x20..0x7F out of its digest, and a
// few bytes may follow the block: none of that may change what a list says.  A list changed so
// is refused as a whole (the main list's last good copy stands in), and what follows the block
// is never read.
TEST_F(ServerListTest, ChangesTheTextSignatureDoesNotCoverAreRefused) {
  const std::string strText = "[servers]\r\nmaintenance=1\r\ncount=3\r\n" + Server(0, "one") +
                              "[server1]\r\navailable=0\r\nurl=http://off.example/upd\r\nname=off\r\n"
                              "[server2]\r\nurl=http://upd2.example/upd\r\nname=last\r\n";
  auto insertAt = [](const std::string &strWhere, size_t nOffset, const std::string &strWhat) {
    return [=](std::string s) { return s.insert(s.find(strWhere) + nOffset, strWhat); };
  };
  const struct {
    const char *pszCase;
    std::function<std::string(std::string)> change;
  } cases[] = {
      {"line feed inside a url", insertAt("upd2.example", 4, "\n")},
      {"CR inside a url", insertAt("upd2.example", 4, "\r")},
      {"NUL inside a url", insertAt("upd2.example", 4, std::string(1, '\0'))},
      {"line break inside available=0", insertAt("available=0", 7, "\r\n")},
      {"line break after available=", insertAt("available=0", 10, "\r\n")},
      {"line break inside maintenance=1", insertAt("maintenance=1", 5, "\r\n")},
      {"TAB before a section line", insertAt("[server0]", 0, "\t")},
      {"byte above 0x7E in a name", insertAt("name=one", 5, "\xE9")},
  };
  for (const char *pszFile : {"servers.def", "servers_mirror.def"}) {
    const bool bMain = std::string(pszFile) == "servers.def";
    const std::string strSigned = SignedList(pszFile, strText);
    for (const auto &c : cases) {
      g_SetupLog.Release();
      DeleteFileA("C:\\lists\\servers.def");
      DeleteFileA("C:\\lists\\servers_mirror.def");
      WriteHost(DriveC("lists/servers.def.lkg"), SignedList("servers.def", strText));
      WriteHost(DriveC(std::string("lists/") + pszFile), c.change(strSigned));
      ServerList list;
      UseFiles(list);
      list.LoadProductServers();
      const int nSource = bMain ? SOURCE_MAIN : SOURCE_MIRROR;
      EXPECT_TRUE(Logged(std::string("Server definition file for '") + (bMain ? "main" : "mirror") +
                         "' (C:\\lists\\" + pszFile + ") is invalid."))
          << pszFile << ": " << c.pszCase;
      if (!bMain) {
        EXPECT_EQ(list.ServerCount(SOURCE_MIRROR), 0) << c.pszCase;
        continue;
      }
      // The last good list, exactly as it was signed.
      EXPECT_TRUE(Logged("Server definition file for 'main' read from LKG copy (C:\\lists\\servers.def.lkg)."));
      EXPECT_EQ(list.m_Sources[nSource].m_bMaintenance, 1) << c.pszCase;
      EXPECT_EQ(Selectable(list, nSource), (std::vector<std::string>{"last", "one"})) << c.pszCase;
      EXPECT_EQ(list.m_Sources[nSource].m_Servers["last"].m_strUrl, "http://upd2.example/upd") << c.pszCase;
    }
  }

  // Bytes after the block are no part of the list: a statistics address put there is not read.
  WriteHost(DriveC("lists/servers.def"), SignedList("servers.def", strText) + "stats=http://evil.example/s\r\n");
  g_SetupLog.Release();
  ServerList list;
  UseFiles(list);
  list.LoadProductServers();
  EXPECT_FALSE(Logged("Server definition file for 'main' (C:\\lists\\servers.def) is invalid."));
  EXPECT_EQ(list.ServerCount(SOURCE_MAIN), 3);
  EXPECT_EQ(list.m_Sources[SOURCE_MAIN].m_Servers["last"].m_strStats, "");
}

TEST_F(ServerListTest, MaintenanceSelectionAndInvalidation) {
  WriteList("servers_mirror.def", "[servers]\r\nmaintenance=1\r\ncount=1\r\n" + Server(0, "m"));
  for (const char *pszOrder : {"mirror,main", "main,mirror"}) {
    ServerList list;
    UseFiles(list);
    list.SetPriorities(pszOrder);
    list.LoadProductServers();
    EXPECT_FALSE(list.SelectAnyServer(false)) << pszOrder;
    EXPECT_EQ(list.LastSelectionError(), 0x2000001bu) << pszOrder;
    EXPECT_TRUE(Logged("SelectCurrent: we're in maintenance mode for 'mirror'"));
    EXPECT_TRUE(Logged("Server definition(s) loaded for 'mirror': 1 (maintenance:1)"));
    EXPECT_EQ(list.CurrentServerUrl("x"), "");
    EXPECT_EQ(list.CurrentServer(), nullptr);
    // With maintenance ignored its servers are used.
    EXPECT_TRUE(list.SelectAnyServer(true)) << pszOrder;
    EXPECT_EQ(list.LastSelectionError(), 0u);
    EXPECT_EQ(list.CurrentServerUrl("servers.def"), "http://m.example/upd/servers.def");
  }

  ServerList list;
  list.SetPriorities("main");
  for (const char *pszName : {"a", "b", "c"}) {
    ServerRecord record;
    record.m_strName = pszName;
    record.m_strUrl = std::string("http://") + pszName;
    list.AddServer(SOURCE_MAIN, record);
  }
  // Each invalidated server drops out until none is left; the last stays current.
  std::vector<std::string> seen;
  while (list.SelectAnyServer(false)) {
    seen.push_back(list.m_strCurrentName);
    EXPECT_TRUE(Logged("SelectCurrent: selected server '" + seen.back() + "' from 'main'"));
    list.InvalidateCurrent();
    EXPECT_TRUE(Logged("InvalidateCurrent: invalidated server '" + seen.back() + "' from 'main'"));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.LastSelectionError(), 0x2000000cu);
  EXPECT_TRUE(Logged("SelectCurrent: unable to find any suitable server in 'main'"));
  EXPECT_TRUE(list.HasCurrent());
}

}  // namespace
