#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// A fresh folder of its own for each test, removed with everything in it at the end.
struct cScratch_Folder {
    std::filesystem::path Folder;

    explicit cScratch_Folder(const std::string& prefix)
    {
        Folder = std::filesystem::temp_directory_path() /
                 (prefix + "_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    ~cScratch_Folder()
    {
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
    cScratch_Folder(const cScratch_Folder&) = delete;
    cScratch_Folder& operator=(const cScratch_Folder&) = delete;

    std::string Path(const std::string& name) const { return (Folder / name).string(); }
};
