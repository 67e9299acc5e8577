#pragma once
// The skin-pose line of the stand-in host's scene file: "skinpose" with the two settings and the
// three enables as 0 or 1, then position, rotation (Euler radians) and scale. Written only for
// nodes whose skin pose was requested.
#include "host/HostApp.h"

#include <string>
#include <vector>

namespace orvhost
{
bool ReadOrvSkinPoseLine(INode* node, const std::vector<std::string>& words, std::string& err);
void WriteOrvSkinPose(const INode* node, const std::string& indent, std::string& out);
} // namespace orvhost
