// Shared by the screen editor tests: a window standing in for the main window, and media made
// at run time.
#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/mouse/screen/ScreenWnd.h"
#include "platform/win32/window.h"

namespace screentest {

// A top-level window standing in for the main window: it records the board's messages.
class ParentWindow {
public:
    ParentWindow(int x, int y, int cx, int cy) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &ParentWindow::Proc;
        wc.lpszClassName = L"ScreenTestParent";
        RegisterClassExW(&wc);
        m_hwnd = CreateWindowExW(0, L"ScreenTestParent", L"", WS_POPUP, x, y, cx, cy, nullptr, nullptr, nullptr, nullptr);
        Current() = this;
    }
    ~ParentWindow() {
        DestroyWindow(m_hwnd);
        Current() = nullptr;
    }
    HWND Hwnd() const { return m_hwnd; }
    int Count(UINT msg) const { return static_cast<int>(std::count(messages.begin(), messages.end(), msg)); }
    std::vector<UINT> messages;

private:
    static ParentWindow*& Current() {
        static ParentWindow* current = nullptr;
        return current;
    }
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        if ((msg == WM_SCREEN_UNDO_READY || msg == WM_SCREEN_CHANGED) && Current()) Current()->messages.push_back(msg);
        return DefWindowProcW(hwnd, msg, w, l);
    }
    HWND m_hwnd = nullptr;
};

// A GIF89a of solid frames: a global palette of 256 colours, one frame per palette index
// given. The image data is LZW with a clear code every 250 pixels, so every code is a plain
// 9-bit literal.
inline std::string MakeGif(int width, int height, const std::vector<cv::Vec3b>& palette, const std::vector<int>& frames) {
    std::string gif = "GIF89a";
    auto le16 = [&](int v) {
        gif += static_cast<char>(v & 0xFF);
        gif += static_cast<char>((v >> 8) & 0xFF);
    };
    le16(width);
    le16(height);
    gif += static_cast<char>(0xF7);  // global table of 256 entries
    gif += '\0';
    gif += '\0';
    for (int i = 0; i < 256; ++i) {
        const cv::Vec3b c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : cv::Vec3b();
        gif += static_cast<char>(c[2]);
        gif += static_cast<char>(c[1]);
        gif += static_cast<char>(c[0]);
    }
    for (int index : frames) {
        gif += std::string("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8);  // 100 ms, keep
        gif += ',';
        le16(0);
        le16(0);
        le16(width);
        le16(height);
        gif += '\0';
        gif += '\x08';
        std::vector<unsigned char> bytes;
        unsigned long bits = 0;
        int count = 0;
        auto put = [&](unsigned code) {
            bits |= static_cast<unsigned long>(code) << count;
            count += 9;
            while (count >= 8) {
                bytes.push_back(static_cast<unsigned char>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        put(256);
        for (int p = 0; p < width * height; ++p) {
            if (p > 0 && p % 250 == 0) put(256);
            put(static_cast<unsigned>(index));
        }
        put(257);
        if (count > 0) bytes.push_back(static_cast<unsigned char>(bits & 0xFF));
        for (std::size_t at = 0; at < bytes.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
            gif += static_cast<char>(n);
            gif.append(reinterpret_cast<const char*>(bytes.data() + at), n);
        }
        gif += '\0';
    }
    gif += ';';
    return gif;
}

inline cv::Vec3b FrameColour(int i) {
    return cv::Vec3b(static_cast<uchar>(i * 37 % 256), static_cast<uchar>(255 - i * 3), static_cast<uchar>(i * 11 % 200));
}

// An AVI of solid frames, frame i in FrameColour(i).
inline void MakeAvi(const std::string& path, const char* fourcc, int frames) {
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), 10,
                           cv::Size(64, 48), true);
    ASSERT_TRUE(writer.isOpened()) << fourcc;
    for (int i = 0; i < frames; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(FrameColour(i))));
}

}  // namespace screentest
