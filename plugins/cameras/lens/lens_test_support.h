// Lens files written for a test, removed with the fixture.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Base fixture: write returns the path of a new file, and the destructor removes each one after
// the test.
class LensFiles : public ::testing::Test {
  protected:
    ~LensFiles() override {
        for (const std::string& p : paths_)
            std::remove(p.c_str());
    }

    std::string write(const std::string& text) {
        // The process id separates test programs running at once; the count of files separates
        // those of one test.
        std::string path = ::testing::TempDir() + "lens_" + std::to_string(getpid()) + "_" +
                           std::to_string(paths_.size()) + ".txt";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        paths_.push_back(path);
        return path;
    }

  private:
    std::vector<std::string> paths_;
};
