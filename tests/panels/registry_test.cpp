// Every panel class is created by its registered name and by its builder tag, tags match without
// regard to case, and nothing else is answered.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "panels/PanelControls.h"
#include "platform/dui/UIlib.h"
#include "platform/win32/text.h"

namespace {

std::wstring Upper(LPCTSTR s) {
    std::wstring u(s);
    for (auto& c : u) c = static_cast<wchar_t>(towupper(c));
    return u;
}

TEST(PanelRegistry, EachClassIsCreatedByItsNameAndTag) {
    RegisterPanelControls();
    std::set<std::wstring> names;
    for (int i = 0; i < GetPanelClassCount(); ++i) {
        LPCTSTR name = GetPanelClassName(i);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(names.insert(Upper(name)).second) << "registered twice";
        CControlUI* byName = CControlFactory::GetInstance()->CreateControl(name);
        ASSERT_NE(byName, nullptr) << "not registered";
        delete byName;
        if (LPCTSTR tag = GetPanelClassTag(i)) {
            CControlUI* byTag = CreatePanelControl(Upper(tag).c_str(), nullptr);
            ASSERT_NE(byTag, nullptr) << "tag not answered";
            delete byTag;
        }
    }
}

TEST(PanelRegistry, UnknownAndNullTagsGiveNothing) {
    EXPECT_EQ(CreatePanelControl(nullptr, nullptr), nullptr);
    EXPECT_EQ(CreatePanelControl(L"", nullptr), nullptr);
    EXPECT_EQ(CreatePanelControl(L"NoSuchPanel", nullptr), nullptr);
    // Layouts build through the toolkit's own classes, never through the callback rows.
    EXPECT_EQ(CreatePanelControl(L"Button", nullptr), nullptr);
    EXPECT_EQ(GetPanelClassName(-1), nullptr);
    EXPECT_EQ(GetPanelClassName(GetPanelClassCount()), nullptr);
}

}  // namespace
