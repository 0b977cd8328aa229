/*
 * Gives the update window its fixed list of four products: three devices and the configurator
 * itself. Each carries the vendor, model and product codes that go into the app key, and a name
 * text. Only the configurator has a fixed version text.
 */
#include "update/UpdateEntries.h"
#include "update/UpdateTypes.h"

namespace update {

std::vector<UpdateEntry> DefaultUpdateEntries()
{
    using namespace codes;
    return {
        {1, 1, 0, kVendor, kMouseModel, kMouseProduct, L"mouse_name_text", L""},
        {1, 3, kReceiverVersionMarker, kVendor, kReceiverModel, kReceiverProduct, L"mouse_61942_name_text", L""},
        {2, 1, 0, kVendor, kKeyboardModel, kKeyboardProduct, L"Q73", L""},
        {0, 1, 0, kVendor, L"ALL", kConfiguratorProduct, L"software_name_text", kConfiguratorVersionText},
    };
}

}  // namespace update
