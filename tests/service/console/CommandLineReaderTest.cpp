#include "service/console/CommandLineReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>

namespace {

using Result = CommandLineReader::Result;

TEST(CommandLineReaderTest, LinesComeOneAtATimeWithinTheBound)
{
    std::istringstream in("tap 跳过\n\nsend\n" + std::string(20, 'x') + "\nback\n" + std::string(8, 'y'));
    CommandLineReader reader(in, 10);
    std::string line;
    EXPECT_EQ(reader.next(line), Result::Line);
    EXPECT_EQ(line, "tap 跳过");  // 10 bytes: the bound itself is allowed
    EXPECT_EQ(reader.next(line), Result::Line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader.next(line), Result::Line);
    EXPECT_EQ(line, "send");
    EXPECT_EQ(reader.next(line), Result::TooLong);
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader.next(line), Result::Line) << "the next line reads whole after one passed over";
    EXPECT_EQ(line, "back");
    EXPECT_EQ(reader.next(line), Result::Line) << "a last line without its end";
    EXPECT_EQ(line, std::string(8, 'y'));
    EXPECT_EQ(reader.next(line), Result::End);
    EXPECT_EQ(reader.next(line), Result::End);
}

TEST(CommandLineReaderTest, AnEndlessLineIsNeverHeldWhole)
{
    // A stream that yields as many bytes as asked, with no line end: one line of 64 MB here.
    class Endless : public std::streambuf {
    protected:
        int_type underflow() override
        {
            if (given_ >= (64u << 20))
                return traits_type::eof();
            given_ += sizeof chunk_;
            std::memset(chunk_, 'a', sizeof chunk_);
            setg(chunk_, chunk_, chunk_ + sizeof chunk_);
            return 'a';
        }

    private:
        char chunk_[4096];
        size_t given_ = 0;
    } endless;
    std::istream in(&endless);
    CommandLineReader reader(in);
    std::string line;
    EXPECT_EQ(reader.next(line), Result::TooLong);
    EXPECT_LE(line.capacity(), CommandLineReader::kMaxLineBytes);
    EXPECT_EQ(reader.next(line), Result::End);
}

// A terminal reports the end of input once for each Ctrl-D and reads on after it: the end that cut a
// line short ends the input, and nothing typed later is read.
TEST(CommandLineReaderTest, TheEndThatCutsALineShortEndsTheInput)
{
    class Terminal : public std::streambuf {
    protected:
        int_type underflow() override
        {
            if (reads_ >= std::size(pieces_))
                return traits_type::eof();
            const char* piece = pieces_[reads_++];
            if (!*piece)
                return traits_type::eof();
            std::strcpy(buffer_, piece);
            setg(buffer_, buffer_, buffer_ + std::strlen(piece));
            return traits_type::to_int_type(buffer_[0]);
        }

    private:
        const char* pieces_[3] = {"tap 跳", "", "quit\n"};  // "" is a Ctrl-D
        size_t reads_ = 0;
        char buffer_[16];
    } terminal;
    std::istream in(&terminal);
    CommandLineReader reader(in);
    std::string line;
    EXPECT_EQ(reader.next(line), Result::Line);
    EXPECT_EQ(line, "tap 跳");
    EXPECT_EQ(reader.next(line), Result::End);
    EXPECT_EQ(reader.next(line), Result::End);
}

}  // namespace
