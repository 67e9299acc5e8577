#pragma once
// Shared pieces of the channel-tree implementation files.
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"

#include <cstring>

namespace vyxplugins_200602_ZFCurve
{

// The names shared by a node, its copies and its layers.
struct ZFCurveNode::NameBlock : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
    ZString mName;
    ZString mUserName;
    ZDataType* mDataType = nullptr;
    ZProperty* mProperty = nullptr;
    int mShareCount = 1;
};

// Values of a tree as one array: on the stack for the usual sizes, else through the hooks.
class ZFCurveNodeValues
{
public:
    explicit ZFCurveNodeValues(int count)
    {
        mData = mLocal;
        if (count > kLocal)
        {
            void* p = vyxplugins_200602_ZBaselib::ZMalloc(sizeof(double) * static_cast<size_t>(count));
            if (p)
            {
                mData = static_cast<double*>(p);
                mCount = count;
            }
            else
                mCount = 0;
        }
        else
            mCount = count < 0 ? 0 : count;
        for (int i = 0; i < mCount; ++i)
            mData[i] = 0.0;
    }
    ~ZFCurveNodeValues()
    {
        if (mData != mLocal) vyxplugins_200602_ZBaselib::ZFree(mData);
    }
    ZFCurveNodeValues(const ZFCurveNodeValues&) = delete;
    ZFCurveNodeValues& operator=(const ZFCurveNodeValues&) = delete;

    // False when the memory could not be had.
    bool IsValid() const { return mCount > 0 || mData == mLocal; }
    int GetCount() const { return mCount; }
    double* Data() { return mData; }
    double& operator[](int i) { return mData[i]; }

private:
    static constexpr int kLocal = 32;
    double mLocal[kLocal];
    double* mData;
    int mCount = 0;
};

// True when the type is the one of that name.
inline bool ZFCurveNodeTypeIs(const ZDataType* type, const char* name)
{
    return type && type->GetName() && std::strcmp(type->GetName(), name) == 0;
}

// The next hint of a hint array (null stays null).
inline int* ZFCurveNodeNextHint(int*& hints)
{
    return hints ? hints++ : nullptr;
}

// Largest number of values a node evaluates to (tree of curves plus a quaternion's spare).
inline int ZFCurveNodeValueCapacity(const ZFCurveNode* node)
{
    return node->GetChannelCount() + 4;
}

} // namespace vyxplugins_200602_ZFCurve
