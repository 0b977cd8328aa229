// The battery indicator built from its shipped layout.
#include <memory>

#include "panel_fixture.h"
#include "panels/MpDevicePower.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

// The control is built from its layout file and attached to the paint manager, and a 240x28
// offscreen host draws it.
class PowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->Release();  // tooltips read as their ids
        m_pm.Init(nullptr, L"power");
        CDialogBuilder builder;
        m_power = dynamic_cast<CMpDevicePowerUI*>(
            builder.Create(L"XML\\CustomControlXML\\MpDevicePower.xml", nullptr, nullptr, &m_pm));
        ASSERT_NE(m_power, nullptr);
        m_pm.AttachDialog(m_power);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 240, 28);
    }
    void TearDown() override { m_host.reset(); }

    // Status bytes: 0 is the level, 1 the charge, 3 the link and 5 the phone, while bytes 2 and 4
    // stay 0.
    void Update(BYTE level, BYTE charge = 0, BYTE link = 0, BYTE phone = 0) {
        const BYTE status[6] = {level, charge, 0, link, 0, phone};
        m_power->UpdatePower(status, 6);
    }
    CControlUI* Child(const wchar_t* name) const { return m_power->FindSubControl(name); }
    // The number of visible bars among device_power_value_0 to _4.
    int Bars() const {
        int n = 0;
        for (int i = 0; i < 5; ++i) n += Child((L"device_power_value_" + std::to_wstring(i)).c_str())->IsVisible();
        return n;
    }
    std::wstring Bk(const wchar_t* name) const { return Child(name)->GetBkImage(); }

    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CMpDevicePowerUI* m_power = nullptr;
};

// Each started 20% adds a bar, so 1 and 20 show one bar, 21 shows two and 100 shows five; levels
// over 100 show none, and the text always shows the raw value with %.
TEST_F(PowerTest, BarsAndTextByLevel) {
    m_power->SetDeviceKind(2, 0);
    struct Case {
        BYTE level;
        int bars;
        const wchar_t* text;
    } cases[] = {{0, 0, L"0%"},   {1, 1, L"1%"},   {20, 1, L"20%"}, {21, 2, L"21%"},
                 {100, 5, L"100%"}, {101, 0, L"101%"}, {255, 0, L"255%"}};
    for (const Case& c : cases) {
        Update(c.level);
        EXPECT_EQ(Bars(), c.bars) << int(c.level);
        EXPECT_EQ(Child(L"device_power_value")->GetText().Str(), c.text);
    }
    // The shown bars are painted with their image.
    Update(100);
    m_host->Render();
    const RECT bar = Child(L"device_power_value_4")->GetPos();
    // Only the RGB part is compared: alpha is masked off.
    EXPECT_EQ(m_host->GetPixel(bar.left + 1, bar.top + 4) & 0xFFFFFF, 0x33C759u);
}

TEST_F(PowerTest, ChargeLinkAndPhoneImages) {
    m_power->SetDeviceKind(2, 0);
    // Charge 1 with link 1 gives the powering images and hides the progress child; charge 2 with
    // link 0 gives the powered image and WiFi.png.
    Update(50, 1, 1);
    EXPECT_EQ(Bk(L"device_power_status"), L"file='power/powering.png'");
    EXPECT_EQ(Bk(L"device_power_value_0"), L"file='power/powering_value.png'");
    EXPECT_EQ(Bk(L"device_wuxian_logo"), L"file='power/WiFi_down.png'");
    EXPECT_FALSE(Child(L"device_Power_progress")->IsVisible());
    Update(50, 2, 0);
    EXPECT_EQ(Bk(L"device_power_status"), L"file='power/powered.png'");
    EXPECT_EQ(Bk(L"device_wuxian_logo"), L"file='power/WiFi.png'");
    // An unknown charge state keeps the status image; the bars still take the plain image.
    Child(L"device_Power_progress")->SetVisible(true);
    Update(50, 3, 0);
    EXPECT_EQ(Bk(L"device_power_status"), L"file='power/powered.png'");
    EXPECT_TRUE(Child(L"device_Power_progress")->IsVisible());
    EXPECT_EQ(Bk(L"device_power_value_0"), L"file='power/power_value.png'");

    // Phone codes 0 to 3 each have a name, and 4 falls back to no_device; the tooltip reads as the
    // id because the resources were released.
    struct Phone {
        BYTE code;
        const wchar_t* name;
    } phones[] = {{0, L"Phone_type_no_device"}, {1, L"Phone_type_iphone"}, {2, L"Phone_type_samsung"},
                  {3, L"Phone_type_other"},     {4, L"Phone_type_no_device"}};
    m_power->SetDeviceKind(3, 0);
    // The link image is cleared so the checks below can see whether any update sets it again.
    Child(L"device_wuxian_logo")->SetBkImage(L"");
    for (const Phone& p : phones) {
        Update(10, 0, 1, p.code);
        EXPECT_EQ(Child(L"device_phone_type")->GetToolTip().Str(), p.name);
        EXPECT_EQ(Bk(L"device_phone_type"), std::wstring(L"file='power/") + p.name + L".png'");
    }
    // Mouse pads and headsets never change the link image; others never show a phone.
    EXPECT_EQ(Bk(L"device_wuxian_logo"), L"");
    m_power->SetDeviceKind(7, 0);
    Update(10, 0, 1, 1);
    EXPECT_EQ(Bk(L"device_wuxian_logo"), L"");
}

// What the link picture shows: a live signal only through the receiver, and never the red mark
// of a fault while the device answers.
TEST_F(PowerTest, LinkPictureShowsTheLinkInUse) {
    // In the logo's rectangle, pixels are counted as clearly green, clearly red or simply bright:
    // link 1 must show green, link 0 no green, and neither any red, with more than 20 bright
    // pixels each time.
    m_power->SetDeviceKind(2, 0);
    struct Case {
        BYTE link;
        bool signal;
    } cases[] = {{1, true}, {0, false}};
    for (const Case& c : cases) {
        Update(50, 0, c.link);
        m_host->Render();
        const RECT logo = Child(L"device_wuxian_logo")->GetPos();
        int green = 0, red = 0, drawn = 0;
        for (int y = logo.top; y < logo.bottom; ++y) {
            for (int x = logo.left; x < logo.right; ++x) {
                const UICOLOR p = m_host->GetPixel(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                green += g > r + 80 && g > b + 60;
                red += r > g + 80 && r > b + 80;
                drawn += r + g + b > 200;
            }
        }
        EXPECT_GT(drawn, 20) << int(c.link);
        EXPECT_EQ(green > 0, c.signal) << int(c.link);
        EXPECT_EQ(red, 0) << int(c.link);
    }
}

TEST_F(PowerTest, AMissingChildChangesNothing) {
    // A second control on its own paint manager, owned by the unique_ptr, with its phone child
    // removed from the parent.
    CPaintManagerUI pm;
    pm.Init(nullptr, L"other");
    CDialogBuilder builder;
    std::unique_ptr<CMpDevicePowerUI> fresh(dynamic_cast<CMpDevicePowerUI*>(
        builder.Create(L"XML\\CustomControlXML\\MpDevicePower.xml", nullptr, nullptr, &pm)));
    CControlUI* gone = fresh->FindSubControl(L"device_phone_type");
    static_cast<CContainerUI*>(gone->GetParent())->Remove(gone);
    fresh->SetDeviceKind(2, 0);
    const BYTE status[6] = {90, 1, 0, 1, 0, 0};
    fresh->UpdatePower(status, 6);
    // With a child gone, an update leaves the text at 0%, the link image empty and the bars
    // hidden.
    EXPECT_EQ(fresh->FindSubControl(L"device_power_value")->GetText().Str(), L"0%");
    EXPECT_EQ(std::wstring(fresh->FindSubControl(L"device_wuxian_logo")->GetBkImage()), L"");
    EXPECT_FALSE(fresh->FindSubControl(L"device_power_value_0")->IsVisible());
    // ShowPowerLayout(0) still leaves the layout hidden.
    fresh->ShowPowerLayout(0);
    EXPECT_FALSE(fresh->FindSubControl(L"device_power_Layout")->IsVisible());
}

TEST_F(PowerTest, TheSameStatusAgainPaintsNothing) {
    m_power->SetDeviceKind(2, 0);
    Update(75, 1, 1);
    m_host->Render();
    Update(75, 1, 1);
    const RECT dirty = m_host->GetDirtyRect();
    // After the same status, nothing is marked dirty, so the next render paints nothing.
    EXPECT_FALSE(dirty.right > dirty.left);
    // Short and long status buffers: missing bytes read as 0, bytes past 64 are ignored.
    BYTE big[100] = {30};
    // Only the first byte is 30; the rest are 0.
    m_power->UpdatePower(big, 100);
    EXPECT_EQ(Child(L"device_power_value")->GetText().Str(), L"30%");
    // A null buffer of length 0 reads as all zeros, so the level is 0.
    m_power->UpdatePower(nullptr, 0);
    EXPECT_EQ(Child(L"device_power_value")->GetText().Str(), L"0%");
}

}  // namespace
