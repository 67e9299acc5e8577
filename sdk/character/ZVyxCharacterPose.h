#pragma once
// One pose of a character kept as a small scene of its own: a node hierarchy and a character
// "PoseCharacter" whose links point into it.
#include "sdk/scene/ZVyxObject.h"

namespace vyxplugins_200602
{
class ZVyxCharacter;
class ZVyxNode;
class ZVyxScene;

class ZVyxCharacterPose : public ZVyxObject
{
public:
    ZVyxCharacterPose(ZVyxSdkManager* manager, const char* name);
    ~ZVyxCharacterPose() override;
    ZVyxCharacterPose(const ZVyxCharacterPose&) = delete;

    int GetObjectType() const override { return eVyxObjectCharacterPose; }

    // Clears the scene and adds one more "PoseCharacter"; answers its index (-1 when none could
    // be made).
    int Reset();
    ZVyxNode* GetRootNode() const;
    ZVyxCharacter* GetCharacter() const;
    // The pose's own scene; it refuses character poses of its own.
    ZVyxScene* GetScene() const { return mScene; }

    // Copies the source node's descendants, depth first, under the target node.
    void CopyHierarchy(ZVyxNode* source, ZVyxNode* target);
    // Copies a character into another, finding the nodes by name below the root node.
    void CopyCharacter(ZVyxCharacter* source, ZVyxCharacter* target, ZVyxNode* root);
    // Name, hierarchy and character of the other pose; the new nodes are added to what the
    // root already holds.
    ZVyxCharacterPose& operator=(const ZVyxCharacterPose& other);

private:
    ZVyxScene* mScene = nullptr;
};
} // namespace vyxplugins_200602
