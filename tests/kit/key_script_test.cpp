#include "kit/keys/key_script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "input/keyboard.h"
#include "kit/keys/key_script_file.h"
#include "kit/keys/pc_keys.h"
#include "support/temp_dir.h"

namespace {

struct Parsed {
    bool ok;
    std::vector<KeyEvent> events;
    std::string error;
};

Parsed parse(const std::string& text) {
    std::vector<KeyEvent> events(64);
    uint32_t count = 0;
    char error[160] = {};
    const bool ok =
        parse_key_script(text.data(), text.size(), events.data(), 64, &count, error, sizeof error);
    events.resize(count);
    return {ok, events, error};
}

std::vector<uint8_t> bytes(const KeyEvent& e) {
    return {e.bytes, e.bytes + e.byte_count};
}

TEST(KeyScript, EventsAndTheirBytes) {
    const Parsed p = parse(
        "# a comment\n"
        "\n"
        "10 press esc\n"
        "3 press 1\r\n"
        "3 release 1\n"
        "  0   press   0x39  \n"
        "7 press e0:0x48\n"
        "7 release e0:0x48\n"
        "12 release c");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.events.size(), 7u);
    // Sorted by frame; file order kept within one frame.
    const uint32_t frames[] = {0, 3, 3, 7, 7, 10, 12};
    const std::vector<uint8_t> expected[] = {{0x39},       {0x02}, {0x82}, {0xE0, 0x48},
                                             {0xE0, 0xC8}, {0x01}, {0xAE}};
    for (std::size_t i = 0; i < p.events.size(); ++i) {
        EXPECT_EQ(p.events[i].frame, frames[i]) << i;
        EXPECT_EQ(bytes(p.events[i]), expected[i]) << i;
    }
}

// Every name of the show's keys sends what the PC key of that name sends.
TEST(KeyScript, ShowKeyNamesAreTheirPcKeys) {
    const std::map<std::string, std::string> pc_names = {
        {"esc", "Escape"}, {"1", "Digit1"}, {"m", "KeyM"}, {"n", "KeyN"}, {"s", "KeyS"},
        {"p", "KeyP"},     {"v", "KeyV"},   {"r", "KeyR"}, {"c", "KeyC"},
    };
    for (const ShowKey& key : kShowKeys) {
        SCOPED_TRACE(key.name);
        const auto pc_name = pc_names.find(key.name);
        ASSERT_NE(pc_name, pc_names.end()) << "a show key without its PC key here";
        const PcKey* pc = pc_key_by_code(pc_name->second.c_str());
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(key.code, pc->make + (pc->prefix == 0xE0 ? 128 : 0));
        for (const bool press : {true, false}) {
            const Parsed p =
                parse(std::string("0 ") + (press ? "press " : "release ") + key.name + "\n");
            ASSERT_TRUE(p.ok) << p.error;
            uint8_t sent[kPcKeyMaxBytes];
            const std::size_t n = pc_key_bytes(*pc, press, sent);
            EXPECT_EQ(bytes(p.events[0]), std::vector<uint8_t>(sent, sent + n));
        }
    }
}

// A name in any case is the key of that name: a user writes "ESC" or "M" as often as "esc".
TEST(KeyScript, KeyNamesAreTakenInAnyCase) {
    const struct {
        const char* written;
        const char* usual;
    } cases[] = {
        {"ESC", "esc"},
        {"Esc", "esc"},
        {"M", "m"},
        {"N", "n"},
        {"S", "s"},
        {"P", "p"},
        {"V", "v"},
        {"R", "r"},
        {"C", "c"},
        {"PAUSE", "pause"},
        {"Pause", "pause"},
        {"E0:0x48", "e0:0x48"},
        {"e0:0X4d", "e0:0x4d"},
        {"0X1E", "0x1e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const Parsed usual = parse(std::string("5 press ") + c.usual + "\n");
        const Parsed written = parse(std::string("5 press ") + c.written + "\n");
        ASSERT_TRUE(usual.ok) << usual.error;
        ASSERT_TRUE(written.ok) << written.error;
        ASSERT_EQ(written.events.size(), 1u);
        EXPECT_EQ(bytes(written.events[0]), bytes(usual.events[0]));
    }
}

TEST(KeyScript, MalformedLinesAreRefusedWithTheirLineNumber) {
    const char* bad[] = {
        "x press esc",       "-1 press esc",
        "5 push esc",        "5 press",
        "5 press q",         "5 press 0x80",
        "5 press 0x00",      "5 press 0xE0",
        "5 press e0:0x1",    "5 press 0x1g",
        "5 press esc extra", "99999999999 press esc",
        "5 press e0:",       "5",
    };
    for (const char* line : bad) {
        const Parsed p = parse(std::string("1 press m\n") + line + "\n");
        EXPECT_FALSE(p.ok) << line;
        EXPECT_EQ(p.error.rfind("line 2:", 0), 0u) << line << ": " << p.error;
    }
    EXPECT_FALSE(parse(std::string("1 press m\0", 10)).ok);
}

TEST(KeyScript, PauseIsPressedOnly) {
    const Parsed p = parse("4 press pause\n");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.events.size(), 1u);
    uint8_t sent[kPcKeyMaxBytes];
    const std::size_t n = pc_key_bytes(*pc_key_by_code("Pause"), true, sent);
    EXPECT_EQ(bytes(p.events[0]), std::vector<uint8_t>(sent, sent + n));
    const Parsed release = parse("1 press m\n4 release pause\n");
    EXPECT_FALSE(release.ok);
    EXPECT_EQ(release.error.rfind("line 2:", 0), 0u) << release.error;
}

std::string format(const KeyEvent& e) {
    char line[64];
    const std::size_t n = format_key_event(e, line, sizeof line);
    return std::string(line, n);
}

// What the writer makes of an event is a line the parser reads back as the same event; keys are
// named as a script writer would name them.
TEST(KeyScript, WrittenEventsReadBackTheSame) {
    struct Case {
        KeyEvent event;
        const char* line;
    };
    // In frame order, so that the parsed script keeps their order.
    const Case cases[] = {
        {{0, {0x01}, 1}, "0 press esc\n"},
        {{2, {0xE0}, 1}, "2 release 0x60\n"},  // a lone prefix byte, as a script can send it
        {{3, {0x1D}, 1}, "3 press 0x1D\n"},    // left Ctrl: no show name
        {{3, {0x9D}, 1}, "3 release 0x1D\n"},
        {{9, {0xE0, 0x4B}, 2}, "9 press e0:0x4B\n"},    // the left arrow
        {{9, {0xE0, 0xB8}, 2}, "9 release e0:0x38\n"},  // right Alt
        {{9, {0xE0, 0x2E}, 2}, "9 press e0:0x2E\n"},    // C's code behind 0xE0 is not C
        {{17, {0xB2}, 1}, "17 release m\n"},
        {{4294967295u, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6}, "4294967295 press pause\n"},
    };
    std::string script;
    for (const Case& c : cases) {
        EXPECT_EQ(format(c.event), c.line);
        script += format(c.event);
    }
    const Parsed p = parse(script);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(p.events[i].frame, cases[i].event.frame) << cases[i].line;
        EXPECT_EQ(bytes(p.events[i]), bytes(cases[i].event)) << cases[i].line;
    }
}

TEST(KeyScript, EventsNoScriptCanNameAreRefused) {
    const KeyEvent bad[] = {
        {1, {}, 0},                  // no bytes
        {1, {0x80}, 1},              // the release of make code 0
        {1, {0x12, 0x34}, 2},        // two keys in one event
        {1, {0xE0, 0x80}, 2},        // extended make code 0
        {1, {0xE1, 0x1D, 0x45}, 3},  // part of Pause
        {1, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC6}, 6},
    };
    for (const KeyEvent& e : bad) {
        char line[64];
        EXPECT_EQ(format_key_event(e, line, sizeof line), 0u) << int(e.byte_count);
    }
    char tiny[8];
    const KeyEvent escape = {123456, {0x01}, 1};
    EXPECT_EQ(format_key_event(escape, tiny, sizeof tiny), 0u);  // does not fit
}

TEST(KeyScript, WholeScriptHasItsHeaderAndEveryEvent) {
    const KeyEvent events[] = {{5, {0x32}, 1}, {6, {0xB2}, 1}};
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(write_key_script(f, "recorded by a test", events, 2));
    std::fclose(f);
    EXPECT_EQ(std::string(text, size), "# recorded by a test\n5 press m\n6 release m\n");
    std::free(text);

    const KeyEvent unnamed[] = {{5, {0x32}, 1}, {6, {0x80}, 1}};
    f = open_memstream(&text, &size);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(write_key_script(f, "x", unnamed, 2));
    std::fclose(f);
    std::free(text);
}

// A script holds at most the table's capacity and never more than kKeyScriptMaxEvents, so that a
// table of key_script_capacity(length) events always suffices.
TEST(KeyScript, EventsBeyondTheTableOrTheLimitAreRefused) {
    struct Case {
        uint32_t events;
        uint32_t capacity;
        bool ok;
    };
    const Case cases[] = {
        {64, 64, true},
        {65, 64, false},
        {kKeyScriptMaxEvents, kKeyScriptMaxEvents + 10, true},
        {kKeyScriptMaxEvents + 1, kKeyScriptMaxEvents + 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.events << " events, room for " << c.capacity);
        std::string text;
        for (uint32_t i = 0; i < c.events; ++i) text += "1 press m\n";
        ASSERT_GE(key_script_capacity(text.size()), std::min(c.events, kKeyScriptMaxEvents));
        std::vector<KeyEvent> events(c.capacity);
        uint32_t count = 0;
        char error[160] = {};
        EXPECT_EQ(parse_key_script(text.data(), text.size(), events.data(), c.capacity, &count,
                                   error, sizeof error),
                  c.ok);
        if (!c.ok) {
            EXPECT_NE(std::string(error).find("too many events"), std::string::npos);
        }
    }
    // The table for any length: never more than the limit.
    EXPECT_EQ(key_script_capacity(0), 1u);
    EXPECT_EQ(key_script_capacity(std::size_t{60} << 20), kKeyScriptMaxEvents);
}

// A key script that cannot be read says why: a folder, a socket, a file or a device over the
// limit.
TEST(KeyScriptFile, WhatCannotBeReadSaysWhy) {
    const TempDir dir(false);
    std::filesystem::create_directory(dir.file("folder"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir.file("socket");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    write_text_file(dir.file("big.txt"), "");
    std::filesystem::resize_file(dir.file("big.txt"), (std::uintmax_t{64} << 20) + 1);  // sparse
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("missing.txt"), "No such file or directory"},
        {dir.file("folder"), "Is a directory"},
        {socket_path, "not a regular file"},
        {dir.file("big.txt"), "larger than the 64 MiB limit"},
        {"/dev/zero", "larger than the 64 MiB limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<KeyEvent> events;
        std::string why;
        EXPECT_FALSE(read_key_script_file(c.path.c_str(), &events, &why));
        EXPECT_EQ(why, "cannot read key script '" + c.path + "': " + c.reason);
    }
    close(sock);
}

// A script in a named pipe is read once its writer is there, to its end; a device as well (an
// empty script from /dev/null).
// A named pipe is opened once and read through that descriptor, to its end: whether its writer
// writes everything and goes before the reader has looked (what it wrote stays in the pipe the
// reader holds), or writes in parts, the next once the reader has taken the last. inotify tells
// how often a reader closed the pipe (events alike in a row are told once, so the opens between
// keep the closes apart).
TEST(KeyScriptFile, APipeOrADeviceIsReadToItsEnd) {
    for (const bool in_parts : {false, true}) {
        SCOPED_TRACE(in_parts ? "in parts" : "all at once");
        const TempDir dir(false);
        const std::string fifo = dir.file("keys");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN | IN_CLOSE), 0);
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            const std::string parts[] = {"3 press M\n", "4 release m\n"};
            for (const std::string& part : parts) {
                if (write(fd, part.data(), part.size()) != static_cast<ssize_t>(part.size())) break;
                int unread = 1;
                while (in_parts && ioctl(fd, FIONREAD, &unread) == 0 && unread > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            close(fd);
        });
        std::vector<KeyEvent> events;
        std::string why;
        EXPECT_TRUE(read_key_script_file(fifo.c_str(), &events, &why)) << why;
        writer.join();
        EXPECT_EQ(events.size(), 2u);
        int reader_closes = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = read(watch, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + got;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                reader_closes +=
                    (reinterpret_cast<inotify_event*>(at)->mask & IN_CLOSE_NOWRITE) != 0;
        close(watch);
        EXPECT_EQ(reader_closes, 1) << "the reader opened the pipe more than once";
    }
    std::vector<KeyEvent> events;
    std::string why;
    EXPECT_TRUE(read_key_script_file("/dev/null", &events, &why)) << why;
    EXPECT_TRUE(events.empty());
}

}  // namespace
