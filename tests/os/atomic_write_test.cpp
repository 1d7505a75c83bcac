// The atomic writer: a file appears whole under its name or not at all, and no temporary stays.
#include "os/atomic_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "os/posix/signal_set.h"
#include "os/stop_signals.h"
#include "support/temp_dir.h"

namespace {

// The names in the current directory.
std::set<std::string> listing() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

bool write_text(AtomicWrite* w, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), w->file) == text.size();
}

TEST(AtomicWrite, CommitPutsTheWholeFileInPlaceWithNewFilePermissions) {
    TempDir dir;
    std::filesystem::create_directory("out");
    AtomicWrite w;
    ASSERT_TRUE(atomic_write_begin(&w, "out/clip.mkv", ".mkv"));
    const std::string temp = atomic_write_temp_path(w);
    EXPECT_EQ(temp.rfind("out/clip.mkv.", 0), 0u) << "beside the target: " << temp;
    EXPECT_EQ(temp.substr(temp.size() - 4), ".mkv");
    EXPECT_STREQ(atomic_write_target(w), "out/clip.mkv");
    ASSERT_TRUE(write_text(&w, "frames"));
    EXPECT_FALSE(std::filesystem::exists("out/clip.mkv")) << "nothing under the name until done";
    ASSERT_TRUE(atomic_write_commit(&w));
    EXPECT_EQ(w.slot, -1);
    EXPECT_EQ(read_text_file("out/clip.mkv"), "frames");
    EXPECT_FALSE(std::filesystem::exists(temp));

    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("out/clip.mkv", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The process's file-creation mask as /proc tells it, without setting it; -1 when it cannot.
int current_umask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    int mask = -1;
    while (mask < 0 && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "Umask:", 6) == 0)
            mask = static_cast<int>(std::strtol(line + 6, nullptr, 8));
    }
    std::fclose(status);
    return mask;
}

// Another thread that creates a file meanwhile must get the process's own mask: the writer never
// sets it, not even for a moment. Watched from a second thread while the writer begins again and
// again (the moment a set-and-restore leaves open is short: the watch catches it in most runs).
TEST(AtomicWrite, TheProcesssUmaskNeverChanges) {
    TempDir dir;
    const int mask = current_umask();
    if (mask < 0) GTEST_SKIP() << "no Umask line in /proc/self/status";
    std::atomic<bool> done{false};
    std::atomic<int> other{-1};
    std::thread watch([&] {
        while (!done.load()) {
            const int seen = current_umask();
            if (seen != mask) other.store(seen);
        }
    });
    for (int i = 0; i < 5000 && other.load() < 0; ++i) {
        AtomicWrite w;
        ASSERT_TRUE(atomic_write_begin(&w, "file", ""));
        atomic_write_abandon(&w);
    }
    done.store(true);
    watch.join();
    EXPECT_EQ(other.load(), -1) << "the umask was " << std::oct << other.load() << " for a while";
}

TEST(AtomicWrite, AbandonAndFailuresLeaveTheTargetAsItWas) {
    TempDir dir;
    write_text_file("kept.png", "old");
    std::filesystem::create_directory("a-directory");
    struct Case {
        const char* name;
        const char* target;
        bool (*finish)(AtomicWrite*);  // false: what the failure leaves
        int error;
    };
    const Case cases[] = {
        {"abandoned", "kept.png",
         [](AtomicWrite* w) {
             atomic_write_abandon(w);
             return false;
         },
         0},
        {"renamed onto a directory", "a-directory", atomic_write_commit, EISDIR},
        {"renamed onto a directory, unsynced", "a-directory", atomic_write_commit_unsynced, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> before = listing();
        AtomicWrite w;
        ASSERT_TRUE(atomic_write_begin(&w, c.target, ""));
        ASSERT_TRUE(write_text(&w, "new"));
        errno = 0;
        EXPECT_FALSE(c.finish(&w));
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(w.slot, -1);
        EXPECT_EQ(listing(), before) << "the temporary is gone";
    }
    EXPECT_EQ(read_text_file("kept.png"), "old");

    AtomicWrite w;
    EXPECT_FALSE(atomic_write_begin(&w, "no-such-dir/x.wav", ""));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(w.slot, -1);
    EXPECT_EQ(listing(), (std::set<std::string>{"a-directory", "kept.png"}));
}

// Synced or not, written through the temporary's stream or by another program under its name, a
// commit puts the whole file in place; a temporary that the other program removed fails it.
TEST(AtomicWrite, EveryCommitPutsTheFileInPlaceWhoeverWroteIt) {
    TempDir dir;
    struct Case {
        const char* name;
        bool (*commit)(AtomicWrite*);
        bool by_name;
    };
    const Case cases[] = {
        {"synced", atomic_write_commit, false},
        {"synced, by name", atomic_write_commit, true},
        {"unsynced", atomic_write_commit_unsynced, false},
        {"unsynced, by name", atomic_write_commit_unsynced, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicWrite w;
        ASSERT_TRUE(atomic_write_begin(&w, "clip.mkv", ".mkv"));
        if (c.by_name) {
            std::fclose(w.file);
            w.file = nullptr;
            write_text_file(atomic_write_temp_path(w), c.name);
        } else {
            ASSERT_TRUE(write_text(&w, c.name));
        }
        ASSERT_TRUE(c.commit(&w));
        EXPECT_EQ(read_text_file("clip.mkv"), c.name);
        EXPECT_EQ(listing(), std::set<std::string>{"clip.mkv"});

        ASSERT_TRUE(atomic_write_begin(&w, "gone.mkv", ""));
        std::fclose(w.file);
        w.file = nullptr;
        std::filesystem::remove(atomic_write_temp_path(w));
        errno = 0;
        EXPECT_FALSE(c.commit(&w));
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(listing(), std::set<std::string>{"clip.mkv"});
        std::filesystem::remove("clip.mkv");
    }
    EXPECT_TRUE(sync_files_under("."));
    errno = 0;
    EXPECT_FALSE(sync_files_under("no-such-folder"));
    EXPECT_EQ(errno, ENOENT);
}

// What a signal handler calls: every temporary open now goes, and none of them reaches its name.
TEST(AtomicWrite, TableOfOpenTemporariesAndUnlinkAll) {
    TempDir dir;
    AtomicWrite writes[kAtomicWriteSlots];
    for (int32_t i = 0; i < kAtomicWriteSlots; ++i) {
        // Built in a buffer: g++ 12 warns falsely (-Wrestrict) on a string concatenation here.
        char name[16];
        std::snprintf(name, sizeof name, "f%d", i);
        ASSERT_TRUE(atomic_write_begin(&writes[i], name, ""));
    }
    AtomicWrite one_more;
    EXPECT_FALSE(atomic_write_begin(&one_more, "g", ""));
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(listing().size(), static_cast<std::size_t>(kAtomicWriteSlots));

    atomic_write_unlink_all();
    EXPECT_TRUE(listing().empty());
    for (AtomicWrite& w : writes) EXPECT_FALSE(atomic_write_commit(&w));
    EXPECT_TRUE(listing().empty());

    // Committed and abandoned entries are free again, and unlink_all leaves finished files alone.
    AtomicWrite w;
    ASSERT_TRUE(atomic_write_begin(&w, "done.txt", ""));
    ASSERT_TRUE(atomic_write_commit(&w));
    atomic_write_unlink_all();
    EXPECT_EQ(listing(), (std::set<std::string>{"done.txt"}));
}

// A temporary given a new name never replaces a file: a name that is there is refused and the
// temporary kept for the next one, which then holds the whole file, and no temporary is left.
TEST(AtomicWrite, ANewNameNeverReplacesAFile) {
    TempDir dir;
    write_text_file("shot-1.png", "earlier");
    AtomicWrite w;
    ASSERT_TRUE(atomic_write_begin(&w, ".shot", ""));
    ASSERT_TRUE(write_text(&w, "picture"));
    errno = 0;
    EXPECT_FALSE(atomic_write_commit_new(&w, "shot-1.png"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_text_file("shot-1.png"), "earlier");
    EXPECT_EQ(listing().size(), 2u) << "the temporary is kept for another name";
    ASSERT_TRUE(atomic_write_commit_new(&w, "shot-2.png"));
    EXPECT_EQ(read_text_file("shot-2.png"), "picture");
    EXPECT_EQ(listing(), (std::set<std::string>{"shot-1.png", "shot-2.png"}));
    EXPECT_EQ(w.slot, -1);
}

// Through a symbolic link (or a chain of them, or one to a name not made yet) the file it points
// to is written, with its temporary beside that file: the link stays a link.
TEST(AtomicWrite, ALinkIsFollowedAndStaysALink) {
    TempDir dir;
    std::filesystem::create_directory("sub");
    write_text_file("sub/real.txt", "old");
    std::filesystem::create_symlink("sub/real.txt", "link");
    std::filesystem::create_symlink("link", "chain");
    std::filesystem::create_symlink("real.txt", "sub/inner");  // relative to its own folder
    std::filesystem::create_symlink("sub/new.txt", "dangling");
    const struct {
        const char* name;
        const char* written;  // where the bytes land
    } cases[] = {
        {"link", "sub/real.txt"},
        {"chain", "sub/real.txt"},
        {"sub/inner", "sub/real.txt"},
        {"dangling", "sub/new.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicWrite w;
        ASSERT_TRUE(atomic_write_begin(&w, c.name, ""));
        const std::string temp = atomic_write_temp_path(w);
        EXPECT_EQ(temp.rfind(std::string(c.written) + ".", 0), 0u) << "beside the file: " << temp;
        ASSERT_TRUE(write_text(&w, c.name));
        ASSERT_TRUE(atomic_write_commit(&w));
        EXPECT_TRUE(std::filesystem::is_symlink(c.name));
        EXPECT_EQ(read_text_file(c.written), c.name);
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"chain", "dangling", "link", "sub"}));
    std::filesystem::create_symlink("loop", "loop");
    AtomicWrite w;
    EXPECT_FALSE(atomic_write_begin(&w, "loop", ""));
    EXPECT_EQ(errno, ELOOP);
}

// A stop signal at any moment leaves no temporary, also one that comes while a temporary is being
// made and registered. A child makes and abandons temporaries over and over beside an earlier
// file, with the plain stop installed, and is stopped at moments spread over many of its loops.
TEST(AtomicWrite, AStopSignalAtAnyMomentLeavesNoTemporary) {
    TempDir dir;
    write_text_file("kept.txt", "earlier");
    for (int trial = 0; trial < 90; ++trial) {
        SCOPED_TRACE(trial);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            stop_signals_remove_temporaries();
            close(ready[0]);
            if (write(ready[1], "r", 1) != 1) _exit(1);
            for (;;) {
                AtomicWrite w;
                if (atomic_write_begin(&w, "kept.txt", "")) atomic_write_abandon(&w);
            }
        }
        close(ready[1]);
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        const timespec wait = {0, (trial % 30) * 7000L};
        nanosleep(&wait, nullptr);
        const int signal_number = kStopSignals[trial % 3];
        ASSERT_EQ(kill(pid, signal_number), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal_number) << status;
        ASSERT_EQ(listing(), (std::set<std::string>{"kept.txt"}));
        EXPECT_EQ(read_text_file("kept.txt"), "earlier");
    }
}

}  // namespace
