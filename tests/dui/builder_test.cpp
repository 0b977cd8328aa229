// Building control trees from skin XML: window attributes, fonts, styles, defaults, the
// create-control callback, the factory and the errors of bad skins.
#include <gtest/gtest.h>

#include "dui_fixture.h"

using duitest::RectStr;
using duitest::SkinDir;
using duitest::Ui;

namespace {

// Reports the class name CustomUI; the factory tests register it under CCustomUI and
// CDeviceThingUI.
class CCustomUI : public CControlUI {
public:
    LPCTSTR GetClass() const override { return L"CustomUI"; }
};
CControlUI* MakeCustom() { return new CCustomUI(); }

// Size gives the initial size, and caption and mininfo are read as a rect and a size. The font
// with id 0 is kept under that id, and the one marked default becomes the default font. Style red
// lends its bkcolor and height to the button that names it, and the Default for Button supplies
// the text colour.
TEST(Builder, WindowAttributesFontsStylesAndDefaults) {
    SkinDir skin;
    skin.Write("main.xml",
               "<?xml version='1.0' encoding='utf-8'?>"
               "<Window size='320,200' caption='0,0,0,30' mininfo='100,80' roundcorner='4,4'>"
               "  <Font id='0' name='Sans' size='15' bold='true'/>"
               "  <Font name='Sans' size='13' default='true'/>"
               "  <Style name='red' value='bkcolor=&quot;#FFFF0000&quot; height=&quot;25&quot;'/>"
               "  <Default name='Button' value='textcolor=&quot;#FF112233&quot;'/>"
               "  <VerticalLayout name='root'>"
               "    <Button name='b' style='red' text='&#x4E2D;&#x6587;'/>"
               "  </VerticalLayout>"
               "</Window>");
    CPaintManagerUI pm;
    CDialogBuilder b;
    // With no parent and no callback, the builder reads main.xml from the resource path that
    // SkinDir set.
    CControlUI* root = b.Create(L"main.xml", nullptr, nullptr, &pm);
    ASSERT_NE(root, nullptr) << std::string(b.GetLastErrorMessage().Str().begin(), b.GetLastErrorMessage().Str().end());
    pm.AttachDialog(root);
    EXPECT_EQ(pm.GetInitSize().cx, 320);
    EXPECT_EQ(RectStr(pm.GetCaptionRect()), L"0,0,0,30");
    EXPECT_EQ(pm.GetMinInfo().cy, 80);
    EXPECT_EQ(pm.GetFontInfo(0)->iSize, 15);
    EXPECT_TRUE(pm.GetFontInfo(0)->bBold);
    EXPECT_EQ(pm.GetDefaultFontInfo()->iSize, 13);
    auto* btn = static_cast<CButtonUI*>(pm.FindControl(L"b"));
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->GetBkColor(), 0xFFFF0000u);
    EXPECT_EQ(btn->GetFixedHeight(), 25);
    EXPECT_EQ(btn->GetTextColor(), 0xFF112233u);
    // The character references must arrive as these two wide characters, not as entity text.
    EXPECT_EQ(btn->GetText().Str(), L"\x4E2D\x6587");
}

// Mine is made by the callback. Custom and CCustomUI are declined there, so the factory resolves
// both to the class registered as CCustomUI.
TEST(Builder, CallbackFirstForUnknownClassesThenTheFactory) {
    SkinDir skin;
    // The registration on the factory singleton stays for the rest of the process.
    CControlFactory::GetInstance()->RegistControl(L"CCustomUI", &MakeCustom);
    // Keeps each class name it is asked for, in order.
    struct Cb : IDialogBuilderCallback {
        std::vector<std::wstring> asked;
        CControlUI* CreateControl(LPCTSTR cls) override {
            asked.push_back(cls);
            if (std::wstring(cls) == L"Mine") return new CLabelUI();
            return nullptr;
        }
    } cb;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout><Mine name='m'/><Custom name='c'/><CCustomUI name='c2'/><Button name='b'/></VerticalLayout>",
                         100, 100, &cb));
    EXPECT_STREQ(ui.Find(L"m")->GetClass(), L"LabelUI");
    EXPECT_STREQ(ui.Find(L"c")->GetClass(), L"CustomUI");
    EXPECT_STREQ(ui.Find(L"c2")->GetClass(), L"CustomUI");
    // Built-in classes never reach the callback.
    EXPECT_EQ(cb.asked, (std::vector<std::wstring>{L"Mine", L"Custom", L"CCustomUI"}));
}

// Each case must make Create return null with the needle somewhere in the message. A string that
// is not XML, nothere.xml, is taken as a file name.
TEST(Builder, BadSkinsFailWithFileElementAndReason) {
    SkinDir skin;
    struct Case {
        const wchar_t* xml;
        const wchar_t* needle;
    };
    const Case cases[] = {
        {L"<VerticalLayout><NoSuchControl/></VerticalLayout>", L"NoSuchControl"},
        {L"<VerticalLayout><Control height='abc'/></VerticalLayout>", L"bad value \"abc\" for height"},
        {L"<VerticalLayout><Control bkcolor='red'/></VerticalLayout>", L"bkcolor"},
        {L"<VerticalLayout><Button><Control/></Button></VerticalLayout>", L"not a container"},
        {L"<VerticalLayout><Control style='missing'/></VerticalLayout>", L"unknown style"},
        {L"<VerticalLayout><Control></VerticalLayout>", L"bad XML"},
        {L"nothere.xml", L"nothere.xml: cannot be read"},
        {L"<Window size='1,x'><Control/></Window>", L"size"},
    };
    // A fresh manager and builder per case keep one case's message from standing in for the next.
    for (const auto& c : cases) {
        CPaintManagerUI pm;
        CDialogBuilder b;
        EXPECT_EQ(b.Create(c.xml, nullptr, nullptr, &pm), nullptr);
        std::wstring err = b.GetLastErrorMessage().Str();
        EXPECT_NE(err.find(c.needle), std::wstring::npos) << std::string(err.begin(), err.end());
    }
}

// LoadResource must come first so that the name ROW resolves to rows/row.xml.
TEST(Builder, IntoAParentAndFromResXml) {
    SkinDir skin;
    skin.Write("res.xml", "<Res><Xml name='ROW' path='rows/row.xml'/></Res>");
    skin.Write("rows/row.xml", "<HorizontalLayout name='row' height='20'><Label name='cell'/></HorizontalLayout>");
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout name='list'/>", 100, 100));
    CDialogBuilder b;
    // The fifth argument adds the row into list, so its controls register with ui.pm and both
    // lookups agree.
    CControlUI* row = b.Create(L"ROW", nullptr, nullptr, &ui.pm, ui.Find(L"list"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ui.pm.FindControl(L"cell"), ui.pm.FindSubControlByName(row, L"cell"));
    ui.host->Render();
    EXPECT_EQ(RectStr(row->GetPos()), L"0,0,100,20");
    // Names of the file system resolve without regard to case, with backslashes.
    CDialogBuilder b2;
    CControlUI* again = b2.Create(L"ROWS\\Row.XML", nullptr, nullptr, &ui.pm);
    EXPECT_NE(again, nullptr);
    delete again;
}

// count='3' repeats cell.xml three times, so v holds 3 + 1 = 4 children and last starts below 3 ×
// 10 = 30 pixels of cells.
TEST(Builder, IncludeRepeatsAnotherFile) {
    SkinDir skin;
    skin.Write("cell.xml", "<Control height='10'/>");
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout name='v'><Include source='cell.xml' count='3'/><Control name='last'/></VerticalLayout>", 50, 100));
    EXPECT_EQ(ui.Find<CContainerUI>(L"v")->GetCount(), 4);
    EXPECT_EQ(ui.Find(L"last")->GetPos().top, 30);
    CDialogBuilder b;
    // A missing include fails the whole build, and the message names the file.
    EXPECT_EQ(b.Create(L"<VerticalLayout><Include source='none.xml'/></VerticalLayout>", nullptr, nullptr, &ui.pm), nullptr);
    EXPECT_NE(b.GetLastErrorMessage().Str().find(L"none.xml"), std::wstring::npos);
}

// A registered name resolves with or without the leading C and the trailing UI, in any letter
// case.
TEST(Factory, NamesWithAndWithoutPrefixAndSuffix) {
    CControlFactory* f = CControlFactory::GetInstance();
    f->RegistControl(L"CDeviceThingUI", &MakeCustom);
    for (const wchar_t* n : {L"CDeviceThingUI", L"DeviceThing", L"devicethingui", L"CDeviceThing"}) {
        CControlUI* c = f->CreateControl(n);
        ASSERT_NE(c, nullptr) << std::string(n, n + wcslen(n));
        delete c;
    }
    // Unknown or empty names give null, and registering an empty name or a null creator is
    // refused.
    EXPECT_EQ(f->CreateControl(L"Nothing"), nullptr);
    EXPECT_EQ(f->CreateControl(L""), nullptr);
    EXPECT_FALSE(f->RegistControl(L"", &MakeCustom));
    EXPECT_FALSE(f->RegistControl(L"X", nullptr));
    EXPECT_TRUE(f->IsBuiltin(L"Button"));
    EXPECT_FALSE(f->IsBuiltin(L"DeviceThing"));
}

// #RRGGBB gets the opaque alpha FF, so #102030 equals #FF102030, while 0x keeps the alpha as
// written.
TEST(Attributes, ParsingHelpers) {
    UICOLOR c = 0;
    EXPECT_TRUE(duiattr::ParseColor(L"#FF102030", &c));
    EXPECT_EQ(c, 0xFF102030u);
    EXPECT_TRUE(duiattr::ParseColor(L"#102030", &c));
    EXPECT_EQ(c, 0xFF102030u);
    EXPECT_TRUE(duiattr::ParseColor(L"0x80FFFFFF", &c));
    EXPECT_EQ(c, 0x80FFFFFFu);
    EXPECT_FALSE(duiattr::ParseColor(L"#12345", &c));
    EXPECT_FALSE(duiattr::ParseColor(L"red", &c));
    RECT r;
    // Spaces are allowed and missing trailing values become 0, so 7 gives 7,0,0,0; an empty field
    // is refused.
    EXPECT_TRUE(duiattr::ParseRect(L"1, 2,3 ,-4", &r));
    EXPECT_EQ(RectStr(r), L"1,2,3,-4");
    EXPECT_TRUE(duiattr::ParseRect(L"7", &r));
    EXPECT_EQ(RectStr(r), L"7,0,0,0");
    EXPECT_FALSE(duiattr::ParseRect(L"1,,3", &r));
    int i;
    // Text out of the int range or carrying a unit is refused.
    EXPECT_FALSE(duiattr::ParseInt(L"99999999999", &i));
    EXPECT_FALSE(duiattr::ParseInt(L"12px", &i));
    EXPECT_TRUE(duiattr::ParseInt(L"-12", &i));
    EXPECT_EQ(i, -12);
    EXPECT_EQ(duiattr::ParseTextStyle(L"center,vcenter,endellipsis", DT_SINGLELINE),
              static_cast<UINT>(DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS));
}

// The unknown attribute mykey is kept as a custom one and found again under MyKey, so the lookup
// ignores letter case.
TEST(Attributes, CustomAndUserData) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout><Control name='c' userdata='42' tooltip='tip' mykey='v1'/></VerticalLayout>", 10, 10));
    CControlUI* c = ui.Find(L"c");
    EXPECT_EQ(c->GetUserData().Str(), L"42");
    EXPECT_EQ(c->GetToolTip().Str(), L"tip");
    EXPECT_EQ(c->GetCustomAttribute(L"MyKey").Str(), L"v1");
    // The user tool text replaces what GetToolTip returns, and the title is kept apart.
    c->SetUserToolTitle(L"Title");
    c->SetUserToolText(L"Title: text");
    EXPECT_EQ(c->GetToolTip().Str(), L"Title: text");
    EXPECT_EQ(c->GetUserToolTitle().Str(), L"Title");
}

}  // namespace
