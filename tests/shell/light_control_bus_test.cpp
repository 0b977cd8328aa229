// The light-control switch tells the other programs on the user's bus: a listener that admitted
// the message hears lParam 0, then 1.
#include <string>

#include "e2e_dui/xvfb.h"
#include "handler_fixture.h"
#include "platform/dui/UIButton.h"

namespace {

using namespace handlertest;

using LightControlBus = HandlerFixture;

// Starts a bus listener, waits until it reports "admitted", then clicks the light-status button
// twice, checking the label and collecting one heard line per click.
TEST_F(LightControlBus, ListenerHearsOffThenOn)
{
    const std::string name = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
    // The trailing sleep keeps the listener's input pipe open for 20 seconds after the two
    // commands.
    ChildProcess listener({"/bin/sh", "-c",
                           "(printf 'register " + name + "\\nadmit " + name + "\\n'; sleep 20) | " + std::string(BUS_APP) + " Listener listener"},
                          {"CORVANE_BUS_DIR=" + root + "/bus"});
    ASSERT_TRUE(listener.Started());
    std::string line;
    while (line != "admitted") ASSERT_TRUE(listener.ReadLine(line, 5000)) << "the listener did not admit the message";

    CControlUI* button = wnd->m_pm.FindControl(L"control_light_status");
    ASSERT_NE(button, nullptr);
    std::vector<std::string> heard;
    // Each click must flip the label, first to the first text, then to the second.
    for (const wchar_t* label : {L"不控制灯光", L"控制灯光"}) {
        Send(button, L"click");
        EXPECT_EQ(button->GetTextRaw().Str(), label);
        ASSERT_TRUE(listener.ReadLine(line, 5000)) << "no broadcast heard";
        // Drops everything from " @" on, so only the message name and values are compared.
        heard.push_back(line.substr(0, line.find(" @")));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"got " + name + " 1 0", "got " + name + " 1 1"}));
}

}  // namespace
