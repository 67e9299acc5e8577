#pragma once
// A hashed table of names, each bound to an object, that numbers duplicates: a taken Cube is
// stored as Cube 1, then Cube 2; a taken Cube5 as Cube6. Names of any length are handled.
#include "sdk/base/ZHookMemory.h"

namespace vyxplugins_200602_ZBaselib
{
class ZNameTable : public ZHookAllocated
{
public:
    ZNameTable(int bits, int growthStep);
    ~ZNameTable();
    ZNameTable(const ZNameTable&) = delete;
    ZNameTable& operator=(const ZNameTable&) = delete;

    // Bucket of a text: the sum of its characters as signed bytes, masked. The length is the
    // second result.
    static int Hash(const char* text, int mask, int* length);

    // Stores the normalised, numbered name bound to the object and answers the stored text,
    // which stays valid until the table next changes. Null for a null object or text, and when
    // memory runs out.
    const char* AddUnique(const char* name, void* object);
    bool Remove(const char* name);
    void* FindObject(const char* name) const;
    const char* GetNameAt(int index) const;
    const char* FindNameOfObject(const void* object) const;
    void Clear();

    int GetEntryCount() const { return mEntryCount; }
    int GetBucketCount() const { return mMask + 1; }
    int GetPoolUsed() const { return mPoolUsed; }

private:
    int Lookup(const char* name, int bucket, int length) const;
    bool InsertName(const char* text, int length, int bucket, void* object, int* entry);
    bool GrowEntries();
    bool GrowPool(int length);
    bool AppendToBucket(int bucket, int entry);

    int mMask;
    int mEntryCount = 0;
    void** mEntries = nullptr;
    int mEntryCapacity = 0;
    int* mNameOffsets = nullptr;
    int* mNameLengths = nullptr;
    char* mPool = nullptr;
    int mPoolCapacity = 0;
    int mPoolUsed = 0;
    int** mBuckets = nullptr;
    int* mBucketCapacities = nullptr;
    int* mBucketCounts = nullptr;
    int mGrowthStep;
    int mFirstFree = 0; // no free entry lies below this index
    // Where the numbering of each base and start counter last stopped: every counter from the
    // start up to it is taken, so the next walk goes on from there. Only removals free names,
    // and they drop these hints.
    struct Hints;
    ZHookUniquePtr<Hints> mHints;
};
} // namespace vyxplugins_200602_ZBaselib
