/*
 * Implements the label controls. Each setter stores one text property and repaints. SetAttribute
 * maps markup names onto the DT_* style bits. EstimateSize measures the text when the label sizes
 * itself to it. PaintText draws the text inside the item rectangle less the padding. The padding
 * is kept at 96 DPI and scaled each time it is used. CTextUI differs only in its class name, its
 * interface name and its starting style.
 */
#include "platform/dui/UILabel.h"

#include "platform/dui/UIRender.h"
#include "platform/dui/UIUtil.h"

CLabelUI::CLabelUI() = default;

LPCTSTR CLabelUI::GetClass() const { return L"LabelUI"; }

LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_LABEL)) return static_cast<CLabelUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetText(LPCTSTR pstrText) {
    CControlUI::SetText(pstrText);
    // Only an auto-sized label changes size with its text, so only then is the parent asked to lay
    // out again.
    if (m_bAutoWidth || m_bAutoHeight) NeedParentUpdate();
}

void CLabelUI::SetTextStyle(UINT uStyle) { m_uTextStyle = uStyle; Invalidate(); }
void CLabelUI::SetTextColor(UICOLOR c) { m_dwTextColor = c; Invalidate(); }
void CLabelUI::SetDisabledTextColor(UICOLOR c) { m_dwDisabledTextColor = c; Invalidate(); }
void CLabelUI::SetFont(int index) { m_iFont = index; Invalidate(); }
void CLabelUI::SetTextPadding(RECT rc) { m_rcTextPadding = rc; Invalidate(); }

SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
    SIZE sz = CControlUI::EstimateSize(szAvailable);
    // Without either auto flag the base estimate stands and no text is measured.
    if (!m_bAutoWidth && !m_bAutoHeight) return sz;
    RECT tp = Scale(m_rcTextPadding);
    int maxWidth = 0;
    // With a fixed width and word break, the text is measured wrapped at that width less the
    // padding; when the width is 0, the available width is used instead. For example, a fixed
    // width of 200 with padding 10 and 10 wraps at 180. maxWidth 0 measures the text unwrapped.
    if (!m_bAutoWidth && (m_uTextStyle & DT_WORDBREAK))
        maxWidth = (sz.cx > 0 ? sz.cx : szAvailable.cx) - tp.left - tp.right;
    SIZE t = CRenderEngine::GetTextSize(m_pManager, GetText(), m_iFont, m_uTextStyle, maxWidth);
    if (m_bAutoWidth) sz.cx = t.cx + tp.left + tp.right;
    if (m_bAutoHeight) sz.cy = t.cy + tp.top + tp.bottom;
    return sz;
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = duiutil::Lower(pstrName);
    UICOLOR c;
    int i;
    RECT rc;
    if (n == L"align") {
        std::wstring v = duiutil::Lower(pstrValue);
        // The horizontal bits are cleared first so only one alignment applies. A value with
        // neither "center" nor "right" leaves the text left-aligned, since DT_LEFT is 0.
        m_uTextStyle &= ~static_cast<UINT>(DT_CENTER | DT_RIGHT);
        if (v.find(L"center") != std::wstring::npos) m_uTextStyle |= DT_CENTER;
        else if (v.find(L"right") != std::wstring::npos) m_uTextStyle |= DT_RIGHT;
        Invalidate();
    } else if (n == L"valign") {
        std::wstring v = duiutil::Lower(pstrValue);
        // Same scheme for vertical alignment: with neither "center" nor "bottom" the text goes to
        // the top.
        m_uTextStyle &= ~static_cast<UINT>(DT_VCENTER | DT_BOTTOM);
        if (v.find(L"center") != std::wstring::npos) m_uTextStyle |= DT_VCENTER;
        else if (v.find(L"bottom") != std::wstring::npos) m_uTextStyle |= DT_BOTTOM;
        Invalidate();
    } else if (n == L"textstyle") {
        // ParseTextStyle is given the current style, so it can start from the bits already set.
        SetTextStyle(duiattr::ParseTextStyle(pstrValue, m_uTextStyle));
    } else if (n == L"endellipsis") {
        if (duiattr::ParseBool(pstrValue)) m_uTextStyle |= DT_END_ELLIPSIS;
        else m_uTextStyle &= ~static_cast<UINT>(DT_END_ELLIPSIS);
    } else if (n == L"wordbreak" || n == L"multiline") {
        // Word break and single line exclude each other; turning one on turns the other off.
        if (duiattr::ParseBool(pstrValue)) {
            m_uTextStyle &= ~static_cast<UINT>(DT_SINGLELINE);
            m_uTextStyle |= DT_WORDBREAK;
        } else {
            m_uTextStyle &= ~static_cast<UINT>(DT_WORDBREAK);
            m_uTextStyle |= DT_SINGLELINE;
        }
    } else if (n == L"font") {
        if (duiattr::ParseInt(pstrValue, &i)) SetFont(i);
    } else if (n == L"textcolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetTextColor(c);
    } else if (n == L"disabledtextcolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetDisabledTextColor(c);
    } else if (n == L"textpadding") {
        if (duiattr::ParseRect(pstrValue, &rc)) SetTextPadding(rc);
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

void CLabelUI::PaintText(HDC hDC) {
    CDuiString text = GetText();
    if (text.IsEmpty()) return;
    UICOLOR color = m_dwTextColor;
    // A colour of 0 means none was set, so the manager's default is used. A disabled label swaps
    // in the disabled colour with its own fallback.
    if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
    if (!IsEnabled()) {
        color = m_dwDisabledTextColor;
        if (color == 0 && m_pManager) color = m_pManager->GetDefaultDisabledColor();
    }
    RECT tp = Scale(m_rcTextPadding);
    // Padding shrinks the item rectangle on all four sides before drawing.
    RECT rc{m_rcItem.left + tp.left, m_rcItem.top + tp.top, m_rcItem.right - tp.right,
            m_rcItem.bottom - tp.bottom};
    CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_iFont, m_uTextStyle);
}

// This replaces the whole inherited default style, so a CTextUI is neither single-line nor
// vertically centred unless set so.
CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }

LPCTSTR CTextUI::GetClass() const { return L"TextUI"; }

LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_TEXT)) return static_cast<CTextUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}
