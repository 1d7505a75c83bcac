#include "kit/host/whole_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(WholeFile, ReadsToTheEndUpToTheLimit) {
    TempDir dir;
    struct Case {
        std::size_t size;
        std::size_t limit;
        bool ok;
    };
    const Case cases[] = {
        {0, 100, true},           {100, 100, true},
        {101, 100, false},        {200000, 200000, true},
        {200001, 200000, false},  {70000, 1 << 20, true},
        {1 << 20, 1 << 20, true}, {(1 << 20) + 1, 1 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        std::string contents(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i) contents[i] = static_cast<char>(i * 7 + i / 251);
        write_text_file("file", contents);
        std::FILE* f = std::fopen("file", "rb");
        ASSERT_NE(f, nullptr);
        const WholeFile whole = read_whole_file(f, c.limit);
        std::fclose(f);
        EXPECT_EQ(whole.bytes != nullptr, c.ok);
        if (whole.bytes != nullptr) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.bytes), whole.size), contents);
        }
        std::free(whole.bytes);
    }
}

TEST(WholeFile, ReadsAPipeAndFailsOnAReadError) {
    std::FILE* pipe = popen("head -c 100000 /dev/zero", "r");
    ASSERT_NE(pipe, nullptr);
    const WholeFile whole = read_whole_file(pipe, 1 << 20);
    pclose(pipe);
    ASSERT_NE(whole.bytes, nullptr);
    EXPECT_EQ(whole.size, 100000u);
    std::free(whole.bytes);

    // A directory opens as a stream on Linux, but reading it fails.
    std::FILE* directory = std::fopen("/", "r");
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(read_whole_file(directory, 100).bytes, nullptr);
    std::fclose(directory);
}

}  // namespace
