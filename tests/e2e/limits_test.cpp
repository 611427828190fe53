// The real program under limits a machine may set: an address-space limit (ulimit -v) too small for
// the program thread's 1 GiB stack still brings up the window, on a smaller stack.
#include "xvfb_session.h"

#include <gtest/gtest.h>

namespace {

TEST(Limits, UnderAnAddressSpaceLimitTheWindowStillComes)
{
    XvfbSession session;
    if (!session.ok())
        GTEST_SKIP() << "no X server for end-to-end tests: " << session.error();
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    const std::string dataFile = session.folder() + "/Kennenlernen-Daten.txt";
    // 1.2 GB, in KiB: room for the program, not for a stack of 1 GiB beside it.
    ASSERT_TRUE(session.startProgram("/bin/sh", { "-c", "ulimit -v 1200000 && exec \"$0\" --data \"$1\"", program, dataFile }));
    ASSERT_TRUE(session.waitForOutput("d_AppendDatabase:")) << session.output() << session.errorOutput();
    EXPECT_TRUE(eventually([&] { return session.visibleWindows("^Kennenlernen$").size() == 1; }));
    EXPECT_NE(session.output().find("startprocess: No stack of 1024 MiB could be reserved; the thread runs on "),
              std::string::npos)
        << session.output();
    EXPECT_TRUE(session.applicationRunning());
}

} // namespace
