// A gallery window built from tests/dui_gallery/gallery.xml on the off-screen host, with the
// notifications it sent.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dui/UIColorPalette.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIDlgBuilder.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIScrollBar.h"
#include "platform/dui/UISlider.h"

// One notification as recorded by GalleryTest::Notify, with the type and sender name copied into
// strings of its own.
struct Note {
    std::wstring type;
    std::wstring sender;
    WPARAM wParam;
    LPARAM lParam;
};

// The fixture is its own notifier: SetUp registers it with the paint manager, so each notification
// the gallery sends, apart from timer and windowinit, lands in m_notes.
class GalleryTest : public ::testing::Test, public INotifyUI {
protected:
    void SetUp() override {
        // The resource path is set first because the builder loads gallery.xml by its bare name.
        CPaintManagerUI::SetResourcePath(DUI_GALLERY_DIR);
        m_pm.Init(nullptr, L"gallery");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(L"gallery.xml", nullptr, nullptr, &m_pm);
        ASSERT_NE(root, nullptr) << CDuiString(builder.GetLastErrorMessage()).Str().size();
        m_pm.AttachDialog(root);
        m_pm.AddNotifier(this);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 1000, 640);
        m_host->Render();
        // Clearing after the first render drops whatever setup itself reported, so tests count
        // only their own notifications.
        m_notes.clear();
    }
    void TearDown() override {
        m_pm.RemoveNotifier(this);
        m_host.reset();
    }

    void Notify(TNotifyUI& msg) override {
        // Timer and window-init messages are skipped because they do not come from test input and
        // would upset the counts.
        if (msg.sType == L"timer" || msg.sType == L"windowinit") return;
        m_notes.push_back({msg.sType.Str(), msg.pSender ? msg.pSender->GetName().Str() : L"", msg.wParam, msg.lParam});
    }

    template <class T>
    T* Find(const wchar_t* name, const wchar_t* iface) {
        CControlUI* c = m_pm.FindControl(name);
        EXPECT_NE(c, nullptr) << "no control";
        // A missing control fails the test through EXPECT_NE but returns null, so the caller's
        // ASSERT can stop it.
        return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
    }
    static POINT Center(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }
    void Click(CControlUI* c) {
        POINT p = Center(c->GetPos());
        m_host->Click(p.x, p.y);
    }
    // The notifications of one type, in order.
    std::vector<Note> Notes(const wchar_t* type) const {
        std::vector<Note> out;
        for (const Note& n : m_notes)
            if (n.type == type) out.push_back(n);
        return out;
    }
    // Saw matches type and sender together; the order of notes does not matter here.
    bool Saw(const wchar_t* type, const wchar_t* sender) const {
        for (const Note& n : m_notes)
            if (n.type == type && n.sender == sender) return true;
        return false;
    }

    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    std::vector<Note> m_notes;
};
