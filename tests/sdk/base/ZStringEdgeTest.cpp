// Writing through operator[] at the length reaches neither the text nor the shared empty text.
#include "sdk/base/ZString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

TEST(ZStringEdgeTest, WritingAtTheLengthChangesNothing)
{
    const std::string heap(ZString::kInlineChars + 8, 'h');
    for (const char* text : {"", "abc", heap.c_str()})
    {
        ZString s(text);
        const int length = s.GetLen();
        s[length] = 'x';
        EXPECT_EQ(s.GetLen(), length) << text;
        EXPECT_EQ(std::strlen(s.Buffer()), static_cast<size_t>(length)) << text;
        EXPECT_STREQ(s.Buffer(), text);
        EXPECT_EQ(s.GetAt(length), 0) << text;
        // Every empty string shares one text: it must still read as empty.
        ZString empty;
        EXPECT_STREQ(empty.Buffer(), "") << text;
        EXPECT_TRUE(ZString("") == "") << text;
    }
}
