#include "platform/LoggedText.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplatform;

// A capture gets what is noted while it lives, a nested one too; nothing is kept without one.
TEST(LoggedText, CapturesGetWhatIsNotedWhileTheyLive)
{
    NoteLoggedText("before\n");
    LoggedTextCapture outer;
    NoteLoggedText("a\n");
    {
        LoggedTextCapture inner;
        NoteLoggedText("b\n");
        EXPECT_EQ(inner.Text(), "b\n");
    }
    NoteLoggedText("c\n");
    EXPECT_EQ(outer.Text(), "a\nb\nc\n");
}

// Past its limit a capture drops its oldest lines, and what it keeps starts at a line's start.
TEST(LoggedText, ALongCaptureKeepsItsLastWholeLines)
{
    LoggedTextCapture capture;
    const std::string line = std::string(999, 'x') + "\n";
    for (size_t i = 0; i < LoggedTextCapture::kMaxBytes / line.size() + 10; ++i)
        NoteLoggedText(line);
    NoteLoggedText("\tlast\n");
    const std::string text = capture.Text();
    EXPECT_LE(text.size(), LoggedTextCapture::kMaxBytes);
    EXPECT_GT(text.size(), LoggedTextCapture::kMaxBytes - line.size());
    EXPECT_EQ(text.substr(0, line.size()), line);
    EXPECT_EQ(text.substr(text.size() - 6), "\tlast\n");
}
