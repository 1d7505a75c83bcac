#include "os/atomic_write.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/file_identity.h"
#include "os/posix/signal_set.h"
#include "os/stop_signals.h"

namespace {

struct Entry {
    char temp[kAtomicWritePathBytes];
    char target[kAtomicWritePathBytes];
    // Set once `temp` holds the name of a file that exists; cleared before the name changes.
    std::atomic<bool> open;
    bool taken;  // by an AtomicWrite (main flow only)
};

static_assert(std::atomic<bool>::is_always_lock_free, "read from signal handlers");

Entry entries[kAtomicWriteSlots];
// Temporaries being made now, on any thread: each is registered a moment after it exists.
std::atomic<int32_t> being_made{0};

static_assert(std::atomic<int32_t>::is_always_lock_free, "read from signal handlers");

// The file-creation mask, read once before main runs: reading it means setting it, and a file
// another thread created in that moment would get the wrong permissions.
mode_t read_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
const mode_t process_umask = read_umask();

// 0 once the file's data is on the disk, else the error; a file system that cannot sync (EINVAL)
// has nothing to wait for.
int sync_file(int fd) {
    return fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

// Syncs the folder `path` is in, so that a rename in it lasts. Best effort: the file is in place
// whether or not it succeeds.
void sync_folder_of(const char* path) {
    char folder[kAtomicWritePathBytes];
    std::strcpy(folder, path);
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr)
        std::strcpy(folder, ".");
    else if (slash == folder)
        folder[1] = '\0';
    else
        *slash = '\0';
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The mode, owner and group of `earlier` for `fd` or, with fd < 0, the file `made`, by the rule of
// atomic_write_take_permissions. False when `earlier` is no regular file.
bool take_permissions(int fd, const char* made, const char* earlier) {
    struct stat st;
    if (stat(earlier, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    mode_t mode = st.st_mode & 07777;
    const bool owned =
        fd >= 0 ? fchown(fd, st.st_uid, st.st_gid) == 0 : chown(made, st.st_uid, st.st_gid) == 0;
    if (!owned) {
        struct stat now;
        const bool same_group =
            (fd >= 0 ? fstat(fd, &now) : stat(made, &now)) == 0 && now.st_gid == st.st_gid;
        mode &= same_group ? ~static_cast<mode_t>(S_ISUID | S_ISGID)
                           : ~static_cast<mode_t>(S_ISUID | S_ISGID | S_IRWXG);
    }
    if (fd >= 0)
        fchmod(fd, mode);
    else
        chmod(made, mode);
    return true;
}

void release(AtomicWrite* write, bool remove) {
    Entry& entry = entries[write->slot];
    if (remove) unlink(entry.temp);
    entry.open.store(false, std::memory_order_release);
    entry.taken = false;
    *write = kNoAtomicWrite;
}

// Closes the temporary, synced to the disk when `sync`: 0, or the error of writing, closing or
// syncing it.
int close_temp(AtomicWrite* write, bool sync) {
    const Entry& entry = entries[write->slot];
    int code = 0;
    if (write->file != nullptr) {
        errno = 0;
        if (std::ferror(write->file) != 0 || std::fflush(write->file) != 0)
            code = errno != 0 ? errno : EIO;
        else if (sync)
            code = sync_file(fileno(write->file));
        errno = 0;
        if (std::fclose(write->file) != 0 && code == 0) code = errno != 0 ? errno : EIO;
        write->file = nullptr;
    } else if (sync) {
        // Written by another program, by name.
        const int fd = open(entry.temp, O_RDONLY | O_CLOEXEC);
        code = fd < 0 ? errno : sync_file(fd);
        if (fd >= 0) close(fd);
    }
    return code;
}

bool commit(AtomicWrite* write, bool sync) {
    if (write->slot < 0) {
        errno = EBADF;
        return false;
    }
    const Entry& entry = entries[write->slot];
    // On the disk before it takes the name, so that after a power loss the target is whole or
    // absent; the folder afterwards, so that the name lasts once the commit has returned.
    int code = close_temp(write, sync);
    if (code == 0 && std::rename(entry.temp, entry.target) != 0) code = errno;
    if (code == 0 && sync) sync_folder_of(entry.target);
    release(write, code != 0);
    errno = code;
    return code == 0;
}

}  // namespace

bool atomic_write_begin(AtomicWrite* write, const char* path, const char* suffix) {
    *write = kNoAtomicWrite;
    int32_t slot = 0;
    while (slot < kAtomicWriteSlots && entries[slot].taken) ++slot;
    if (slot == kAtomicWriteSlots) {
        errno = EMFILE;
        return false;
    }
    Entry& entry = entries[slot];
    // Through a symbolic link the file it points to is written, beside it: the link stays.
    char followed[kAtomicWritePathBytes];
    if (!file_follow_links(path, followed, sizeof followed)) {
        if (errno != ELOOP) errno = ENAMETOOLONG;
        return false;
    }
    const std::size_t path_length = std::strlen(followed);
    const std::size_t suffix_length = std::strlen(suffix);
    if (path_length + 7 + suffix_length >= sizeof entry.temp) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(entry.target, followed, path_length + 1);
    std::memcpy(entry.temp, followed, path_length);
    std::memcpy(entry.temp + path_length, ".XXXXXX", 7);
    std::memcpy(entry.temp + path_length + 7, suffix, suffix_length + 1);
    // The file exists before it can be registered: a stop signal in between would leave it. So
    // this thread holds them back meanwhile, and a handler on another thread waits for it.
    const sigset_t stop = stop_signal_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    being_made.fetch_add(1, std::memory_order_acq_rel);
    const int fd = mkstemps(entry.temp, static_cast<int>(suffix_length));
    const int made_errno = errno;
    if (fd >= 0) entry.open.store(true, std::memory_order_release);
    being_made.fetch_sub(1, std::memory_order_acq_rel);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        errno = made_errno;
        return false;
    }
    entry.taken = true;
    *write = AtomicWrite{nullptr, slot};
    // mkstemps makes the file private: it takes what the file it replaces had, or the usual
    // permissions of a new file.
    if (!take_permissions(fd, nullptr, entry.target)) fchmod(fd, 0666 & ~process_umask);
    write->file = fdopen(fd, "wb");
    if (write->file == nullptr) {
        const int code = errno;
        close(fd);
        release(write, true);
        errno = code;
        return false;
    }
    return true;
}

const char* atomic_write_temp_path(const AtomicWrite& write) {
    return write.slot >= 0 ? entries[write.slot].temp : "";
}

const char* atomic_write_target(const AtomicWrite& write) {
    return write.slot >= 0 ? entries[write.slot].target : "";
}

bool atomic_write_commit(AtomicWrite* write) {
    return commit(write, true);
}

bool atomic_write_commit_unsynced(AtomicWrite* write) {
    return commit(write, false);
}

bool atomic_write_commit_new(AtomicWrite* write, const char* name) {
    if (write->slot < 0) {
        errno = EBADF;
        return false;
    }
    int code = close_temp(write, true);
    const Entry& entry = entries[write->slot];
    if (code == 0 && link(entry.temp, name) != 0) {
        code = errno;
        if (code == EPERM || code == ENOTSUP || code == EOPNOTSUPP) {
            const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            code = fd < 0 ? errno : std::rename(entry.temp, name) != 0 ? errno : 0;
            if (fd >= 0) close(fd);
            if (fd >= 0 && code != 0) unlink(name);
        }
        if (code == EEXIST) {
            errno = code;
            return false;
        }
    }
    if (code == 0) sync_folder_of(name);
    release(write, true);
    errno = code;
    return code == 0;
}

void atomic_write_take_permissions(const char* made, const char* earlier) {
    take_permissions(-1, made, earlier);
}

void atomic_write_abandon(AtomicWrite* write) {
    if (write->slot < 0) return;
    if (write->file != nullptr) std::fclose(write->file);
    write->file = nullptr;
    release(write, true);
}

void atomic_write_unlink_all() {
    // A temporary being made on another thread is registered in a moment (the thread making it
    // holds the stop signals back, so this never waits for itself from a handler).
    while (being_made.load(std::memory_order_acquire) != 0) {
        const timespec pause = {0, 100000};
        nanosleep(&pause, nullptr);
    }
    for (Entry& entry : entries) {
        if (entry.open.load(std::memory_order_acquire)) unlink(entry.temp);
    }
}

bool sync_files_under(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = syncfs(fd) == 0;
    const int code = errno;
    close(fd);
    errno = code;
    return synced;
}
