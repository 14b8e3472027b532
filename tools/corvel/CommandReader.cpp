/*
 * Runs corvel's commands from a reader thread: first "screen", then each script line, then
 * standard input, each handed to the main queue and waited for, so only one command runs at a
 * time. While the main thread echoes, executes and prints a line, the reader blocks on a
 * semaphore. A quit request or the end of input ends the app.
 */
#include "tools/corvel/CommandReader.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "service/console/CommandLineReader.h"
#include "service/console/ConsoleScreen.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

CommandReader::CommandReader(Console& console, std::vector<std::string> scriptLines)
    : console_(console)
    , scriptLines_(std::move(scriptLines))
{
}

CommandReader::~CommandReader()
{
    if (thread_.joinable())
        thread_.join();
}

void CommandReader::start()
{
    // The lambda captures this, so the reader must outlive the thread, which the destructor's join
    // ensures.
    thread_ = std::thread([this] { run(); });
}

void CommandReader::run()
{
    // Not echoed, so the output opens with the screen itself.
    if (!runOnMainThread("screen", false))
        return;
    for (const std::string& line : scriptLines_) {
        if (!runOnMainThread(line, true))
            return;
    }
    const bool terminal = isatty(STDIN_FILENO);
    CommandLineReader input(std::cin);
    std::string line;
    for (;;) {
        if (terminal) {
            std::fputs("corvel> ", stdout);
            std::fflush(stdout);
        }
        CommandLineReader::Result result = input.next(line);
        if (result == CommandLineReader::Result::End) {
            if (terminal)
                std::fputc('\n', stdout);  // Ctrl-D leaves the prompt's line open
            break;
        }
        if (result == CommandLineReader::Result::TooLong) {
            print("error: a line of more than " + std::to_string(CommandLineReader::kMaxLineBytes) +
                  " bytes is no command; it was passed over\n\n");
            std::fflush(stdout);
            continue;
        }
        // Only piped input is echoed, since a terminal already shows what was typed.
        if (!runOnMainThread(line, !terminal))
            return;
    }
    MainQueue::post(endTheApp);
}

bool CommandReader::runOnMainThread(const std::string& line, bool echo)
{
    // goOn and done live on this thread's stack, and the wait below keeps them alive until the
    // posted task has run.
    Semaphore done;
    bool goOn = true;
    MainQueue::post([&] {
        if (echo)
            print("> " + ConsoleScreen::visibleText(line) + "\n");
        Console::Answer answer = console_.execute(line);
        print(answer.text);
        // An empty answer adds no blank line.
        if (!answer.text.empty())
            std::fputc('\n', stdout);
        std::fflush(stdout);
        if (console_.quitRequested()) {
            goOn = false;
            // Here endTheApp runs on the main thread; at the end of input it is posted instead.
            endTheApp();
        }
        done.signal();
    });
    done.wait();
    return goOn;
}

void CommandReader::print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void CommandReader::endTheApp()
{
    UIApplication::sharedApplication().terminate();
    ConsoleScreen::settle(std::chrono::seconds(1));
    RunLoop::main().quit();
}
