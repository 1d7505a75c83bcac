// No frame allocates: the frame buffers are sized at the mode set and the pictures at start-up,
// and nothing of the frame loop asks for memory after that. The global allocation functions of
// this binary count every call on the show's thread; the show runs in this process and the count
// is noted at every presented frame. Built only without the sanitizers, which bring their own
// allocator.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "support/show_here.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> releases{0};
// The show's thread, which runs the tests; the module player's decode thread allocates beside the
// frame loop, which is its purpose.
const pthread_t show_thread = pthread_self();

bool on_show_thread() {
    return pthread_equal(pthread_self(), show_thread) != 0;
}

void* counted(void* block) {
    if (on_show_thread()) allocations.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* new_block(std::size_t size, std::size_t alignment = 0) {
    void* block = alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size)
                                                        : __libc_malloc(size > 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return counted(block);
}

void release(void* block) {
    if (block == nullptr) return;
    if (on_show_thread()) releases.fetch_add(1, std::memory_order_relaxed);
    __libc_free(block);
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) {
    return counted(__libc_calloc(count, size));
}
void* realloc(void* block, std::size_t size) {
    return counted(__libc_realloc(block, size));
}
void* memalign(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = counted(block);
    return 0;
}
void* valloc(std::size_t size) {
    return counted(__libc_valloc(size));
}
void* pvalloc(std::size_t size) {
    return counted(__libc_pvalloc(size));
}
void free(void* block) {
    release(block);
}
}

void* operator new(std::size_t size) {
    return new_block(size);
}
void* operator new[](std::size_t size) {
    return new_block(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return new_block(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return new_block(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(__libc_malloc(size > 0 ? size : 1));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(__libc_malloc(size > 0 ? size : 1));
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}

namespace {

struct Counts {
    uint64_t allocations, releases;
};
constexpr std::size_t kMaxPresents = 4096;
Counts at_present[kMaxPresents];
std::size_t presents = 0;

void note_counts() {
    if (presents < kMaxPresents)
        at_present[presents++] = {allocations.load(std::memory_order_relaxed),
                                  releases.load(std::memory_order_relaxed)};
}

void expect_same_counts(uint64_t before) {
    ASSERT_EQ(presents, 1201u);
    // The counting works: start-up asked for the buffers and the pictures.
    ASSERT_GT(at_present[0].allocations, before);
    for (std::size_t i = 1; i < presents; ++i) {
        ASSERT_EQ(at_present[i].allocations, at_present[0].allocations)
            << "first allocation before present " << i;
        ASSERT_EQ(at_present[i].releases, at_present[0].releases)
            << "first release before present " << i;
    }
}

// Runs the show and checks the counts from its first presented frame to its last.
ShowHere expect_no_allocation_in_frames(const char* script) {
    presents = 0;
    const uint64_t before = allocations.load();
    ShowHere run = run_show_here(script, note_counts);
    EXPECT_TRUE(run.ok);
    expect_same_counts(before);
    return run;
}

TEST(NoAllocation, ShowWithoutKeys) {
    expect_no_allocation_in_frames("");
}

// Every effect key on and off, twice, and the picture key held for a while. Not C: the depth
// toggle sets the video mode again, which resizes the frame buffers by design.
TEST(NoAllocation, EveryEffectSwitchedOnAndOff) {
    const ShowHere run = expect_no_allocation_in_frames(
        "10 press m\n11 release m\n12 press n\n13 release n\n14 press s\n15 release s\n"
        "16 press p\n17 release p\n18 press v\n19 release v\n20 press r\n21 release r\n"
        "30 press 1\n60 release 1\n"
        "300 press m\n301 release m\n302 press n\n303 release n\n304 press s\n305 release s\n"
        "306 press p\n307 release p\n308 press v\n309 release v\n310 press r\n311 release r\n"
        "650 press m\n651 release m\n652 press s\n653 release s\n654 press p\n655 release p\n"
        "656 press v\n657 release v\n658 press r\n659 release r\n660 press 1\n700 release 1\n"
        "900 press m\n901 release m\n902 press s\n903 release s\n904 press p\n905 release p\n"
        "906 press v\n907 release v\n908 press r\n909 release r\n");
    // Each effect was on in some frames and off in others.
    uint8_t PresentRecord::*const flags[] = {
        &PresentRecord::feedback_on, &PresentRecord::invert_on,    &PresentRecord::blur_on,
        &PresentRecord::plasma_on,   &PresentRecord::landscape_on, &PresentRecord::radial_blur_on,
    };
    for (auto flag : flags) {
        std::size_t on = 0;
        for (const PresentRecord& r : run.presents) on += r.*flag;
        EXPECT_GT(on, 0u);
        EXPECT_LT(on, run.presents.size());
    }
}

}  // namespace
