// three-null: the show on the null host, from the current directory's DATA, as fast as it draws,
// with nothing shown or heard; with --keys, the conformance check of a port (see --help).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "hosts/null/null_host.h"
#include "kit/keys/key_script_file.h"
#include "os/process_start.h"
#include "os/std_streams.h"

NullSettings null_settings = {nullptr, 0, nullptr};

namespace {

constexpr const char* kHelp =
    "Usage: three-null [--keys FILE]\n"
    "Runs the show on the null host, from the current directory's DATA, as fast as it draws.\n"
    "\n"
    "  --keys FILE  run it with the key script FILE (as three-capture --keys reads it) and write\n"
    "               one line a present to standard output, \"<frame> <hash>\": the frame's number\n"
    "               as key scripts count it (frame F is the picture after F presents) and the\n"
    "               64-bit FNV-1a hash of its RGB24 bytes in 16 hex digits. The lines equal the\n"
    "               hashes of three-capture --raw's frames for the same script. The show's own\n"
    "               standard output (the greeting block) goes to standard error then, as with\n"
    "               three-capture --raw -, so that standard output holds the lines alone.\n"
    "  --help       this text\n";

// A message on standard error, and the exit status: 2 for a bad command line or key script, 1
// when the lines cannot be written.
int fail(const std::string& message, int status) {
    std::fprintf(stderr, "three-null: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    process_start(&argc, &argv);
    const char* keys = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--keys") != 0 || i + 1 == argc)
            return fail(std::string("unknown argument ") + argv[i] + " (see --help)", 2);
        keys = argv[++i];
    }
    if (keys == nullptr) return demo_main();

    static std::vector<KeyEvent> events;
    std::string why;
    if (!read_key_script_file(keys, &events, &why)) return fail(why, 2);
    null_settings.events = events.data();
    null_settings.event_count = static_cast<uint32_t>(events.size());
    // The lines keep standard output's file; the show's standard output text goes to standard
    // error.
    null_settings.hash_lines = std_output_stream_copy();
    if (null_settings.hash_lines == nullptr || !std_output_to_error())
        return fail("cannot keep standard output for the hash lines", 1);
    const int status = demo_main();
    const bool written = std::ferror(null_settings.hash_lines) == 0;
    if (std::fclose(null_settings.hash_lines) != 0 || !written)
        return fail("cannot write the hash lines", 1);
    return status;
}
