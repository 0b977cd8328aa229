// The toolkit's built-in control classes, registered in one place (see UIControlFactory.h).
#include "platform/dui/UIButton.h"
#include "platform/dui/UIContainer.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UILabel.h"
#include "platform/dui/UILayouts.h"

void RegisterInputControls(CControlFactory& f);

namespace {
template <class T>
CControlUI* Make() {
    return new T();
}
}  // namespace

void RegisterBuiltinControls(CControlFactory& f) {
    f.RegistControl(DUI_CTR_CONTROL, &Make<CControlUI>);
    f.RegistControl(DUI_CTR_CONTAINER, &Make<CContainerUI>);
    f.RegistControl(DUI_CTR_VERTICALLAYOUT, &Make<CVerticalLayoutUI>);
    f.RegistControl(DUI_CTR_HORIZONTALLAYOUT, &Make<CHorizontalLayoutUI>);
    f.RegistControl(DUI_CTR_TILELAYOUT, &Make<CTileLayoutUI>);
    f.RegistControl(DUI_CTR_TABLAYOUT, &Make<CTabLayoutUI>);
    f.RegistControl(DUI_CTR_LABEL, &Make<CLabelUI>);
    f.RegistControl(DUI_CTR_TEXT, &Make<CTextUI>);
    f.RegistControl(DUI_CTR_BUTTON, &Make<CButtonUI>);
    // The controls of UIOption.h, UIEdit.h, UICombo.h, ... register below this line.
    RegisterInputControls(f);
}
