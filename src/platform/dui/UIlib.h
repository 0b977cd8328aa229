// The toolkit in one include.
#pragma once

#include "platform/dui/CDuiString.h"
#include "platform/dui/UIBase.h"
#include "platform/dui/UIDefine.h"
#include "platform/dui/UIHost.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIControl.h"
#include "platform/dui/UIContainer.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UILabel.h"
#include "platform/dui/UIButton.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIDlgBuilder.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIResourceManager.h"
#include "platform/dui/UINotifyPump.h"
#include "platform/dui/WindowImplBase.h"
#include "platform/dui/UIHostOffscreen.h"

#if __has_include("platform/dui/UIOption.h")
#include "platform/dui/UIOption.h"
#endif
#if __has_include("platform/dui/UICheckBox.h")
#include "platform/dui/UICheckBox.h"
#endif
#if __has_include("platform/dui/UIEdit.h")
#include "platform/dui/UIEdit.h"
#endif
#if __has_include("platform/dui/UIRichEdit.h")
#include "platform/dui/UIRichEdit.h"
#endif
#if __has_include("platform/dui/UICombo.h")
#include "platform/dui/UICombo.h"
#endif
#if __has_include("platform/dui/UIList.h")
#include "platform/dui/UIList.h"
#endif
#if __has_include("platform/dui/UISlider.h")
#include "platform/dui/UISlider.h"
#endif
#if __has_include("platform/dui/UIProgress.h")
#include "platform/dui/UIProgress.h"
#endif
#if __has_include("platform/dui/UIScrollBar.h")
#include "platform/dui/UIScrollBar.h"
#endif
#if __has_include("platform/dui/UIColorPalette.h")
#include "platform/dui/UIColorPalette.h"
#endif
#if __has_include("platform/dui/UIMenu.h")
#include "platform/dui/UIMenu.h"
#endif
#if __has_include("platform/dui/UITrayIcon.h")
#include "platform/dui/UITrayIcon.h"
#endif
#if __has_include("platform/dui/UIMessageBox.h")
#include "platform/dui/UIMessageBox.h"
#endif
#if __has_include("platform/dui/UIFileDialog.h")
#include "platform/dui/UIFileDialog.h"
#endif

// Code written against the toolkit's namespace name finds the same classes there.
namespace DuiLib {
using ::CButtonUI;
using ::CContainerUI;
using ::CControlFactory;
using ::CControlUI;
using ::CDialogBuilder;
using ::CDPI;
using ::CDuiRect;
using ::CDuiString;
using ::CHorizontalLayoutUI;
using ::CLabelUI;
using ::CNotifyPump;
using ::CPaintManagerUI;
using ::CRenderEngine;
using ::CResourceManager;
using ::CTabLayoutUI;
using ::CTextUI;
using ::CTileLayoutUI;
using ::CVerticalLayoutUI;
using ::CWindowWnd;
using ::IContainerUI;
using ::IDialogBuilderCallback;
using ::IMessageFilterUI;
using ::INotifyUI;
using ::IQueryControlText;
using ::TEventUI;
using ::TNotifyUI;
using ::WindowImplBase;
}  // namespace DuiLib
