// Every on/off option of the shipped skin (a check box, or an option of no group) looks different
// on and off: each is drawn alone, as its layout file gives it, clear and then selected. And every
// option, chosen while it is shut (itself, or the layout that holds it), can still be read.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

const std::string kSkin = [] {
    const std::wstring w = CORVANE_SKIN_DIR;
    return std::string(w.begin(), w.end());
}();

std::wstring Wide(const std::string& s) {
    std::wstring w;
    for (unsigned char c : s) w += static_cast<wchar_t>(c);
    return w;
}

// Colour swatches: their colour is what they show, and the page marks the chosen one elsewhere.
const std::set<std::string> kSwatchPrefixes = {"DPI_color_option_", "color_option_", "collect_color_option_"};

bool IsSwatch(const std::string& name) {
    for (const std::string& prefix : kSwatchPrefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// The pixels of one option drawn alone with the file's styles, clear or selected, with the
// pointer on it or away.
// What is shut while the option is drawn: nothing, the option itself, or the layout holding it.
enum class Shut { kNothing, kOption, kLayout };

std::vector<UICOLOR> Draw(const std::string& styles, const std::string& option, int w, int h, bool selected,
                          bool hot, Shut shut = Shut::kNothing) {
    const std::string xml = "<Window size=\"" + std::to_string(w) + "," + std::to_string(h) + "\">" + styles +
                            "<HorizontalLayout bkcolor=\"#FF1B1D21\">" + option + "</HorizontalLayout></Window>";
    CPaintManagerUI pm;
    pm.Init(nullptr, L"switch");
    CDialogBuilder builder;
    CControlUI* root = builder.Create(Wide(xml).c_str(), nullptr, nullptr, &pm);
    if (!root) return {};
    pm.AttachDialog(root);
    CUIHostOffscreen host(pm, w, h);
    auto* opt = static_cast<COptionUI*>(root->FindControl(
        [](CControlUI* c, LPVOID) -> CControlUI* { return c->GetInterface(DUI_CTR_OPTION) ? c : nullptr; }, nullptr,
        UIFIND_ALL));
    if (!opt) return {};
    opt->Selected(selected, false);
    if (shut == Shut::kOption) opt->SetEnabled(false);
    if (shut == Shut::kLayout) root->SetEnabled(false);
    if (hot) host.MouseMove(w / 2, h / 2);
    host.Render();
    std::vector<UICOLOR> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(host.GetPixel(x, y));
    return pixels;
}

// With CORVANE_SCREENSHOT_DIR set: every option off and on side by side, for people to look at.
void WriteSheet(const std::vector<std::pair<std::vector<UICOLOR>, std::vector<UICOLOR>>>& pairs,
                const std::vector<SIZE>& sizes) {
    const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!dir || pairs.empty()) return;
    int width = 0, height = 0;
    for (const SIZE& s : sizes) {
        width = std::max<int>(width, 2 * s.cx + 12);
        height += s.cy + 4;
    }
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(sheet);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(sheet));
    const int stride = cairo_image_surface_get_stride(sheet) / 4;
    int top = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const SIZE s = sizes[i];
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x) {
                data[(top + y) * stride + x] = pairs[i].first[y * s.cx + x];
                data[(top + y) * stride + s.cx + 8 + x] = pairs[i].second[y * s.cx + x];
            }
        top += s.cy + 4;
    }
    cairo_surface_mark_dirty(sheet);
    cairo_surface_write_to_png(sheet, (std::string(dir) + "/switches.png").c_str());
    cairo_surface_destroy(sheet);
}

// Calls visit(file, doc, node, styles) for every option and check box of the shipped skin, with its
// file's styles as text.
template <class Visit>
void ForEachSkinOption(Visit visit) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSkin)) {
        if (entry.path().extension() != ".xml") continue;
        pugi::xml_document doc;
        if (!doc.load_file(entry.path().c_str())) continue;
        std::ostringstream styles;
        for (pugi::xpath_node s : doc.select_nodes("//Style")) s.node().print(styles, "", pugi::format_raw);
        for (pugi::xpath_node n : doc.select_nodes("//Option | //CheckBox"))
            visit(entry.path().filename().string(), doc, n.node(), styles.str());
    }
}

// The option's own markup, without the attributes that place it in its file (and the others
// named), and without its text when bare.
std::string OptionMarkup(pugi::xml_document& doc, pugi::xml_node node, std::initializer_list<const char*> alsoDrop,
                         bool bare = false) {
    pugi::xml_node copy = doc.append_copy(node);
    for (const char* drop : {"float", "pos", "visible", "selected", "padding"}) copy.remove_attribute(drop);
    for (const char* drop : alsoDrop) copy.remove_attribute(drop);
    if (bare) copy.remove_attribute("text");
    std::ostringstream option;
    copy.print(option, "", pugi::format_raw);
    doc.remove_child(copy);
    return option.str();
}

TEST(SwitchLook, EveryOnOffOptionLooksDifferentOnAndOff) {
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    std::vector<std::pair<std::vector<UICOLOR>, std::vector<UICOLOR>>> shown;
    std::vector<SIZE> sizes;
    int checked = 0;
    ForEachSkinOption([&](const std::string& file, pugi::xml_document& doc, pugi::xml_node node,
                          const std::string& styles) {
        const std::string name = node.attribute("name").value();
        if (std::string(node.name()) == "Option" && !node.attribute("group").empty()) return;
        if (IsSwatch(name)) return;
        const std::string option = OptionMarkup(doc, node, {});
        const int w = std::max(20, node.attribute("width").as_int(120));
        const int h = std::max(20, node.attribute("height").as_int(30));
        SCOPED_TRACE(file + " " + name);
        // Away from it, and under the pointer as right after the click that switched it.
        for (bool hot : {false, true}) {
            const std::vector<UICOLOR> off = Draw(styles, option, w, h, false, hot);
            const std::vector<UICOLOR> on = Draw(styles, option, w, h, true, hot);
            ASSERT_FALSE(off.empty());
            EXPECT_NE(off, on) << "on and off look the same" << (hot ? " under the pointer" : "");
            if (!hot && off.size() == on.size()) {
                shown.emplace_back(off, on);
                sizes.push_back(SIZE{w, h});
            }
        }
        ++checked;
    });
    EXPECT_GT(checked, 0);
    WriteSheet(shown, sizes);
}

// Contrast of two drawn colours as it is reckoned for text: 1 (the same) to 21 (black on white).
double Contrast(UICOLOR a, UICOLOR b) {
    auto luminance = [](UICOLOR c) {
        auto channel = [](unsigned v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel(c & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A chosen option stays chosen while it is shut (an effect that has no direction, a voice changer
// turned off): its text, drawn with and without, stands out from what is behind it.
TEST(SwitchLook, EveryChosenOptionReadsWhileShut) {
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    int checked = 0;
    ForEachSkinOption([&](const std::string& file, pugi::xml_document& doc, pugi::xml_node node,
                          const std::string& styles) {
        const std::string name = node.attribute("name").value();
        if (IsSwatch(name) || node.attribute("text").empty()) return;
        // The option as its file gives it, and the same without its text.
        const std::string shown[2] = {OptionMarkup(doc, node, {"enabled"}), OptionMarkup(doc, node, {"enabled"}, true)};
        const int w = std::max(20, node.attribute("width").as_int(120));
        const int h = std::max(20, node.attribute("height").as_int(30));
        SCOPED_TRACE(file + " " + name);
        for (Shut shut : {Shut::kOption, Shut::kLayout}) {
            const std::vector<UICOLOR> text = Draw(styles, shown[0], w, h, true, false, shut);
            const std::vector<UICOLOR> back = Draw(styles, shown[1], w, h, true, false, shut);
            ASSERT_EQ(text.size(), back.size());
            double best = 1;
            for (std::size_t i = 0; i < text.size(); ++i) best = std::max(best, Contrast(text[i], back[i]));
            EXPECT_GE(best, 3.0) << (shut == Shut::kOption ? "shut itself" : "in a shut layout");
        }
        ++checked;
    });
    EXPECT_GT(checked, 0);
}

}  // namespace
