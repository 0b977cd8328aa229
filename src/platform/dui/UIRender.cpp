/*
 * Draws the toolkit's images, shapes and text through Cairo and Pango on the context that ToCairo
 * returns for an HDC. An image string is parsed into a TDrawInfo, merged with a modifier string,
 * resolved through the paint manager's image cache, and drawn as a nine-part image by DrawImage,
 * which draws each part through DrawPart. Text goes through MakeLayout, which resolves face names
 * with fontconfig and caches them in g_faces under g_faceLock. AddFontFile clears that cache.
 * Measuring without an HDC uses a per-thread 1x1 surface.
 */
#include "platform/dui/UIRender.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>

#include "platform/dui/UIControl.h"
#include "platform/dui/UIUtil.h"

namespace {

// UICOLOR is read as 0xAARRGGBB: 0x80FF0000 gives red 1.0, green 0, blue 0 and alpha 128/255,
// about 0.5.
void SetColor(cairo_t* cr, UICOLOR c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

// An all-zero rect stands for "not given"; callers then fall back to the whole item or the whole
// image.
bool IsZero(const RECT& rc) { return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0; }

// Clips to rcPaint; returns false when nothing of rc is inside it.
bool ClipTo(cairo_t* cr, const RECT& rc, const RECT& rcPaint) {
    RECT r;
    if (!UIIntersectRect(&r, rc, rcPaint)) return false;
    // The clip stays on cr until the caller's cairo_restore, which is why DrawImage saves the
    // context before calling this.
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    return true;
}

// Draws the part src of an image into dst, stretched or tiled.
void DrawPart(cairo_t* cr, cairo_surface_t* img, double sx, double sy, double sw, double sh,
              double dx, double dy, double dw, double dh, double alpha, bool tileX, bool tileY) {
    // Skips empty parts: a corner as wide as half the image on each side leaves a middle of width
    // 0, and that middle is not drawn.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(img, sx, sy, sw, sh);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(sub);
    cairo_matrix_t m;
    // The pattern maps destination units to source units: a 10-px part stretched over 40 px gives
    // 0.25. A tiled axis keeps 1.0, so the part repeats at its own size.
    double scaleX = tileX ? 1.0 : sw / dw;
    double scaleY = tileY ? 1.0 : sh / dh;
    cairo_matrix_init_scale(&m, scaleX, scaleY);
    // Translation is applied before the scale, so the point dx maps to source 0 and dx+dw maps to
    // sw.
    cairo_matrix_translate(&m, -dx, -dy);
    cairo_pattern_set_matrix(pat, &m);
    if (tileX || tileY) {
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    } else {
        // PAD repeats edge pixels past the part, so filtering at the border does not fade to
        // transparent.
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    }
    // A 1:1 copy uses nearest sampling to keep pixels sharp; any scaling is smoothed.
    cairo_pattern_set_filter(pat, (scaleX == 1.0 && scaleY == 1.0) ? CAIRO_FILTER_NEAREST
                                                                   : CAIRO_FILTER_GOOD);
    cairo_set_source(cr, pat);
    // Full opacity (fade 255) paints plainly; anything lower blends with alpha.
    if (alpha >= 1.0)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    // Cairo keeps its own reference while the pattern is the source, so both can be released
    // before cairo_restore.
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(sub);
    cairo_restore(cr);
}

// ---- font faces

// Skins name a face as Windows does: a family ("DejaVu Serif") or a full name that carries the
// style ("Noto Sans CJK TC Regular"). Fontconfig matches families only, so a full name would
// fall back to the default face; it is looked up once and kept.
struct ResolvedFace {
    // The family handed to Pango; this is the requested name itself when no installed font
    // matches.
    std::string family;
    int weight = 0;  // Pango weight of the named style; 0 when the name is a family
};

std::mutex g_faceLock;
// Maps each requested name to its result, misses included. It is shared by all threads under
// g_faceLock and cleared when a font file is added.
std::map<std::string, ResolvedFace> g_faces;

// Returns an empty string when the font lacks the property.
std::string FcText(FcPattern* font, const char* object) {
    FcChar8* value = nullptr;
    return FcPatternGetString(font, object, 0, &value) == FcResultMatch && value
               ? reinterpret_cast<const char*>(value)
               : std::string();
}

bool SameName(const std::string& a, const std::string& b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                                       reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

// An empty pattern matches every installed font, so this scans the whole font list once per new
// name.
ResolvedFace LookUpFace(const std::string& name) {
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_WEIGHT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, any, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(any);
    // With no match the name is kept with weight 0, leaving the fallback to Pango.
    ResolvedFace found{name, 0};
    int rank = 4;  // family, full name, postscript name, family + style
    // The loop ends as soon as a family matches exactly, since rank 0 cannot be beaten.
    for (int i = 0; fonts && i < fonts->nfont && rank > 0; ++i) {
        FcPattern* font = fonts->fonts[i];
        const std::string family = FcText(font, FC_FAMILY);
        if (family.empty()) continue;
        int here = 4;
        if (SameName(family, name))
            here = 0;
        else if (SameName(FcText(font, FC_FULLNAME), name))
            here = 1;
        else if (SameName(FcText(font, FC_POSTSCRIPT_NAME), name))
            here = 2;
        else if (SameName(family + " " + FcText(font, FC_STYLE), name))
            here = 3;
        // Only a strictly better rank replaces the result, so the first font found at a rank wins.
        // Example: "Noto Sans CJK TC Regular" matches no family but does match a full name, giving
        // rank 1 and the family "Noto Sans CJK TC".
        if (here >= rank) continue;
        rank = here;
        double weight = FC_WEIGHT_REGULAR;
        // If the font has no weight, the regular weight is kept.
        FcPatternGetDouble(font, FC_WEIGHT, 0, &weight);
        // Family matches get weight 0, so boldness comes only from TFontInfo. Other matches carry
        // the style's weight on the OpenType scale, the scale Pango weights use (bold is 700).
        found = {family, here == 0 ? 0 : static_cast<int>(FcWeightToOpenTypeDouble(weight))};
    }
    if (fonts) FcFontSetDestroy(fonts);
    return found;
}

ResolvedFace ResolveFace(const std::string& name) {
    // The lookup runs under the lock, so two threads asking for the same new name do not both
    // scan.
    std::lock_guard<std::mutex> g(g_faceLock);
    auto it = g_faces.find(name);
    if (it == g_faces.end()) it = g_faces.emplace(name, LookUpFace(name)).first;
    return it->second;
}

// The measuring context for text sizes outside painting.
cairo_t* MeasureContext() {
    // Each thread creates its surface and context on first call and keeps them; only font metrics
    // are read from them.
    thread_local cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    thread_local cairo_t* cr = cairo_create(surf);
    return cr;
}

// A single line without an ellipsis must neither wrap nor be shortened.
bool UnwrappedLine(UINT style) { return (style & DT_SINGLELINE) != 0 && (style & DT_END_ELLIPSIS) == 0; }

PangoLayout* MakeLayout(cairo_t* cr, CPaintManagerUI* pm, LPCTSTR text, int iFont, UINT style,
                        int width) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    TFontInfo fallback;
    // Without a manager or a known font index, the default TFontInfo is used.
    const TFontInfo* fi = pm ? pm->GetFontInfo(iFont) : &fallback;
    if (!fi) fi = &fallback;
    PangoFontDescription* desc = pango_font_description_new();
    std::string family = duiutil::ToUtf8(fi->sFontName.GetData());
    const ResolvedFace face = ResolveFace(family.empty() ? "Sans" : family);
    pango_font_description_set_family(desc, face.family.c_str());
    // The size is scaled by the manager's DPI object and then held to at least 1 pixel.
    int px = pm ? pm->GetDPIObj()->Scale(fi->iSize) : fi->iSize;
    pango_font_description_set_absolute_size(desc, std::max(1, px) * PANGO_SCALE);
    // Bold in the font info overrides the weight named by the face.
    if (fi->bBold)
        pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    else if (face.weight > 0)
        pango_font_description_set_weight(desc, static_cast<PangoWeight>(face.weight));
    if (fi->bItalic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // A word broken for want of room shows its characters as they are: an id or a path with a
    // hyphen added at the break would name something that does not exist.
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    if (fi->bUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    std::wstring w = text ? text : L"";
    // Single-line text has its line breaks turned into spaces: "a\nb" lays out as "a b".
    if (style & DT_SINGLELINE) {
        for (auto& c : w)
            if (c == L'\n' || c == L'\r') c = L' ';
    }
    std::string utf8 = duiutil::ToUtf8(w);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    if (style & DT_CENTER)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    else if (style & DT_RIGHT)
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    else
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    // Pango wraps every layout that has a width: a single line longer than the room gets none
    // (unless it ends in an ellipsis), and DrawText places it in its rectangle itself.
    int natural = 0;
    // natural stays 0 except for an unwrapped line, so every other style with a width enters the
    // block below.
    if (width > 0 && UnwrappedLine(style)) pango_layout_get_pixel_size(layout, &natural, nullptr);
    if (width > 0 && natural <= width) {
        // The width is capped so that multiplying by PANGO_SCALE cannot overflow int.
        pango_layout_set_width(layout, std::min(width, INT_MAX / PANGO_SCALE) * PANGO_SCALE);
        if ((style & DT_WORDBREAK) && !(style & DT_SINGLELINE)) {
            // Breaks at words and falls back to characters for a word longer than the line.
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        if (style & DT_END_ELLIPSIS) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            // Height -1 limits the ellipsized layout to one line.
            if (style & DT_SINGLELINE) pango_layout_set_height(layout, -1);
        }
    }
    return layout;
}

bool ParseRectValue(const std::wstring& v, RECT* out) { return duiattr::ParseRect(v.c_str(), out); }

}  // namespace

// out is reset first, so nothing from an earlier parse remains. On failure it keeps the keys
// parsed before the bad one, and error receives a reason when it is given.
bool CRenderEngine::ParseImageString(LPCTSTR pStrImage, TDrawInfo* out, CDuiString* error) {
    *out = TDrawInfo();
    std::wstring s = pStrImage ? pStrImage : L"";
    auto fail = [&](const std::wstring& why) {
        if (error) *error = CDuiString(why.c_str());
        return false;
    };
    size_t first = s.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return fail(L"empty image string");
    // Without '=' the whole trimmed string is the file name: "  bg.png " gives "bg.png".
    if (s.find(L'=') == std::wstring::npos) {
        size_t last = s.find_last_not_of(L" \t\r\n");
        out->sImageName = CDuiString(s.substr(first, last - first + 1).c_str());
        return true;
    }
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    if (!duiutil::ParseAttributeList(s.c_str(), pairs)) return fail(L"malformed image string");
    for (auto& [key, value] : pairs) {
        // Keys match case-insensitively and values are kept as written. "file" and "res" are
        // synonyms, and the later one wins.
        std::wstring k = duiutil::Lower(key.c_str());
        if (k == L"file" || k == L"res") {
            out->sImageName = CDuiString(value.c_str());
        } else if (k == L"restype") {
            out->sResType = CDuiString(value.c_str());
        } else if (k == L"source") {
            if (!ParseRectValue(value, &out->rcSource)) return fail(L"bad source: " + value);
            out->bHasSource = true;
        } else if (k == L"dest") {
            if (!ParseRectValue(value, &out->rcDest)) return fail(L"bad dest: " + value);
            out->bHasDest = true;
        } else if (k == L"corner") {
            if (!ParseRectValue(value, &out->rcCorner)) return fail(L"bad corner: " + value);
        } else if (k == L"mask") {
            if (!duiattr::ParseColor(value.c_str(), &out->dwMask)) return fail(L"bad mask: " + value);
        } else if (k == L"fade") {
            int f = 0;
            // Fade must be a whole number from 0 to 255.
            if (!duiattr::ParseInt(value.c_str(), &f) || f < 0 || f > 255)
                return fail(L"bad fade: " + value);
            out->uFade = static_cast<BYTE>(f);
        } else if (k == L"hole") {
            out->bHole = duiattr::ParseBool(value.c_str());
        } else if (k == L"xtiled") {
            out->bTiledX = duiattr::ParseBool(value.c_str());
        } else if (k == L"ytiled") {
            out->bTiledY = duiattr::ParseBool(value.c_str());
        } else if (k == L"hsl") {
            // Accepted for skins that name it; images are drawn without a hue shift.
            out->bHsl = duiattr::ParseBool(value.c_str());
        } else {
            // One unknown key fails the whole string.
            return fail(L"unknown image key: " + key);
        }
    }
    return true;
}

// Returns false for a missing HDC, bad strings, no name, no manager or an image that does not
// load. It returns true once the image is drawn, or when it lies outside the paint area.
bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                    const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify,
                                    DWORD dwColor, int iLevel, int iFlag) {
    if (!hDC || !pStrImage || !*pStrImage) return false;
    TDrawInfo info;
    if (!ParseImageString(pStrImage, &info)) return false;
    if (pStrModify && *pStrModify) {
        TDrawInfo mod;
        if (!ParseImageString(pStrModify, &mod)) return false;
        // A modifier replaces the name, and dest and source only when given. Corner replaces only
        // when nonzero, mask when nonzero, and fade when not 255. Flags are ORed, so a modifier
        // can switch them on but never off.
        if (!mod.sImageName.IsEmpty()) info.sImageName = mod.sImageName;
        if (mod.bHasDest) { info.rcDest = mod.rcDest; info.bHasDest = true; }
        if (mod.bHasSource) { info.rcSource = mod.rcSource; info.bHasSource = true; }
        if (!IsZero(mod.rcCorner)) info.rcCorner = mod.rcCorner;
        if (mod.dwMask) info.dwMask = mod.dwMask;
        if (mod.uFade != 255) info.uFade = mod.uFade;
        info.bHole = info.bHole || mod.bHole;
        info.bTiledX = info.bTiledX || mod.bTiledX;
        info.bTiledY = info.bTiledY || mod.bTiledY;
    }
    if (info.sImageName.IsEmpty()) return false;
    const TImageInfo* img = pManager ? pManager->GetImageEx(info.sImageName, info.sResType, info.dwMask) : nullptr;
    if (!img || !img->surface) return false;

    RECT rcDest = rcItem;
    // Dest offsets are relative to rcItem, scaled by DPI and cut at the item's right and bottom.
    // At 100%, item (100,50,300,90) with dest '10,5,60,35' gives (110,55,160,85); a dest right of
    // 250 is cut to 300.
    if (info.bHasDest && !IsZero(info.rcDest)) {
        RECT d = info.rcDest;
        if (pManager) pManager->GetDPIObj()->Scale(&d);
        rcDest = RECT{rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right,
                      rcItem.top + d.bottom};
        rcDest.right = std::min(rcDest.right, rcItem.right);
        rcDest.bottom = std::min(rcDest.bottom, rcItem.bottom);
    }
    RECT rcSource = info.rcSource;
    // A missing or all-zero source means the whole image, and any source is cut to the image size.
    if (!info.bHasSource || IsZero(rcSource)) rcSource = RECT{0, 0, img->nX, img->nY};
    rcSource.right = std::min<LONG>(rcSource.right, img->nX);
    rcSource.bottom = std::min<LONG>(rcSource.bottom, img->nY);

    cairo_t* cr = ToCairo(hDC);
    bool tint = iFlag != 0 && iLevel > 0;
    if (tint) {
        // The group only needs the image's own area: a group of the whole paint area per
        // tinted image makes a panel of lit keys slow to paint.
        RECT area{};
        // Nothing visible counts as success and draws nothing.
        if (!UIIntersectRect(&area, rcDest, rcPaint)) return true;
        cairo_save(cr);
        cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
        cairo_clip(cr);
        // The image is drawn into a temporary group so the tint can be limited to its pixels.
        cairo_push_group(cr);
    }
    DrawImage(hDC, img, rcDest, rcPaint, rcSource, info.rcCorner, info.uFade, info.bHole,
              info.bTiledX, info.bTiledY);
    if (tint) {
        // Light state: colour the opaque pixels of what was drawn.
        double r = (dwColor & 0xFF) / 255.0;
        double b = ((dwColor >> 8) & 0xFF) / 255.0;
        double g = ((dwColor >> 16) & 0xFF) / 255.0;
        double a = std::clamp(iLevel, 0, 255) / 255.0;
        // ATOP colours only where the group already has pixels, weighted by their alpha. The level
        // is clamped to 0..255, so 128 tints at about half strength.
        cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
        cairo_set_source_rgba(cr, r, g, b, a);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // The tinted group is painted back onto the target, and the restore removes the clip.
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return true;
}

// Draws a nine-part image. Corners keep their size, the edges stretch along their length, and the
// middle is stretched or tiled, or skipped when bHole is set. The corner rect gives the width of
// each border.
void CRenderEngine::DrawImage(HDC hDC, const TImageInfo* img, const RECT& rcDest,
                              const RECT& rcPaint, const RECT& rcSource, const RECT& rcCorner,
                              BYTE uFade, bool bHole, bool bTiledX, bool bTiledY) {
    if (!hDC || !img || !img->surface) return;
    cairo_t* cr = ToCairo(hDC);
    cairo_save(cr);
    // Clips to what is visible of rcDest, and returns with nothing drawn when none of it is.
    if (!ClipTo(cr, rcDest, rcPaint)) {
        cairo_restore(cr);
        return;
    }
    // Fade 255 is opaque and 128 draws at about half opacity.
    double alpha = uFade / 255.0;
    cairo_surface_t* s = img->surface;
    const double sl = rcSource.left, st = rcSource.top, sr = rcSource.right, sb = rcSource.bottom;
    const double dl = rcDest.left, dt = rcDest.top, dr = rcDest.right, db = rcDest.bottom;
    // Corner sizes never exceed half of the source or the destination.
    double cl = std::min<double>(rcCorner.left, std::min((sr - sl) / 2, (dr - dl) / 2));
    double cr_ = std::min<double>(rcCorner.right, std::min((sr - sl) / 2, (dr - dl) / 2));
    double ct = std::min<double>(rcCorner.top, std::min((sb - st) / 2, (db - dt) / 2));
    double cb = std::min<double>(rcCorner.bottom, std::min((sb - st) / 2, (db - dt) / 2));
    // Example: corner left 20, with a source 30 wide and a dest 100 wide, gives min(20, 15, 50) =
    // 15. A negative corner becomes 0.
    cl = std::max(0.0, cl); cr_ = std::max(0.0, cr_); ct = std::max(0.0, ct); cb = std::max(0.0, cb);
    // Middle.
    if (!bHole) {
        DrawPart(cr, s, sl + cl, st + ct, sr - sl - cl - cr_, sb - st - ct - cb, dl + cl, dt + ct,
                 dr - dl - cl - cr_, db - dt - ct - cb, alpha, bTiledX, bTiledY);
    }
    // Edges and corners (always stretched).
    if (cl > 0) {
        // Left edge between the top and bottom corners, followed by the two left corners.
        DrawPart(cr, s, sl, st + ct, cl, sb - st - ct - cb, dl, dt + ct, cl, db - dt - ct - cb, alpha, false, false);
        if (ct > 0) DrawPart(cr, s, sl, st, cl, ct, dl, dt, cl, ct, alpha, false, false);
        if (cb > 0) DrawPart(cr, s, sl, sb - cb, cl, cb, dl, db - cb, cl, cb, alpha, false, false);
    }
    if (cr_ > 0) {
        DrawPart(cr, s, sr - cr_, st + ct, cr_, sb - st - ct - cb, dr - cr_, dt + ct, cr_, db - dt - ct - cb, alpha, false, false);
        if (ct > 0) DrawPart(cr, s, sr - cr_, st, cr_, ct, dr - cr_, dt, cr_, ct, alpha, false, false);
        if (cb > 0) DrawPart(cr, s, sr - cr_, sb - cb, cr_, cb, dr - cr_, db - cb, cr_, cb, alpha, false, false);
    }
    // Top and bottom edges between the left and right corners.
    if (ct > 0) DrawPart(cr, s, sl + cl, st, sr - sl - cl - cr_, ct, dl + cl, dt, dr - dl - cl - cr_, ct, alpha, false, false);
    if (cb > 0) DrawPart(cr, s, sl + cl, sb - cb, sr - sl - cl - cr_, cb, dl + cl, db - cb, dr - dl - cl - cr_, cb, alpha, false, false);
    cairo_restore(cr);
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, UICOLOR color) {
    // Alpha 0 draws nothing. The fill covers all of rc, with no clip to a paint area.
    if (!hDC || (color >> 24) == 0) return;
    cairo_t* cr = ToCairo(hDC);
    SetColor(cr, color);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, UICOLOR a, UICOLOR b, bool bVertical) {
    if (!hDC) return;
    cairo_t* cr = ToCairo(hDC);
    // Runs from a at the start edge to b at the far edge: top to bottom when vertical, otherwise
    // left to right.
    cairo_pattern_t* pat = bVertical ? cairo_pattern_create_linear(0, rc.top, 0, rc.bottom)
                                     : cairo_pattern_create_linear(rc.left, 0, rc.right, 0);
    auto stop = [&](double off, UICOLOR c) {
        cairo_pattern_add_color_stop_rgba(pat, off, ((c >> 16) & 0xFF) / 255.0,
                                          ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                          ((c >> 24) & 0xFF) / 255.0);
    };
    stop(0, a);
    stop(1, b);
    cairo_set_source(cr, pat);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, UICOLOR dwPenColor) {
    if (!hDC || nSize <= 0) return;
    cairo_t* cr = ToCairo(hDC);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    // Odd pen widths are shifted half a pixel, so a 1-px line covers exactly one pixel row instead
    // of two half-lit ones.
    double off = (nSize % 2) ? 0.5 : 0.0;
    cairo_move_to(cr, rc.left + off, rc.top + off);
    cairo_line_to(cr, rc.right + off, rc.bottom + off);
    cairo_stroke(cr);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, UICOLOR dwPenColor) {
    if (!hDC || nSize <= 0) return;
    cairo_t* cr = ToCairo(hDC);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    // The path is inset by half the pen so the stroke lies inside rc: rc 0..10 with pen 2 strokes
    // 1..9 and covers 0..10.
    double h = nSize / 2.0;
    cairo_rectangle(cr, rc.left + h, rc.top + h, rc.right - rc.left - nSize, rc.bottom - rc.top - nSize);
    cairo_stroke(cr);
}

namespace {
// Radii are clamped to half the size, and a zero radius gives a plain rectangle. Corners are arcs
// of a scaled unit circle, so they may be elliptical, traced clockwise from the top right. Each
// restore comes before the stroke, so the pen is not scaled.
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, -M_PI / 2, 0);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, M_PI / 2);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, M_PI / 2, M_PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
    cairo_restore(cr);
    cairo_close_path(cr);
}
}  // namespace

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                                  UICOLOR dwPenColor) {
    if (!hDC || nSize <= 0) return;
    cairo_t* cr = ToCairo(hDC);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    double h = nSize / 2.0;
    RoundRectPath(cr, rc.left + h, rc.top + h, rc.right - rc.left - nSize,
                  rc.bottom - rc.top - nSize, width / 2.0, height / 2.0);
    cairo_stroke(cr);
}

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int width, int height, UICOLOR color) {
    if (!hDC || (color >> 24) == 0) return;
    cairo_t* cr = ToCairo(hDC);
    SetColor(cr, color);
    RoundRectPath(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, width / 2.0,
                  height / 2.0);
    cairo_fill(cr);
}

void CRenderEngine::DrawPie(HDC hDC, const RECT& rc, double startDeg, double sweepDeg, UICOLOR color) {
    if (!hDC) return;
    cairo_t* cr = ToCairo(hDC);
    double w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return;
    SetColor(cr, color);
    cairo_save(cr);
    cairo_translate(cr, rc.left + w / 2, rc.top + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_move_to(cr, 0, 0);
    // Angles are in degrees from the positive x-axis; with y pointing down, a positive sweep turns
    // clockwise and a negative one counter-clockwise.
    double a0 = startDeg * M_PI / 180.0, a1 = (startDeg + sweepDeg) * M_PI / 180.0;
    if (sweepDeg >= 0)
        cairo_arc(cr, 0, 0, 1, a0, a1);
    else
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    cairo_close_path(cr);
    // Restoring before the fill leaves the path in place while dropping the ellipse scaling.
    cairo_restore(cr);
    cairo_fill(cr);
}

void CRenderEngine::DrawEllipse(HDC hDC, const RECT& rc, int nSize, UICOLOR color) {
    if (!hDC || nSize <= 0) return;
    cairo_t* cr = ToCairo(hDC);
    double w = rc.right - rc.left, h = rc.bottom - rc.top;
    // A rectangle no larger than the pen draws nothing.
    if (w <= nSize || h <= nSize) return;
    SetColor(cr, color);
    cairo_save(cr);
    cairo_translate(cr, rc.left + w / 2, rc.top + h / 2);
    // The radii are inset by half the pen, and the restore comes before the stroke, so the line
    // width is not stretched by the axes.
    cairo_scale(cr, (w - nSize) / 2, (h - nSize) / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_line_width(cr, nSize);
    cairo_stroke(cr);
}

void CRenderEngine::SetPixel(HDC hDC, int x, int y, UICOLOR color) {
    if (!hDC) return;
    cairo_t* cr = ToCairo(hDC);
    cairo_save(cr);
    // SOURCE replaces the pixel, alpha included, instead of blending over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetColor(cr, color);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);
    cairo_restore(cr);
}

// With DT_CALCRECT only the size is written back into rc. Without an HDC the per-thread measuring
// context is used.
void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             UICOLOR dwTextColor, int iFont, UINT uStyle) {
    if (!pstrText) pstrText = L"";
    cairo_t* cr = hDC ? ToCairo(hDC) : MeasureContext();
    int width = rc.right - rc.left;
    PangoLayout* layout = MakeLayout(cr, pManager, pstrText, iFont, uStyle,
                                     (uStyle & DT_CALCRECT) && !(uStyle & DT_WORDBREAK) ? 0 : width);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    if (uStyle & DT_CALCRECT) {
        rc.right = rc.left + tw;
        rc.bottom = rc.top + th;
        g_object_unref(layout);
        return;
    }
    // Without an HDC, or with empty text, nothing is drawn.
    if (!hDC || !*pstrText) {
        g_object_unref(layout);
        return;
    }
    double y = rc.top;
    int h = rc.bottom - rc.top;
    if (uStyle & DT_VCENTER)
        y = rc.top + (h - th) / 2.0;
    else if (uStyle & DT_BOTTOM)
        y = rc.bottom - th;
    cairo_save(cr);
    cairo_rectangle(cr, rc.left, rc.top, width, h);
    cairo_clip(cr);
    // A colour with alpha 0 is drawn opaque, so 0x000000 paints black.
    if ((dwTextColor >> 24) == 0) dwTextColor |= 0xFF000000;
    SetColor(cr, dwTextColor);
    double x = rc.left;
    if (UnwrappedLine(uStyle) && tw > width) {
        // A line longer than the rectangle stays one line, clipped on the side(s) away from
        // its alignment.
        if (uStyle & DT_CENTER)
            x = rc.left + std::floor((width - tw) / 2.0);
        else if (uStyle & DT_RIGHT)
            x = rc.right - tw;
    }
    // y is rounded down to a whole pixel to keep glyphs on the pixel grid.
    cairo_move_to(cr, x, std::floor(y));
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

SIZE CRenderEngine::GetTextSize(CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont,
                                UINT uStyle, int maxWidth) {
    RECT rc{0, 0, maxWidth, 0};
    UINT style = uStyle | DT_CALCRECT;
    // With no width limit, word breaking is dropped and the natural single layout size is
    // returned.
    if (maxWidth <= 0) style &= ~static_cast<UINT>(DT_WORDBREAK);
    DrawText(nullptr, pManager, rc, pstrText, 0, iFont, style);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

cairo_surface_t* CRenderEngine::LoadImageFile(LPCTSTR path, DWORD mask) {
    // The path is resolved as a resource and matched case-insensitively; only PNG is decoded. The
    // caller gets the surface, or null.
    std::string file = duiutil::FindFileNoCase(duiutil::ToUtf8(duiutil::ResolveResourcePath(path)));
    if (file.empty()) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (mask != 0) {
        // Pixels of the mask colour become transparent (compared without alpha).
        cairo_surface_t* conv = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                          cairo_image_surface_get_width(s),
                                                          cairo_image_surface_get_height(s));
        cairo_t* cr = cairo_create(conv);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = conv;
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
                // Only fully opaque pixels are compared, since their stored RGB equals the colour:
                // mask 0xFF00FF clears every opaque magenta pixel.
                if ((row[x] >> 24) == 0xFF && (row[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) row[x] = 0;
            }
        }
        // Tells Cairo the pixels were changed directly.
        cairo_surface_mark_dirty(s);
    }
    return s;
}

namespace {

// Whether fontconfig already holds the file (installed on the system, or added before under
// another name): scanning it again costs tens of milliseconds for a large collection.
bool FontFileKnown(FcConfig* config, const std::string& file) {
    // realpath resolves links and relative parts so the path compares with fontconfig's stored
    // file names. A missing file counts as unknown.
    char* real = ::realpath(file.c_str(), nullptr);
    if (!real) return false;
    bool known = false;
    for (FcSetName set : {FcSetSystem, FcSetApplication}) {
        FcFontSet* fonts = FcConfigGetFonts(config, set);
        for (int i = 0; fonts && i < fonts->nfont && !known; ++i) {
            FcChar8* path = nullptr;
            known = FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path &&
                    std::strcmp(reinterpret_cast<const char*>(path), real) == 0;
        }
    }
    std::free(real);
    return known;
}

}  // namespace

bool CRenderEngine::AddFontFile(LPCTSTR path) {
    std::string file = duiutil::FindFileNoCase(duiutil::ToUtf8(path));
    if (file.empty()) return false;
    static std::mutex lock;
    // Additions are serialised, and a file already known returns true without being scanned again.
    std::lock_guard<std::mutex> g(lock);
    FcConfig* config = FcConfigGetCurrent();
    if (FontFileKnown(config, file)) return true;
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) return false;
    // Pango caches the font list of its default map; a fresh map sees the new file.
    pango_cairo_font_map_set_default(nullptr);
    std::lock_guard<std::mutex> faces(g_faceLock);
    // Face names may now resolve to the new font, so cached results are dropped. Lock order is
    // lock, then g_faceLock.
    g_faces.clear();
    return true;
}

std::wstring CRenderEngine::ResolveFontFace(LPCTSTR face, int* weight) {
    // Null is looked up as an empty name. weight receives 0 for a family name, or the style's
    // OpenType weight for a full name.
    const ResolvedFace found = ResolveFace(duiutil::ToUtf8(face ? face : L""));
    if (weight) *weight = found.weight;
    return duiutil::FromUtf8(found.family);
}
