#pragma once
// Where the stand-in host's controllers sit: the transform controller's position, rotation,
// scale and roll, node visibility, camera field of view, and light colour, intensity and cone.
#include "host/HostAnimControl.h"

#include <memory>

namespace orvhost
{
// The transform controller's sub-controllers: 0 position, 1 rotation, 2 scale, 3 roll.
AnimControl* GetPositionController(Control* tm);
AnimControl* GetRotationController(Control* tm);
AnimControl* GetScaleController(Control* tm);
AnimControl* GetRollController(Control* tm);
// False (the old controller kept) when the transform controller refuses or the super-class
// does not fit.
bool SetPositionController(Control* tm, std::shared_ptr<AnimControl> c);
bool SetRotationController(Control* tm, std::shared_ptr<AnimControl> c);
bool SetScaleController(Control* tm, std::shared_ptr<AnimControl> c);
bool SetRollController(Control* tm, std::shared_ptr<AnimControl> c);
// The local-components query: the rotation representation of the rotation controller at t.
int GetLocalRotationRep(Control* tm, TimeValue t);

// Node visibility: its controller's value, or 1 (0 when hidden) without one.
AnimControl* GetVisController(INode* node);
bool SetVisController(INode* node, std::shared_ptr<AnimControl> c);
float GetVisibility(INode* node, TimeValue t);

// Sets the node's world transform at t: the controller takes it relative to the parent.
void SetNodeTM(INode* node, TimeValue t, const Matrix3& world);
// The import node's transform setter (counted on the import node).
void SetImpNodeTransform(ImpNode* node, TimeValue t, const Matrix3& world);

// Camera and light animation; without a controller the object's plain value.
AnimControl* GetFOVController(GenCamera* camera);
bool SetFOVController(GenCamera* camera, std::shared_ptr<AnimControl> c);
float GetFOV(GenCamera* camera, TimeValue t);
float GetTDist(GenCamera* camera, TimeValue t);
enum LightControllerSlot
{
    kLightColor,
    kLightIntensity,
    kLightHotspot,
    kLightFalloff,
};
AnimControl* GetLightController(GenLight* light, LightControllerSlot slot);
bool SetLightController(GenLight* light, LightControllerSlot slot, std::shared_ptr<AnimControl> c);
Point3 GetLightColor(GenLight* light, TimeValue t);
float GetIntensity(GenLight* light, TimeValue t);
// While the host animates, the intensity is keyed (a Bezier float controller made when
// missing); otherwise the plain value changes.
void SetIntensity(GenLight* light, TimeValue t, float value);
float GetHotspot(GenLight* light, TimeValue t);
float GetFalloff(GenLight* light, TimeValue t);
} // namespace orvhost
