// The toolkit controls that draw the dialog items: group box, progress bar and a multi-line
// edit box (read by the user, written by the program). Labels and buttons are the toolkit's.
#pragma once

#include <string>

#include "platform/dui/UIControl.h"
#include "platform/dui/UILabel.h"

class CGroupBoxItemUI : public CLabelUI {
public:
    CGroupBoxItemUI();
    LPCTSTR GetClass() const override { return L"GroupBoxItemUI"; }
    void PaintBorder(HDC hDC) override;
};

class CProgressItemUI : public CControlUI {
public:
    CProgressItemUI();
    LPCTSTR GetClass() const override { return L"ProgressItemUI"; }
    void SetRange(int lower, int upper);
    // Clamped to the range; returns the previous position.
    int SetValue(int value);
    int GetValue() const { return m_value; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    void PaintStatusImage(HDC hDC) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_value = 0;
};

class CEditItemUI : public CControlUI {
public:
    CEditItemUI();
    LPCTSTR GetClass() const override { return L"EditItemUI"; }
    void SetText(LPCTSTR text) override;
    // Character positions; start -1 clears the selection, end -1 is the end of the text.
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(const std::wstring& text);
    void PaintText(HDC hDC) override;

private:
    int m_selStart = 0;
    int m_selEnd = 0;
};
