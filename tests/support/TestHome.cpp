// Every test process runs with an application home and a configuration folder of its own: a test never writes
// into a real home (a journal "SJ/" beside the test executables, a registry file in the user's ~/.config).
// A fixture that needs a particular home still sets SORVA_HOME itself. The folder goes when the process ends.
//
// The leak checker's suppressions of tests/lsan.supp are built in here too. This file is linked into every test
// executable (tests/CMakeLists.txt keeps its anchor symbol undefined so the linker always takes it).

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
}

namespace {

struct TestHome {
    std::string root;

    TestHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorva-test-home-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        const std::string home = root + "/home/";
        const std::string config = root + "/config/";
        std::error_code ec;
        std::filesystem::create_directories(home, ec);
        std::filesystem::create_directories(config, ec);
        ::setenv("SORVA_HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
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
