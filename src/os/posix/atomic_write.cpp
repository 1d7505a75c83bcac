// The atomic writer's file calls on POSIX: mkstemps makes the temporary with the stop signals held
// back, fsync puts it on the disk, rename gives it the target's name and a sync of the folder
// makes the name last; a numbered file takes its name by a hard link, which fails on a name that
// is there.
#include "os/shared/atomic_write_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/atomic_write.h"
#include "os/posix/signal_set.h"
#include "os/stop_signals.h"

namespace {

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

}  // namespace

std::FILE* atomic_write_make(int32_t slot, char* temp, std::size_t suffix_length,
                             const char* target, bool* made) {
    // The file exists before it can be registered: a stop signal in between would leave it. So
    // this thread holds them back meanwhile, and a handler on another thread waits for it.
    const sigset_t stop = stop_signal_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    atomic_write_making();
    const int fd = mkstemps(temp, static_cast<int>(suffix_length));
    const int made_errno = errno;
    if (fd >= 0) atomic_write_register(slot);
    atomic_write_made();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    *made = fd >= 0;
    if (fd < 0) {
        errno = made_errno;
        return nullptr;
    }
    // mkstemps makes the file private: it takes what the file it replaces had, or the usual
    // permissions of a new file.
    if (!take_permissions(fd, nullptr, target)) fchmod(fd, 0666 & ~process_umask);
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int code = errno;
        close(fd);
        errno = code;
    }
    return file;
}

int atomic_write_sync_stream(std::FILE* file) {
    return sync_file(fileno(file));
}

int atomic_write_sync_named(int32_t, const char* temp) {
    const int fd = open(temp, O_RDONLY | O_CLOEXEC);
    const int code = fd < 0 ? errno : sync_file(fd);
    if (fd >= 0) close(fd);
    return code;
}

int atomic_write_rename(int32_t, const char* temp, const char* target, bool sync) {
    if (std::rename(temp, target) != 0) return errno;
    // The folder afterwards, so that the name lasts once the commit has returned.
    if (sync) sync_folder_of(target);
    return 0;
}

int atomic_write_take_new_name(int32_t, const char* temp, const char* name) {
    int code = 0;
    if (link(temp, name) != 0) {
        code = errno;
        if (code == EPERM || code == ENOTSUP || code == EOPNOTSUPP) {
            const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            code = fd < 0 ? errno : std::rename(temp, name) != 0 ? errno : 0;
            if (fd >= 0) close(fd);
            if (fd >= 0 && code != 0) unlink(name);
        }
    }
    if (code == 0) sync_folder_of(name);
    return code;
}

void atomic_write_remove(int32_t, const char* temp) {
    unlink(temp);
}

void atomic_write_remove_at_stop(int32_t, const char* temp) {
    unlink(temp);
}

void atomic_write_wait_a_moment() {
    const timespec pause = {0, 100000};
    nanosleep(&pause, nullptr);
}

void atomic_write_take_permissions(const char* made, const char* earlier) {
    take_permissions(-1, made, earlier);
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
