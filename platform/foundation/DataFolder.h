#pragma once

// The folder where this installation keeps its files (user defaults, caches, message history).
// The program chooses it at start-up, before other threads use it; tests use a temporary one.

#include <string>

class DataFolder {
public:
    static void set(const std::string& path);  // created when missing
    static const std::string& path();          // default: ./corvel-data
    // path() + "/" + relative, with the parent folders created.
    static std::string file(const std::string& relative);
};
