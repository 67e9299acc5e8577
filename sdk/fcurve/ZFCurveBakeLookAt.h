#pragma once
// Bakes a node's look-at and up-vector constraints into plain rotation keys of its current take.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/fcurve/ZFCurve.h"

namespace vyxplugins_200602_ZFCurve
{
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZgeTVector;

// The scene-model operations the baking needs of a node. The scene model answers them for its
// nodes (global and local transforms from the current take, the animation interval, and the
// current take's "Lcl Rotation" X, Y, Z and "Roll" curves).
class ZFCurveBakeLookAtNode
{
public:
    virtual ~ZFCurveBakeLookAtNode() = default;
    virtual ZFCurveBakeLookAtNode* GetLookAtNode() = 0;
    virtual ZFCurveBakeLookAtNode* GetUpVectorNode() = 0;
    virtual ZFCurveBakeLookAtNode* GetParent() = 0;
    virtual const ZgeAffineMatrix& GetGlobalFromCurrentTake(ZTime time, int pivotSet) = 0;
    virtual ZgeTVector EvaluateLocalTranslation(ZTime time) = 0;
    virtual ZgeTVector EvaluateLocalRotation(ZTime time) = 0;
    virtual ZgeTVector EvaluateLocalScaling(ZTime time) = 0;
    // Widens start and stop by the key times of the node's curves in its current take; false,
    // leaving both, without any curve.
    virtual bool GetAnimationInterval(ZTime& start, ZTime& stop) = 0;
    // Curves of the current take; null when the channel is missing.
    virtual ZFCurve* GetLclRotationX() = 0;
    virtual ZFCurve* GetLclRotationY() = 0;
    virtual ZFCurve* GetLclRotationZ() = 0;
    virtual ZFCurve* GetRoll() = 0;
};

// Samples the node's constrained orientation every 1/frameRate seconds over the animation
// interval into its rotation (and, in roll mode, its "Roll") curves.
void ZFCurveBakeLookAt(ZFCurveBakeLookAtNode& node, bool keepBaked, bool useUpVector, bool rollMode,
                       float frameRate, const ZgeTVector* upReference, const ZgeTVector* upTarget);

} // namespace vyxplugins_200602_ZFCurve
