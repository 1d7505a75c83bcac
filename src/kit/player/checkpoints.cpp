#include "kit/player/checkpoints.h"

#include <cstdlib>
#include <cstring>

#include "driver/show.h"

namespace {

struct Store {
    Checkpoint* list;  // sorted by presents; malloc'd
    uint32_t count;
    uint32_t capacity;
    uint32_t spacing;
};

Store store = {nullptr, 0, 0, kCheckpointFirstSpacing};

bool grow() {
    if (store.count < store.capacity) return true;
    const uint32_t capacity = store.capacity > 0 ? store.capacity * 2 : 64;
    void* grown = std::realloc(store.list, capacity * sizeof(Checkpoint));
    if (grown == nullptr) return false;
    store.list = static_cast<Checkpoint*>(grown);
    store.capacity = capacity;
    return true;
}

// Keeps those that `keep` says yes to, in order.
template <typename Keep>
void keep_only(Keep keep) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < store.count; ++i) {
        if (keep(store.list[i])) {
            store.list[kept++] = store.list[i];
        } else {
            show_checkpoint_free(&store.list[i].state);
        }
    }
    store.count = kept;
}

}  // namespace

void checkpoints_take(uint32_t presents, ResumeAt at, int32_t step) {
    if (presents % store.spacing != 0) return;
    uint32_t at_index = store.count;
    while (at_index > 0 && store.list[at_index - 1].presents >= presents) --at_index;
    if (at_index < store.count && store.list[at_index].presents == presents) return;
    if (!grow()) return;
    // The frame drawn so far is read on after start-up's checkpoint too.
    const bool keep_back = at != ResumeAt::after_pass || show_draws_on();
    Checkpoint taken{presents, at, step, {}};
    const ShowCheckpoint* previous = at_index > 0 ? &store.list[at_index - 1].state : nullptr;
    if (!show_checkpoint_take(&taken.state, keep_back, previous)) return;
    std::memmove(store.list + at_index + 1, store.list + at_index,
                 (store.count - at_index) * sizeof(Checkpoint));
    store.list[at_index] = taken;
    ++store.count;
    while (checkpoints_bytes() > kCheckpointBudget && store.spacing < (1u << 30)) {
        store.spacing *= 2;
        const uint32_t spacing = store.spacing;
        keep_only([spacing](const Checkpoint& c) { return c.presents % spacing == 0; });
    }
}

const Checkpoint* checkpoints_before(uint32_t target) {
    const Checkpoint* found = nullptr;
    for (uint32_t i = 0; i < store.count && store.list[i].presents < target; ++i)
        found = &store.list[i];
    return found;
}

void checkpoints_drop_after(uint32_t frame) {
    while (store.count > 0 && store.list[store.count - 1].presents > frame)
        show_checkpoint_free(&store.list[--store.count].state);
}

void checkpoints_clear() {
    for (uint32_t i = 0; i < store.count; ++i) show_checkpoint_free(&store.list[i].state);
    std::free(store.list);
    store = Store{nullptr, 0, 0, kCheckpointFirstSpacing};
}

std::size_t checkpoints_bytes() {
    std::size_t bytes = 0;
    for (uint32_t i = 0; i < store.count; ++i) bytes += show_checkpoint_bytes(store.list[i].state);
    return bytes;
}

uint32_t checkpoints_count() {
    return store.count;
}

uint32_t checkpoints_spacing() {
    return store.spacing;
}
