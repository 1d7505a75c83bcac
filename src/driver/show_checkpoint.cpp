#include "driver/show_checkpoint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/files.h"

namespace {

SharedBytes* copy_block(const uint8_t* bytes, int32_t size) {
    if (bytes == nullptr || size <= 0) return nullptr;
    auto* block = static_cast<SharedBytes*>(
        std::malloc(sizeof(SharedBytes) + static_cast<std::size_t>(size)));
    if (block == nullptr) return nullptr;
    block->refs = 1;
    block->size = static_cast<uint32_t>(size);
    std::memcpy(shared_bytes_data(block), bytes, static_cast<std::size_t>(size));
    return block;
}

void release(SharedBytes** block) {
    if (*block != nullptr && --(*block)->refs == 0) std::free(*block);
    *block = nullptr;
}

// A frame buffer of `bytes`, on a 64-byte line as the show's own are, where the checkpoint had
// one (`had`), else none; `*buffer` is reused when it already has that size.
bool fit(uint8_t** buffer, int32_t live_bytes, const uint8_t* had, int32_t bytes) {
    if (had == nullptr) {
        frame_buffer_delete(*buffer);
        *buffer = nullptr;
        return true;
    }
    if (*buffer != nullptr && live_bytes == bytes) return true;
    frame_buffer_delete(*buffer);
    *buffer = frame_buffer_new(bytes);
    return *buffer != nullptr;
}

void put(uint8_t* buffer, const SharedBytes* block, int32_t bytes) {
    if (buffer == nullptr || bytes <= 0) return;
    if (block != nullptr && block->size == static_cast<uint32_t>(bytes))
        std::memcpy(buffer, shared_bytes_data(block), static_cast<std::size_t>(bytes));
}

}  // namespace

bool show_checkpoint_take(ShowCheckpoint* checkpoint, bool keep_back,
                          const ShowCheckpoint* previous) {
    *checkpoint = ShowCheckpoint{};
    checkpoint->records = save_records(PassRecords{});
    checkpoint->handler = keyboard_source_get_handler();
    checkpoint->log_length = -1;
    if (error_log_state.error_log != nullptr) {
        const long at = std::ftell(error_log_state.error_log);
        checkpoint->log_length = at >= 0 ? at : 0;
    }
    const int32_t bytes = video_mode.frame_bytes;
    if (history_buffer != nullptr && bytes > 0) {
        SharedBytes* lent = previous != nullptr ? previous->history : nullptr;
        if (lent != nullptr && lent->size == static_cast<uint32_t>(bytes) &&
            std::memcmp(shared_bytes_data(lent), history_buffer, static_cast<std::size_t>(bytes)) ==
                0) {
            ++lent->refs;
            checkpoint->history = lent;
        } else {
            checkpoint->history = copy_block(history_buffer, bytes);
            if (checkpoint->history == nullptr) return false;
        }
    }
    if (keep_back && back_buffer != nullptr && bytes > 0) {
        checkpoint->back = copy_block(back_buffer, bytes);
        if (checkpoint->back == nullptr) {
            show_checkpoint_free(checkpoint);
            return false;
        }
    }
    return true;
}

bool show_checkpoint_restore(const ShowCheckpoint& checkpoint) {
    // What is live now: the blocks and handles the restored records must go on using.
    uint8_t* back = back_buffer;
    uint8_t* history = history_buffer;
    uint8_t* convert = convert_buffer;
    uint8_t* display = video_state.framebuffer;
    const VideoMode live_mode = video_mode;
    const bool live_graphics = graphics_active == 1 && display != nullptr;
    std::FILE* log = error_log_state.error_log;

    load_records(checkpoint.records);
    const int32_t frame_bytes = video_mode.frame_bytes;
    const int32_t display_bytes = video_mode.display_bytes;
    // The history block stays when a closed mode freed the others (close_video_mode keeps it).
    const int32_t live_history = history != nullptr ? live_mode.frame_bytes : 0;
    const int32_t live_frame = back != nullptr ? live_mode.frame_bytes : 0;
    const PassState& was = checkpoint.records;
    const bool ok = fit(&back, live_frame, was.back_buffer, frame_bytes) &&
                    fit(&history, live_history, was.history_buffer, frame_bytes) &&
                    fit(&convert, convert != nullptr ? live_mode.display_bytes : 0,
                        was.convert_buffer, display_bytes);
    back_buffer = back;
    history_buffer = history;
    convert_buffer = convert;
    if (!ok) return false;
    put(history_buffer, checkpoint.history, frame_bytes);
    put(back_buffer, checkpoint.back, frame_bytes);
    // Not read before the next present or clear writes it whole; zero where the mark says so.
    if (convert_buffer != nullptr && video_state.convert_buffer_zero && display_bytes > 0)
        std::memset(convert_buffer, 0, static_cast<std::size_t>(display_bytes));
    // The host's display: the same mode goes on with its framebuffer; another is set again.
    if (checkpoint.records.framebuffer == nullptr) {
        video_state.framebuffer = nullptr;
    } else if (live_graphics && live_mode.mode_number == video_mode.mode_number) {
        video_state.framebuffer = display;
    } else {
        video_state.framebuffer = vbe_set_mode(video_mode.mode_number + kVbeLinearFramebufferFlag);
    }

    if (checkpoint.log_length < 0) {
        if (log != nullptr) std::fclose(log);
        error_log_state.error_log = nullptr;
        return true;
    }
    if (log == nullptr) log = files_open("Error.log", "r+");
    error_log_state.error_log = log;
    if (log != nullptr) {
        std::fflush(log);
        if (!files_truncate(log, checkpoint.log_length)) return false;
        std::fseek(log, static_cast<long>(checkpoint.log_length), SEEK_SET);
    }
    return true;
}

void show_checkpoint_free(ShowCheckpoint* checkpoint) {
    release(&checkpoint->history);
    release(&checkpoint->back);
    *checkpoint = ShowCheckpoint{};
}

std::size_t show_checkpoint_bytes(const ShowCheckpoint& checkpoint) {
    std::size_t bytes = sizeof(ShowCheckpoint);
    if (checkpoint.history != nullptr) bytes += checkpoint.history->size / checkpoint.history->refs;
    if (checkpoint.back != nullptr) bytes += checkpoint.back->size;
    return bytes;
}
