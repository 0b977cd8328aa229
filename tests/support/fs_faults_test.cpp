// Work run as the user nobody: how it ended reaches the test, and only a child that could not
// become nobody is a reason to skip.
#include "support/fs_faults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

using test_support::NobodyRun;
using test_support::RunAsNobody;

TEST(RunAsNobody, EndsOfTheWorkAreToldApart)
{
    struct Case {
        const char* what;
        int (*work)();
        NobodyRun::End end;
        int code;
        const char* described;
    } cases[] = {
        {"success", [] { return 0; }, NobodyRun::End::exited, 0, "the work returned 0"},
        {"a failed check", [] { return 3; }, NobodyRun::End::exited, 3, "the work returned 3"},
        // Once the code a child that could not drop to nobody gave.
        {"the highest code", [] { return 255; }, NobodyRun::End::exited, 255, "the work returned 255"},
        {"the user is nobody", [] { return ::geteuid() == test_support::kNobody && ::getegid() == test_support::kNobody ? 0 : 1; },
         NobodyRun::End::exited, 0, "the work returned 0"},
        {"an abort", [] { std::abort(); return 0; }, NobodyRun::End::crashed, SIGABRT,
         "the work crashed with SIGABRT (6)"},
        {"a kill", [] { ::raise(SIGKILL); return 0; }, NobodyRun::End::crashed, SIGKILL,
         "the work crashed with SIGKILL (9)"},
    };
    // Only a machine where no child can become nobody is a reason to skip: asked once, before
    // the cases, so a case whose end is mistaken for that fails instead of skipping.
    const NobodyRun probe = RunAsNobody([] { return 0; });
    if (!probe.Ran()) GTEST_SKIP() << probe.Describe();
    for (const Case& c : cases) {
        const NobodyRun run = RunAsNobody(c.work);
        EXPECT_EQ(run.end, c.end) << c.what << ": " << run.Describe();
        EXPECT_EQ(run.Crashed(), c.end == NobodyRun::End::crashed) << c.what;
        EXPECT_EQ(run.code, c.code) << c.what;
        EXPECT_EQ(run.Describe(), c.described) << c.what;
    }
}

// Without root the drop fails: that is a skip, with the reason, and the work never runs.
TEST(RunAsNobody, AChildThatCannotBecomeNobodyRunsNothing)
{
    if (::geteuid() == 0) {
        // Root first becomes another user that may not take nobody's ids.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::setresgid(1, 1, 1) != 0 || ::setresuid(1, 1, 1) != 0) ::_exit(10);
            const NobodyRun run = RunAsNobody([] { return 0; });
            if (run.Ran()) ::_exit(11);
            if (run.Describe().rfind("could not run as the user nobody: ", 0) != 0) ::_exit(12);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return;
    }
    const NobodyRun run = RunAsNobody([] { return 0; });
    EXPECT_FALSE(run.Ran());
    EXPECT_FALSE(run.Crashed());
    EXPECT_EQ(run.Describe().rfind("could not run as the user nobody: ", 0), 0u) << run.Describe();
}

}  // namespace
