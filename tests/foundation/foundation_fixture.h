// A fresh simulated machine per test, made from a chosen profile (code page, time zone).
#ifndef TESTS_FOUNDATION_FIXTURE_H
#define TESTS_FOUNDATION_FIXTURE_H

#include <gtest/gtest.h>
#include <w32layer.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine_control.h"

class FoundationTest : public ::testing::Test {
protected:
  // Profile of the machine; tests change it before calling MakeMachine.
  static W32Profile DefaultProfile(const char *pszName = "XP") {
    W32Profile profile;
    EXPECT_TRUE(W32FindNamedProfile(pszName, &profile));
    return profile;
  }

  void SetUp() override { MakeMachine(DefaultProfile()); }

  void MakeMachine(const W32Profile &profile) {
    RemoveMachine();
    char szTemplate[] = "/tmp/tsfound-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_strRoot = szTemplate;
    m_strMachine = m_strRoot + "/machine";
    ASSERT_TRUE(W32CreateMachine(m_strMachine.c_str(), &profile));
    setenv("W32_MACHINE", m_strMachine.c_str(), 1);
    W32ReloadMachine();
  }

  void TearDown() override {
    RemoveMachine();
    unsetenv("W32_MACHINE");
    W32ReloadMachine();
  }

  // Host path inside drive C: of the machine.
  std::string DriveC(const std::string &strRel = "") const { return MachineDriveC(m_strMachine) + strRel; }

  static std::string ReadHost(const std::string &strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

private:
  void RemoveMachine() {
    if (m_strRoot.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_strRoot, ec);
    m_strRoot.clear();
  }

protected:
  std::string m_strRoot;
  std::string m_strMachine;
};

// A machine whose ANSI code page is 932 (Japanese, double-byte).
class JapaneseMachineTest : public FoundationTest {
protected:
  void SetUp() override {
    NEEDS_MACHINE_CONTROL("a machine with the Japanese code page 932");
    W32Profile profile = DefaultProfile();
    profile.nAnsiCodePage = 932;
    profile.nOemCodePage = 932;
    profile.wUserLanguage = 1041;
    profile.wSystemLanguage = 1041;
    MakeMachine(profile);
  }
};

#endif
