// The show with broken, missing and hostile DATA, end to end through three-capture: every run
// ends normally after the whole show, reports exactly the failures the messages name (numbered,
// in Error.log and on standard error, with the verdict) and crashes nowhere. The sanitizer build
// runs the same table.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/show_texts.h"
#include "support/temp_dir.h"

namespace {

std::string not_found(const char* name) {
    return std::string("FILE ERROR :  ") + name + "  not found ";
}
std::string bad_size(const char* name) {
    return std::string("FILE ERROR :  ") + name + "  unsupported size ";
}

// The lines report_error writes for these messages, numbered from 1.
std::string error_lines(const std::vector<std::string>& messages) {
    std::string text;
    for (std::size_t i = 0; i < messages.size(); ++i)
        text += "\nError " + std::to_string(i + 1) + " --> " + messages[i];
    return text;
}

const std::vector<std::string> kAllPicturesMissing = {
    not_found("DATA\\PIC\\LOGO.BMP"), not_found("DATA\\PIC\\disturb3.BMP"),
    not_found("DATA\\PIC\\drimsel.BMP"), not_found("DATA\\PIC\\testcard.BMP"),
    not_found("DATA\\PIC\\vurtek.BMP")};

// Writes four bytes little-endian at a byte position of a file, in the shell.
std::string patch32(const char* file, int at, const char* octal_bytes) {
    return std::string("printf '") + octal_bytes + "' | dd of=" + file +
           " bs=1 seek=" + std::to_string(at) + " conv=notrunc status=none";
}

TEST(HostileData, EveryRunEndsNormallyAndReportsWhatWentWrong) {
    // Noise files for the module cases, made once here and copied into each run's directory.
    TempDir noise_dir;
    std::mt19937 random(1999);
    std::string noise(8192, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    write_text_file("noise.xm", noise);
    write_text_file("signed_noise.xm", "Extended Module: " + noise);
    const std::string noise_path = noise_dir.path();

    const std::string copy_data = std::string("cp -r '") + THREE_DATA_DIR + "' DATA";
    struct Case {
        const char* what;
        std::string setup;  // run in the show's directory before it starts
        std::vector<std::string> errors;
        bool log_readable;
        const char* script = "";
        const char* passes = "801";  // as the frame-rate line counts them
    };
    const Case cases[] = {
        {"no DATA at all", "true", kAllPicturesMissing, true},
        {"DATA is a file", "touch DATA", kAllPicturesMissing, true},
        {"every picture missing", copy_data + " && rm DATA/PIC/*", kAllPicturesMissing, true},
        {"zero-length picture",
         copy_data + " && : >DATA/PIC/LOGO.BMP",
         {bad_size("DATA\\PIC\\LOGO.BMP")},
         true},
        {"picture cut inside its header",
         copy_data + " && head -c 20 DATA/PIC/disturb3.BMP >cut && mv cut DATA/PIC/disturb3.BMP",
         {bad_size("DATA\\PIC\\disturb3.BMP")},
         true},
        {"picture cut inside its pixels",
         copy_data + " && head -c 1000 DATA/PIC/drimsel.BMP >cut && mv cut DATA/PIC/drimsel.BMP",
         {},
         true},
        {"width 100000",
         copy_data + " && " + patch32("DATA/PIC/testcard.BMP", 18, "\\240\\206\\1\\0"),
         {bad_size("DATA\\PIC\\testcard.BMP")},
         true},
        {"negative height",
         copy_data + " && " + patch32("DATA/PIC/vurtek.BMP", 22, "\\020\\377\\377\\377"),
         {bad_size("DATA\\PIC\\vurtek.BMP")},
         true},
        {"8-bit picture without its palette",
         copy_data +
             " && head -c 54 DATA/PIC/LOGO.BMP >cut && tail -c +1079 DATA/PIC/LOGO.BMP >>cut"
             " && mv cut DATA/PIC/LOGO.BMP",
         {},
         true},
        {"directory named like a picture",
         copy_data + " && rm DATA/PIC/LOGO.BMP && mkdir DATA/PIC/LOGO.BMP",
         {not_found("DATA\\PIC\\LOGO.BMP")},
         true},
        {"module of random bytes",
         copy_data + " && cp '" + noise_path + "/noise.xm' DATA/three.xm",
         {},
         true},
        {"module of random bytes behind the signature",
         copy_data + " && cp '" + noise_path + "/signed_noise.xm' DATA/three.xm",
         {},
         true},
        {"module missing", copy_data + " && rm DATA/three.xm", {}, true},
        {"pipe named like the module",
         copy_data + " && rm DATA/three.xm && mkfifo DATA/three.xm",
         {},
         true},
        {"DATA\\SCREEN missing", copy_data + " && rm -r DATA/SCREEN", {}, true},
        {"no DATA, Escape after 50 frames", "true", kAllPicturesMissing, true, "50 press esc\n",
         "51"},
        {"no DATA, both depths", "true", kAllPicturesMissing, true,
         "10 press c\n11 release c\n700 press c\n703 release c\n"},
        {"Error.log cannot be created", copy_data + " && mkdir Error.log", {}, false},
        {"Error.log cannot be created and a picture is missing",
         copy_data + " && mkdir Error.log && rm DATA/PIC/vurtek.BMP",
         {not_found("DATA\\PIC\\vurtek.BMP")},
         false},
    };

    const CaptureRun clean = run_capture("", false, copy_data);
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(clean.out, greeting_block());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaptureRun run = run_capture(c.script, false, c.setup);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, clean.out) << "the greeting block";
        // As far as the keys let it: 801 passes is the whole show, transitions and pause too.
        EXPECT_NE(run.err.find(std::string(" Frames pro second ( ") + c.passes + " Frames )  "),
                  std::string::npos)
            << run.err;
        const std::string lines = error_lines(c.errors);
        const std::string verdict = c.errors.empty() ? kCleanVerdict : kErrorVerdict;
        EXPECT_EQ(run.err.substr(0, run.err.find("\n Message -->")), lines + verdict);
        if (!c.log_readable)
            EXPECT_EQ(run.log, "");
        else if (c.errors.empty())
            EXPECT_EQ(run.log, kLogBanner + kCleanVerdict);
        else
            EXPECT_EQ(run.log, kLogBanner + lines) << "no verdict in the file";
    }
}

}  // namespace
