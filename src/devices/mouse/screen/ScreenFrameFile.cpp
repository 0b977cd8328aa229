/*
 * Reads and writes the editor's frame file as a stream of JSON text. Reading feeds the stream, one
 * MiB at a time, to a forward-only Parser that decodes only the frames' colours and cells and
 * checks and skips every other value; any syntax fault throws a ParseError carrying the byte
 * offset, which ReadScreenFrames turns into an empty result. Writing formats the frames through
 * Out, which gathers text in a buffer and passes it on in pieces of about one MiB, either to an
 * ostream or to a file descriptor. WriteScreenFrameFile writes into a fresh temporary file, syncs
 * it and only then renames it over the target.
 */
#include "devices/mouse/screen/ScreenFrameFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace screenfile {

// Only the pen is set here; the background and cells keep FrameData's zero defaults. Entries read
// from a file start from the default constructor instead, so a frame without "PenColor" reads with
// a black pen, not a white one.
FrameData FrameData::Empty() {
    FrameData frame;
    frame.pen[0] = frame.pen[1] = frame.pen[2] = 0xFF;
    return frame;
}

namespace {

// Deepest nesting SkipValue and Members accept before failing with "nested too deeply", which
// bounds the recursion over skipped values.
constexpr int kMaxDepth = 512;
// Used twice: the size of the Parser's read buffer, and the amount of text at which Out hands its
// buffer to the sink.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// Thrown only through Parser::Fail and caught in ReadScreenFrames; `what` holds the message with
// the byte offset.
struct ParseError {
    std::string what;
};

// A forward-only JSON reader over a buffered stream. Values the frames need are decoded, all
// others are checked and skipped.
class Parser {
public:
    explicit Parser(std::istream& in) : m_in(in), m_buffer(kBufferBytes) {}

    // The top-level value must be an object. "Frame" goes to FrameList, any other member is
    // skipped at depth 1, and after the closing brace only whitespace may follow. A document
    // without "Frame" leaves frames empty and entries 0.
    void Document(std::vector<FrameData>& frames, std::size_t& entries) {
        SkipWs();
        if (Peek() != '{') Fail("the document is not an object");
        Get();
        bool first = true;
        for (;;) {
            SkipWs();
            if (Peek() == '}') {
                Get();
                break;
            }
            // A comma is required before every member but the first, so a trailing comma before
            // "}" fails in Key with "expected a string".
            if (!first) Expect(',');
            first = false;
            SkipWs();
            Key();
            if (m_key == "Frame") {
                // A repeated key wins, as in a document tree.
                frames.clear();
                entries = 0;
                FrameList(frames, entries);
            } else {
                SkipValue(1);
            }
        }
        SkipWs();
        // For example "{} x" fails here, reporting the offset of the "x".
        if (Peek() != kEnd) Fail("text after the document");
    }

private:
    static constexpr int kEnd = -1;

    // Bytes come back as 0 to 255, so no byte can be mistaken for kEnd (-1), which appears only
    // when the buffer is used up and Fill gets nothing more.
    int Peek() {
        if (m_pos == m_len && !Fill()) return kEnd;
        return static_cast<unsigned char>(m_buffer[m_pos]);
    }
    int Get() {
        const int c = Peek();
        if (c != kEnd) {
            ++m_pos;
            // m_offset counts bytes consumed across all refills; it is the position Fail reports.
            ++m_offset;
        }
        return c;
    }
    bool Fill() {
        if (m_eof) return false;
        // Reads up to one MiB from the stream buffer at a time. Once a fill yields no bytes, m_eof
        // stays set and later Peeks return kEnd without reading again.
        const std::streamsize n = m_in.rdbuf()->sgetn(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_pos = 0;
        m_len = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (m_len == 0) m_eof = true;
        return m_len > 0;
    }
    [[noreturn]] void Fail(const char* what) {
        throw ParseError{std::string(what) + " at byte " + std::to_string(m_offset)};
    }
    void Expect(char c) {
        if (Get() != static_cast<unsigned char>(c)) {
            // Builds the message with the expected character, e.g. "expected ':'"; Fail copies it
            // into the exception before this array goes away.
            const char text[] = {'e', 'x', 'p', 'e', 'c', 't', 'e', 'd', ' ', '\'', c, '\'', '\0'};
            Fail(text);
        }
    }
    void SkipWs() {
        for (;;) {
            const int c = Peek();
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
            Get();
        }
    }

    // A string into m_key (keys are short; longer text is checked but not kept whole).
    void Key() {
        // Leaves the position at the member's value, with the whitespace after the colon already
        // skipped.
        String(&m_key);
        SkipWs();
        Expect(':');
        SkipWs();
    }
    // `out` may be null to check a string without keeping it. Only the first 64 decoded bytes are
    // kept, so an overlong key cannot equal any of the keys looked for.
    void String(std::string* out) {
        if (Get() != '"') Fail("expected a string");
        if (out) out->clear();
        for (;;) {
            int c = Get();
            if (c == kEnd) Fail("unterminated string");
            if (c == '"') return;
            // Only raw bytes below 0x20 are refused; bytes 0x80 and above pass unchanged.
            if (c < 0x20) Fail("control character in a string");
            if (c == '\\') {
                c = Get();
                switch (c) {
                case '"': case '\\': case '/': break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'u':
                    for (int i = 0; i < 4; ++i) {
                        if (!std::isxdigit(Get())) Fail("bad \\u escape");
                    }
                    // Keys we look for are plain ASCII; any escaped character makes a key that
                    // matches none of them.
                    c = 0x7F;
                    break;
                default: Fail("bad escape");
                }
            }
            if (out && out->size() < 64) out->push_back(static_cast<char>(c));
        }
    }
    // Any JSON number; the integer it stands for (fractions cut, out of range 0).
    long long Number() {
        // Characters are copied into `text` while the grammar is checked, then converted: "12.7"
        // gives 12 through strtod, "2e2" gives 200.
        char text[64];
        std::size_t n = 0;
        bool integral = true;
        auto take = [&](int c) {
            // A 64th character sets n to sizeof(text), which the check after the grammar turns
            // into 0; the rest of the number is still consumed.
            if (n + 1 < sizeof(text)) text[n++] = static_cast<char>(c);
            else integral = false, n = sizeof(text);  // too long to be a value we keep
            Get();
        };
        if (Peek() == '-') take('-');
        if (!std::isdigit(Peek())) Fail("bad number");
        // A leading zero is taken alone, so in "012" the "12" is left over and fails where the
        // caller next expects a comma or a closing bracket.
        if (Peek() == '0') take('0');
        else while (std::isdigit(Peek())) take(Peek());
        if (Peek() == '.') {
            integral = false;
            take('.');
            if (!std::isdigit(Peek())) Fail("bad number");
            while (std::isdigit(Peek())) take(Peek());
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integral = false;
            take('e');
            if (Peek() == '+' || Peek() == '-') take(Peek());
            if (!std::isdigit(Peek())) Fail("bad number");
            while (std::isdigit(Peek())) take(Peek());
        }
        if (n >= sizeof(text)) return 0;
        text[n] = '\0';
        if (integral) {
            errno = 0;
            const long long v = std::strtoll(text, nullptr, 10);
            if (errno == 0) return v;
            // A negative integer below the signed range reads as 0.
            if (text[0] == '-') return 0;
            // Above the signed range: what an unsigned 64-bit value converts to.
            errno = 0;
            const unsigned long long u = std::strtoull(text, nullptr, 10);
            // For example 18446744073709551615 becomes -1 here, and the uint8 cast in Colour then
            // stores 255.
            return errno == 0 ? static_cast<long long>(u) : 0;
        }
        const double d = std::strtod(text, nullptr);
        // Out-of-range or infinite values such as "1e999" read as 0, since casting them to long
        // long would be undefined.
        return (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) ? static_cast<long long>(d) : 0;
    }
    void Literal(const char* word) {
        for (const char* p = word; *p; ++p) {
            if (Get() != static_cast<unsigned char>(*p)) Fail("bad literal");
        }
    }
    // A value read as an integer: numbers, true 1, anything else 0.
    long long IntValue() {
        const int c = Peek();
        if (c == '-' || std::isdigit(c)) return Number();
        if (c == 't') {
            Literal("true");
            return 1;
        }
        // false, null, strings, objects and arrays are checked and skipped one level below the
        // object being read, using the m_depth that Members set.
        SkipValue(m_depth + 1);
        return 0;
    }
    // `depth` counts levels from the document, 1 for a top-level member's value, and each nested
    // container passes depth + 1. Anything that cannot start a value fails with "unexpected
    // character" or "unexpected end".
    void SkipValue(int depth) {
        if (depth > kMaxDepth) Fail("nested too deeply");
        const int c = Peek();
        switch (c) {
        case '{': {
            Get();
            bool first = true;
            for (;;) {
                SkipWs();
                if (Peek() == '}') {
                    Get();
                    return;
                }
                if (!first) Expect(',');
                first = false;
                SkipWs();
                String(nullptr);
                SkipWs();
                Expect(':');
                SkipWs();
                SkipValue(depth + 1);
            }
        }
        case '[': {
            Get();
            bool first = true;
            for (;;) {
                SkipWs();
                if (Peek() == ']') {
                    Get();
                    return;
                }
                if (!first) Expect(',');
                first = false;
                SkipWs();
                SkipValue(depth + 1);
            }
        }
        case '"': String(nullptr); return;
        case 't': Literal("true"); return;
        case 'f': Literal("false"); return;
        case 'n': Literal("null"); return;
        default:
            if (c == '-' || std::isdigit(c)) {
                Number();
                return;
            }
            Fail(c == kEnd ? "unexpected end" : "unexpected character");
        }
    }

    // Calls member(key) for each member of an object, positioned at its value. A non-object
    // value is skipped and gives false.
    template <typename F>
    bool Members(int depth, F&& member) {
        if (Peek() != '{') {
            SkipValue(depth);
            return false;
        }
        if (depth > kMaxDepth) Fail("nested too deeply");
        Get();
        bool first = true;
        for (;;) {
            SkipWs();
            if (Peek() == '}') {
                Get();
                return true;
            }
            if (!first) Expect(',');
            first = false;
            SkipWs();
            Key();
            // Set again before each member because Members calls nested inside `member` overwrite
            // it.
            m_depth = depth;
            member();
        }
    }
    template <typename F>
    void Elements(int depth, F&& element) {
        // A value that is not an array is checked and skipped silently, so "Pixel": null leaves
        // every cell zero.
        if (Peek() != '[') {
            SkipValue(depth);
            return;
        }
        Get();
        bool first = true;
        std::size_t index = 0;
        for (;;) {
            SkipWs();
            if (Peek() == ']') {
                Get();
                return;
            }
            if (!first) Expect(',');
            first = false;
            SkipWs();
            // `index` counts elements read so far, including those the callback skips.
            element(index++);
        }
    }

    // Each component keeps its low 8 bits, e.g. "Red": 300 stores 44 and "Red": -1 stores 255; a
    // component not given keeps its earlier value.
    void Colour(std::uint8_t* rgb, int depth) {
        Members(depth, [&] {
            if (m_key == "Red") rgb[0] = static_cast<std::uint8_t>(IntValue());
            else if (m_key == "Green") rgb[1] = static_cast<std::uint8_t>(IntValue());
            else if (m_key == "Blue") rgb[2] = static_cast<std::uint8_t>(IntValue());
            else SkipValue(depth + 1);
        });
    }
    void Frame(FrameData* frame, int depth) {
        Members(depth, [&] {
            if (frame == nullptr) {
                SkipValue(depth + 1);
            } else if (m_key == "PenColor") {
                Colour(frame->pen, depth + 1);
            } else if (m_key == "BkGroundColor") {
                Colour(frame->back, depth + 1);
            } else if (m_key == "Pixel") {
                // A repeated key wins.
                std::fill(frame->cells.begin(), frame->cells.end(), ScreenPixel{});
                Elements(depth + 1, [&](std::size_t i) {
                    if (i >= frame->cells.size()) {
                        SkipValue(depth + 2);
                        return;
                    }
                    // Element i goes to cells[i]; elements past kCells were skipped above, and a
                    // member missing from a cell stays 0 because the cells were cleared first.
                    ScreenPixel& cell = frame->cells[i];
                    Members(depth + 2, [&] {
                        if (m_key == "Red") cell.red = static_cast<std::uint8_t>(IntValue());
                        else if (m_key == "Green") cell.green = static_cast<std::uint8_t>(IntValue());
                        else if (m_key == "Blue") cell.blue = static_cast<std::uint8_t>(IntValue());
                        else if (m_key == "Flag") cell.lit = static_cast<std::uint32_t>(IntValue());
                        else SkipValue(depth + 3);
                    });
                });
            } else {
                SkipValue(depth + 1);
            }
        });
    }
    // `entries` counts every element while frames keeps only the first kMaxFrames: a list of 60
    // entries gives entries 60 and 50 frames, the last 10 checked and skipped.
    void FrameList(std::vector<FrameData>& frames, std::size_t& entries) {
        Elements(2, [&](std::size_t i) {
            ++entries;
            if (i >= static_cast<std::size_t>(kMaxFrames)) {
                SkipValue(3);
                return;
            }
            frames.emplace_back();
            // Anything but an object (null included) stays a black unlit frame.
            Frame(&frames.back(), 3);
        });
    }

    std::istream& m_in;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    std::uint64_t m_offset = 0;
    bool m_eof = false;
    // Depth of the object whose member is being read, used by IntValue when it skips a value.
    int m_depth = 0;
    std::string m_key;
};

// Formats into a large buffer handed to a sink in big pieces.
class Out {
public:
    template <typename Sink>
    explicit Out(Sink&& sink) : m_sink(std::forward<Sink>(sink)) {
        m_buf.reserve(kBufferBytes + 4096);
    }
    void Put(const char* text, std::size_t n) {
        m_buf.append(text, n);
        // Text gathers until it reaches one MiB and is then passed on in one call; the extra 4096
        // reserved bytes let the last Put before a flush fit without reallocating.
        if (m_buf.size() >= kBufferBytes) Flush();
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    // Digits come out least significant first and are pushed back in reverse: 205 yields '5', '0',
    // '2' and appends "205". Num never flushes; the next Put does.
    void Num(unsigned long value) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) m_buf.push_back(digits[--n]);
    }
    bool Flush() {
        // After the sink fails once, m_ok stays false and later text is dropped, so the final
        // Flush reports that failure.
        if (!m_buf.empty() && m_ok) m_ok = m_sink(m_buf.data(), m_buf.size());
        m_buf.clear();
        return m_ok;
    }

private:
    std::function<bool(const char*, std::size_t)> m_sink;
    std::string m_buf;
    bool m_ok = true;
};

// Members are written in key order Blue, Green, Red, and every colour ends with a comma because
// PenColor or Pixel always follows it.
void Colour(Out& out, const char* name, const std::uint8_t* rgb) {
    out.Put("         \"");
    out.Put(name);
    out.Put("\" : {\r\n            \"Blue\" : ");
    out.Num(rgb[2]);
    out.Put(",\r\n            \"Green\" : ");
    out.Num(rgb[1]);
    out.Put(",\r\n            \"Red\" : ");
    out.Num(rgb[0]);
    out.Put("\r\n         },\r\n");
}

// Frame members are written in key order BkGroundColor, PenColor, Pixel, and every frame gets
// exactly kCells cells: a shorter frame is padded with zero cells, and cells beyond kCells are not
// written.
bool Format(Out& out, const std::vector<FrameData>& frames) {
    if (frames.empty()) {
        out.Put("{\r\n   \"Frame\" : []\r\n}\r\n\r\n");
        return out.Flush();
    }
    out.Put("{\r\n   \"Frame\" : [\r\n");
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const FrameData& frame = frames[f];
        out.Put("      {\r\n");
        Colour(out, "BkGroundColor", frame.back);
        Colour(out, "PenColor", frame.pen);
        out.Put("         \"Pixel\" : [\r\n");
        for (int i = 0; i < CScreenViewControlUI::kCells; ++i) {
            const ScreenPixel cell = i < static_cast<int>(frame.cells.size()) ? frame.cells[static_cast<std::size_t>(i)]
                                                                               : ScreenPixel{};
            out.Put("            {\r\n               \"Blue\" : ");
            out.Num(cell.blue);
            out.Put(",\r\n               \"Flag\" : ");
            out.Num(cell.lit);
            out.Put(",\r\n               \"Green\" : ");
            out.Num(cell.green);
            out.Put(",\r\n               \"Red\" : ");
            out.Num(cell.red);
            out.Put(i + 1 < CScreenViewControlUI::kCells ? "\r\n            },\r\n" : "\r\n            }\r\n");
        }
        // Only the last frame and the last cell omit the trailing comma.
        out.Put(f + 1 < frames.size() ? "         ]\r\n      },\r\n" : "         ]\r\n      }\r\n");
    }
    out.Put("   ]\r\n}\r\n\r\n");
    return out.Flush();
}

}  // namespace

ReadResult ReadScreenFrames(std::istream& in, std::vector<FrameData>& frames) {
    ReadResult result;
    frames.clear();
    try {
        Parser parser(in);
        parser.Document(frames, result.entries);
        // A stream left in a bad state after the parse is also reported as unparsable.
        if (in.bad()) throw ParseError{"read error"};
    } catch (const ParseError& e) {
        // Frames parsed before the failure are dropped, so callers get either the whole read or
        // nothing.
        frames.clear();
        result.status = ReadStatus::kUnparsable;
        result.entries = 0;
        result.error = e.what;
    } catch (const std::bad_alloc&) {
        frames.clear();
        result.status = ReadStatus::kUnparsable;
        result.entries = 0;
        result.error = "out of memory";
    }
    return result;
}

ReadResult ReadScreenFrameFile(const std::filesystem::path& path, std::vector<FrameData>& frames) {
    frames.clear();
    ReadResult result;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A failed status query counts as missing, not as unparsable.
    if (ec || !std::filesystem::exists(status)) {
        result.status = ReadStatus::kMissing;
        result.error = "no file";
        return result;
    }
    // Directories and other entries that are not regular files are refused before opening.
    if (!std::filesystem::is_regular_file(status)) {
        result.status = ReadStatus::kUnparsable;
        result.error = "not a regular file";
        return result;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        result.status = ReadStatus::kUnparsable;
        result.error = ec ? "size unknown" : "larger than 512 MiB";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.status = ReadStatus::kUnparsable;
        result.error = "cannot open";
        return result;
    }
    return ReadScreenFrames(in, frames);
}

bool WriteScreenFrames(std::ostream& out, const std::vector<FrameData>& frames) {
    // The sink reports the stream's state after each piece, and Out stops writing after the first
    // failure.
    Out sink([&out](const char* data, std::size_t n) {
        out.write(data, static_cast<std::streamsize>(n));
        return static_cast<bool>(out);
    });
    return Format(sink, frames);
}

int WriteScreenFrameFile(const std::filesystem::path& path, const std::vector<FrameData>& frames) {
    // Shared by every call in the process, so writes at the same time get different temporary
    // names.
    static std::atomic<unsigned> counter{0};
    const std::string target = path.string();
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes open fail on a name that exists, which moves on to the next counter value;
        // up to 100 names are tried, and any other open error returns its errno at once.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    struct stat st {};
    // The permission bits of an existing regular target, setuid, setgid and sticky included, are
    // copied so the renamed file keeps them; a failure here is ignored.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd, st.st_mode & 07777);
    int err = 0;
    Out sink([&](const char* data, std::size_t n) {
        // write may accept fewer bytes than asked, so the loop advances and repeats; EINTR retries
        // the same piece.
        while (n > 0) {
            const ssize_t w = ::write(fd, data, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                return false;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    });
    bool ok = false;
    try {
        ok = Format(sink, frames);
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    // A false from Format with no errno recorded still becomes EIO, so a failed write never
    // returns 0.
    if (!ok && err == 0) err = EIO;
    // The data is flushed to disk before the rename, so the target is not replaced by a file whose
    // contents exist only in the cache.
    if (err == 0 && ::fdatasync(fd) != 0) err = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno != 0 ? errno : EIO;
    // On any failure the temporary file is removed and the target keeps its old contents, because
    // the rename runs only when every earlier step succeeded.
    if (err != 0) ::unlink(tmp.c_str());
    return err;
}

}  // namespace screenfile
