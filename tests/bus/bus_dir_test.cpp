// The bus folder must be private to the user before anything is put in it.
#include "peer.h"
#include "platform/win32/bus.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(BusDir, CreatesMissingFolderWithMode0700)
{
    bustest::BusDir base;
    auto dir = base.path() / "bus";
    std::error_code ec;
    ASSERT_TRUE(bus::ensure_private_dir(dir, ec)) << ec.message();
    // Masking with 0777 keeps only the permission bits, so the directory's type bits stay out of
    // the comparison.
    struct stat st {};
    // lstat reports a link itself instead of following it.
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call accepts the folder it made.
    EXPECT_TRUE(bus::ensure_private_dir(dir, ec));
}

TEST(BusDir, RefusesFoldersOthersCouldUse)
{
    bustest::BusDir base;
    struct Case {
        const char* what;
        void (*prepare)(const fs::path&);
    };
    // Each case prepares its path in a different way, and each must be refused with an error code
    // set.
    const Case cases[] = {
        {"group and others may open it", [](const fs::path& p) { ::mkdir(p.c_str(), 0755); }},
        {"others may write it", [](const fs::path& p) { ::mkdir(p.c_str(), 0700); ::chmod(p.c_str(), 0703); }},
        {"a symbolic link to a private folder",
         [](const fs::path& p) {
             auto target = p.string() + "-target";
             ::mkdir(target.c_str(), 0700);
             ::symlink(target.c_str(), p.c_str());
         }},
        {"a plain file", [](const fs::path& p) { std::fclose(std::fopen(p.c_str(), "w")); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A separate name per case, case0 to case3, keeps one case's leftovers away from the next.
        auto dir = base.path() / ("case" + std::to_string(n++));
        c.prepare(dir);
        std::error_code ec;
        EXPECT_FALSE(bus::ensure_private_dir(dir, ec)) << c.what;
        EXPECT_TRUE(ec) << c.what;
    }
}

TEST(BusDir, RefusesFolderOfAnotherUser)
{
    // Giving a folder to another owner needs root, so the test is skipped for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    bustest::BusDir base;
    auto dir = base.path() / "theirs";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    std::error_code ec;
    EXPECT_FALSE(bus::ensure_private_dir(dir, ec));
}

TEST(BusDir, EnvironmentChoosesTheFolder)
{
    bustest::BusDir base;
    auto own = base.path() / "own";
    ::setenv("CORVANE_BUS_DIR", own.c_str(), 1);
    std::error_code ec;
    EXPECT_EQ(bus::runtime_dir(ec), own);
    ::unsetenv("CORVANE_BUS_DIR");

    auto xdg = base.path() / "xdg";
    ::mkdir(xdg.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
    // Each variable is unset after its check, so the next check sees only the lower choice.
    EXPECT_EQ(bus::runtime_dir(ec), xdg / "corvane-bus");
    ::unsetenv("XDG_RUNTIME_DIR");
    // With neither variable set the path ends in the effective user id, e.g. /tmp/corvane-bus-1000
    // for user 1000.
    EXPECT_EQ(bus::runtime_dir(ec), fs::path("/tmp/corvane-bus-" + std::to_string(::geteuid())));
}
