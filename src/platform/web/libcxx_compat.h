// Forced into every source of the web build. Emscripten's C++ library (Debian 12's emscripten)
// predates std::atomic_ref; the keyboard tables use it for their byte-wide loads and stores. The
// page runs the show on one thread, so the compiler's atomic built-ins are all it takes.
#pragma once
#include <atomic>

#if !defined(__cpp_lib_atomic_ref) && defined(_LIBCPP_VERSION)
namespace std {

template <class T>
class atomic_ref {
public:
    using value_type = T;
    explicit atomic_ref(T& object) noexcept : object_(&object) {}
    atomic_ref(const atomic_ref&) noexcept = default;
    atomic_ref& operator=(const atomic_ref&) = delete;

    T load(memory_order order = memory_order_seq_cst) const noexcept {
        return __atomic_load_n(object_, to_builtin(order));
    }
    void store(T value, memory_order order = memory_order_seq_cst) const noexcept {
        __atomic_store_n(object_, value, to_builtin(order));
    }
    T exchange(T value, memory_order order = memory_order_seq_cst) const noexcept {
        return __atomic_exchange_n(object_, value, to_builtin(order));
    }
    operator T() const noexcept { return load(); }
    T operator=(T value) const noexcept {
        store(value);
        return value;
    }

private:
    static constexpr int to_builtin(memory_order order) noexcept {
        switch (order) {
            case memory_order_relaxed:
                return __ATOMIC_RELAXED;
            case memory_order_consume:
                return __ATOMIC_CONSUME;
            case memory_order_acquire:
                return __ATOMIC_ACQUIRE;
            case memory_order_release:
                return __ATOMIC_RELEASE;
            case memory_order_acq_rel:
                return __ATOMIC_ACQ_REL;
            default:
                return __ATOMIC_SEQ_CST;
        }
    }
    T* object_;
};

}  // namespace std
#endif
