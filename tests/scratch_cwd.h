#pragma once

#include <filesystem>

#include "program_runner.h"

// Runs a test inside a fresh scratch folder, for the stages that write their files into the working folder.
class InScratchFolder : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    const ScratchFolder& folder() const { return folder_; }

private:
    ScratchFolder folder_;
    std::filesystem::path previous_;
};
