// The build tool that embeds the firmware image: an empty image file fails the build and leaves
// what an earlier build wrote.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads the whole file as binary bytes into a string.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own temporary folder for the tool's outputs, its error text and the input
// images.
class EmbedImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/embed-image-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The tool's exit status; its standard error goes to m_dir/err.
    int Embed(const std::string& image)
    {
        // Builds a shell command that runs the tool with three arguments: the generated source
        // path, the copied image path and the input image. Each path is wrapped in single quotes
        // so spaces survive the shell. Standard error is redirected into the err file.
        const std::string command = std::string("'") + EMBED_IMAGE_PATH + "' '" + (m_dir / "out.cpp").string() + "' '" +
                                    (m_dir / "out.bin").string() + "' '" + (m_dir / image).string() + "' 2>'" +
                                    (m_dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        // A tool killed by a signal has no exit code, so it is reported as -1, which never equals
        // an expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of this statement, before the tool
        // runs.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }

    std::filesystem::path m_dir;
};

TEST_F(EmbedImage, EmptyImageFileFailsAndKeepsTheEarlierOutput)
{
    // The outputs are filled beforehand so the test can show that a failed run leaves them as they
    // were.
    Write("out.cpp", "earlier source");
    Write("out.bin", "earlier image");
    Write("empty.bin", "");
    EXPECT_EQ(Embed("empty.bin"), 1);
    EXPECT_EQ(ReadAll(m_dir / "err"),
              "embed_image: " + (m_dir / "empty.bin").string() + " is empty: a firmware image needs at least one byte\n");
    EXPECT_EQ(ReadAll(m_dir / "out.cpp"), "earlier source");
    EXPECT_EQ(ReadAll(m_dir / "out.bin"), "earlier image");
}

TEST_F(EmbedImage, ImageFileIsCopiedAndEmbeddedWithItsLength)
{
    Write("image.bin", std::string("\x01\x00\xFF", 3));
    EXPECT_EQ(Embed("image.bin"), 0);
    EXPECT_EQ(ReadAll(m_dir / "err"), "");
    EXPECT_EQ(ReadAll(m_dir / "out.bin"), std::string("\x01\x00\xFF", 3));
    const std::string source = ReadAll(m_dir / "out.cpp");
    // The bytes appear in decimal, so 0xFF is written as 255. The returned length 3u counts the
    // zero byte in the middle.
    EXPECT_NE(source.find("kImage[] = {\n1,0,255,\n};"), std::string::npos) << source;
    EXPECT_NE(source.find("return {kImage, 3u};"), std::string::npos) << source;
}

}  // namespace
