/*
 * Gives each test a new scene and short ways to fill it with nodes, characters and control set
 * plugs. SetUp has to run before the helpers, because they go through mManager and mScene without
 * checking them. Entries turns a node's registrations into one string, so that a test can compare
 * them with a literal.
 */
#pragma once
// A manager with one scene, and helpers to make nodes in it and to read a node's registrations.
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/CharacterClasses.h"

#include <string>

namespace vyxtest
{
class CharacterFixture : public CharacterSceneFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the next line already uses mManager.
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
    }

    // A node under the scene's root.
    vyxplugins_200602::ZVyxNode* Node(const char* name)
    {
        vyxplugins_200602::ZVyxNode* node = mManager->CreateNode(name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }

    vyxplugins_200602::ZVyxCharacter* Character(const char* name)
    {
        // The scene answers with an index, which is then looked up. The static_cast does no check
        // at run time.
        const int index = mScene->CreateCharacter(name);
        return static_cast<vyxplugins_200602::ZVyxCharacter*>(mScene->GetCharacter(index));
    }

    vyxplugins_200602::ZVyxControlSetPlug* Plug(const char* name)
    {
        const int index = mScene->CreateControlSetPlug(name);
        return static_cast<vyxplugins_200602::ZVyxControlSetPlug*>(mScene->GetControlSetPlug(index));
    }

    // A node's registrations as "kind:index:sub" items, in order.
    static std::string Entries(const vyxplugins_200602::ZVyxNode* node,
                               const vyxplugins_200602::ZVyxCharacter* character)
    {
        std::string text;
        for (int i = 0; i < node->GetCharacterLinkCount(); ++i)
        {
            vyxplugins_200602::ZVyxCharacter* owner = nullptr;
            int kind = -1, index = -1, sub = -1;
            node->GetCharacterLink(i, &owner, &kind, &index, &sub);
            // A node can carry registrations of several characters, and those of the others are
            // skipped. Kind 0, index 3 and sub -1 would read "0:3:-1".
            if (owner != character) continue;
            if (!text.empty()) text += " ";
            text += std::to_string(kind) + ":" + std::to_string(index) + ":" + std::to_string(sub);
        }
        return text;
    }

    static vyxplugins_200602::ZVyxCharacterLink LinkTo(vyxplugins_200602::ZVyxNode* node,
                                                       const char* name = "")
    {
        // This just fills in a link value. Nothing is registered on the node until a test hands
        // the link to a character.
        vyxplugins_200602::ZVyxCharacterLink link;
        link.mNode = node;
        link.mName = name;
        return link;
    }

    vyxplugins_200602::ZVyxScene* mScene = nullptr;
};
} // namespace vyxtest
