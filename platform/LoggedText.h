#pragma once
// What this process's message logs write, kept while a caller listens: the host reports the
// messages of its own export or import, not those another process of the same user adds to the
// same per-user log files meanwhile.
#include <cstddef>
#include <string>

namespace vyxplatform
{
// Called by a message log with an entry as it writes it to its own file.
void NoteLoggedText(const std::string& text);

// Gathers every text noted from its construction to its destruction, in order (captures may
// nest: each gets them all). Only the last kMaxBytes are kept, from a line's start.
class LoggedTextCapture
{
public:
    static constexpr size_t kMaxBytes = size_t(1) << 20;

    LoggedTextCapture();
    ~LoggedTextCapture();
    LoggedTextCapture(const LoggedTextCapture&) = delete;
    LoggedTextCapture& operator=(const LoggedTextCapture&) = delete;

    std::string Text() const;

private:
    friend void NoteLoggedText(const std::string& text);
    void Add(const std::string& text);

    std::string mText;
};
} // namespace vyxplatform
