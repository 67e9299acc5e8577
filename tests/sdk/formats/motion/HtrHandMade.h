#pragma once
// The hand-made HTR file of the HTR file and scene tests: a header (extra lines appended to it)
// and the body of two segments, Hip and its child Leg, over two frames.
#include <string>

namespace motiontest
{
inline std::string HtrHeader(const std::string& extra = "", int segments = 2, int frames = 2)
{
    return "# test file\n[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments " + std::to_string(segments) +
           "\nNumFrames " + std::to_string(frames) + " DataFrameRate 30\nEulerRotationOrder ZYX\n" + extra;
}

inline const std::string kHtrBody = "[SegmentNames&Hierarchy]\n"
                                    "Hip GLOBAL\n"
                                    "Leg Hip\n"
                                    "[BasePosition]\n"
                                    "Hip 10 20 30 0 0 0 100\n"
                                    "Leg 0 -50 0 90 0 0 400\n"
                                    "[Hip]\n"
                                    "1 1 2 3 0 0 0 1\n"
                                    "2 2 4 6 0 0 10 1\n"
                                    "[Leg]\n"
                                    "1 0 0 0 0 0 0 1\n"
                                    "2 0 0 0 5 0 0 1.0\n"
                                    "[EndOfFile]\n";
} // namespace motiontest
