// The codes that identify this system's products to the update server. They are placeholders
// until the server's operator assigns the real ones; they only travel inside the app key.
#pragma once

namespace update::codes {

inline constexpr wchar_t kVendor[] = L"CRVN";
inline constexpr wchar_t kMouseModel[] = L"M100";
inline constexpr wchar_t kMouseProduct[] = L"CorvaneMouse";
inline constexpr wchar_t kReceiverModel[] = L"R100";
inline constexpr wchar_t kReceiverProduct[] = L"CorvaneReceiver";
inline constexpr wchar_t kKeyboardModel[] = L"K100";
inline constexpr wchar_t kKeyboardProduct[] = L"CorvaneKeyboard";
inline constexpr wchar_t kConfiguratorProduct[] = L"Corvane";
// The configurator's version as the list shows it.
inline constexpr wchar_t kConfiguratorVersionText[] = L"V0107";

}  // namespace update::codes
