#pragma once

// CommandLineReader reads `corvel`'s command lines from a stream (standard input, a script file),
// one at a time and each within a bound: a line longer than the bound (a file of one endless line,
// bytes piped in from anything) is passed over up to its end and reported, never held whole.

#include <cstddef>
#include <istream>
#include <string>

class CommandLineReader {
public:
    // Far beyond any command, a chat message typed in included.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    enum class Result { Line, TooLong, End };

    explicit CommandLineReader(std::istream& in, size_t maxLineBytes = kMaxLineBytes);

    // The next line, without its "\n". TooLong leaves `line` empty and the stream at
    // the start of the next line; End is the end of the stream (or an error reading it), with no line
    // begun, and every call after the end was met, even one that ended a last line.
    Result next(std::string& line);

private:
    std::istream& in_;
    size_t maxLineBytes_;
};
