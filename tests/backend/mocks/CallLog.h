// The call log of a test double: one line per call, "Name(arguments)".
#pragma once

#include <mutex>
#include <string>
#include <vector>

class CallLog {
public:
    void Add(const std::string &line)
    {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(line);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

    // The function names alone.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const std::string &line : Lines())
            names.push_back(line.substr(0, line.find('(')));
        return names;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};
