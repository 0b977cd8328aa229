// Stand-in for the headset's audio library: an audio chip with one playback and one recording
// device, its properties held in memory. CORVANE_AUDIOSIM names a JSON scenario that replaces
// the built-in defaults at ConfLibInit; after each successful write the state is written back to
// it whole, and every call is appended to "<scenario>.calls" so tests can see what was asked.
#include "sdk/osconflib/OsConfLib.h"

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class Kind { Int, Level, ReadOnly };
enum class Side { Playback, Recording };

struct Property {
    const char* name;
    Side side;
    Kind kind;
    int min;
    int max;
    double initial;
};

// Bands run -20..20 like the panel's sliders; levels are fractions written as float.
const Property kProperties[] = {
    {"VolumeControl", Side::Recording, Kind::Int, 0, 100, 50},
    {"VolumeScalarControl", Side::Recording, Kind::Level, 0, 1, 0.5},
    {"MuteControl", Side::Recording, Kind::Int, 0, 1, 0},
    {"AAVolumeControl", Side::Recording, Kind::Int, 0, 100, 50},
    {"AAVolumeScalarControl", Side::Recording, Kind::Level, 0, 1, 0.5},
    {"AAMuteControl", Side::Recording, Kind::Int, 0, 1, 0},
    {"GetMaxVol", Side::Recording, Kind::ReadOnly, 0, 0, 100},
    {"GetMinVol", Side::Recording, Kind::ReadOnly, 0, 0, 0},
    {"GetVolStep", Side::Recording, Kind::ReadOnly, 0, 0, 1},
    {"GetAAMaxVol", Side::Recording, Kind::ReadOnly, 0, 0, 100},
    {"GetAAMinVol", Side::Recording, Kind::ReadOnly, 0, 0, 0},
    {"GetAAVolStep", Side::Recording, Kind::ReadOnly, 0, 0, 1},
    {"Enable_MAGICVOICE", Side::Recording, Kind::Int, 0, 1, 0},
    {"Enable_MICECHO", Side::Recording, Kind::Int, 0, 1, 0},
    {"MagicVoice_Selection", Side::Recording, Kind::Int, 0, 3, 0},
    {"Enable_ENC_LFX", Side::Recording, Kind::Int, 0, 1, 0},
    {"Enable_EQ_GFX", Side::Playback, Kind::Int, 0, 1, 0},
    {"EQ_Slider1", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider2", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider3", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider4", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider5", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider6", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider7", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider8", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider9", Side::Playback, Kind::Int, -20, 20, 0},
    {"EQ_Slider10", Side::Playback, Kind::Int, -20, 20, 0},
    {"Enable_RFX_GFX", Side::Playback, Kind::Int, 0, 1, 0},
    {"RFX_ENVIRONMENT", Side::Playback, Kind::Int, 0, 25, 0},
    {"RFX_ROOMSIZE", Side::Playback, Kind::Int, 0, 100, 0},
    {"VirtualSurroundEffectControl", Side::Playback, Kind::Int, 0, 1, 0},
};

constexpr const char* kFeatureProperty = "GetSupportFeature";
constexpr int kInitFailed = 1;
constexpr int kFailed = -1;

struct Device {
    int list = 0;
    OsConfDevice descriptor{};
    std::string features;
};

struct State {
    std::mutex lock;
    int initResult = 0;
    bool listed = false;
    std::vector<Device> devices;
    std::map<std::string, double> values;
    std::set<std::string> failReads;
    std::set<std::string> failWrites;
    std::string scenario;  // empty: defaults only, nothing written or logged
    bool scenarioBroken = false;
};

State& St() {
    static State state;
    return state;
}

const Property* FindProperty(const std::string& name) {
    for (const Property& p : kProperties)
        if (name == p.name) return &p;
    return nullptr;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text >= 0x20 && *text < 0x7F ? static_cast<char>(*text) : '?');
    return out;
}

std::string FormatNumber(double v) {
    char text[64];
    if (v == std::floor(v) && std::fabs(v) < 1e9)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    else
        std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void Log(State& s, const std::string& line) {
    if (s.scenario.empty()) return;
    std::ofstream out(s.scenario + ".calls", std::ios::app);
    out << line << '\n';
}

Device MakeDevice(int list, int id, int type, int state, std::string features) {
    Device d;
    d.list = list;
    d.descriptor.value[0] = id;
    d.descriptor.value[1] = type;
    d.descriptor.value[3] = state;
    d.features = std::move(features);
    return d;
}

void LoadDefaults(State& s) {
    s.initResult = 0;
    s.listed = false;
    s.devices = {MakeDevice(OSCONF_LIST_PLAYBACK, 1, 1, 1, "1,0,0,0,0,0,0"),
                 MakeDevice(OSCONF_LIST_RECORDING, 2, 2, 1, "131072,0,0,0,0,0,0")};
    s.values.clear();
    for (const Property& p : kProperties) s.values[p.name] = p.initial;
    s.failReads.clear();
    s.failWrites.clear();
}

Json::Value ToJson(const State& s) {
    Json::Value root(Json::objectValue);
    root["init"] = s.initResult;
    Json::Value devices(Json::arrayValue);
    for (const Device& d : s.devices) {
        Json::Value dev(Json::objectValue);
        dev["list"] = d.list == OSCONF_LIST_PLAYBACK ? "playback" : "recording";
        dev["id"] = d.descriptor.value[0];
        dev["type"] = d.descriptor.value[1];
        dev["state"] = d.descriptor.value[3];
        dev["features"] = d.features;
        devices.append(dev);
    }
    root["devices"] = devices;
    Json::Value values(Json::objectValue);
    for (const auto& [name, v] : s.values) {
        if (v == std::floor(v))
            values[name] = static_cast<int>(v);
        else
            values[name] = v;
    }
    root["values"] = values;
    Json::Value fail(Json::objectValue);
    fail["read"] = Json::Value(Json::arrayValue);
    fail["write"] = Json::Value(Json::arrayValue);
    for (const std::string& n : s.failReads) fail["read"].append(n);
    for (const std::string& n : s.failWrites) fail["write"].append(n);
    root["fail"] = fail;
    return root;
}

// The scenario over the defaults; a key left out keeps its default. False with `error` set when
// the file cannot be read or does not have the expected shape (the defaults then stay whole).
bool LoadScenario(State& s, std::string& error) {
    std::ifstream in(s.scenario, std::ios::binary);
    if (!in) {
        error = "cannot open " + s.scenario;
        return false;
    }
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string parseError;
    bool parsed = false;
    try {
        parsed = Json::parseFromStream(builder, in, &root, &parseError);
    } catch (const std::exception& e) {
        parseError = e.what();  // nesting past the reader's depth limit throws
    }
    if (!parsed || !root.isObject()) {
        error = "not a JSON object: " + parseError;
        return false;
    }
    State loaded;
    LoadDefaults(loaded);
    try {
        if (root.isMember("init")) loaded.initResult = root["init"].asInt();
        if (root.isMember("devices")) {
            const Json::Value& devices = root["devices"];
            if (!devices.isArray()) throw std::runtime_error("\"devices\" is not a list");
            loaded.devices.clear();
            for (const Json::Value& dev : devices) {
                if (!dev.isObject()) throw std::runtime_error("a device is not an object");
                std::string list = dev.get("list", "playback").asString();
                if (list != "playback" && list != "recording")
                    throw std::runtime_error("unknown list \"" + list + "\"");
                loaded.devices.push_back(MakeDevice(
                    list == "playback" ? OSCONF_LIST_PLAYBACK : OSCONF_LIST_RECORDING,
                    dev.get("id", 0).asInt(), dev.get("type", 0).asInt(),
                    dev.get("state", 0).asInt(), dev.get("features", "").asString()));
            }
        }
        if (root.isMember("values")) {
            const Json::Value& values = root["values"];
            if (!values.isObject()) throw std::runtime_error("\"values\" is not an object");
            for (const std::string& name : values.getMemberNames()) {
                if (!FindProperty(name))
                    throw std::runtime_error("unknown property \"" + name + "\"");
                if (!values[name].isNumeric())
                    throw std::runtime_error("\"" + name + "\" is not a number");
                loaded.values[name] = values[name].asDouble();
            }
        }
        if (root.isMember("fail")) {
            const Json::Value& fail = root["fail"];
            if (!fail.isObject()) throw std::runtime_error("\"fail\" is not an object");
            for (const Json::Value& n : fail.get("read", Json::arrayValue))
                loaded.failReads.insert(n.asString());
            for (const Json::Value& n : fail.get("write", Json::arrayValue))
                loaded.failWrites.insert(n.asString());
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    s.initResult = loaded.initResult;
    s.devices = std::move(loaded.devices);
    s.values = std::move(loaded.values);
    s.failReads = std::move(loaded.failReads);
    s.failWrites = std::move(loaded.failWrites);
    return true;
}

// Whole file to a temporary beside it, then renamed over the scenario.
void SaveScenario(State& s) {
    if (s.scenario.empty() || s.scenarioBroken) return;
    std::string temp = s.scenario + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "  ";
        out << Json::writeString(builder, ToJson(s)) << '\n';
        if (!out.flush()) {
            std::fprintf(stderr, "osConfLib: cannot write %s\n", temp.c_str());
            return;
        }
    }
    if (std::rename(temp.c_str(), s.scenario.c_str()) != 0)
        std::fprintf(stderr, "osConfLib: cannot replace %s\n", s.scenario.c_str());
}

const Device* FindDevice(const State& s, const OsConfDevice& descriptor) {
    for (const Device& d : s.devices)
        if (std::memcmp(d.descriptor.value, descriptor.value, sizeof descriptor.value) == 0)
            return &d;
    return nullptr;
}

void PutText(void** value, const std::string& text) {
    auto* out = static_cast<wchar_t*>(*value);
    size_t room = OSCONF_VALUE_BYTES / sizeof(wchar_t) - 1;
    size_t n = 0;
    for (; n < text.size() && n < room; ++n) out[n] = static_cast<unsigned char>(text[n]);
    out[n] = L'\0';
}

std::string ChannelText(void** param) {
    if (!param || !*param) return "-";
    int32_t channel;
    std::memcpy(&channel, *param, sizeof channel);
    return std::to_string(channel);
}

}  // namespace

extern "C" {

int ConfLibInit(void) {
    State& s = St();
    std::lock_guard<std::mutex> hold(s.lock);
    LoadDefaults(s);
    const char* scenario = std::getenv("CORVANE_AUDIOSIM");
    s.scenario = scenario ? scenario : "";
    s.scenarioBroken = false;
    if (!s.scenario.empty()) {
        std::string error;
        if (!LoadScenario(s, error)) {
            // Keep the file as it is; answer from the defaults and say why.
            std::fprintf(stderr, "osConfLib: scenario %s: %s\n", s.scenario.c_str(),
                         error.c_str());
            s.scenarioBroken = true;
            LoadDefaults(s);
            Log(s, "ConfLibInit error=" + error);
            return kInitFailed;
        }
    }
    Log(s, "ConfLibInit -> " + std::to_string(s.initResult));
    return s.initResult;
}

int ConfLibUnInit(void) {
    State& s = St();
    std::lock_guard<std::mutex> hold(s.lock);
    Log(s, "ConfLibUnInit");
    return 0;
}

int CreateDeviceList(void) {
    State& s = St();
    std::lock_guard<std::mutex> hold(s.lock);
    s.listed = true;
    Log(s, "CreateDeviceList");
    return 0;
}

int GetDeviceCount(int list, int32_t* count) {
    State& s = St();
    std::lock_guard<std::mutex> hold(s.lock);
    int32_t n = 0;
    if (s.listed)
        for (const Device& d : s.devices) n += d.list == list ? 1 : 0;
    if (count) *count = n;
    Log(s, "GetDeviceCount list=" + std::to_string(list) + " count=" + std::to_string(n));
    return count && s.listed ? 0 : kFailed;
}

int GetDeviceById(int list, int index, OsConfDevice* device) {
    State& s = St();
    std::lock_guard<std::mutex> hold(s.lock);
    Log(s, "GetDeviceById list=" + std::to_string(list) + " index=" + std::to_string(index));
    if (!device || !s.listed || index < 0) return kFailed;
    int seen = 0;
    for (const Device& d : s.devices) {
        if (d.list != list) continue;
        if (seen++ == index) {
            *device = d.descriptor;
            return 0;
        }
    }
    return kFailed;
}

int PropertyControl(OsConfDevice descriptor, const wchar_t* name, void** value, void** param,
                    int direction) {
    State& s = St();
    std::lock_guard<std::mutex> hold(s.lock);
    std::string property = Narrow(name);
    std::string line = std::string(direction == OSCONF_WRITE ? "write " : "read ") + property +
                       " device=" + std::to_string(descriptor.value[0]) +
                       " channel=" + ChannelText(param);
    auto finish = [&](int result) {
        Log(s, line + " -> " + std::to_string(result));
        return result;
    };
    if (!name || !value || !*value || (direction != OSCONF_READ && direction != OSCONF_WRITE))
        return finish(kFailed);
    const Device* device = FindDevice(s, descriptor);
    if (!device) return finish(kFailed);
    if (property == kFeatureProperty) {
        if (direction != OSCONF_READ || s.failReads.count(property)) return finish(kFailed);
        PutText(value, device->features);
        line += " value=" + device->features;
        return finish(0);
    }
    const Property* p = FindProperty(property);
    Side side = device->list == OSCONF_LIST_PLAYBACK ? Side::Playback : Side::Recording;
    if (!p || p->side != side) return finish(kFailed);
    if (direction == OSCONF_READ) {
        if (s.failReads.count(property)) return finish(kFailed);
        std::string text = FormatNumber(s.values[property]);
        PutText(value, text);
        line += " value=" + text;
        return finish(0);
    }
    double v;
    if (p->kind == Kind::Level) {
        float f;
        std::memcpy(&f, *value, sizeof f);
        v = std::strtod(FormatNumber(f).c_str(), nullptr);
        line += " value=" + FormatNumber(f);
        if (!std::isfinite(f) || f < 0.0f || f > 1.0f) return finish(kFailed);
    } else {
        int32_t i;
        std::memcpy(&i, *value, sizeof i);
        v = i;
        line += " value=" + std::to_string(i);
        if (p->kind == Kind::ReadOnly || i < p->min || i > p->max) return finish(kFailed);
    }
    if (s.failWrites.count(property)) return finish(kFailed);
    s.values[property] = v;
    SaveScenario(s);
    return finish(0);
}

// The program never calls these; they answer as a chip without the feature would.
int RegisterCallbackFunction(void (*)(int, void*), void*) { return 0; }
int ShowAsioPanel(void) { return kFailed; }
int PlayTestSound(void) { return kFailed; }
int StopTestSound(void) { return 0; }
int CloseTestSound(void) { return 0; }
}
