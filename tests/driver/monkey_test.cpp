// The monkey: long seeded random key scripts through the whole show, thousands of presses and
// releases of the show's keys, of other make codes and of keys sent after the 0xE0 prefix, C in
// bursts and Escape tapped where it is lost. Each script runs twice in fresh processes: both must
// end normally, present as many frames as the Escape allows and present the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/show_here.h"
#include "support/show_run.h"
#include "support/show_texts.h"

namespace {

struct Monkey {
    uint32_t seed;
    // Presented frames before the Escape that ends the show; -1 for none (the whole show runs).
    int32_t escape_after;
    std::size_t presents;  // expected
};

struct Line {
    uint32_t frame;
    std::string text;
};

std::string make_script(const Monkey& m) {
    std::mt19937 random(m.seed);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    std::vector<Line> lines;
    auto add = [&](uint32_t frame, const char* action, const std::string& key) {
        lines.push_back({frame, std::to_string(frame) + " " + action + " " + key});
    };
    auto hex = [](uint32_t code) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", code);
        return std::string(text);
    };
    const char* const show_keys[] = {"1", "m", "n", "s", "p", "v", "r", "c"};

    // Taps and holds: each press is released 0 to 30 frames later.
    for (int i = 0; i < 1500; ++i) {
        const uint32_t frame = below(1201);
        std::string key;
        switch (below(4)) {
            case 0:
            case 1:
                key = show_keys[below(8)];
                break;
            case 2:
                key = hex(2 + below(0x7E));  // any make code but Escape's
                break;
            default:
                key = "e0:" + hex(1 + below(0x7F));
                break;
        }
        add(frame, "press", key);
        add(frame + below(31), "release", key);
    }
    // C in bursts: pressed and released in consecutive frames, or held a few frames.
    for (int burst = 0; burst < 12; ++burst) {
        uint32_t frame = below(1201);
        for (int k = 0, n = 3 + static_cast<int>(below(12)); k < n; ++k) {
            add(frame, "press", "c");
            frame += below(4);
            add(frame, "release", "c");
            frame += 1 + below(2);
        }
    }
    // Escape taps that never count: released in the frame they were pressed in, or inside the
    // opening transition, where nothing tests the key.
    for (int i = 0; i < 40; ++i) {
        const uint32_t frame = below(1201);
        add(frame, "press", "esc");
        add(frame, "release", "esc");
    }
    for (int i = 0; i < 5; ++i) {
        const uint32_t frame = 401 + below(150);
        add(frame, "press", "esc");
        add(frame + 1 + below(40), "release", "esc");
    }
    if (m.escape_after >= 0) {
        // A release byte first: a release of 0x60 sends 0xE0, which would make the Escape
        // another key.
        add(static_cast<uint32_t>(m.escape_after), "release", "0x7F");
        add(static_cast<uint32_t>(m.escape_after), "press", "esc");
    }

    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.frame < b.frame; });
    std::string script;
    for (const Line& line : lines) script += line.text + "\n";
    // A held Escape must stay held: drop the taps' releases after the ending press.
    if (m.escape_after >= 0) {
        std::string kept;
        bool ending_seen = false;
        const std::string ending = std::to_string(m.escape_after) + " press esc";
        std::size_t at = 0;
        while (at < script.size()) {
            const std::size_t end = script.find('\n', at);
            const std::string line = script.substr(at, end - at);
            const bool escape_release = line.size() > 12 && line.ends_with(" release esc");
            if (!(ending_seen && escape_release)) kept += line + "\n";
            if (line == ending) ending_seen = true;
            at = end + 1;
        }
        script = kept;
    }
    return script;
}

class MonkeyTest : public testing::TestWithParam<Monkey> {};

TEST_P(MonkeyTest, ShowSurvivesAndRepeatsItself) {
    const Monkey& m = GetParam();
    const std::string script = make_script(m);
    const ShowRun first = run_show(script);
    const ShowRun second = run_show(script);
    ASSERT_TRUE(first.ok) << "seed " << m.seed;
    ASSERT_TRUE(second.ok) << "seed " << m.seed;
    ASSERT_EQ(first.presents.size(), m.presents);
    ASSERT_EQ(second.presents.size(), m.presents);
    for (std::size_t i = 0; i < m.presents; ++i)
        ASSERT_TRUE(same_present(first.presents[i], second.presents[i]))
            << "seed " << m.seed << ": runs part at present " << i;
    EXPECT_EQ(first.log, second.log);
    EXPECT_TRUE(first.log.ends_with(kCleanVerdict)) << first.log;
    // The keys did reach the show: both depths were seen.
    const auto depth16 =
        std::count_if(first.presents.begin(), first.presents.end(),
                      [](const PresentRecord& r) { return r.bits_per_pixel == 16; });
    EXPECT_GT(depth16, 0);
    EXPECT_LT(static_cast<std::size_t>(depth16), m.presents);
}

// Escape after F presents ends the show with the pass after it: F + 1 presents (outside the
// transitions), or all 1201 when no Escape counts.
INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest,
                         testing::Values(Monkey{1999, -1, 1201}, Monkey{4711, 333, 334},
                                         Monkey{271828, 777, 778}, Monkey{31415, -1, 1201}),
                         [](const testing::TestParamInfo<Monkey>& info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

}  // namespace
