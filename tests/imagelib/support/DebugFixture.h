// A debug folder of the test's own, with logging set as a test asks and
// switched off again afterwards.
#pragma once

#include "frame/debug.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

class DebugFolderTest : public ::testing::Test {
protected:
    void SetUp() override { UseFolder(folder.path()); }
    void TearDown() override
    {
        nDebugLevel = 0;
        DebugPath[0] = '\0';
    }
    static void UseFolder(const std::string& path)
    {
        std::snprintf(DebugPath, sizeof DebugPath, "%s", path.c_str());
    }
    // The file's text, or "" when it does not exist.
    std::string Text(const std::string& name) const
    {
        FILE* f = std::fopen(folder.file(name).c_str(), "rb");
        if (f == nullptr)
            return "";
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
        return text;
    }
    bool Exists(const std::string& name) const
    {
        FILE* f = std::fopen(folder.file(name).c_str(), "rb");
        if (f != nullptr)
            std::fclose(f);
        return f != nullptr;
    }

    qtxtest::TempDir folder;
};
