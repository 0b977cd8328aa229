// The input, list and picker controls, registered with the factory by
// RegisterBuiltinControls (UIRegisterControls.cpp) through RegisterInputControls.
#include "platform/dui/UIColorPalette.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIScrollBar.h"
#include "platform/dui/UISlider.h"

namespace {
// Each creator returns a new, default-constructed control on the heap, so every lookup of a name
// yields a fresh instance.
template <class T>
CControlUI* Make() {
    return new T();
}
}  // namespace

// Adds one name-to-creator pair per control. Each name maps to the constructor of the class beside
// it.
void RegisterInputControls(CControlFactory& f) {
    f.RegistControl(DUI_CTR_OPTION, &Make<COptionUI>);
    f.RegistControl(DUI_CTR_CHECKBOX, &Make<CCheckBoxUI>);
    f.RegistControl(DUI_CTR_EDIT, &Make<CEditUI>);
    f.RegistControl(DUI_CTR_RICHEDIT, &Make<CRichEditUI>);
    f.RegistControl(DUI_CTR_COMBO, &Make<CComboUI>);
    f.RegistControl(DUI_CTR_COMBOEX, &Make<CComboExUI>);
    f.RegistControl(DUI_CTR_LIST, &Make<CListUI>);
    f.RegistControl(DUI_CTR_LISTEX, &Make<CListExUI>);
    f.RegistControl(DUI_CTR_LISTHEADER, &Make<CListHeaderUI>);
    f.RegistControl(DUI_CTR_LISTHEADERITEM, &Make<CListHeaderItemUI>);
    // Two names share CListLabelElementUI, so a skin may use either one and get the same control.
    f.RegistControl(DUI_CTR_LISTELEMENT, &Make<CListLabelElementUI>);
    f.RegistControl(DUI_CTR_LISTLABELELEMENT, &Make<CListLabelElementUI>);
    f.RegistControl(DUI_CTR_LISTTEXTELEMENT, &Make<CListTextElementUI>);
    f.RegistControl(DUI_CTR_LISTCONTAINERELEMENT, &Make<CListContainerElementUI>);
    f.RegistControl(DUI_CTR_SLIDER, &Make<CSliderUI>);
    // The progress bar is registered here among the input controls, with CProgressUI as its
    // creator.
    f.RegistControl(DUI_CTR_PROGRESS, &Make<CProgressUI>);
    f.RegistControl(DUI_CTR_SCROLLBAR, &Make<CScrollBarUI>);
    f.RegistControl(DUI_CTR_COLORPALETTE, &Make<CColorPaletteUI>);
}
