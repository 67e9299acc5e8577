/*
 * Passes each noted text to the captures alive at that moment. A capture puts itself on a shared
 * list when built and takes itself off when destroyed, and one mutex guards both that list and the
 * text gathered.
 */
#include "platform/LoggedText.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vyxplatform
{
namespace
{
std::mutex& CaptureLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<LoggedTextCapture*>& Captures()
{
    static std::vector<LoggedTextCapture*> captures;
    return captures;
}
} // namespace

void NoteLoggedText(const std::string& text)
{
    const std::lock_guard<std::mutex> hold(CaptureLock());
    for (LoggedTextCapture* capture : Captures())
        capture->Add(text);
}

LoggedTextCapture::LoggedTextCapture()
{
    const std::lock_guard<std::mutex> hold(CaptureLock());
    Captures().push_back(this);
}

LoggedTextCapture::~LoggedTextCapture()
{
    const std::lock_guard<std::mutex> hold(CaptureLock());
    std::erase(Captures(), this);
}

std::string LoggedTextCapture::Text() const
{
    const std::lock_guard<std::mutex> hold(CaptureLock());
    return mText;
}

void LoggedTextCapture::Add(const std::string& text)
{
    mText += text;
    if (mText.size() <= kMaxBytes) return;
    // The oldest lines go; what is kept starts at a line's start.
    size_t cut = mText.find('\n', mText.size() - kMaxBytes - 1);
    // The search began one byte before the last kMaxBytes, so a line starting exactly at that
    // limit is kept whole; without a newline there, all the text goes.
    cut = cut == std::string::npos ? mText.size() : cut + 1;
    mText.erase(0, cut);
}
} // namespace vyxplatform
