// Every test process runs with an application home and a configuration folder of its own: a test never writes
// into a real home (a journal "SJ/" beside the test executables, a registry file in the user's ~/.config).
// A fixture that needs a particular home still sets SORVA_HOME itself (and its own runtime folder,
// XDG_RUNTIME_DIR). The folder goes when the process ends.
//
// The leak checker's suppressions of tests/lsan.supp are built in here too, and ThreadSanitizer's of
// tests/tsan.supp (read in the ThreadSanitizer build only). This file is linked into every test executable
// (tests/CMakeLists.txt keeps its anchor symbol undefined so the linker always takes it).

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

extern "C" {
int sorva_test_home_anchor = 0;

const char* __lsan_default_suppressions()
{
    return
#include "lsan_suppressions.inc"
        ;
}

const char* __tsan_default_suppressions()
{
    return
#include "tsan_suppressions.inc"
        ;
}
}

namespace {

const std::string kPrefix = "sorva-test-home-";

// Homes left by test processes that ended without running their destructors (a deliberate crash, a kill):
// the owner's process id is part of the name, and a home whose owner is gone is removed.
void removeOrphans(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ec);
    }
}

struct TestHome {
    std::string root;

    TestHome()
    {
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        removeOrphans(temp);
        std::string pattern = (temp / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        const std::string home = root + "/home/";
        const std::string config = root + "/config/";
        const std::string run = root + "/run/";
        std::error_code ec;
        std::filesystem::create_directories(home, ec);
        std::filesystem::create_directories(config, ec);
        std::filesystem::create_directories(run, ec);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all, ec);
        ::setenv("SORVA_HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // Locks and the recorder's live state stay in the test's own runtime folder too.
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        // A test run from a service (a CI runner under systemd) neither notifies its service manager nor writes
        // into the system journal: a test that wants them sets its own.
        for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID", "JOURNAL_STREAM"})
            ::unsetenv(name);
    }

    ~TestHome()
    {
        if (root.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const TestHome testHome;

} // namespace
