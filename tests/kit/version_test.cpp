#include "three_version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, TextAndNumbersAgree) {
    EXPECT_EQ(std::string(THREE_VERSION), std::to_string(kThreeVersionMajor) + "." +
                                              std::to_string(kThreeVersionMinor) + "." +
                                              std::to_string(kThreeVersionPatch));
}
