/*
 * Checks that the platform library links and reports ABI version 1.
 */
#include <gtest/gtest.h>

extern "C" int vkplatform_abi_version();

TEST(PlatformSmoke, LibraryLinks) { EXPECT_EQ(vkplatform_abi_version(), 1); }
