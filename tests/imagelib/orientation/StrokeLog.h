// The default log of a test's own debug folder, as the stroke analyser
// writes its lines there.
#pragma once

#include "DebugFixture.h"

#include <cstdio>
#include <string>

class StrokeLog : public DebugFolderTest {
protected:
    // The log's lines after the start stamp a process writes on first use.
    std::string Lines() const
    {
        const std::string text = Text("DebugLog.Log");
        if (text.rfind("\nStart time:\t", 0) != 0)
            return text;
        const size_t end = text.find("\n\n", 1);
        return end == std::string::npos ? text : text.substr(end + 2);
    }
    void RemoveLog() const { std::remove(folder.file("DebugLog.Log").c_str()); }
};
