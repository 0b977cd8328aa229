/*
 * Reads and writes the headset settings held in the current profile's JSON: one SystemSetStages
 * object, equaliser band rows for the presets and the user's own equalisers, and a list of own
 * equaliser names. Every public method takes the base class lock first, and the private band
 * helpers expect it to be held, so the light thread and the UI thread can share the object. The
 * preset choice is turned into a row by PresetRow. Choice 13 has no preset row, so the getter
 * returns an empty vector for it and the setter does nothing.
 */
#include "device_io/Do6533Profiledata.h"

#include "device_io/ProfileValue.h"

using namespace profile_value;

namespace {

// Preset choices 1 to 12 have their own row; every other value but 13 shares row 1.
int PresetRow(int choice)
{
    // For example, choice 7 reads row 7, while 0 or 20 both fall back to row 1.
    return choice >= 1 && choice <= 12 ? choice : 1;
}

// One band entry as stored in a row: an object whose "value" member holds the band level.
Json::Value Band(int value)
{
    Json::Value v(Json::objectValue);
    v["value"] = value;
    return v;
}

}  // namespace

CDo6533Profiledata::CDo6533Profiledata() = default;

HeadsetSystemSetStages CDo6533Profiledata::GetSystemSetStages()
{
    std::lock_guard lock(m_lock);
    HeadsetSystemSetStages s{};
    // When the profile has no SystemSetStages object, every field is left at 0.
    Json::Value* set = Touch(&CurrentProfile(), "SystemSetStages");
    if (IsObject(set)) {
        s.MagicEnable = Int(Touch(set, "MagicEnable"));
        s.MagicType = Int(Touch(set, "MagicType"));
        s.EqType = Int(Touch(set, "EqType"));
        s.CustomEqSeletIndex = Int(Touch(set, "CustomEqSeletIndex"));
        s.MicInSelect = Int(Touch(set, "MicInSelect"));
        s.MicInValue = Int(Touch(set, "MicInValue"));
        s.MicMoniterSelect = Int(Touch(set, "MicMoniterSelect"));
        s.MicMoniterValue = Int(Touch(set, "MicMoniterValue"));
    }
    // The last values read or written are kept in m_lastSystemSetStages alongside the profile.
    m_lastSystemSetStages = s;
    return s;
}

void CDo6533Profiledata::SetSystemSetStages(HeadsetSystemSetStages s)
{
    std::lock_guard lock(m_lock);
    // Only the eight listed members are written; any other member of SystemSetStages is left as it
    // is.
    Json::Value& set = Slot(CurrentProfile(), "SystemSetStages");
    Slot(set, "MagicEnable") = s.MagicEnable;
    Slot(set, "MagicType") = s.MagicType;
    Slot(set, "EqType") = s.EqType;
    Slot(set, "CustomEqSeletIndex") = s.CustomEqSeletIndex;
    Slot(set, "MicInSelect") = s.MicInSelect;
    Slot(set, "MicInValue") = s.MicInValue;
    Slot(set, "MicMoniterSelect") = s.MicMoniterSelect;
    Slot(set, "MicMoniterValue") = s.MicMoniterValue;
    m_lastSystemSetStages = s;
}

// Expects m_lock to be held by the caller; returns kBandCount values, all 0 unless the row holds
// an array.
std::vector<int> CDo6533Profiledata::ReadBands(const char* member, int row)
{
    std::vector<int> values(kBandCount, 0);
    Json::Value* bands = Slot(Slot(CurrentProfile(), member), row);
    // No row could be reached: ten zeros, and the profile is not changed.
    if (!bands)
        return values;
    // A row that is not an array is filled with ten {"value": 0} entries, so the next read and
    // write find the bands in place.
    if (!bands->isArray()) {
        for (int b = 0; b < kBandCount; ++b)
            *Slot(*bands, b) = Band(0);
        return values;
    }
    // Each band is read from its "value" member.
    for (int b = 0; b < kBandCount; ++b)
        values[b] = Int(Touch(Touch(bands, b), "value"));
    return values;
}

// Expects m_lock to be held by the caller; does nothing when the row cannot be reached.
void CDo6533Profiledata::WriteBands(const char* member, int row, const std::vector<int>& values)
{
    Json::Value* bands = Slot(Slot(CurrentProfile(), member), row);
    if (!bands)
        return;
    // Extra values past the tenth are ignored, and a shorter vector leaves the later bands as they
    // were; e.g. four values change bands 0 to 3 only.
    const int count = std::min(static_cast<int>(values.size()), kBandCount);
    for (int b = 0; b < count; ++b)
        Slot(*Slot(*bands, b), "value") = values[b];
}

std::vector<int> CDo6533Profiledata::GetEQHzValues(int choice)
{
    std::lock_guard lock(m_lock);
    if (choice == kCustomEqChoice)
        return {};
    return ReadBands("EQHzValueInfo", PresetRow(choice));
}

void CDo6533Profiledata::SetEQHzValue(int choice, std::vector<int> values)
{
    std::lock_guard lock(m_lock);
    if (choice == kCustomEqChoice)
        return;
    WriteBands("EQHzValueInfo", PresetRow(choice), values);
}

// n is passed as the row without any range check.
std::vector<int> CDo6533Profiledata::GetCustomEQHzValues(int n)
{
    std::lock_guard lock(m_lock);
    return ReadBands("CustomEQHzValueInfo", n);
}

void CDo6533Profiledata::SetCustomEQHzValue(int n, std::vector<int> values)
{
    std::lock_guard lock(m_lock);
    WriteBands("CustomEQHzValueInfo", n, values);
}

std::vector<CDuiString> CDo6533Profiledata::GetCustomEQNames()
{
    std::lock_guard lock(m_lock);
    std::vector<CDuiString> names;
    Json::Value* list = Touch(&CurrentProfile(), "CustomEQNameInfo");
    // One name per entry of CustomEQNameInfo, converted from UTF-8; an entry without a Name is
    // read through Text like any other.
    const int count = Size(list);
    for (int i = 0; i < count; ++i)
        names.push_back(Utf8ToDuiString(Text(Touch(Touch(list, i), "Name")).c_str()));
    return names;
}

// Replaces the whole name list, so names not passed are dropped.
void CDo6533Profiledata::SetCustomEQName(std::vector<CDuiString> names)
{
    std::lock_guard lock(m_lock);
    Json::Value list(Json::arrayValue);
    for (const CDuiString& name : names) {
        Json::Value entry(Json::objectValue);
        entry["Name"] = WideToUtf8(name.GetData());
        list.append(entry);
    }
    // The new list is built first and assigned in one step.
    Slot(CurrentProfile(), "CustomEQNameInfo") = list;
}

void CDo6533Profiledata::RemoveCustomEQ(int n)
{
    std::lock_guard lock(m_lock);
    for (const char* member : {"CustomEQHzValueInfo", "CustomEQNameInfo"}) {
        Json::Value* list = Touch(&CurrentProfile(), member);
        // Each list is checked on its own: an n out of range for one of them leaves that list
        // unchanged, while the other may still lose its entry n.
        if (list && list->isArray() && n >= 0 && n < static_cast<int>(list->size())) {
            Json::Value removed;
            list->removeIndex(static_cast<Json::ArrayIndex>(n), &removed);
        }
    }
}
