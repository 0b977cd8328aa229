/*
 * Reads and writes the keyboard page's settings in the current profile document: the system
 * settings, the per-LED colours of the custom light groups and the selected custom group. Every
 * method holds m_lock for its whole run. Getters read through Touch, so reading adds missing
 * members as null. Setters write through Slot, which replaces members of the wrong type. Both
 * kinds also keep the value in the matching m_last field.
 */
#include "device_io/KeyboardProfiledata.h"

#include <algorithm>

#include "device_io/ProfileValue.h"

using namespace profile_value;

namespace {

// The colour written into an entry that is missing or not an object, with every channel 0.
Json::Value ZeroColor()
{
    Json::Value v(Json::objectValue);
    v["Red"] = 0;
    v["Green"] = 0;
    v["Blue"] = 0;
    v["Alpha"] = 0;
    return v;
}

}  // namespace

CKeyboardProfiledata::CKeyboardProfiledata() = default;

KeyboardSystemStages CKeyboardProfiledata::GetSystemStages()
{
    std::lock_guard lock(m_lock);
    KeyboardSystemStages s{};
    // A profile without an object here returns all zeros, and Touch still leaves a null
    // "SystemStages" member behind.
    Json::Value* sys = Touch(&CurrentProfile(), "SystemStages");
    if (IsObject(sys)) {
        s.Repeat = Word(Touch(sys, "Repeat"));
        s.RepeatDelay = Word(Touch(sys, "RepeatDelay"));
        s.Key6Flag = Word(Touch(sys, "Key6Flag"));
        s.PollingRate = Word(Touch(sys, "PollingRate"));
        s.WFlag = Word(Touch(sys, "WFlag"));
        s.WinFlag = Word(Touch(sys, "WinFlag"));
    }
    m_lastSystemStages = s;
    return s;
}

void CKeyboardProfiledata::SetSystemStages(KeyboardSystemStages s)
{
    std::lock_guard lock(m_lock);
    m_lastSystemStages = s;
    Json::Value& sys = Slot(CurrentProfile(), "SystemStages");
    Slot(sys, "Repeat") = s.Repeat;
    Slot(sys, "RepeatDelay") = s.RepeatDelay;
    Slot(sys, "Key6Flag") = s.Key6Flag;
    Slot(sys, "PollingRate") = s.PollingRate;
    Slot(sys, "WFlag") = s.WFlag;
    Slot(sys, "WinFlag") = s.WinFlag;
}

std::vector<LedColor> CKeyboardProfiledata::GetCustomLightMode(int group, int count)
{
    std::lock_guard lock(m_lock);
    // Bounds the count so every index asked for stays within what Slot accepts: 5000 becomes 4096
    // and -3 becomes 0.
    count = std::clamp(count, 0, kMaxIndex + 1);
    std::vector<LedColor> colors(count);
    // Null when group lies outside [0, kMaxIndex]; the colours then stay zero and no entry is
    // written.
    Json::Value* entries =
        Slot(Slot(Slot(CurrentProfile(), "CustomLightMode"), "LightColorInfo"), group);
    if (entries) {
        // Taken before the first Slot below turns a non-array group into an array. If the group
        // was no array, all count entries are reset to zero colours instead of read.
        const bool wasGroup = entries->isArray();
        for (int i = 0; i < count; ++i) {
            Json::Value* e = Slot(*entries, i);
            if (!wasGroup || !IsObject(e)) {
                *e = ZeroColor();
                continue;
            }
            colors[i].red = Byte(Touch(e, "Red"));
            colors[i].green = Byte(Touch(e, "Green"));
            colors[i].blue = Byte(Touch(e, "Blue"));
            colors[i].level = Byte(Touch(e, "Alpha"));
        }
    }
    m_lastCustomColors = colors;
    return colors;
}

void CKeyboardProfiledata::SetCustomLightColor(std::vector<LedColor> colors, int group)
{
    std::lock_guard lock(m_lock);
    Json::Value* entries =
        Slot(Slot(Slot(CurrentProfile(), "CustomLightMode"), "LightColorInfo"), group);
    if (entries) {
        for (std::size_t i = 0; i < colors.size(); ++i) {
            // Null only past kMaxIndex, so at most 4096 colours are stored; entries past
            // colors.size() are left as they are.
            Json::Value* e = Slot(*entries, static_cast<int>(i));
            if (!e)
                break;
            Slot(*e, "Red") = colors[i].red;
            Slot(*e, "Green") = colors[i].green;
            Slot(*e, "Blue") = colors[i].blue;
            Slot(*e, "Alpha") = colors[i].level;
        }
    }
    m_lastCustomColors = std::move(colors);
}

void CKeyboardProfiledata::SetCustomLightModeGroupIndex(int group)
{
    std::lock_guard lock(m_lock);
    m_lastCustomGroup = group;
    Slot(Slot(CurrentProfile(), "CustomLightMode"), "CustomLightModeGroupIndex") = group;
}

int CKeyboardProfiledata::GetCustomLightModeGroupIndex()
{
    std::lock_guard lock(m_lock);
    m_lastCustomGroup =
        Int(Touch(Touch(&CurrentProfile(), "CustomLightMode"), "CustomLightModeGroupIndex"));
    return m_lastCustomGroup;
}
