// The show's whole pass state at a present, kept to go on from there later in the same process:
// every pass record, and what they point to that a later frame reads. The history buffer of the
// feedback blend and the screen zoom carries over from pass to pass, so it is always kept; the
// frame being drawn only where the next step draws over it instead of clearing it (inside the
// transitions, and before the closing one). The conversion buffer is never read before it is
// written whole or cleared, so only its "all zero" mark is kept. Error.log is kept as its length.
#pragma once
#include <cstddef>
#include <cstdint>

#include "driver/show_state_copy.h"
#include "platform/keyboard_source.h"

// A block of bytes that several checkpoints may share (consecutive ones often hold the same
// history). Counted: the last release frees it.
struct SharedBytes {
    uint32_t refs;
    uint32_t size;
};
inline uint8_t* shared_bytes_data(SharedBytes* block) {
    return reinterpret_cast<uint8_t*>(block + 1);
}
inline const uint8_t* shared_bytes_data(const SharedBytes* block) {
    return reinterpret_cast<const uint8_t*>(block + 1);
}

struct ShowCheckpoint {
    PassState records;
    SharedBytes* history;     // video_mode.frame_bytes of history_buffer; null when none
    SharedBytes* back;        // back_buffer where it is read on; else null
    KeyboardHandler handler;  // attached to the key source
    int64_t log_length;       // bytes of Error.log; -1 when it was not open
};

// Copies the state now into *checkpoint (empty before). `keep_back`: the frame being drawn too.
// `previous`, when given, lends its history block if the history is the same. False when memory
// ran out (the checkpoint is then empty).
bool show_checkpoint_take(ShowCheckpoint* checkpoint, bool keep_back,
                          const ShowCheckpoint* previous);
// Puts the state back: the records, the buffers' contents (sized afresh when the mode differs),
// the host's display mode when it differs or was closed, Error.log cut back to its length then.
// The key source (its handler and its place in the script) is the caller's. False when a buffer
// could not be had.
bool show_checkpoint_restore(const ShowCheckpoint& checkpoint);
// Gives back what the checkpoint holds and empties it.
void show_checkpoint_free(ShowCheckpoint* checkpoint);
// The bytes the checkpoint holds itself (a shared block counted in full by each holder).
std::size_t show_checkpoint_bytes(const ShowCheckpoint& checkpoint);
