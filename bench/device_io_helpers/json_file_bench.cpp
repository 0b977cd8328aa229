// Whole-document save and load as the profile store does them on every change, and the
// text conversions at the document boundary.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "device_io/DeviceRecord.h"
#include "device_io/JsonFileHelper.h"

namespace {

// Roughly the size of a mouse profile document: a few hundred keys and light steps.
Json::Value ProfileSizedDocument() {
    Json::Value doc;
    // Indexing creates the "Device" array holding one object, and p refers to that object for the
    // loops below.
    Json::Value& p = doc["Device"][0];
    // The bytes above 0x7F give the profile name non-ASCII UTF-8 text, so saving and loading
    // handle multibyte characters.
    p["profilename"] = "\xE9\xBC\xA0\xE6\xA0\x87 profile";
    for (int i = 0; i < 120; ++i) {
        Json::Value key;
        key["Assignment"] = i * 65793;
        key["Name"] = "key_" + std::to_string(i);
        p["KeyList"].append(key);
    }
    for (int i = 0; i < 170; ++i) {
        Json::Value step;
        step["LEDREGMode"] = i % 7;
        step["LEDBrightness"] = 4;
        step["LEDSpeed"] = 2;
        step["LEDDirection"] = 1;
        step["LEDMultiColor"] = 0;
        step["red"] = i;
        step["green"] = 255 - i;
        step["blue"] = 128;
        p["LightList"].append(step);
    }
    return doc;
}

std::wstring BenchPath() {
    const char* base = std::getenv("TMPDIR");
    // Uses TMPDIR when it is set and not empty, and /tmp otherwise; the process id keeps
    // concurrent runs on separate files.
    std::string dir = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    std::string p = dir + "/corvane-bench-" + std::to_string(::getpid()) + ".json";
    // Widens each byte to one wchar_t, which keeps an ASCII path unchanged; the cleanup below
    // narrows it back the same way.
    return std::wstring(p.begin(), p.end());
}

void BM_WriteJsonFile(benchmark::State& state) {
    const Json::Value doc = ProfileSizedDocument();
    const std::wstring path = BenchPath();
    JsonFileHelper h;
    for (auto _ : state) {
        // Every iteration rewrites the same file with the same document.
        benchmark::DoNotOptimize(h.WriteJsonFile(path.c_str(), doc));
    }
    // The formatted text's length, taken once after the loop, counts as the bytes of each write.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(FormatJsonDocument(doc).size()));
    std::remove(std::string(path.begin(), path.end()).c_str());
}
BENCHMARK(BM_WriteJsonFile)->Unit(benchmark::kMicrosecond);

void BM_LoadJsonFile(benchmark::State& state) {
    const Json::Value doc = ProfileSizedDocument();
    const std::wstring path = BenchPath();
    JsonFileHelper h;
    // Written once before timing, so each timed load reads the same file.
    h.WriteJsonFile(path.c_str(), doc);
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.LoadJsonFile(path.c_str()));
    }
    std::remove(std::string(path.begin(), path.end()).c_str());
}
BENCHMARK(BM_LoadJsonFile)->Unit(benchmark::kMicrosecond);

void BM_FormatJsonDocument(benchmark::State& state) {
    const Json::Value doc = ProfileSizedDocument();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatJsonDocument(doc));
    }
}
BENCHMARK(BM_FormatJsonDocument)->Unit(benchmark::kMicrosecond);

void BM_Utf8ToWide(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 64; ++i) {
        // 64 repeats of ASCII mixed with a multibyte character, so the conversion runs through
        // both kinds of input.
        text += "Macro \xE5\xAE\x8F ";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToWide(text.c_str()));
    }
    // Counts the UTF-8 input bytes, not the wide characters produced.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToWide);

void BM_ParseDevicePath(benchmark::State& state) {
    const wchar_t* path = L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col04#7&1a2b3c4d&0&0003#"
                          L"{4d1e55b2-f16f-11cf-88cb-001111000030}";
    for (auto _ : state) {
        // Summing the four results keeps every parse call in a single DoNotOptimize.
        benchmark::DoNotOptimize(ParseVid(path) + ParsePid(path) + ParseInterfaceNumber(path) +
                                 ParseCollectionNumber(path));
    }
}
BENCHMARK(BM_ParseDevicePath);

} // namespace
