#pragma once

// A folder of a benchmark's own under the temporary folder (TMPDIR), made empty and removed with
// everything in it when the object goes: a benchmark leaves the temporary folder as it found it.
// Held by a function-local static, it goes at the program's end, after the benchmarks ran.

#include <cstdlib>
#include <filesystem>
#include <string>

class BenchFolder {
public:
    // `prefix` starts the folder's name; a random ending makes it the process's own.
    explicit BenchFolder(const std::string& prefix)
    {
        path_ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(path_.data()))
            std::abort();
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
