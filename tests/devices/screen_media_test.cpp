// Pictures and videos of the screen editor, made at run time: pictures and AVIs by OpenCV
// itself, GIFs by a small writer of our own.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "device_io/JsonFileHelper.h"
#include "device_io_helpers/temp_dir.h"
#include "devices/mouse/screen/ScreenMedia.h"

using screenmedia::Cells;

namespace screentest {

// A GIF89a of solid frames: a global palette of 256 colours, one frame per palette index
// given. The image data is LZW with a clear code every 250 pixels, so every code is a plain
// 9-bit literal.
std::string MakeGif(int width, int height, const std::vector<cv::Vec3b>& palette, const std::vector<int>& frames) {
    // Builds the whole file in memory: header, logical screen size, global palette, then per frame
    // a control extension, an image descriptor and LZW data, closed by the trailer.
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
    // GIF stores palette entries as red, green, blue, while cv::Vec3b holds blue, green, red,
    // hence c[2] first; indices past the given palette are written black.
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
        // A minimum code size of 8 makes 256 the clear code and 257 the end code, and codes start
        // at 9 bits.
        gif += '\x08';
        std::vector<unsigned char> bytes;
        unsigned long bits = 0;
        int count = 0;
        // Packs each 9-bit code least significant bit first and emits whole bytes as they fill.
        // For example, put(256) from empty sets bits to 0x100 with count 9, pushes byte 0x00, and
        // leaves bits 1 with count 1.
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
            // After a clear a decoder adds about one table entry per code, so 250 codes reach at
            // most 507 entries, below the 512 at which codes would grow to 10 bits.
            if (p > 0 && p % 250 == 0) put(256);
            put(static_cast<unsigned>(index));
        }
        put(257);
        // Flushes the last partial byte, padded with zero bits.
        if (count > 0) bytes.push_back(static_cast<unsigned char>(bits & 0xFF));
        // Image data goes out in sub-blocks of at most 255 bytes, each preceded by its length; the
        // zero byte after the loop closes the frame's data.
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

// Returns blue, green, red, distinct for small i; i = 1 gives (37, 252, 11).
cv::Vec3b FrameColour(int i) {
    return cv::Vec3b(static_cast<uchar>(i * 37 % 256), static_cast<uchar>(255 - i * 3), static_cast<uchar>(i * 11 % 200));
}

// An AVI of solid frames, frame i in FrameColour(i).
void MakeAvi(const std::string& path, const char* fourcc, int frames) {
    // Writes colour frames of 64x48 at 10 fps through the FFmpeg back end. If the writer cannot
    // open, the ASSERT returns from this function early and no frames are written.
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), 10,
                           cv::Size(64, 48), true);
    ASSERT_TRUE(writer.isOpened()) << fourcc;
    for (int i = 0; i < frames; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(FrameColour(i))));
}

// Compares the cell's red, green and blue with a blue-green-red vector; the uint8 values promote
// to int, so a difference can be negative before std::abs.
bool Near(const ScreenPixel& cell, cv::Vec3b bgr, int tolerance) {
    return std::abs(cell.blue - bgr[0]) <= tolerance && std::abs(cell.green - bgr[1]) <= tolerance &&
           std::abs(cell.red - bgr[2]) <= tolerance;
}

// Sharp steps between neighbours show which source pixel a cell took; JPEG gets a smooth one.
cv::Mat Pattern(int width, int height, bool smooth = false) {
    // In the sharp pattern blue rises by 3 per column, green by 5 per row and red by 7 per step of
    // x plus y, each wrapped to 8 bits.
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = smooth ? cv::Vec3b(static_cast<uchar>(x * 255 / width), static_cast<uchar>(y * 255 / height), 128)
                                               : cv::Vec3b(static_cast<uchar>(x * 3), static_cast<uchar>(y * 5), static_cast<uchar>((x + y) * 7));
    return image;
}

}  // namespace screentest

using namespace screentest;

TEST(ScreenMedia, VideoNeedsTheFfmpegBackEnd) {
    // Never skipped: without the back end no video can be imported or exported.
    EXPECT_TRUE(screenmedia::HasVideoBackend());
}

TEST(ScreenMedia, PicturesBecomeLitCellsScaledByNearestNeighbour) {
    TempDir dir;
    struct Case {
        const char* file;
        int width;
        int height;
        int tolerance;
    };
    const Case cases[] = {
        {"big.png", 640, 344, 0},    // halved
        {"exact.png", 320, 172, 0},  // as it is
        {"tall.png", 320, 200, 0},   // one side off is scaled too
        {"exact.bmp", 320, 172, 0},
        {"exact.jpg", 320, 172, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const cv::Mat image = Pattern(c.width, c.height, c.tolerance > 0);
        ASSERT_TRUE(cv::imwrite((dir.Path() / c.file).string(), image));
        Cells cells;
        ASSERT_EQ(0, screenmedia::ReadPicture(dir.Wide(c.file), cells));
        ASSERT_EQ(static_cast<std::size_t>(CScreenViewControlUI::kCells), cells.size());
        int wrong = 0;
        for (int y = 0; y < 172; ++y) {
            for (int x = 0; x < 320; ++x) {
                // A cell takes the source pixel at the floor of its scaled position: for 640x344,
                // cell (5, 3) reads source (10, 6); for 320x200, row 171 reads source row
                // 171*200/172 = 198.
                const int sx = x * c.width / 320;
                const int sy = y * c.height / 172;
                const ScreenPixel& cell = cells[static_cast<std::size_t>(y) * 320 + x];
                // A cell counts as wrong if any channel is outside the tolerance or the cell is
                // not lit.
                wrong += !Near(cell, image.at<cv::Vec3b>(sy, sx), c.tolerance) || cell.lit != 1;
            }
        }
        EXPECT_EQ(0, wrong);
    }
    dir.WriteBytes("broken.png", "not a picture");
    Cells cells;
    // An unreadable file and a missing file both fail with -1.
    EXPECT_EQ(-1, screenmedia::ReadPicture(dir.Wide("broken.png"), cells));
    EXPECT_EQ(-1, screenmedia::ReadPicture(dir.Wide("missing.png"), cells));
}

TEST(ScreenMedia, ExportedPicturesReadBackEqualUnderAnyName) {
    TempDir dir;
    // Lit alternates from cell to cell, but only colours are compared after the round trip, since
    // a picture carries colour alone.
    Cells cells(CScreenViewControlUI::kCells);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = ScreenPixel{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 7), 9, 0, static_cast<std::uint32_t>(i % 2)};
    // The names include non-ASCII characters to test wide-path handling on both write and read.
    for (const wchar_t* name : {L"frame.png", L"Bildschirm äöü 画面.png", L"frame.bmp"}) {
        const std::wstring path = dir.Path().wstring() + L"/" + name;
        ASSERT_EQ(0, screenmedia::WritePicture(path, cells.data()));
        Cells back;
        ASSERT_EQ(0, screenmedia::ReadPicture(path, back));
        int wrong = 0;
        for (std::size_t i = 0; i < cells.size(); ++i)
            wrong += back[i].red != cells[i].red || back[i].green != cells[i].green || back[i].blue != cells[i].blue;
        EXPECT_EQ(0, wrong);
    }
    // Both a missing folder and an unknown extension make the export fail with -1.
    EXPECT_EQ(-1, screenmedia::WritePicture(dir.Wide("no/such/folder.png"), cells.data()));
    EXPECT_EQ(-1, screenmedia::WritePicture(dir.Wide("frame.unknown"), cells.data()));
}

TEST(ScreenMedia, AvisGiveAtMostFiftyFrames) {
    TempDir dir;
    // Each codec writes an 80-frame AVI; the reader returns only the first 50, and frames 0, 1, 25
    // and 49 must keep their own colours within 12, so those frames come back in file order.
    for (const char* fourcc : {"MJPG", "XVID"}) {
        SCOPED_TRACE(fourcc);
        const std::string path = (dir.Path() / (std::string(fourcc) + " 映像.avi")).string();
        MakeAvi(path, fourcc, 80);
        std::vector<Cells> frames;
        EXPECT_EQ(50, screenmedia::ReadVideo(Utf8ToWide(path.c_str()), frames));
        ASSERT_EQ(50u, frames.size());
        for (int i : {0, 1, 25, 49}) {
            EXPECT_TRUE(Near(frames[static_cast<std::size_t>(i)][100 * 320 + 160], FrameColour(i), 12)) << i;
            EXPECT_EQ(1u, frames[static_cast<std::size_t>(i)][0].lit);
        }
    }
    std::vector<Cells> frames;
    // For videos the result is a frame count, so a missing or unreadable file gives 0 rather than
    // -1.
    EXPECT_EQ(0, screenmedia::ReadVideo(dir.Wide("missing.avi"), frames));
    dir.WriteBytes("broken.avi", std::string(4096, 'x'));
    EXPECT_EQ(0, screenmedia::ReadVideo(dir.Wide("broken.avi"), frames));
}

TEST(ScreenMedia, GifFramesAreExact) {
    TempDir dir;
    // GIF frames come from a palette without loss, so every cell of each frame must match its
    // palette colour exactly and be lit.
    const std::vector<cv::Vec3b> palette{cv::Vec3b(10, 20, 30), cv::Vec3b(200, 100, 0), cv::Vec3b(1, 254, 77)};
    dir.WriteBytes("three.gif", MakeGif(64, 48, palette, {0, 1, 2}));
    std::vector<Cells> frames;
    ASSERT_EQ(3, screenmedia::ReadVideo(dir.Wide("three.gif"), frames));
    for (std::size_t i = 0; i < 3; ++i) {
        int wrong = 0;
        for (const ScreenPixel& cell : frames[i]) wrong += !Near(cell, palette[i], 0) || cell.lit != 1;
        EXPECT_EQ(0, wrong) << i;
    }
}

TEST(ScreenMedia, ExportedVideoHasAFramePerEditorFrameAtTheInterval) {
    TempDir dir;
    std::vector<Cells> cells(3, Cells(CScreenViewControlUI::kCells));
    for (std::size_t f = 0; f < cells.size(); ++f) {
        const cv::Vec3b c = FrameColour(static_cast<int>(f) * 5);
        // FrameColour is blue, green, red, so it is reversed into the cell's red, green, blue; the
        // frames use FrameColour(0), (5) and (10).
        for (ScreenPixel& p : cells[f]) p = ScreenPixel{c[2], c[1], c[0], 0, 0};
    }
    const std::vector<const ScreenPixel*> frames{cells[0].data(), cells[1].data(), cells[2].data()};
    // The interval is in milliseconds and sets the frame rate to 1000/interval: 60 gives about
    // 16.67 fps and 1000 gives 1 fps.
    for (int interval : {60, 100, 1000}) {
        SCOPED_TRACE(interval);
        const std::string path = (dir.Path() / ("out " + std::to_string(interval) + " ビデオ.avi")).string();
        ASSERT_EQ(0, screenmedia::WriteVideo(Utf8ToWide(path.c_str()), frames, interval));
        cv::VideoCapture capture(path, cv::CAP_FFMPEG);
        ASSERT_TRUE(capture.isOpened());
        // The exported video must be 320x172, one pixel per cell, and use XVID.
        EXPECT_EQ(320, capture.get(cv::CAP_PROP_FRAME_WIDTH));
        EXPECT_EQ(172, capture.get(cv::CAP_PROP_FRAME_HEIGHT));
        EXPECT_NEAR(1000.0 / interval, capture.get(cv::CAP_PROP_FPS), 0.01);
        EXPECT_EQ(cv::VideoWriter::fourcc('X', 'V', 'I', 'D'), static_cast<int>(capture.get(cv::CAP_PROP_FOURCC)));
        std::vector<Cells> back;
        ASSERT_EQ(3, screenmedia::ReadVideo(Utf8ToWide(path.c_str()), back));
        // The sample at row 86, column 160 lies mid-screen; a tolerance of 12 allows for lossy
        // compression.
        for (std::size_t f = 0; f < 3; ++f)
            EXPECT_TRUE(Near(back[f][86 * 320 + 160], FrameColour(static_cast<int>(f) * 5), 12)) << f;
    }
    // Exporting into a missing folder fails with -1.
    EXPECT_EQ(-1, screenmedia::WriteVideo(dir.Wide("no/such/folder.avi"), frames, 100));
}
