#pragma once
// The `.orvscene` lines of a node's controllers (after its other lines) and their reader.
// Lines: "ctrl SLOT SUPER A B" opens a controller in a slot ("pos", "rot", "scale", "roll",
// "vis", "fov", "color", "intensity", "hotspot", "falloff", or "x", "y", "z" of the controller
// opened before), "key ..." adds a key to the last opened keyframe controller, "value ..." sets a
// keyless one, "limbra STATE" makes the transform controller a Limbra one.
#include "host/HostAnimControl.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvhost
{
struct OrvControlLimits
{
    // Keys of all controllers of one scene file: bounds what a file makes the host hold.
    static constexpr size_t kMaxKeys = 10000000;
    static constexpr int kMaxControllers = 64; // per node
    static constexpr size_t kMaxSceneControllers = 2000000; // "ctrl" lines of one scene file
};
void WriteNodeControllers(const INode* node, const std::string& indent, std::string& out);
class OrvControlReader
{
public:
    // True when the line's keyword is the slice's ("ctrl", "key", "value", "limbra", "tdist").
    static bool IsControlLine(const std::string& keyword);
    // Reads one line for node; false with err set on bad input.
    bool Line(INode* node, const std::vector<std::string>& words, std::string& err);

private:
    INode* mNode = nullptr;
    AnimControl* mLast = nullptr;
    AnimControl* mParent = nullptr;
    int mControllers = 0;
    size_t mKeys = 0;
    size_t mSceneControllers = 0;
};
} // namespace orvhost
