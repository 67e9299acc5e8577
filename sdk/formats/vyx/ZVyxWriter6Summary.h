#pragma once
// The "Summary" section that ends a binary VYX file: template and password flags, content
// counts, the scene information and the take list, so that a reader learns what the file holds
// without parsing its main section.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxTakeInfo.h"

namespace vyxplugins_200602
{
class ZVyxScene;
class ZVyxTakeInfo;

// The content counts in "Summary" order: models, devices, characters, actors, constraints, media.
constexpr int kSummaryCountCount = 6;
extern const char* const kSummaryCountNames[kSummaryCountCount];

// Whether a node of the scene root is named "~vyxexport~" after the last ":" of its name.
bool IsTemplateScene(ZVyxScene& scene);

// The pieces both the writers and the readers' rewrite lay out: "ContentCount" with its block,
// and one "Take" entry of the take list.
void WriteSummaryContentCount(ZVyx& file, const int (&counts)[kSummaryCountCount]);
void WriteSummaryTake(ZVyx& file, const ZString& name, const ZVyxTakeInfo& info);

// The content counts of the records that a VYX 6 write of the scene with the options holds,
// from the record table: a kind not written counts nothing. treeNodes is the count of the nodes
// under the root when the caller has it, negative to count them here.
void CountSummaryContents(ZVyxScene& scene, const ZStreamOptionsVyx& options, int (&counts)[kSummaryCountCount],
                          int treeNodes = -1);

// Appends a "Summary" section to the file and finishes it; false, nothing written, when no
// section can be started (an ASCII file, or one not open for writing). The take list is the
// takes the "Takes" section wrote, in its order; the scene information goes in the writer's form.
bool WriteSummary(ZVyx& file, ZVyxScene& scene, const int (&counts)[kSummaryCountCount],
                  const ZStreamOptionsVyx& options, const ZDynamicArrayTemplate<ZVyxTakeInfo*>& takes,
                  EVyxSceneInfoForm form = EVyxSceneInfoForm::eVyx6);
} // namespace vyxplugins_200602
