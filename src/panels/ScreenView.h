// CScreenViewControlUI: a thumbnail of one frame of the mouse's 320 x 172 screen, selectable as
// an option. The mouse page creates it in code and reads and writes its cells directly.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dui/UIOption.h"

// One screen cell: colour and whether it was drawn or imported (1) or is background (0).
struct ScreenPixel {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t spare;  // always 0
    std::uint32_t lit;
};
static_assert(sizeof(ScreenPixel) == 8, "a screen cell is 8 bytes");

class CScreenViewControlUI : public COptionUI {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 172;
    static constexpr int kCells = kWidth * kHeight;

    CScreenViewControlUI();
    ~CScreenViewControlUI() override;

    LPCTSTR GetClass() const override;
    UINT GetControlFlags() const override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
    void SetVisible(bool bVisible = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    void PaintText(HDC) override {}
    void PaintBorder(HDC hDC) override;

    // 0x00RRGGBB.
    void SetForeColor(DWORD rgb);
    void SetBackColor(DWORD rgb);
    DWORD GetForeColor() const { return DWORD{m_fore[0]} << 16 | DWORD{m_fore[1]} << 8 | m_fore[2]; }
    DWORD GetBackColor() const { return DWORD{m_back[0]} << 16 | DWORD{m_back[1]} << 8 | m_back[2]; }
    // position: y in bits 16-31, x in bits 0-15; cells outside 320 x 172 are ignored. Nothing is
    // repainted.
    void SetPixel(HDC unused, BOOL lit, DWORD position);

    // Cell (x, y) is entry y * 320 + x of both.
    BYTE* GetCellMap() { return m_cellMap.get(); }
    ScreenPixel* GetFrame() { return m_frame.get(); }
    // The scale of the last paint (control width / 320).
    float GetScale() const { return m_scale; }

private:
    std::unique_ptr<BYTE[]> m_cellMap;
    std::unique_ptr<ScreenPixel[]> m_frame;
    HDC m_hPaintDC = nullptr;
    float m_scale = 0;
    BYTE m_fore[3] = {0, 0, 0};
    BYTE m_back[3] = {0, 0, 0};
};
