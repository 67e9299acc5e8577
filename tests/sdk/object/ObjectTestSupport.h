#pragma once
// Shared pieces of the object-model tests: a fixture with the handle pool and an object that
// records its events and notifications and can refuse a rename.
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace objtest
{
using namespace vyxplugins_200602_ZBaselib;

class ObjectModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mOwnPool = ZHandlePool::GetGlobal() == nullptr;
        if (mOwnPool)
        {
            ASSERT_TRUE(ZHandlePool::CreateGlobal());
        }
    }
    void TearDown() override
    {
        if (mOwnPool) ZHandlePool::DestroyGlobal();
    }
    bool mOwnPool = false;
};

// One line per event: "E8" object event, "N27" notification, "V20" value event.
class RecordingObject : public ZObject
{
public:
    std::vector<std::string>* mLog = nullptr;
    bool mRefuseRename = false;
    bool mDestroyedFlag = false;
    HdlZObject mSelfHandle;
    bool mHandleValidInDestructor = false;

    ~RecordingObject() override
    {
        mHandleValidInDestructor = mSelfHandle.Get() == this;
        if (mSeen) *mSeen = mHandleValidInDestructor;
        TearDown();
    }
    bool* mSeen = nullptr;

    bool SendObjectEvent(int type, void* a, void* b, int index) override
    {
        if (mLog) mLog->push_back("E" + std::to_string(type));
        return ZObject::SendObjectEvent(type, a, b, index);
    }
    bool HandleNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b,
                            void* c) override
    {
        if (mLog) mLog->push_back("N" + std::to_string(code));
        if (code == kNotificationRenaming && mRefuseRename) return false;
        return ZObject::HandleNotification(chain, code, plug, a, b, c);
    }
    bool HandleValueEvent(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c) override
    {
        if (mLog) mLog->push_back("V" + std::to_string(code));
        return ZObject::HandleValueEvent(chain, code, plug, a, b, c);
    }
};
} // namespace objtest
