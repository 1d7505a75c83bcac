// The atomic writer's registry, the same on every system: the fixed table of temporaries open now
// (so that a stop can remove them without allocating), the checks of a target's name, and the
// order of closing, syncing, naming and removing. The file calls are each system's
// (os/shared/atomic_write_system.h).
#include "os/atomic_write.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "os/file_identity.h"
#include "os/shared/atomic_write_system.h"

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

void release(AtomicWrite* write, bool remove) {
    Entry& entry = entries[write->slot];
    if (remove) atomic_write_remove(write->slot, entry.temp);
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
            code = atomic_write_sync_stream(write->file);
        errno = 0;
        if (std::fclose(write->file) != 0 && code == 0) code = errno != 0 ? errno : EIO;
        write->file = nullptr;
    } else if (sync) {
        code = atomic_write_sync_named(write->slot, entry.temp);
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
    // absent.
    int code = close_temp(write, sync);
    if (code == 0) code = atomic_write_rename(write->slot, entry.temp, entry.target, sync);
    release(write, code != 0);
    errno = code;
    return code == 0;
}

}  // namespace

void atomic_write_making() {
    being_made.fetch_add(1, std::memory_order_acq_rel);
}

void atomic_write_register(int32_t slot) {
    entries[slot].open.store(true, std::memory_order_release);
}

void atomic_write_made() {
    being_made.fetch_sub(1, std::memory_order_acq_rel);
}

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
    bool made = false;
    std::FILE* file = atomic_write_make(slot, entry.temp, suffix_length, entry.target, &made);
    if (!made) return false;
    entry.taken = true;
    *write = AtomicWrite{file, slot};
    if (file == nullptr) {
        const int code = errno;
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
    if (code == 0) {
        code = atomic_write_take_new_name(write->slot, entry.temp, name);
        // Kept, for another name.
        if (code == EEXIST) {
            errno = code;
            return false;
        }
    }
    release(write, true);
    errno = code;
    return code == 0;
}

void atomic_write_abandon(AtomicWrite* write) {
    if (write->slot < 0) return;
    if (write->file != nullptr) std::fclose(write->file);
    write->file = nullptr;
    release(write, true);
}

void atomic_write_unlink_all() {
    // A temporary being made on another thread is registered in a moment (the thread making it
    // holds the stops back, so this never waits for itself from a handler).
    while (being_made.load(std::memory_order_acquire) != 0) atomic_write_wait_a_moment();
    for (int32_t slot = 0; slot < kAtomicWriteSlots; ++slot) {
        if (entries[slot].open.load(std::memory_order_acquire))
            atomic_write_remove_at_stop(slot, entries[slot].temp);
    }
}
