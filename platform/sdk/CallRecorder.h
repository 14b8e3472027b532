#pragma once

// CallRecorder keeps, in order, the calls that the app makes on one outside-service stand-in (a name
// and its arguments), so that tests can check what was asked and in which order, and a person can
// read it in a log file. It also carries the stand-in's answers to the main queue: an answer posted
// before clear() is dropped, so that a test never hears what was meant for an earlier one.
// Safe to use from any thread: each call is recorded (and its log line written) under one lock, so
// lines from different threads never interleave.
//
// Ownership: each stand-in owns its recorder; the log file, when set, is owned by the recorder.

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

struct RecordedCall {
    std::string name;
    Value::Array arguments;
    bool operator==(const RecordedCall&) const = default;
};

class CallRecorder {
public:
    CallRecorder() = default;
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    void record(std::string name, Value::Array arguments = {});

    std::vector<RecordedCall> calls() const;
    std::vector<std::string> names() const;
    // Forgets the recorded calls, drops the answers not yet run and closes the log file.
    void clear();

    // Runs `answer` on the main queue unless clear() is called before it runs.
    void postAnswer(Task answer);

    // From now on also appends each call as one JSON line {"time", "call", "arguments"} to the file
    // at `path` (created when missing). Returns false, and logs nowhere, when it cannot be opened.
    // An empty path stops logging.
    bool setLogFile(const std::string& path);

private:
    bool isCurrent(unsigned generation) const;

    mutable std::mutex mutex_;
    std::vector<RecordedCall> calls_;
    std::ofstream log_;
    unsigned generation_ = 0;
};
