// The builder callback a device page's skin is built with, as the main window's: the pages the
// test names by their tags, every other tag a panel.
#pragma once

#include <cwchar>
#include <initializer_list>
#include <vector>

#include "panels/PanelControls.h"
#include "platform/dui/UIlib.h"

namespace testsupport {

template <typename Page>
CControlUI* NewPage()
{
    return new Page;
}

class PageSkinCallback : public IDialogBuilderCallback {
public:
    struct Kind {
        const wchar_t* tag;
        CControlUI* (*make)();
    };
    PageSkinCallback(CPaintManagerUI& pm, std::initializer_list<Kind> pages) : m_pm(pm), m_pages(pages) {}
    CControlUI* CreateControl(LPCTSTR cls) override
    {
        for (const Kind& page : m_pages)
            if (std::wcscmp(cls, page.tag) == 0) return page.make();
        return CreatePanelControl(cls, &m_pm);
    }

private:
    CPaintManagerUI& m_pm;
    std::vector<Kind> m_pages;
};

}  // namespace testsupport
