// The show run again in the same process, after capture_reset_show, must be the show a fresh
// process runs: the fuzz targets rely on that to run one show per input.
#include <gtest/gtest.h>

#include <string>

#include "support/show_here.h"
#include "support/show_run.h"

namespace {

// Toggles, the picture key, both depths, and at the very end (after the last present) a release
// of make code 0x60, whose byte is the 0xE0 prefix: a run that kept it would see its first key
// as another one.
const char* const kBusyShow =
    "5 press m\n6 release m\n20 press 1\n40 release 1\n50 press c\n51 release c\n"
    "90 press v\n91 release v\n120 press c\n121 release c\n130 press s\n131 release s\n"
    "700 press p\n701 release p\n1201 release 0x60\n";

// Ends early in 16 bits a pixel with C and M held, the landscape on and a dangling prefix.
const char* const kDirtyEnding = "0 press v\n3 press c\n4 press m\n31 press esc\n31 release 0x60\n";

void expect_same_show(const std::vector<PresentRecord>& got,
                      const std::vector<PresentRecord>& fresh, const char* what) {
    ASSERT_EQ(got.size(), fresh.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(same_present(got[i], fresh[i]))
            << what << ": first difference at present " << i;
}

TEST(InProcessRerun, EveryRunIsTheShowOfAFreshProcess) {
    const ShowRun fresh = run_show(kBusyShow);
    ASSERT_TRUE(fresh.ok);
    ASSERT_EQ(fresh.presents.size(), 1201u);
    const ShowRun fresh_dirty = run_show(kDirtyEnding);
    ASSERT_TRUE(fresh_dirty.ok);

    const ShowHere first = run_show_here(kBusyShow);
    ASSERT_TRUE(first.ok);
    expect_same_show(first.presents, fresh.presents, "first run");
    const ShowHere dirty = run_show_here(kDirtyEnding);
    ASSERT_TRUE(dirty.ok);
    expect_same_show(dirty.presents, fresh_dirty.presents, "run after a full show");
    ASSERT_EQ(dirty.presents.back().depth16_on, 1) << "the run ends in 16 bits a pixel";
    const ShowHere again = run_show_here(kBusyShow);
    ASSERT_TRUE(again.ok);
    expect_same_show(again.presents, fresh.presents, "run after the early ending");
    EXPECT_EQ(again.log, first.log);
    EXPECT_EQ(again.out, first.out);
}

}  // namespace
