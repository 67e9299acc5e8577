#pragma once
// A small BVH of the importer tests: Hips (six channels) -> Chest (three) -> End Site, three frames.
namespace motiontest
{
inline const char* const kHopBvh = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                                   "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                   "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                   "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n"
                                   "MOTION\nFrames: 3\nFrame Time: 0.00833333\n"
                                   "0 90 0 0 0 0 0 10 0\n1 91 2 5 0 0 0 20 0\n2 92 4 0 0 0 0 30 0\n";
} // namespace motiontest
