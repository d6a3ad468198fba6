#pragma once
// The one instance of a window class in a run: a window's core object derives from TOneInstance<itself> and
// is then reachable through T::Instance() while it lives. Kept in the kernel so that the shell's own windows
// (main window, system journal) use the same pattern as the windows of the subsystems above it.

template <typename T> class TOneInstance {
public:
    // The living instance; nullptr before it is created and after it is freed.
    static T* Instance() { return instance_ ? static_cast<T*>(instance_) : nullptr; }

protected:
    TOneInstance() { instance_ = this; }
    ~TOneInstance()
    {
        if (instance_ == this)
            instance_ = nullptr;
    }
    TOneInstance(const TOneInstance&) = delete;
    TOneInstance& operator=(const TOneInstance&) = delete;

private:
    static inline TOneInstance* instance_ = nullptr;
};
