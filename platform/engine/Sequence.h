#pragma once
// Timed sequences: C++20 coroutines that run steps separated by waits of game time.
//
//   tri::Sequence Genral::Complete() {
//       co_await tri::wait(3.0f);     // three seconds of game time
//       CompletePanel->setActive(true);
//   }
//   d.sequence("Complete", &Genral::Complete);   // in describe(): its one name
//   startSequence(&Genral::Complete);            // in code: by its member
//
// A sequence runs its first steps at once, up to its first wait. Waits resume in
// the first frame at which the time has passed (never in the frame they began).
// Sequences are owned by the engine's scheduler; they end when their object is
// destroyed or deactivated, when stopped, or when the scene unloads. A step that
// stops (the failure model) ends its sequence; the stop is counted against
// "Class.sequence <name>".
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace tri {

// What a suspended sequence waits for; implemented by the scheduler.
class SequenceHost {
public:
    virtual ~SequenceHost() = default;
    virtual void waitSeconds(uint32_t slot, double seconds) = 0;
    virtual void waitFrame(uint32_t slot) = 0;
    virtual void waitUntil(uint32_t slot, std::function<bool()> condition) = 0;
};

struct WaitSeconds {
    double seconds;
};
struct WaitFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

// Wait N seconds of game time (stands still at time scale 0).
inline WaitSeconds wait(double seconds) { return {seconds}; }
// Wait until the next frame.
inline WaitFrame nextFrame() { return {}; }
// Wait until the condition holds; tested once per frame from the next frame on.
inline WaitUntil waitUntil(std::function<bool()> c) { return {std::move(c)}; }

class [[nodiscard]] Sequence {
public:
    struct promise_type {
        SequenceHost* host = nullptr;
        uint32_t slot = 0;
        std::exception_ptr error;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        template <class Fn>
        struct Awaiter {
            Fn fn;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) { fn(); }
            void await_resume() const noexcept {}
        };
        // Not Awaiter{...}: clang before 17 deduces no aggregate's template arguments.
        template <class Fn>
        static Awaiter<Fn> awaiter(Fn fn) {
            return {std::move(fn)};
        }
        auto await_transform(WaitSeconds w) {
            return awaiter([this, w] { host->waitSeconds(slot, w.seconds); });
        }
        auto await_transform(WaitFrame) {
            return awaiter([this] { host->waitFrame(slot); });
        }
        auto await_transform(WaitUntil w) {
            return awaiter([this, c = std::move(w.condition)]() mutable { host->waitUntil(slot, std::move(c)); });
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

private:
    Handle h_;
};

}  // namespace tri
