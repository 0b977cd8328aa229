// The control classes of this library, one row each: X(class, builder tag).
// The class registers with the control factory under its own name ("CDeviceOptionUI"); a builder
// tag (or nullptr) is the short name CreatePanelControl answers with a new control of it.
// A row's class defines its creator with CORVANE_PANEL_CREATOR(class) in its own source file.
#pragma once

#define CORVANE_PANEL_CLASSES(X) \
    /* Device bar, profile list and custom controls */ \
    X(CDeviceProfileUI, L"DeviceProfile") \
    X(CDeviceOptionUI, nullptr) \
    X(CMpDevicePowerUI, nullptr) \
    X(CDeviceKeyButtonUI, L"DeviceKeyButton") \
    X(CSelectPanelUI, L"SelectPanel") \
    X(CCircleProgressUI, L"CircleProgress") \
    X(CHandImgButtonUI, L"HandImgButton") \
    X(CHandImgSelectButtonUI, L"HandImgSelectButton") \
    X(CRedioMacroButtonUI, L"RedioMacroButton") \
    X(CAudioRecordUI, L"AudioRecord") \
    X(CChartViewUI, nullptr) \
    X(CWndUI, nullptr) \
    X(CDPIEditUI, nullptr) \
    X(CCloudShareListItemUI, nullptr) \
    X(CComboEditUI, nullptr) \
    X(CComboEditContainerElementUI, L"ComboEditContainerElement") \
    /* Key, light, macro, recoil and headset panels */ \
    X(CKeySetControlUI, L"KeySetControl") \
    X(CLightControlUI, L"LightControl") \
    X(CVoice6533ControlUI, L"Voice6533Control") \
    X(CMagicControlUI, L"MagicControl") \
    X(CShootControlUI, L"ShootControl") \
    X(CMacroControlUI, nullptr) \
    X(CMacroEventsLayoutUI, nullptr) \
    /* end of classes */

// Tags CreatePanelControl answers with the root of a nested layout: X(tag, layout file).
#define CORVANE_PANEL_LAYOUTS(X) \
    /* Device bar, profile list and custom controls */ \
    X(L"DeviceProfileUI", L"XML\\CustomControlXML\\DeviceProfile.xml") \
    /* Key, light, macro, recoil and headset panels */ \
    X(L"KeySetControlUI", L"XML\\CustomControlXML\\KeySetControl.xml") \
    X(L"LightSetControlUI", L"XML\\CustomControlXML\\LightControl.xml") \
    X(L"Voice6533SetControlUI", L"XML\\CustomControlXML\\Voice6533Control.xml") \
    X(L"MagicSetControlUI", L"XML\\CustomControlXML\\MagicControl.xml") \
    X(L"MacroSetControlUI", L"XML\\CustomControlXML\\MacroControl.xml") \
    X(L"ShootKeySetControlUI", L"XML\\CustomControlXML\\ShootControl.xml") \
    X(L"VirtualSetControlUI", L"XML\\CustomControlXML\\VirtualSet.xml") \
    /* end of layouts */
