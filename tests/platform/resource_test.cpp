/*
 * Tests string lookup through module states. The fixture registers a linked-in table and makes it
 * both the instance and the resource handle, and the guard member makes that state current. A
 * loaded module set as the resource handle answers the ids it has, and the instance's own table
 * answers the rest. LoadLibrary succeeds only for a module exposing a resource table, and a freed
 * module is no longer asked.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/resource.h"

namespace {

const StringResource kOwnStrings[] = {
    {1, "Davuvuvu 2V"},
    {2, "Only in the program"},
};
const ResourceTable kOwnTable = {kResourceTableVersion, "Own", kOwnStrings, {}, {}, {}};

class ResourceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_state.m_hCurrentInstanceHandle = RegisterResourceModule(&kOwnTable);
    m_state.m_hCurrentResourceHandle = m_state.m_hCurrentInstanceHandle;
  }

  AFX_MODULE_STATE m_state;
  // Declared after m_state, so the guard is built after it and destroyed before it, restoring the
  // previous state while m_state still exists.
  CModuleStateGuard m_guard{&m_state};
};

TEST_F(ResourceModuleTest, AnAbsentModuleOrALibraryWithoutATableIsNotLoaded) {
  EXPECT_EQ(LoadLibrary("NoSuchResourceModule"), nullptr);
  EXPECT_EQ(LoadLibrary("libm.so.6"), nullptr) << "a library, but no resource table";
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(AfxLoadString(1), "Davuvuvu 2V");
}

TEST_F(ResourceModuleTest, ALoadedModuleIsPreferredAndTheOwnTableFillsItsGaps) {
  // Found by name through the standard search order (the test's run path).
  HINSTANCE module = LoadLibrary("RivozaTestResources");
  ASSERT_NE(module, nullptr);
  AfxSetResourceHandle(module);
  EXPECT_EQ(AfxLoadString(1), "Panorama");
  EXPECT_EQ(AfxLoadString(7), "Only in the module");
  EXPECT_EQ(AfxLoadString(2), "Only in the program");
  EXPECT_EQ(AfxLoadString(99), "");

  // Five bytes hold four characters and the terminator, so "Panorama" comes back as "Pano" with a
  // count of 4.
  char buffer[5];
  EXPECT_EQ(LoadString(module, 1, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "Pano");
  // Id 2 is only in the program's table, so asking the module directly gives 0.
  EXPECT_EQ(LoadString(module, 2, buffer, sizeof buffer), 0);

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetResourceTable(module), nullptr);
  EXPECT_EQ(AfxLoadString(1), "Davuvuvu 2V") << "a freed module is no longer asked";
}

TEST_F(ResourceModuleTest, TheGuardSwitchesTheCurrentStateAndRestoresIt) {
  AFX_MODULE_STATE other;
  other.m_lpszCurrentAppName = "Other";
  {
    CModuleStateGuard guard(&other);
    EXPECT_EQ(AfxGetModuleState(), &other);
    // This test sets no handles on other, so id 1 finds nothing.
    EXPECT_EQ(AfxLoadString(1), "");
    EXPECT_EQ(AfxGetAppName(), "Other");
  }
  EXPECT_EQ(AfxGetModuleState(), &m_state);
  EXPECT_EQ(AfxGetAppName(), "Own");
  EXPECT_NE(AfxGetAppModuleState(), &m_state);
}

TEST_F(ResourceModuleTest, RegisteringATableTwiceGivesOneModule) {
  EXPECT_EQ(RegisterResourceModule(&kOwnTable), m_state.m_hCurrentInstanceHandle);
  EXPECT_FALSE(FreeLibrary(m_state.m_hCurrentInstanceHandle)) << "linked in, never unloaded";
  ResourceTable future = kOwnTable;
  future.version = kResourceTableVersion + 1;
  // A table with a newer version number is refused.
  EXPECT_EQ(RegisterResourceModule(&future), nullptr);
}

}  // namespace
