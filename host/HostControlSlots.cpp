/*
 * Reads and writes animated values on transforms, node visibility, cameras and lights, where an
 * attached controller takes precedence over the plain value beside it. World transforms pass
 * through ControlSetWorld, which makes them relative to the parent, and on to Control::SetValue,
 * which splits them into position, rotation and scale. Null nodes, cameras, lights and transform
 * controllers are accepted: getters give a fallback and setters do nothing.
 */
#include "host/HostControlSlots.h"

#include <memory>

namespace orvhost
{
Matrix3 Control::GetValue(TimeValue t) const
{
    // Each part falls back to its plain member on its own, so a position controller can animate
    // while rotation and scale stay fixed. The roll slot, sub[3], takes no part in the matrix.
    const Point3 p = sub[0] ? GetPoint3(sub[0].get(), t) : position;
    const Quat q = sub[1] ? GetRotation(sub[1].get(), t) : rotation;
    const Point3 s = sub[2] ? GetScale(sub[2].get(), t).s : scale;
    return MatrixFromTRS(p, q, s);
}

void Control::SetValue(const Matrix3& m)
{
    AffineParts parts;
    decomp_affine(m, &parts);
    position = parts.t;
    rotation = parts.q;
    // The factors carry parts.f, the sign that decomp_affine splits off for a mirrored matrix: k =
    // (1, 2, 3) with f = -1 gives (-1, -2, -3). Without it the mirroring would be lost.
    scale = Point3(parts.k.x * parts.f, parts.k.y * parts.f, parts.k.z * parts.f);
    if (sub[0]) sub[0]->SetValue(0, &position);
    if (sub[1]) sub[1]->SetValue(0, &rotation);
    if (sub[2]) {
        ScaleValue s{scale, Quat()};
        sub[2]->SetValue(0, &s);
    }
}

namespace
{
bool SetTmSlot(Control* tm, int slot, SClass_ID super, std::shared_ptr<AnimControl> c)
{
    // A null controller is refused as well, so these setters cannot empty a slot.
    if (!tm || !c || tm->refuseSubControllers || c->SuperClassID() != super) return false;
    tm->sub[slot] = std::move(c);
    return true;
}
} // namespace

AnimControl* GetPositionController(Control* tm)
{
    return tm ? tm->sub[0].get() : nullptr;
}
AnimControl* GetRotationController(Control* tm)
{
    return tm ? tm->sub[1].get() : nullptr;
}
AnimControl* GetScaleController(Control* tm)
{
    return tm ? tm->sub[2].get() : nullptr;
}
AnimControl* GetRollController(Control* tm)
{
    return tm ? tm->sub[3].get() : nullptr;
}
bool SetPositionController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 0, CTRL_POSITION_CLASS_ID, std::move(c));
}
bool SetRotationController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 1, CTRL_ROTATION_CLASS_ID, std::move(c));
}
bool SetScaleController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 2, CTRL_SCALE_CLASS_ID, std::move(c));
}
bool SetRollController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 3, CTRL_FLOAT_CLASS_ID, std::move(c));
}

int GetLocalRotationRep(Control* tm, TimeValue)
{
    AnimControl* r = GetRotationController(tm);
    return r ? r->GetRotationRep() : 9;
}

AnimControl* GetVisController(INode* node)
{
    return node ? node->visController.get() : nullptr;
}

bool SetVisController(INode* node, std::shared_ptr<AnimControl> c)
{
    if (!node || !c || c->SuperClassID() != CTRL_FLOAT_CLASS_ID) return false;
    node->visController = std::move(c);
    return true;
}

float GetVisibility(INode* node, TimeValue t)
{
    if (AnimControl* c = GetVisController(node)) return GetFloat(c, t);
    // Reached only without a controller, which overrides the hidden flag. A null node counts as
    // visible and gives 1.
    return node && node->hidden ? 0.0f : 1.0f;
}

namespace
{
void ControlSetWorld(INode* node, TimeValue t, const Matrix3& world)
{
    if (!node) return;
    if (!node->GetTMController()) node->SetTMController(std::make_unique<Control>());
    INode* parent = node->GetParentNode();
    // World is local * parent, so the parent's inverse goes on the right. With unrotated, unscaled
    // nodes, a parent at x = 10 and a world x of 15 give a local x of 5.
    const Matrix3 local = parent ? world * Inverse(parent->GetNodeTM(t)) : world;
    node->GetTMController()->SetValue(local);
}
} // namespace

void SetNodeTM(INode* node, TimeValue t, const Matrix3& world)
{
    if (!node) return;
    ++node->nodeTMSets;
    ControlSetWorld(node, t, world);
}

void SetImpNodeTransform(ImpNode* node, TimeValue t, const Matrix3& world)
{
    if (!node) return;
    ++node->transformSets;
    // The count above rises even when the import node has no scene node, in which case
    // ControlSetWorld does nothing. The node's own nodeTMSets is left alone.
    ControlSetWorld(node->GetINode(), t, world);
}

AnimControl* GetFOVController(GenCamera* camera)
{
    return camera ? camera->fovController.get() : nullptr;
}

bool SetFOVController(GenCamera* camera, std::shared_ptr<AnimControl> c)
{
    if (!camera || !c || c->SuperClassID() != CTRL_FLOAT_CLASS_ID) return false;
    camera->fovController = std::move(c);
    return true;
}

float GetFOV(GenCamera* camera, TimeValue t)
{
    if (AnimControl* c = GetFOVController(camera)) return GetFloat(c, t);
    return camera ? camera->fov : 0.0f;
}

float GetTDist(GenCamera* camera, TimeValue)
{
    return camera ? camera->targetDistance : 0.0f;
}

AnimControl* GetLightController(GenLight* light, LightControllerSlot slot)
{
    const int i = int(slot);
    return light && i >= 0 && i < 4 ? light->controllers[i].get() : nullptr;
}

bool SetLightController(GenLight* light, LightControllerSlot slot, std::shared_ptr<AnimControl> c)
{
    const int i = int(slot);
    if (!light || !c || i < 0 || i > 3) return false;
    // Colour is the one slot that needs a three-float controller, because GetLightColor reads it
    // with GetPoint3 and the other getters use GetFloat.
    const SClass_ID want = slot == kLightColor ? CTRL_POINT3_CLASS_ID : CTRL_FLOAT_CLASS_ID;
    if (c->SuperClassID() != want) return false;
    light->controllers[i] = std::move(c);
    return true;
}

Point3 GetLightColor(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightColor)) return GetPoint3(c, t);
    return light ? light->color : Point3();
}

float GetIntensity(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightIntensity)) return GetFloat(c, t);
    return light ? light->intensity : 0.0f;
}

void SetIntensity(GenLight* light, TimeValue t, float value)
{
    if (!light) return;
    AnimControl* c = GetLightController(light, kLightIntensity);
    // The first change while animating turns the plain value into a controller. The old intensity
    // goes in at time 0 first, with animating suspended, so a change from 1 to 3 keeps the 1 it
    // started from. An existing controller takes the value whether or not the host animates, and
    // light->intensity then stays as it was.
    if (!c && GetCOREInterface()->IsAnimating()) {
        auto made = CreateControl(CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0});
        float v = light->intensity;
        GetCOREInterface()->SuspendAnimate();
        made->SetValue(0, &v);
        GetCOREInterface()->ResumeAnimate();
        light->controllers[kLightIntensity] = made;
        c = made.get();
    }
    if (c)
        c->SetValue(t, &value);
    else
        light->intensity = value;
}

float GetHotspot(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightHotspot)) return GetFloat(c, t);
    return light ? light->hotspot : 0.0f;
}

float GetFalloff(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightFalloff)) return GetFloat(c, t);
    return light ? light->falloff : 0.0f;
}
} // namespace orvhost
