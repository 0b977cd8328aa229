#include "platform/mfc/DialogItemsUI.h"

#include <algorithm>
#include <vector>

#include "platform/dui/UIManager.h"
#include "platform/dui/UIRender.h"

namespace {

constexpr UICOLOR kFrame = 0xFFA0A0A0;
constexpr UICOLOR kBar = 0xFF06B025;
constexpr UICOLOR kTrack = 0xFFE6E6E6;
constexpr UICOLOR kWindow = 0xFFFFFFFF;
constexpr UICOLOR kText = 0xFF000000;

}  // namespace

CGroupBoxItemUI::CGroupBoxItemUI()
{
    SetMouseEnabled(false);
}

void CGroupBoxItemUI::PaintBorder(HDC hDC)
{
    RECT rc = m_rcItem;
    rc.top += 6;  // the frame runs through the middle of the caption line
    CRenderEngine::DrawRect(hDC, rc, 1, kFrame);
}

CProgressItemUI::CProgressItemUI()
{
    SetMouseEnabled(false);
}

void CProgressItemUI::SetRange(int lower, int upper)
{
    if (upper <= lower)
        return;
    m_min = lower;
    m_max = upper;
    m_value = std::clamp(m_value, m_min, m_max);
    Invalidate();
}

int CProgressItemUI::SetValue(int value)
{
    const int previous = m_value;
    m_value = std::clamp(value, m_min, m_max);
    if (m_value != previous)
        Invalidate();
    return previous;
}

void CProgressItemUI::PaintStatusImage(HDC hDC)
{
    CRenderEngine::DrawColor(hDC, m_rcItem, kTrack);
    RECT bar = m_rcItem;
    const long width = m_rcItem.right - m_rcItem.left;
    bar.right = bar.left + width * (m_value - m_min) / (m_max - m_min);
    if (bar.right > bar.left)
        CRenderEngine::DrawColor(hDC, bar, kBar);
    CRenderEngine::DrawRect(hDC, m_rcItem, 1, kFrame);
}

CEditItemUI::CEditItemUI()
{
    SetBkColor(kWindow);
    SetBorderColor(kFrame);
    SetBorderSize(1);
}

void CEditItemUI::SetText(LPCTSTR text)
{
    CControlUI::SetText(text);
    m_selStart = m_selEnd = static_cast<int>(GetText().GetLength());
}

void CEditItemUI::SetSel(int start, int end)
{
    const int length = static_cast<int>(GetText().GetLength());
    if (start < 0) {
        m_selStart = m_selEnd = std::min(m_selEnd, length);
        return;
    }
    if (end < 0 || end > length)
        end = length;
    start = std::min(start, length);
    m_selStart = std::min(start, end);
    m_selEnd = std::max(start, end);
}

void CEditItemUI::GetSel(int& start, int& end) const
{
    start = m_selStart;
    end = m_selEnd;
}

void CEditItemUI::ReplaceSel(const std::wstring& text)
{
    std::wstring all = GetText().GetData();
    const auto start = static_cast<std::size_t>(std::min<int>(m_selStart, static_cast<int>(all.size())));
    const auto end = static_cast<std::size_t>(std::min<int>(m_selEnd, static_cast<int>(all.size())));
    all.replace(start, end - start, text);
    CControlUI::SetText(all.c_str());
    m_selStart = m_selEnd = static_cast<int>(start + text.size());
}

void CEditItemUI::PaintText(HDC hDC)
{
    // The caret follows the end of the log, so the box shows its last lines.
    std::vector<std::wstring> lines;
    const std::wstring all = GetText().GetData();
    std::size_t from = 0;
    while (from <= all.size()) {
        std::size_t to = all.find(L'\n', from);
        std::wstring line = all.substr(from, to == std::wstring::npos ? std::wstring::npos : to - from);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        if (to == std::wstring::npos)
            break;
        from = to + 1;
    }
    const int lineHeight = Scale(13);
    RECT inner{m_rcItem.left + 3, m_rcItem.top + 2, m_rcItem.right - 3, m_rcItem.bottom - 2};
    const int visible = std::max<int>(1, (inner.bottom - inner.top) / lineHeight);
    const std::size_t first = lines.size() > static_cast<std::size_t>(visible) ? lines.size() - visible : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        RECT rc{inner.left, inner.top + static_cast<LONG>(i - first) * lineHeight, inner.right,
                inner.top + static_cast<LONG>(i - first + 1) * lineHeight};
        CRenderEngine::DrawText(hDC, m_pManager, rc, lines[i].c_str(), kText, -1,
                                DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_VCENTER);
    }
}
