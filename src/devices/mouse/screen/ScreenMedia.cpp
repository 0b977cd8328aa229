/*
 * Moves pictures and videos between files and the screen's cell grid with OpenCV, and hands its
 * operations to the program through one exported table. Readers decode a file, pass each image
 * through ToScreenImage to get 8-bit BGR at the screen's size, then ToCells copies it into cells,
 * each marked lit; writers go the other way through FromCells, which ignores the lit flag. Every
 * public function catches OpenCV exceptions and turns them into its failure value.
 */
#include "devices/mouse/screen/ScreenMedia.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include "platform/win32/text.h"

namespace screenmedia {

namespace {

constexpr int kWidth = CScreenViewControlUI::kWidth;
constexpr int kHeight = CScreenViewControlUI::kHeight;

// Paths reach the codec libraries as narrow text in the system code page, which is UTF-8 here.
std::string WideToCodePageString(const std::wstring& text) { return textconv::ToUtf8Lossy(text); }

// Any image to 8-bit BGR of the screen's size.
bool ToScreenImage(const cv::Mat& in, cv::Mat& out) {
    // An empty image, as from a file that did not decode, is refused, and so is any depth other
    // than 8 bits per channel, so callers see failure rather than a scaled copy.
    if (in.empty()) return false;
    cv::Mat bgr;
    if (in.depth() != CV_8U) return false;
    switch (in.channels()) {
    // Assigning a cv::Mat shares its pixels, so three-channel input is used without a copy.
    case 3: bgr = in; break;
    case 4: cv::cvtColor(in, bgr, cv::COLOR_BGRA2BGR); break;
    case 1: cv::cvtColor(in, bgr, cv::COLOR_GRAY2BGR); break;
    default: return false;
    }
    // Nearest neighbour with the aspect ratio not kept: a 640 x 344 image keeps one pixel from
    // each 2 x 2 block.
    if (bgr.rows == kHeight && bgr.cols == kWidth) out = bgr;
    else cv::resize(bgr, out, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_NEAREST);
    return true;
}

// assign discards whatever cells held, so the result is always kCells cells; image must be the
// kHeight x kWidth BGR that ToScreenImage produces.
void ToCells(const cv::Mat& image, Cells& cells) {
    cells.assign(CScreenViewControlUI::kCells, ScreenPixel{});
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = image.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x) {
            ScreenPixel& cell = cells[static_cast<std::size_t>(y) * kWidth + x];
            // OpenCV stores blue, green, red, so channel 2 is red.
            cell.red = row[x][2];
            cell.green = row[x][1];
            cell.blue = row[x][0];
            cell.lit = 1;
        }
    }
}

// cells must hold kWidth x kHeight entries, row-major: cell (x 5, y 2) is index 2 x 320 + 5 = 645.
cv::Mat FromCells(const ScreenPixel* cells) {
    cv::Mat image(kHeight, kWidth, CV_8UC3);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = image.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x) {
            const ScreenPixel& cell = cells[static_cast<std::size_t>(y) * kWidth + x];
            row[x] = cv::Vec3b(cell.blue, cell.green, cell.red);
        }
    }
    return image;
}

}  // namespace

bool HasVideoBackend() { return cv::videoio_registry::hasBackend(cv::CAP_FFMPEG); }

int ReadPicture(const std::wstring& path, Cells& cells) {
    cv::Mat image;
    try {
        cv::Mat read = cv::imread(WideToCodePageString(path), cv::IMREAD_COLOR);
        if (!ToScreenImage(read, image)) return -1;
    } catch (const cv::Exception&) {
        return -1;
    }
    // Any failure above returned early, leaving cells as they were.
    ToCells(image, cells);
    return 0;
}

int WritePicture(const std::wstring& path, const ScreenPixel* cells) {
    try {
        return cv::imwrite(WideToCodePageString(path), FromCells(cells)) ? 0 : -1;
    } catch (const cv::Exception&) {
        // An extension no codec knows.
        return -1;
    }
}

int ReadVideo(const std::wstring& path, std::vector<Cells>& frames, int maxFrames) {
    // Cleared first so the count returned is exactly the frames this call appended.
    frames.clear();
    try {
        cv::VideoCapture capture(WideToCodePageString(path), cv::CAP_FFMPEG);
        if (!capture.isOpened()) return 0;
        cv::Mat frame;
        cv::Mat image;
        // Frames that fail conversion are skipped and do not count toward maxFrames; a maxFrames
        // of 0 or less reads nothing.
        while (static_cast<int>(frames.size()) < maxFrames && capture.read(frame)) {
            if (!ToScreenImage(frame, image)) continue;
            frames.emplace_back();
            ToCells(image, frames.back());
        }
        capture.release();
    } catch (const cv::Exception&) {
        // What was read before the failure is kept.
    }
    return static_cast<int>(frames.size());
}

int WriteVideo(const std::wstring& path, const std::vector<const ScreenPixel*>& frames, int intervalMs) {
    // Checked before the division: an interval of 100 ms gives 10 frames per second.
    if (intervalMs <= 0) return -1;
    try {
        cv::VideoWriter writer(WideToCodePageString(path), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('X', 'V', 'I', 'D'),
                               1000.0 / intervalMs, cv::Size(kWidth, kHeight), true);
        if (!writer.isOpened()) return -1;
        // Each pointer must reach a full kWidth x kHeight frame.
        for (const ScreenPixel* cells : frames) writer.write(FromCells(cells));
        writer.release();
    } catch (const cv::Exception&) {
        return -1;
    }
    return 0;
}

}  // namespace screenmedia

// The module's one entry point.
extern "C" __attribute__((visibility("default"))) const screenmedia::Codecs* corvane_screen_codecs() {
    // Built once, at the first call; the returned pointer stays valid while the module is loaded.
    static const screenmedia::Codecs codecs{&screenmedia::HasVideoBackend, &screenmedia::ReadPicture,
                                            &screenmedia::WritePicture, &screenmedia::ReadVideo,
                                            &screenmedia::WriteVideo};
    return &codecs;
}
