// The environment as the program reads it, and the settings folder every user of it shares.
#include "platform/win32/Environment.h"
#include "platform/win32/Errors.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(EnvironmentTest, ValuesSetEmptyAndUnset) {
    const kelotest::ScopedEnvironment set("KELO_ENV_TEST", "value");
    EXPECT_EQ(GetEnvironmentValue("KELO_ENV_TEST"), "value");
    EXPECT_EQ(GetEnvironmentValueOr("KELO_ENV_TEST", "other"), "value");

    ASSERT_TRUE(SetEnvironmentVariable("KELO_ENV_TEST", ""));
    EXPECT_EQ(GetEnvironmentValue("KELO_ENV_TEST"), "");
    EXPECT_EQ(GetEnvironmentValueOr("KELO_ENV_TEST", "other"), "other");

    ASSERT_TRUE(SetEnvironmentVariable("KELO_ENV_TEST", nullptr));
    EXPECT_FALSE(GetEnvironmentValue("KELO_ENV_TEST").has_value());
    EXPECT_EQ(GetEnvironmentValueOr("KELO_ENV_TEST", "other"), "other");
    EXPECT_FALSE(GetEnvironmentValue(nullptr).has_value());
    EXPECT_FALSE(GetEnvironmentValue("").has_value());
}

TEST(EnvironmentTest, BadNamesAreRefused) {
    for (const char* name : {static_cast<const char*>(nullptr), "", "A=B", "="}) {
        SetLastError(0);
        EXPECT_FALSE(SetEnvironmentVariable(name, "x")) << (name ? name : "null");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(EnvironmentTest, TheScopedValueGoesBackToWhatWasThere) {
    ASSERT_TRUE(SetEnvironmentVariable("KELO_ENV_TEST", nullptr));
    {
        const kelotest::ScopedEnvironment outer("KELO_ENV_TEST", "outer");
        {
            const kelotest::ScopedEnvironment inner("KELO_ENV_TEST", nullptr);
            EXPECT_FALSE(GetEnvironmentValue("KELO_ENV_TEST").has_value());
        }
        EXPECT_EQ(GetEnvironmentValue("KELO_ENV_TEST"), "outer");
    }
    EXPECT_FALSE(GetEnvironmentValue("KELO_ENV_TEST").has_value());
}

} // namespace
