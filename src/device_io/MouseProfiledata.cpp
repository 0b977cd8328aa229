/*
 * Reads and writes the mouse page's settings in the current profile document: DPI stages and the
 * active stage, system settings, the screen block, the sensor correction list and the screen
 * editor's frame interval. Every method runs under m_lock. Getters read through Touch or Find and
 * keep what they return in the matching m_last field, and setters write through Slot. The polling
 * rate lives in "ReportStages" rather than "SystemStages", and only bytes 6 to 9 of the screen
 * block come from the profile.
 */
#include "device_io/MouseProfiledata.h"

#include "device_io/ProfileValue.h"

using namespace profile_value;

namespace {

// A stage list longer than the settings block holds is not a mouse profile.
constexpr int kMaxStages = 64;

// Reads one stage element with Find, so nothing is added to the document; a missing member or a
// null element gives 0 for that field.
DpiStage ReadStage(const Json::Value* v)
{
    DpiStage s;
    s.enabled = Byte(Find(v, "StageActive"));
    s.separateXY = Byte(Find(v, "StageXY"));
    s.SetDpiX(Word(Find(v, "StageDPIX")));
    s.SetDpiY(Word(Find(v, "StageDPIY")));
    s.red = Byte(Find(v, "StageColorR"));
    s.green = Byte(Find(v, "StageColorG"));
    s.blue = Byte(Find(v, "StageColorB"));
    return s;
}

}  // namespace

CMouseProfiledata::CMouseProfiledata() = default;

std::vector<DpiStage> CMouseProfiledata::GetDPIStages()
{
    std::lock_guard lock(m_lock);
    Json::Value* stagesOwner = Touch(&CurrentProfile(), "DPIStages");
    const Json::Value* dpi = stagesOwner;
    const Json::Value* list = IsObject(stagesOwner) ? Touch(stagesOwner, "StageDPIs") : nullptr;
    // A profile without stages shows the template's, never those of another profile.
    Json::Value fallback;
    // The template copy lives in a local declared outside this block because dpi and list point
    // into it for the rest of the method. An empty, missing or non-array stage list takes the
    // template's list, while the profile's own "DPIStages" object still supplies StageActive
    // unless it has none.
    if (Size(list) == 0) {
        fallback = TemplateProfile();
        const Json::Value* templateDpi = Find(&fallback, "DPIStages");
        const Json::Value* templateList = Find(templateDpi, "StageDPIs");
        if (!IsObject(dpi) || !IsPresent(Find(dpi, "StageActive")))
            dpi = templateDpi;
        list = templateList;
    }
    // When neither the profile nor the template has a "DPIStages" object, m_activeStage keeps its
    // earlier value.
    if (IsObject(dpi))
        m_activeStage = Int(Find(dpi, "StageActive"));
    std::vector<DpiStage> stages;
    // At most 64 stages are returned even when the list is longer.
    const int count = std::min(Size(list), kMaxStages);
    for (int i = 0; i < count; ++i)
        stages.push_back(ReadStage(Find(list, i)));
    m_lastDpiStages = stages;
    return stages;
}

void CMouseProfiledata::SetDPIStages(std::vector<DpiStage> stages)
{
    std::lock_guard lock(m_lock);
    Json::Value& list = Slot(Slot(CurrentProfile(), "DPIStages"), "StageDPIs");
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // Null past kMaxIndex, which ends the loop. Existing list elements past stages.size() stay
        // in the document.
        Json::Value* e = Slot(list, static_cast<int>(i));
        if (!e)
            break;
        const DpiStage& s = stages[i];
        Slot(*e, "StageActive") = s.enabled;
        Slot(*e, "StageXY") = s.separateXY;
        Slot(*e, "StageDPIX") = s.DpiX();
        Slot(*e, "StageDPIY") = s.DpiY();
        Slot(*e, "StageColorR") = s.red;
        Slot(*e, "StageColorG") = s.green;
        Slot(*e, "StageColorB") = s.blue;
    }
    m_lastDpiStages = std::move(stages);
}

void CMouseProfiledata::SetStageActive(int stage)
{
    std::lock_guard lock(m_lock);
    m_activeStage = stage;
    Slot(Slot(CurrentProfile(), "DPIStages"), "StageActive") = stage;
}

int CMouseProfiledata::GetStageActive() const
{
    std::lock_guard lock(m_lock);
    return m_activeStage;
}

MouseSystemStages CMouseProfiledata::GetSystemStages()
{
    std::lock_guard lock(m_lock);
    MouseSystemStages s{};
    Json::Value* sys = Touch(&CurrentProfile(), "SystemStages");
    if (IsObject(sys)) {
        s.DoubleClickTime = Word(Touch(sys, "DoubleClickTime"));
        s.MouseSpeed = Word(Touch(sys, "MouseSpeed"));
        s.PointerPrecision = Word(Touch(sys, "PointerPrecision"));
        s.ScrollPage = Word(Touch(sys, "ScorllPage"));
        s.WheelScrollLines = Word(Touch(sys, "WheelScorlllinse"));
        // The polling rate is kept at the profile's top level under "ReportStages". It is read
        // only when "SystemStages" is an object, and MouseSystemStages::Unused is never filled.
        s.PollingRate = Word(Touch(Touch(&CurrentProfile(), "ReportStages"), "StageActive"));
        s.DormancyTime = Word(Touch(sys, "DormancyTime"));
        s.AntiShake = Word(Touch(sys, "AntiShake"));
        s.SilentAltitudeItem = Word(Touch(sys, "SilentAltitudeItem"));
        s.SensorLif = Flag(Touch(sys, "SensorLif"));
        s.MotionSync = Flag(Touch(sys, "MotionSync"));
    }
    m_lastSystemStages = s;
    return s;
}

void CMouseProfiledata::SetSystemStages(MouseSystemStages s)
{
    std::lock_guard lock(m_lock);
    m_lastSystemStages = s;
    Json::Value& sys = Slot(CurrentProfile(), "SystemStages");
    Slot(sys, "DoubleClickTime") = s.DoubleClickTime;
    Slot(sys, "MouseSpeed") = s.MouseSpeed;
    Slot(sys, "PointerPrecision") = s.PointerPrecision;
    Slot(sys, "ScorllPage") = s.ScrollPage;
    Slot(sys, "WheelScorlllinse") = s.WheelScrollLines;
    Slot(Slot(CurrentProfile(), "ReportStages"), "StageActive") = s.PollingRate;
    Slot(sys, "DormancyTime") = s.DormancyTime;
    Slot(sys, "AntiShake") = s.AntiShake;
    Slot(sys, "SilentAltitudeItem") = s.SilentAltitudeItem;
    // Stored as 0 or 1 whatever nonzero value the caller passes.
    Slot(sys, "SensorLif") = s.SensorLif ? 1 : 0;
    Slot(sys, "MotionSync") = s.MotionSync ? 1 : 0;
}

MouseScreenBlock CMouseProfiledata::GetScreenStages()
{
    std::lock_guard lock(m_lock);
    MouseScreenBlock block{};
    Json::Value* screen = Touch(&CurrentProfile(), "ScreenStages");
    if (IsObject(screen)) {
        block[6] = Byte(Touch(screen, "OledMode"));
        block[7] = Byte(Touch(screen, "PictureCount"));
        const std::uint16_t interval = Word(Touch(screen, "FrameIntervalTime"));
        // The interval is split little-endian: 300 (0x012C) gives block[8] = 0x2C and block[9] =
        // 0x01, and SetScreenStages joins them back the same way.
        block[8] = interval & 0xFF;
        block[9] = interval >> 8;
    }
    m_lastScreenBlock = block;
    return block;
}

void CMouseProfiledata::SetScreenStages(MouseScreenBlock block)
{
    std::lock_guard lock(m_lock);
    // Bytes other than 6 to 9 are kept only in m_lastScreenBlock.
    m_lastScreenBlock = block;
    Json::Value& screen = Slot(CurrentProfile(), "ScreenStages");
    Slot(screen, "OledMode") = block[6];
    Slot(screen, "PictureCount") = block[7];
    Slot(screen, "FrameIntervalTime") = block[8] | block[9] << 8;
}

std::vector<CorrectInfoEntry> CMouseProfiledata::GetCorrectInfo()
{
    std::lock_guard lock(m_lock);
    std::vector<CorrectInfoEntry> entries;
    Json::Value* list = Touch(&CurrentProfile(), "CorrectInfo");
    // A missing or non-array list gives no entries; past index 4095 Touch returns null, so such
    // elements read as zero numbers.
    const int count = Size(list);
    for (int i = 0; i < count; ++i) {
        Json::Value* e = Touch(list, i);
        CorrectInfoEntry entry;
        entry.CorrectPixThresh = Byte(Touch(e, "CorrectPixThresh"));
        entry.CorrectMinSq = Byte(Touch(e, "CorrectMinSq"));
        entry.CorrectSelect = Byte(Touch(e, "CorrectSelect"));
        entry.CorrectName = Utf8ToDuiString(Text(Touch(e, "CorrectName")).c_str());
        entries.push_back(entry);
    }
    m_lastCorrectInfo = entries;
    return entries;
}

void CMouseProfiledata::SetFrameIntervalTime(int interval)
{
    std::lock_guard lock(m_lock);
    // Written at the profile's top level, a different member from the "FrameIntervalTime" inside
    // "ScreenStages" that GetScreenStages reads.
    Slot(CurrentProfile(), "FrameIntervalTime") = interval;
}

int CMouseProfiledata::GetFrameIntervalTime()
{
    std::lock_guard lock(m_lock);
    return Int(Touch(&CurrentProfile(), "FrameIntervalTime"));
}
