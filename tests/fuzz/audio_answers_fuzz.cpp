// Answers of the headset's audio library as the binding reads them: a value buffer of any
// content, unterminated included, parsed as a number, a level and a feature list.
#include <cstdint>
#include <cstring>
#include <vector>

#include "devices/headset/AudioSdk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The library fills wide characters; the buffer is the page's fixed size.
    std::vector<unsigned char> buffer(kAudioBufferBytes, 0);
    std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());
    std::vector<unsigned char> copy = buffer;
    (void)ParseAudioInt(copy.data(), copy.size());
    copy = buffer;
    (void)ParseAudioFloat(copy.data(), copy.size());
    copy = buffer;
    int32_t features[3] = {0, 0, 0};
    (void)ParseAudioFeatures(copy.data(), copy.size(), features);
    return 0;
}
