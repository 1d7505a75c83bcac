// Between the atomic writer's registry (os/shared/atomic_write.cpp: the table of temporaries, the
// slots, the checks of a name, commits and abandons) and each system's file calls. A temporary is
// named in the table by its slot, so that a system may keep its own form of the name beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the registry gives the system. A stop waits from atomic_write_making() to
// atomic_write_made(): the system brackets the making of a temporary with them (and whatever else
// a stop must not cut in two), and registers the temporary between them the moment it exists, so
// that a stop finds every temporary that exists in the table.
void atomic_write_making();
void atomic_write_register(int32_t slot);
void atomic_write_made();

// What each system gives the registry; each returns 0 or the errno value of its failure.

// Makes the temporary `temp` for `slot`, its six X before the last `suffix_length` characters
// replaced by the name's, registered as above, with the permissions a file replacing `target`
// takes (atomic_write_take_permissions), and opens it for writing. Null with errno set when it
// fails, `*made` telling whether the file exists then (the registry removes it).
std::FILE* atomic_write_make(int32_t slot, char* temp, std::size_t suffix_length,
                             const char* target, bool* made);

// Puts the data written through `file` on the disk (a file system that cannot has nothing to
// wait for).
int atomic_write_sync_stream(std::FILE* file);

// Puts the temporary of `slot`, written by another program by name, on the disk.
int atomic_write_sync_named(int32_t slot, const char* temp);

// Gives the temporary of `slot` the name `target`, replacing what has it; with `sync`, so that the
// name lasts past a power loss once this returns.
int atomic_write_rename(int32_t slot, const char* temp, const char* target, bool sync);

// Gives the temporary of `slot`, on the disk already, the name `name` only if nothing has it, for
// good once this returns: EEXIST when something has it (the temporary stays). Where it succeeds,
// or fails otherwise, the registry removes the temporary's name.
int atomic_write_take_new_name(int32_t slot, const char* temp, const char* name);

// Removes the temporary of `slot`, in the main flow.
void atomic_write_remove(int32_t slot, const char* temp);

// Removes the temporary of `slot` at a stop: from any thread or a signal handler, so it only
// calls what such a handler may, on names stored beforehand.
void atomic_write_remove_at_stop(int32_t slot, const char* temp);

// Waits a moment for a temporary being made on another thread (from a signal handler too).
void atomic_write_wait_a_moment();
