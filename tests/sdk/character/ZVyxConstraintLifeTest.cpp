// Scene membership and destruction of constraints: the constrained node, a source, the constraint
// and the scene go in every order, and whatever stays behind holds no connection to what went.
#include "sdk/character/ZVyxConstraintAim.h"
#include "sdk/character/ZVyxConstraintParent.h"
#include "sdk/character/ZVyxConstraintPosition.h"
#include "sdk/character/ZVyxConstraintSingleChainIK.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "tests/support/CharacterClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The constrained-side and source-side operations of each constraint class.
void SetConstrained(ZVyxConstraint* c, ZVyxObject* object)
{
    // The constraint type alone decides the cast. Anything other than the three named types is
    // treated as a ZVyxConstraintTRS, so a new class that does not derive from it needs its own
    // case here and in the three helpers below.
    switch (c->GetConstraintType())
    {
    case eConstraintParent:
        static_cast<ZVyxConstraintParent*>(c)->SetConstrainedObject(object);
        break;
    case eConstraintSingleChainIK:
        // For the IK constraint the first joint plays the part of the constrained object.
        static_cast<ZVyxConstraintSingleChainIK*>(c)->SetFirstJoint(object);
        break;
    case eConstraintAim:
        static_cast<ZVyxConstraintAim*>(c)->SetConstrainedObject(object);
        break;
    default:
        static_cast<ZVyxConstraintTRS*>(c)->SetConstrainedObject(object);
        break;
    }
}

// Must branch exactly as SetConstrained does, since the tests write through one and read back
// through the other.
ZVyxObject* GetConstrained(ZVyxConstraint* c)
{
    switch (c->GetConstraintType())
    {
    case eConstraintParent:
        return static_cast<ZVyxConstraintParent*>(c)->GetConstrainedObject();
    case eConstraintSingleChainIK:
        return static_cast<ZVyxConstraintSingleChainIK*>(c)->GetFirstJoint();
    case eConstraintAim:
        return static_cast<ZVyxConstraintAim*>(c)->GetConstrainedObject();
    default:
        return static_cast<ZVyxConstraintTRS*>(c)->GetConstrainedObject();
    }
}

void AddSource(ZVyxConstraint* c, ZVyxObject* object, double weight)
{
    switch (c->GetConstraintType())
    {
    case eConstraintParent:
        static_cast<ZVyxConstraintParent*>(c)->AddSource(object, weight);
        break;
    case eConstraintSingleChainIK:
        // Pole vector objects serve as the weighted sources of the IK constraint, so the
        // destruction tests can treat it like the other classes.
        static_cast<ZVyxConstraintSingleChainIK*>(c)->AddPoleVectorObject(object, weight);
        break;
    case eConstraintAim:
        static_cast<ZVyxConstraintAim*>(c)->AddAimAtObject(object, weight);
        break;
    default:
        static_cast<ZVyxConstraintTRS*>(c)->AddSource(object, weight);
        break;
    }
}

// Counts the same list that AddSource appends to, so one AddSource on a new constraint must give
// 1.
int GetSourceCount(ZVyxConstraint* c)
{
    switch (c->GetConstraintType())
    {
    case eConstraintParent:
        return static_cast<ZVyxConstraintParent*>(c)->GetSourceCount();
    case eConstraintSingleChainIK:
        return static_cast<ZVyxConstraintSingleChainIK*>(c)->GetPoleVectorObjectCount();
    case eConstraintAim:
        return static_cast<ZVyxConstraintAim*>(c)->GetAimAtObjectCount();
    default:
        return static_cast<ZVyxConstraintTRS*>(c)->GetSourceCount();
    }
}

using SceneRootTest = vyxtest::CharacterSceneFixture;
} // namespace

TEST_F(SceneRootTest, SetSceneRootMovesTheConstraintBetweenLists)
{
    ZVyxScene* first = mManager->CreateScene();
    ZVyxScene* second = mManager->CreateScene();
    // A constraint made by the manager is in no scene's list until SetSceneRoot puts it there.
    auto* aim = static_cast<ZVyxConstraint*>(mManager->CreateConstraint("Look", eConstraintAim));
    EXPECT_TRUE(aim->SetSceneRoot(first->GetSceneRoot()));
    EXPECT_EQ(aim->GetSceneRoot(), first->GetSceneRoot());
    EXPECT_EQ(first->GetConstraintCount(), 1);
    EXPECT_EQ(first->GetConstraint(0), aim);
    // The typed accessors filter by class: the same constraint is aim constraint 0, while position
    // constraint 0 does not exist.
    EXPECT_EQ(first->GetConstraintAim(0), aim);
    EXPECT_EQ(first->GetConstraintPosition(0), nullptr);
    EXPECT_EQ(first->GetSceneRoot()->FindConstraint("Constraint::Look"), aim);

    // The same root again changes nothing.
    EXPECT_TRUE(aim->SetSceneRoot(first->GetSceneRoot()));
    EXPECT_EQ(first->GetConstraintCount(), 1);

    EXPECT_TRUE(aim->SetSceneRoot(second->GetSceneRoot()));
    // Joining the second scene also has to leave the first within the same call, or both lists
    // would hold the constraint.
    EXPECT_EQ(first->GetConstraintCount(), 0);
    EXPECT_EQ(second->GetConstraintCount(), 1);
    EXPECT_TRUE(aim->SetSceneRoot(nullptr));
    // A null root only takes the constraint out of its scene; the object lives on and can still be
    // asked for its root.
    EXPECT_EQ(aim->GetSceneRoot(), nullptr);
    EXPECT_EQ(second->GetConstraintCount(), 0);
}

// A scene that goes first leaves its constraints without a scene root to point at.
TEST_F(SceneRootTest, SceneGoingFirstIsForgotten)
{
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxScene* other = mManager->CreateScene();
    auto* parent = static_cast<ZVyxConstraint*>(mManager->CreateConstraint("P", eConstraintParent));
    parent->SetSceneRoot(scene->GetSceneRoot());
    EXPECT_TRUE(mManager->DestroyScene(scene, true));
    // The scene root has gone with its scene, so a pointer left here would dangle, and the move to
    // another scene below would start from it.
    EXPECT_EQ(parent->GetSceneRoot(), nullptr);
    EXPECT_TRUE(parent->SetSceneRoot(other->GetSceneRoot()));
    EXPECT_EQ(other->GetConstraintCount(), 1);
}

// Every order of destroying the constrained node, a source, the constraint and the scene, for
// every constraint class; the manager ends with what is left.
TEST(ZVyxConstraintDestruction, EveryOrder)
{
    // Declared first so that it outlives every manager created in the loops.
    const vyxtest::CharacterClassesGuard classes;
    // The numbers double as the digits in the trace: order 2013 destroys the constraint first,
    // then the constrained node, the source and the scene.
    enum Item
    {
        eConstrained,
        eSource,
        eConstraint,
        eScene
    };
    // The loop relies on the type numbers from eConstraintPosition to eConstraintAim being
    // consecutive.
    for (int type = eConstraintPosition; type <= eConstraintAim; ++type)
    {
        // Must start in ascending order, because next_permutation returns false once it wraps
        // round to that order. Starting there gives all 4! = 24 orders for each type.
        std::array<int, 4> order = {eConstrained, eSource, eConstraint, eScene};
        do
        {
            SCOPED_TRACE("type " + std::to_string(type) + " order " + std::to_string(order[0]) +
                         std::to_string(order[1]) + std::to_string(order[2]) + std::to_string(order[3]));
            ZVyxSdkManager* manager = ZVyxSdkManager::Create();
            ZVyxScene* scene = manager->CreateScene();
            ZVyxNode* child = manager->CreateNode("Child");
            ZVyxNode* source = manager->CreateNode("Source");
            ASSERT_TRUE(scene->GetRootNode()->AddChild(child));
            ASSERT_TRUE(scene->GetRootNode()->AddChild(source));
            ZObject* childProperties = child->GetPropertyHandler();
            ZObject* sourceProperties = source->GetPropertyHandler();
            // These baselines are taken after the nodes have joined the scene but before the
            // constraint exists, so any later difference comes from the constraint.
            const int childLinks = childProperties->GetSrcCount() + childProperties->GetDstCount();
            const int sourceLinks = sourceProperties->GetSrcCount() + sourceProperties->GetDstCount();
            const int handles = manager->GetPropertyHandleCount();

            auto* constraint = static_cast<ZVyxConstraint*>(manager->CreateConstraint("C", type));
            ASSERT_NE(constraint, nullptr);
            constraint->SetSceneRoot(scene->GetSceneRoot());
            SetConstrained(constraint, child);
            AddSource(constraint, source, 50.0);
            ASSERT_EQ(GetConstrained(constraint), child);
            ASSERT_EQ(GetSourceCount(constraint), 1);
            ASSERT_EQ(scene->GetConstraintCount(), 1);
            // Counted after AddSource, so it includes the property made for the source's weight.
            const int properties = constraint->GetPropertyHandler()->GetPropertyCount();

            // Each step sets its pointer to null, and later steps use that to check only what is
            // still alive. The constraint, for example, is asked about its source only if it has
            // not been destroyed yet.
            for (int item : order)
            {
                switch (item)
                {
                case eConstrained:
                    ASSERT_TRUE(manager->DestroyNode(child, false));
                    child = nullptr;
                    if (constraint)
                    {
                        // The constraint must have dropped the node by itself, as nothing here
                        // calls SetConstrained again.
                        EXPECT_EQ(GetConstrained(constraint), nullptr);
                    }
                    break;
                case eSource:
                    ASSERT_TRUE(manager->DestroyNode(source, false));
                    source = nullptr;
                    if (constraint)
                    {
                        EXPECT_EQ(GetSourceCount(constraint), 0);
                        // The weight property stays, as after a removal.
                        EXPECT_EQ(constraint->GetPropertyHandler()->GetPropertyCount(), properties);
                    }
                    break;
                case eConstraint:
                    ASSERT_TRUE(manager->DestroyObject(constraint));
                    constraint = nullptr;
                    EXPECT_EQ(manager->GetConstraintCount(), 0);
                    // The handle count must return to its baseline in each order, including those
                    // where the nodes or the scene went first.
                    EXPECT_EQ(manager->GetPropertyHandleCount(), handles);
                    if (scene)
                    {
                        EXPECT_EQ(scene->GetConstraintCount(), 0);
                    }
                    if (child)
                    {
                        // The cached property object is read only while its node exists. A
                        // surviving node must be back to the connections it had before the
                        // constraint.
                        EXPECT_EQ(childProperties->GetSrcCount() + childProperties->GetDstCount(),
                                  childLinks);
                    }
                    if (source)
                    {
                        EXPECT_EQ(sourceProperties->GetSrcCount() + sourceProperties->GetDstCount(),
                                  sourceLinks);
                    }
                    break;
                case eScene:
                    // Nodes added under the root outlive this call, since in the orders where the
                    // scene goes first they are still destroyed by pointer afterwards.
                    ASSERT_TRUE(manager->DestroyScene(scene, false));
                    scene = nullptr;
                    if (constraint)
                    {
                        EXPECT_EQ(constraint->GetSceneRoot(), nullptr);
                        // Clearing a root that is already null counts as success.
                        EXPECT_TRUE(constraint->SetSceneRoot(nullptr));
                    }
                    break;
                }
            }
            manager->Destroy();
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// The manager ends with everything still connected.
TEST(ZVyxConstraintDestruction, ManagerEndsWithEverythingConnected)
{
    const vyxtest::CharacterClassesGuard classes;
    for (int type = eConstraintPosition; type <= eConstraintAim; ++type)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        ZVyxNode* child = manager->CreateNode("Child");
        ZVyxNode* source = manager->CreateNode("Source");
        scene->GetRootNode()->AddChild(child);
        // Only the child is placed under the scene root. The source stays outside the scene, so
        // the constraint links a node in the scene with one that is not.
        auto* constraint = static_cast<ZVyxConstraint*>(manager->CreateConstraint("C", type));
        constraint->SetSceneRoot(scene->GetSceneRoot());
        SetConstrained(constraint, child);
        AddSource(constraint, source, 10.0);
        // The same source is added twice with different weights, which leaves more than one
        // connection between the same pair to take down.
        AddSource(constraint, source, 20.0);
        ASSERT_NE(constraint->CreateTakeNode("Walk"), nullptr);
        // Nothing has been destroyed beforehand, so the manager has to take down the constraint
        // with its scene, its nodes and its extra take all still attached.
        manager->Destroy();
    }
}
