// Draws the panel images of the skin (device-bar icons and battery indicator images) into
// res/skin/common. Run again after changing a drawing:
//   g++ -std=c++20 -O1 draw_panel_images.cpp $(pkg-config --cflags --libs cairo) -o /tmp/draw
//   /tmp/draw <repo>/res/skin
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Colour components in the 0..1 range that cairo_set_source_rgba takes.
struct Rgba {
    double r, g, b, a;
};

// Unselected shapes and all power images use kGrey. Selected shapes use kWhite over a kAccent
// backdrop. kGreen marks the sync dot, the radio arcs and the level tile, and kAmber marks
// charging.
const Rgba kGrey{0.60, 0.63, 0.66, 1};
const Rgba kAccent{0.18, 0.44, 0.84, 1};
const Rgba kWhite{1, 1, 1, 1};
const Rgba kGreen{0.20, 0.78, 0.35, 1};
const Rgba kRed{0.86, 0.24, 0.22, 1};
const Rgba kAmber{0.95, 0.70, 0.15, 1};

// Makes c the source for the next stroke or fill; Pad and the selection backdrop override the
// alpha afterwards.
void Set(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Adds a closed rounded rectangle as a new sub-path, going clockwise from the top-right corner,
// without stroking or filling it. This lets several shapes share one fill, as in Headset. The new
// sub-path keeps the first arc from joining the current point.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Each image gets a fresh ARGB32 surface that starts transparent, and a context with a 2-px line
// width. Width changes made by one drawing therefore never reach the next image.
void Save(const std::filesystem::path& file, int w, int h, const std::function<void(cairo_t*)>& draw) {
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_width(cr, 2);
    draw(cr);
    cairo_destroy(cr);
    // A failed write is only printed, and main still returns 0.
    if (cairo_surface_write_to_png(s, file.c_str()) != CAIRO_STATUS_SUCCESS) std::printf("cannot write %s\n", file.c_str());
    cairo_surface_destroy(s);
}

// Device shapes on a 48 x 48 tile.
void Keyboard(cairo_t* cr, Rgba c) {
    Set(cr, c);
    // The outline is stroked first. The key rectangles are then gathered into one path and filled
    // together.
    RoundRect(cr, 5, 14, 38, 20, 3);
    cairo_stroke(cr);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 6; ++col) cairo_rectangle(cr, 9 + col * 5.4, 18 + row * 5, 3.5, 3);
    cairo_rectangle(cr, 14, 28.5, 20, 2.5);
    cairo_fill(cr);
}

void Mouse(cairo_t* cr, Rgba c) {
    Set(cr, c);
    // The ellipse path is built in scaled coordinates but stroked after the restore, so the line
    // keeps its 2-px width. A unit circle scaled 11 x 16 around (24, 25) spans x 13..35 and y
    // 9..41.
    cairo_save(cr);
    cairo_translate(cr, 24, 25);
    cairo_scale(cr, 11, 16);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_stroke(cr);
    // Runs from the ellipse's top at y 9 down to y 20 to split the buttons.
    cairo_move_to(cr, 24, 9);
    cairo_line_to(cr, 24, 20);
    cairo_stroke(cr);
}

void Pad(cairo_t* cr, Rgba c, bool hard) {
    Set(cr, c);
    // A hard pad gets corner radius 2 and a translucent inner face; a soft pad gets radius 7 and a
    // wavy line.
    RoundRect(cr, 5, 12, 38, 24, hard ? 2 : 7);
    cairo_stroke(cr);
    if (hard) {
        cairo_rectangle(cr, 9, 16, 30, 16);
        // Same colour at 0.35 alpha, ignoring c.a.
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.35);
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, 10, 30);
        cairo_curve_to(cr, 18, 24, 28, 34, 38, 27);
        cairo_stroke(cr);
    }
}

void Headset(cairo_t* cr, Rgba c) {
    Set(cr, c);
    // Because cairo's y axis points down, π to 2π is the upper half: a headband from (10, 26) over
    // to (38, 26).
    cairo_arc(cr, 24, 26, 14, M_PI, 2 * M_PI);
    cairo_stroke(cr);
    // Both ear cups go into one path, so a single fill draws them.
    RoundRect(cr, 7, 25, 7, 12, 2);
    RoundRect(cr, 34, 25, 7, 12, 2);
    cairo_fill(cr);
}

void Hub(cairo_t* cr, Rgba c) {
    Set(cr, c);
    RoundRect(cr, 8, 17, 32, 14, 3);
    cairo_stroke(cr);
    // Ports start at x 12, 18.5, 25 and 31.5; the last ends at 35.5, inside the body's edge at 40.
    for (int i = 0; i < 4; ++i) cairo_rectangle(cr, 12 + i * 6.5, 22, 4, 4);
    cairo_fill(cr);
}

void Unknown(cairo_t* cr, Rgba c) {
    Set(cr, c);
    cairo_arc(cr, 24, 24, 15, 0, 2 * M_PI);
    cairo_stroke(cr);
    // The hook starts at the left, passes over the top, and ends 0.3π past the right, heading
    // down; the line then drops to (24, 28), above the dot at 32.5.
    cairo_arc(cr, 24, 20, 5, M_PI, 2.3 * M_PI);
    cairo_line_to(cr, 24, 28);
    cairo_stroke(cr);
    cairo_arc(cr, 24, 32.5, 1.6, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Seven shapes times four states give 28 PNGs named <word>_device_<state>.png under
// common/device_ico. The words are used as file-name prefixes exactly as written.
void DeviceIcons(const std::filesystem::path& skin) {
    struct Word {
        const char* word;
        std::function<void(cairo_t*, Rgba)> draw;
    } words[] = {
        {"kb", Keyboard},
        {"ms", Mouse},
        {"hard_mp", [](cairo_t* cr, Rgba c) { Pad(cr, c, true); }},
        {"soft_mp", [](cairo_t* cr, Rgba c) { Pad(cr, c, false); }},
        {"hd", Headset},
        {"hub", Hub},
        {"unknow", Unknown},
    };
    for (const Word& w : words) {
        for (int state = 0; state < 4; ++state) {
            static const char* const names[4] = {"normal", "selected", "synchro_normal", "synchro_selected"};
            // State 1 is selected, state 2 is synchro, and state 3 is both; the names table must
            // keep this order.
            const bool selected = state == 1 || state == 3;
            const bool synchro = state >= 2;
            Save(skin / "common/device_ico" / (std::string(w.word) + "_device_" + names[state] + ".png"), 48, 48,
                 [&](cairo_t* cr) {
                     if (selected) {
                         // The backdrop is filled first so the device shape lies on top of it.
                         RoundRect(cr, 1, 1, 46, 46, 8);
                         Set(cr, Rgba{kAccent.r, kAccent.g, kAccent.b, 0.30});
                         cairo_fill(cr);
                     }
                     w.draw(cr, selected ? kWhite : kGrey);
                     if (synchro) {
                         // The green dot at the top right is drawn last, over the shape.
                         cairo_arc(cr, 40, 9, 5, 0, 2 * M_PI);
                         Set(cr, kGreen);
                         cairo_fill(cr);
                     }
                 });
        }
    }
}

// The body is stroked at Save's 2 px, then the marks use 1.5 px. Mark 1 is a round key, 2 a bar, 3
// a line, and anything else a cross-out stroke.
void Phone(cairo_t* cr, Rgba c, int mark) {
    Set(cr, c);
    RoundRect(cr, 6, 2, 12, 20, 2.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.5);
    switch (mark) {
    case 1:  // round home key
        cairo_arc(cr, 12, 18.5, 1.3, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case 2:  // a bar of cameras
        cairo_rectangle(cr, 8.5, 4.5, 4, 1.5);
        cairo_fill(cr);
        break;
    case 3:
        cairo_move_to(cr, 9, 12);
        cairo_line_to(cr, 15, 12);
        cairo_stroke(cr);
        break;
    default:  // nothing on the pad: crossed out
        cairo_move_to(cr, 3, 21);
        cairo_line_to(cr, 21, 3);
        cairo_stroke(cr);
        break;
    }
}

void PowerImages(const std::filesystem::path& skin) {
    // These images go to the power folder, not under common.
    const auto dir = skin / "power";
    // The indicator takes "WiFi_down.png" while the device answers through its receiver and
    // "WiFi.png" on the cable; the names stay, the pictures say which link is in use.
    Save(dir / "WiFi.png", 24, 24, [&](cairo_t* cr) {
        // A plug on its cord.
        Set(cr, kGrey);
        cairo_rectangle(cr, 9, 3, 6, 5);
        cairo_stroke(cr);
        RoundRect(cr, 7, 8, 10, 9, 2);
        cairo_fill(cr);
        cairo_move_to(cr, 12, 17);
        cairo_curve_to(cr, 12, 20, 15, 20, 15, 23);
        cairo_stroke(cr);
    });
    Save(dir / "WiFi_down.png", 24, 24, [&](cairo_t* cr) {
        // A receiver stick sending.
        Set(cr, kGrey);
        RoundRect(cr, 9, 13, 6, 10, 1.5);
        cairo_fill(cr);
        cairo_rectangle(cr, 10, 10, 4, 3);
        cairo_fill(cr);
        Set(cr, kGreen);
        for (int i = 0; i < 2; ++i) {
            // Arcs from 1.25π to 1.75π open upward around the stick's top at (12, 10), at radii 4
            // and 8.
            cairo_arc(cr, 12, 10, 4 + i * 4, 1.25 * M_PI, 1.75 * M_PI);
            cairo_stroke(cr);
        }
    });
    // A 26 x 12 body with a terminal nub reaching x 31, so the images are 32 wide. Charging adds a
    // filled amber bolt inside the body.
    auto battery = [](cairo_t* cr, bool charging) {
        Set(cr, kGrey);
        RoundRect(cr, 2, 6, 26, 12, 2);
        cairo_stroke(cr);
        cairo_rectangle(cr, 28.5, 9.5, 2.5, 5);
        cairo_fill(cr);
        if (charging) {
            Set(cr, kAmber);
            cairo_move_to(cr, 17, 7);
            cairo_line_to(cr, 11, 13);
            cairo_line_to(cr, 15, 13);
            cairo_line_to(cr, 13, 17);
            cairo_line_to(cr, 19, 11);
            cairo_line_to(cr, 15, 11);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    };
    Save(dir / "powered.png", 32, 24, [&](cairo_t* cr) { battery(cr, false); });
    Save(dir / "powering.png", 32, 24, [&](cairo_t* cr) { battery(cr, true); });
    // A solid 4 x 8 tile that cairo_paint fills over the whole surface, with no path needed.
    Save(dir / "power_value.png", 4, 8, [&](cairo_t* cr) {
        Set(cr, kGreen);
        cairo_paint(cr);
    });
    Save(dir / "powering_value.png", 4, 8, [&](cairo_t* cr) {
        Set(cr, kAmber);
        cairo_paint(cr);
    });
    // The array index becomes Phone's mark: index 0 falls to the cross-out, and 1, 2 and 3 select
    // the key, bar and line drawings.
    const char* phones[4] = {"Phone_type_no_device", "Phone_type_iphone", "Phone_type_samsung", "Phone_type_other"};
    for (int i = 0; i < 4; ++i)
        Save(dir / (std::string(phones[i]) + ".png"), 24, 24, [&](cairo_t* cr) { Phone(cr, kGrey, i); });
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the skin folder, is required; anything else prints usage and exits
    // with 2.
    if (argc != 2) {
        std::printf("usage: %s <skin folder>\n", argv[0]);
        return 2;
    }
    // The char* converts to std::filesystem::path for both calls.
    DeviceIcons(argv[1]);
    PowerImages(argv[1]);
    return 0;
}
