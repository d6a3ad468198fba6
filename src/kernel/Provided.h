#pragma once
// How a core reaches what only a view (or another part of the program) can do, without a bag of callbacks:
// the core declares a small interface and holds a TProvided<I>; the part that implements it registers for as
// long as it lives and keeps the TRegistration it gets back. The registration's destructor takes the
// implementation off again, so a core is never left pointing at a dead view and no view unhooks by hand.
//
// Registrations stack: the latest one serves until it ends, then the one before it serves again (a dialog
// that lends its own prompt while it is open, a test that replaces the program's). Either side may go first:
// a registration that outlives its TProvided does nothing when it ends.
//
// Thread: the thread that owns the core (the UI thread); neither class is locked.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The handle of one registration; moving it moves the duty to unregister. Reset() ends it early.
class [[nodiscard]] TRegistration {
public:
    TRegistration() = default;
    explicit TRegistration(std::function<void()> release)
        : release_(std::move(release))
    {
    }
    TRegistration(TRegistration&& other) noexcept
        : release_(std::exchange(other.release_, nullptr))
    {
    }
    TRegistration& operator=(TRegistration&& other) noexcept
    {
        if (this != &other) {
            Reset();
            release_ = std::exchange(other.release_, nullptr);
        }
        return *this;
    }
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;
    ~TRegistration() { Reset(); }

    void Reset()
    {
        if (auto release = std::exchange(release_, nullptr))
            release();
    }
    bool Active() const { return bool(release_); }

private:
    std::function<void()> release_;
};

// The place where one implementation of I is registered (the latest of those registered).
template <class I> class TProvided {
public:
    TRegistration Register(I& impl)
    {
        state_->stack.push_back(&impl);
        return TRegistration([weak = std::weak_ptr<TState>(state_), p = &impl] {
            if (const std::shared_ptr<TState> s = weak.lock()) {
                // The latest registration of this implementation ends (a stacked one may end out of order).
                const auto it = std::find(s->stack.rbegin(), s->stack.rend(), p);
                if (it != s->stack.rend())
                    s->stack.erase(std::next(it).base());
            }
        });
    }

    // The implementation that serves now; nullptr when none is registered.
    I* Get() const { return state_->stack.empty() ? nullptr : state_->stack.back(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    struct TState {
        std::vector<I*> stack;
    };
    std::shared_ptr<TState> state_ = std::make_shared<TState>();
};
