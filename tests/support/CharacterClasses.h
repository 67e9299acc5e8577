#pragma once
// The characters library's classes in the SDK manager's slots for one scope: the table that was
// there before (or none) is back when the guard goes, so that a test that checks the empty slots
// sees them empty whatever ran before it in the process.
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/SceneFixture.h"

#include <cstddef>

namespace vyxtest
{
class CharacterClassesGuard
{
public:
    CharacterClassesGuard() { vyxplugins_200602::RegisterCharacterClasses(); }
    // None installed: the slots as a program sees them before registering.
    explicit CharacterClassesGuard(std::nullptr_t) { vyxplugins_200602::ZVyxSdkManager::SetCharacterFactory(nullptr); }
    ~CharacterClassesGuard() { vyxplugins_200602::ZVyxSdkManager::SetCharacterFactory(mPrevious); }
    CharacterClassesGuard(const CharacterClassesGuard&) = delete;
    CharacterClassesGuard& operator=(const CharacterClassesGuard&) = delete;

private:
    const vyxplugins_200602::ZVyxCharacterFactory* mPrevious =
        vyxplugins_200602::ZVyxSdkManager::GetCharacterFactory();
};

// A manager per test that makes markers, constraints and characters; the classes stay
// registered until the manager is gone.
class CharacterSceneFixture : public SceneFixture
{
    CharacterClassesGuard mCharacterClasses;
};
} // namespace vyxtest
