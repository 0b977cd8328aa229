// Option and key handlers on the keyboard page against the simulated keyboard.
#include "platform/dui/UIOption.h"
#include "shell_devices/sim_pages.h"

namespace {

using namespace shell_devices;

using KeyboardHandlers = SimulatedKeyboard;

TEST_F(KeyboardHandlers, PollingRateGoesToTheProfileAndTheDevice)
{
    auto* option = Find<COptionUI>(L"polling_rate_option_3");
    ASSERT_NE(option, nullptr);
    option->Selected(true, false);
    Send(option, L"selectchanged");
    EXPECT_EQ(keyboard->GetKeyboardOptions().PollingRate, 3);
    EXPECT_EQ(Hex(memory->read("settings", 22, 1).value_or(Bytes{})), "03");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KeyboardHandlers, KeyDefaultIsWrittenAtOnce)
{
    keyboard->SetFunctionPage(2);
    keyboard->SelectKey(8);
    SendNamed(L"key_butt_keydefalut", L"click");
    const std::vector<int> sent = Commands();
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent.empty() ? 0 : sent.back(), 0x02);
    EXPECT_FALSE(wnd->IsKeyEditSaved());
}

}  // namespace
