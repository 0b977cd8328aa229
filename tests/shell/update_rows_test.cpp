// The update rows filled in from the pages before the settings window opens.
#include <gtest/gtest.h>

#include "shell/UpdateRows.h"

namespace {

using shell::PageUpdateState;

std::vector<UpdateEntry> Build(const std::vector<PageUpdateState>& pages, std::vector<UpdateEntry> previous = {})
{
    return shell::BuildUpdateRows(update::DefaultUpdateEntries(), previous, pages, 107);
}

TEST(UpdateRows, FromThePagesByProduct)
{
    const PageUpdateState mouseOnReceiver{2, true, true, true, 0x0101, 0x0205};
    const PageUpdateState mouseOnCable{2, true, false, true, 0x0101, 0};
    const PageUpdateState keyboardOnCable{1, true, false, true, 0x0303, 0};
    const PageUpdateState keyboardClosed{1, false, false, false, 0, 0};
    const PageUpdateState padOnCable{3, true, false, true, 0x0404, 0};

    std::vector<UpdateEntry> rows = Build({mouseOnReceiver, keyboardClosed});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].type, 2);
    EXPECT_EQ(rows[0].currentVersion, 0x0205);
    EXPECT_EQ(std::wstring(rows[0].nameTextId.GetData()), L"mouse_highspeed_name_text");
    EXPECT_EQ(rows[1].currentVersion, update::kReceiverVersionMarker);
    EXPECT_EQ(rows[2].currentVersion, 0);
    EXPECT_EQ(rows[3].currentVersion, 107);
    // The marker becomes the receiver's firmware version before rows without one are left out.
    const std::vector<UpdateEntry> offered = shell::RowsToOffer(rows, 0x0112);
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[1].currentVersion, 0x0112);

    // A receiver page anywhere in the bar counts; a cable page after it does not undo that.
    rows = Build({keyboardOnCable, mouseOnReceiver, padOnCable});
    EXPECT_EQ(rows[1].currentVersion, update::kReceiverVersionMarker);
    EXPECT_EQ(rows[2].currentVersion, 0x0303);
    EXPECT_EQ(std::wstring(rows[2].nameTextId.GetData()), L"Q73");

    // On the cable: the cable's version, the table's type, no receiver row; a pad leaves the
    // keyboard row alone.
    rows = Build({mouseOnCable, keyboardOnCable, padOnCable});
    EXPECT_EQ(rows[0].type, 1);
    EXPECT_EQ(rows[0].currentVersion, 0x0101);
    EXPECT_EQ(std::wstring(rows[0].nameTextId.GetData()), L"mouse_name_text");
    EXPECT_EQ(rows[1].currentVersion, 0);
    EXPECT_EQ(rows[2].currentVersion, 0x0303);

    // A receiver page whose entry is hidden keeps its row's last version.
    PageUpdateState hidden = mouseOnReceiver;
    hidden.shown = false;
    rows = Build({hidden}, rows);
    EXPECT_EQ(rows[0].currentVersion, 0x0101);
    EXPECT_EQ(rows[0].type, 2);
}

}  // namespace
