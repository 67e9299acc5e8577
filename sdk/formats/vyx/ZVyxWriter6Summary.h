#pragma once
// The "Summary" section that ends a binary VYX file: template and password flags, content
// counts, the scene information and the take list, so that a reader learns what the file holds
// without parsing its main section.
#include "sdk/io/ZVyx.h"

namespace vyxplugins_200602
{
class ZVyxScene;

// What the write options give the "Summary".
struct ZVyxSummaryOptions
{
    bool mPasswordFlag = false;
    const char* mPassword = nullptr;
    // Set by WriteSummary to the template test's result.
    bool mTemplate = false;
};

// Whether a node of the scene root is named "~vyxexport~" after the last ":" of its name.
bool IsTemplateScene(ZVyxScene& scene);

// Appends a "Summary" section to the file and finishes it; false, nothing written, when no
// section can be started (an ASCII file, or one not open for writing).
bool WriteSummary(ZVyx& file, ZVyxScene& scene, int mediaCount, ZVyxSummaryOptions& options);
} // namespace vyxplugins_200602
