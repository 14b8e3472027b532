#include "service/console/CommandLineReader.h"

CommandLineReader::CommandLineReader(std::istream& in, size_t maxLineBytes)
    : in_(in)
    , maxLineBytes_(maxLineBytes)
{
}

CommandLineReader::Result CommandLineReader::next(std::string& line)
{
    line.clear();
    // The end of input stays the end: a terminal gives it once per Ctrl-D, and a line it cut short
    // must not leave the reader waiting for another.
    if (in_.eof())
        return Result::End;
    bool begun = false;
    bool tooLong = false;
    std::streambuf* buffer = in_.rdbuf();
    for (;;) {
        int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            break;
        }
        begun = true;
        if (c == '\n')
            break;
        if (tooLong)
            continue;
        if (line.size() == maxLineBytes_) {
            tooLong = true;
            line.clear();
            line.shrink_to_fit();
            continue;
        }
        line.push_back(char(c));
    }
    if (!begun)
        return Result::End;
    return tooLong ? Result::TooLong : Result::Line;
}
