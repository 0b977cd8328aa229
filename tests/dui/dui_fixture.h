// Shared helpers of the toolkit tests: a scratch skin folder and small PNG files.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dui/UIlib.h"

namespace duitest {

// A fresh resource folder per test, set as the toolkit's resource path.
class SkinDir {
public:
    // Names the folder after the running suite and test; outside a test the parts fall back to t
    // and x.
    SkinDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info ? info->test_suite_name() : "t") + "_" + (info ? info->name() : "x");
        // A slash in a parameterised test name would otherwise make a subfolder.
        for (auto& c : name)
            if (c == '/') c = '_';
        // The process id keeps parallel runs apart, and remove_all clears whatever an aborted run
        // left behind.
        path_ = std::filesystem::temp_directory_path() / ("dui_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        CPaintManagerUI::SetResourcePath(Wide(path_.string() + "/").c_str());
        // Drops resources and texts an earlier test loaded, so each test sees only its own files.
        CResourceManager::GetInstance()->Release();
    }
    ~SkinDir() {
        // Released here too, so the next test starts clean even if it makes no SkinDir of its own.
        CResourceManager::GetInstance()->Release();
        std::filesystem::remove_all(path_);
    }
    void Write(const std::string& rel, const std::string& text) const {
        // Parent folders are made so that paths such as rows/row.xml work; binary mode keeps UTF-8
        // bytes unchanged.
        std::filesystem::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << text;
    }
    // A w x h PNG of one colour (0xAARRGGBB), or of four quadrant colours when given.
    void WritePng(const std::string& rel, int w, int h, UICOLOR tl, UICOLOR tr = 0, UICOLOR bl = 0,
                  UICOLOR br = 0) const {
        std::filesystem::create_directories((path_ / rel).parent_path());
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        auto fill = [&](UICOLOR c, double x, double y, double fw, double fh) {
            // Splits 0xAARRGGBB into cairo's 0-to-1 channels; for example, 0x80FF0000 gives red
            // 1.0 and alpha 128/255.
            cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                  ((c >> 24) & 0xFF) / 255.0);
            cairo_rectangle(cr, x, y, fw, fh);
            cairo_fill(cr);
        };
        // One colour is used when tr, bl and br are all 0, so a quadrant image needs at least one
        // of them non-zero.
        if (tr == 0 && bl == 0 && br == 0) {
            fill(tl, 0, 0, w, h);
        } else {
            // With an odd size the quadrant edge falls mid-pixel, and antialiasing blends that row
            // or column.
            fill(tl, 0, 0, w / 2.0, h / 2.0);
            fill(tr, w / 2.0, 0, w / 2.0, h / 2.0);
            fill(bl, 0, h / 2.0, w / 2.0, h / 2.0);
            fill(br, w / 2.0, h / 2.0, w / 2.0, h / 2.0);
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, (path_ / rel).c_str());
        cairo_surface_destroy(s);
    }
    const std::filesystem::path& Path() const { return path_; }

    // Widens each byte to one wide character, which keeps ASCII text as it is.
    static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

private:
    std::filesystem::path path_;
};

// Records every notification of a manager.
class Recorder : public INotifyUI {
public:
    struct Entry {
        std::wstring type;
        std::wstring sender;
        WPARAM wParam;
        LPARAM lParam;
    };
    void Notify(TNotifyUI& msg) override {
        // A message without a sender records an empty name.
        entries.push_back({msg.sType.Str(), msg.pSender ? msg.pSender->GetName().Str() : L"", msg.wParam, msg.lParam});
    }
    // "type:sender" of every entry, in order, leaving out the types given.
    std::vector<std::wstring> Seq(std::initializer_list<const wchar_t*> skip = {L"windowinit", L"setfocus", L"killfocus"}) const {
        // The default skip leaves only the events a test provokes, dropping window start and focus
        // changes.
        std::vector<std::wstring> out;
        for (auto& e : entries) {
            bool skipped = false;
            for (auto* s : skip) skipped = skipped || e.type == s;
            if (!skipped) out.push_back(e.type + L":" + e.sender);
        }
        return out;
    }
    size_t Count(const std::wstring& type, const std::wstring& sender) const {
        size_t n = 0;
        for (auto& e : entries) n += (e.type == type && e.sender == sender);
        return n;
    }
    std::vector<Entry> entries;
};

// A window's tree built from XML on an off-screen host.
struct Ui {
    CPaintManagerUI pm;
    // Declared after pm, so it is destroyed before the manager it was given.
    std::unique_ptr<CUIHostOffscreen> host;
    Recorder rec;
    std::wstring error;

    // The order is build, attach, add the recorder, then make the host and render once, so every
    // position is set before a test looks.
    bool Build(const std::wstring& xml, int cx, int cy, IDialogBuilderCallback* cb = nullptr) {
        CDialogBuilder b;
        CControlUI* root = b.Create(xml.c_str(), nullptr, cb, &pm);
        if (!root) {
            // Kept so that a failing test can print it.
            error = b.GetLastErrorMessage().Str();
            return false;
        }
        pm.AttachDialog(root);
        pm.AddNotifier(&rec);
        host = std::make_unique<CUIHostOffscreen>(pm, cx, cy);
        host->Render();
        return true;
    }
    template <class T = CControlUI>
    T* Find(const wchar_t* name) {
        // Unchecked cast; the result is null when no control has the name.
        return static_cast<T*>(pm.FindControl(name));
    }
    // Centre of a control.
    POINT Mid(const wchar_t* name) {
        CControlUI* c = pm.FindControl(name);
        // A missing control gives the point 0,0.
        RECT r = c ? c->GetPos() : RECT{0, 0, 0, 0};
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(const wchar_t* name) {
        POINT p = Mid(name);
        host->Click(p.x, p.y);
    }
};

inline std::wstring RectStr(const RECT& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom);
}

}  // namespace duitest
