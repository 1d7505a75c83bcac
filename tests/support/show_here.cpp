#include "support/show_here.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/demo.h"
#include "hosts/capture/capture.h"
#include "hosts/capture/rerun.h"
#include "kit/keys/key_script.h"
#include "support/frame_hash.h"
#include "support/temp_dir.h"

namespace {

// A show has at most 1201 presents; the margin only guards against a miscount.
constexpr std::size_t kRecordRoom = 4096;

ShowHere* recording = nullptr;
void (*present_hook)() = nullptr;

void record(const uint8_t* rgb, int32_t width, int32_t height) {
    if (present_hook != nullptr) present_hook();
    if (recording->presents.size() >= kRecordRoom) return;
    recording->presents.push_back(current_present_record(rgb, width, height));
}

}  // namespace

ShowHere run_show_here(const std::string& script, void (*on_present)()) {
    ShowHere run{false, {}, {}, {}, {}};
    std::vector<KeyEvent> events(script.size() / 2 + 1);
    uint32_t count = 0;
    char error[160];
    if (!parse_key_script(script.data(), script.size(), events.data(),
                          static_cast<uint32_t>(events.size()), &count, error, sizeof error))
        return run;
    TempDir dir;
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA");
    run.presents.reserve(kRecordRoom);
    recording = &run;
    present_hook = on_present;

    capture_reset_show();
    capture_settings = CaptureSettings{events.data(), count, record, 60, 1};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = demo_main();
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    capture_settings = CaptureSettings{nullptr, 0, nullptr, 60, 1};
    capture_reset_show();

    recording = nullptr;
    present_hook = nullptr;
    run.ok = status == 0;
    run.log = read_text_file("Error.log");
    return run;
}
