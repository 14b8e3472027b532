#pragma once

// CommandReader: the thread that reads `corvel`'s command lines, first those of the script, then
// those of standard input, and has the main thread run them one at a time through the Console.
//
// Each line is posted to the main queue and the reader waits until it has run and its answer is
// printed, so a command never runs while another one lets the loop settle. Script lines, and lines
// from a pipe, are echoed after "> " so that the output reads as a transcript; a terminal gets the
// prompt "corvel> " instead. `quit` or the end of input tells the application it terminates and
// quits the main loop.
//
// Ownership: the program owns the reader, the reader its thread; the console must outlive both.

#include "service/console/Console.h"

#include <string>
#include <thread>
#include <vector>

class CommandReader {
public:
    CommandReader(Console& console, std::vector<std::string> scriptLines);
    ~CommandReader();  // joins the thread
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    // Starts reading. The first task posted prints the screen once the app has settled.
    void start();

private:
    void run();
    // Has the main thread run `line` (nothing for an empty one) and print its answer; false once the
    // console has been told to quit.
    bool runOnMainThread(const std::string& line, bool echo);
    static void endTheApp();
    // Writes all of `text`, NULs included, to standard output.
    static void print(const std::string& text);

    Console& console_;
    std::vector<std::string> scriptLines_;
    std::thread thread_;
};
