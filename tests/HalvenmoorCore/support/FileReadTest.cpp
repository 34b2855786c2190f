#include "HalvenmoorCore/support/FileRead.h"

#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;

// Longer than any fixed buffer a reader might use, with a pattern that shows
// a lost or repeated block.
std::string patterned(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i * 31 % 26);
    }
    return text;
}

TEST(FileRead, ReadsWholeFilesOfAnyLengthUpToTheLimit) {
    TempFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{65537}, std::size_t{3} << 20, std::size_t{20} << 20}) {
        SCOPED_TRACE(size);
        const auto file = folder.write("f", patterned(size));
        const FileRead read = readFile(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, patterned(size));
        EXPECT_TRUE(readFile(file, size)) << "a file of exactly the limit is read";
        if (size > 0) {
            EXPECT_EQ(readFile(file, size - 1).error(), (ReadError{ReadError::Kind::tooLarge, EFBIG}));
        }
    }
}

TEST(FileRead, TheStartOfAFileIsItsFirstBytes) {
    TempFolder folder;
    const auto file = folder.write("f", patterned(std::size_t{3} << 20));
    EXPECT_EQ(*readFileStart(file, 65537), patterned(65537));
    EXPECT_EQ(*readFileStart(folder.write("short", "abc"), 65537), "abc");
    EXPECT_EQ(readFileStart("/proc/self/maps", 8)->size(), 8u);
    EXPECT_TRUE(readFileStart(folder / "none", 8).missing());
}

// procfs reports a size of 0; the file is read to its end all the same, and
// the limit still holds.
TEST(FileRead, FilesWithoutASizeAreReadToTheirEnd) {
    const FileRead maps = readFile("/proc/self/maps");
    ASSERT_TRUE(maps);
    EXPECT_NE(maps->find('\n'), std::string::npos);
    EXPECT_EQ(readFile("/proc/self/maps", 8).error().kind, ReadError::Kind::tooLarge);
}

TEST(FileRead, FailuresAreTyped) {
    TempFolder folder;
    const FileRead missing = readFile(folder / "none");
    EXPECT_TRUE(missing.missing());
    EXPECT_EQ(missing.error(), (ReadError{ReadError::Kind::missing, ENOENT}));
    EXPECT_EQ(missing.value_or("fallback"), "fallback");

    EXPECT_EQ(readFile(folder.path()).error(), (ReadError{ReadError::Kind::ioError, EISDIR}));
    EXPECT_EQ(readFile(folder / "none" / "below").error().kind, ReadError::Kind::missing);
    const auto file = folder.write("file", "x");
    EXPECT_EQ(readFile(file / "below").error(), (ReadError{ReadError::Kind::ioError, ENOTDIR}));
    // A FIFO where a file was expected must not hang the reader.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readFile(folder / "fifo").value_or("none"), "");
}

} // namespace
} // namespace halvenmoor
