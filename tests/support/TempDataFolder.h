#pragma once

// Gives a test a fresh, empty data folder: while a TempDataFolder lives, DataFolder points at a new
// temporary folder and UserDefaults::standard() is a new, empty store in it. When it goes, the
// standard store is dropped and the folder removed with everything in it.
//
// Use it as a member of a fixture (or a local at the top of a test):
//     class StoreTest : public ::testing::Test {
//     protected:
//         TempDataFolder dataFolder;
//     };

#include <string>

class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::string& path() const { return path_; }
    // Simulates a restart of the app: the standard store is dropped and read again on next use.
    void restart();

private:
    std::string path_;
};
