#pragma once
// What an outcome of the format layer means, one set for readers, writers and the import and
// export front ends, with its message and the meaning of a file object's error. Each of those
// classes reports the meanings under its own numbers, which callers rely on: a class keeps them
// as a ZVyxStatusNumbers, its meanings in the order of its numbers.
#include <array>

namespace vyxplugins_200602
{
enum class ZVyxMeaning
{
    eFileCorrupted,
    eVersionNotSupportedYet,
    eVersionNotSupportedAnymore,
    eFileNotOpened,
    eFileNotCreated,
    eOutOfDiskSpace,
    eUninitializedFilename,
    eUnidentifiedError,
    eIndexOutOfRange,
    // The front end's: a protected file and a password that is not the file's.
    ePasswordError,
    // The reader's: the file refused the password.
    eWrongPassword,
    eStreamOptionsNotSet,
    // A write or close failed for a reason other than a full disk.
    eWriteError,
    // The operation was stopped by its caller; no class has a number of its own for it.
    eCanceled,
    kCount
};

// The message a class gives for a meaning.
constexpr const char* Message(ZVyxMeaning meaning)
{
    constexpr const char* kTexts[int(ZVyxMeaning::kCount)] = {
        "File is corrupted",
        "File version is not supported yet",
        "File version is not supported anymore",
        "File not opened",
        "File not created",
        "Out of disk space",
        "Uninitialized filename, use method Initialize(char* pFilename) first",
        "Unidentified error",
        "Index out of range",
        "Password error",
        "Wrong password",
        "Stream options not set",
        "Write error",
        "Operation canceled"};
    const int index = int(meaning);
    return index >= 0 && index < int(ZVyxMeaning::kCount) ? kTexts[index]
                                                          : kTexts[int(ZVyxMeaning::eUnidentifiedError)];
}

// The meaning of a file object's error (ZVyxErrorCodes; -1 for none): unidentified for an
// error that no class reports as such.
ZVyxMeaning MeaningOfFileError(int fileError);

// A class's numbering of the meanings: its meanings in the order of its numbers, and their
// messages in the same order (the table its status object is made over).
template <int N> class ZVyxStatusNumbers
{
public:
    static constexpr int kCount = N;

    constexpr explicit ZVyxStatusNumbers(const ZVyxMeaning (&meanings)[N])
    {
        for (int i = 0; i < N; ++i)
        {
            mMeanings[i] = meanings[i];
            mMessages[i] = Message(meanings[i]);
        }
    }
    // The class's number for a meaning; its unidentified error's for a meaning it has no number of.
    constexpr int NumberOf(ZVyxMeaning meaning) const
    {
        for (int i = 0; i < N; ++i)
            if (mMeanings[i] == meaning) return i;
        return meaning == ZVyxMeaning::eUnidentifiedError ? -1 : NumberOf(ZVyxMeaning::eUnidentifiedError);
    }
    // The meaning of one of the class's numbers; unidentified for any other number.
    constexpr ZVyxMeaning MeaningOf(int number) const
    {
        return number >= 0 && number < N ? mMeanings[number] : ZVyxMeaning::eUnidentifiedError;
    }
    const char* const* Messages() const { return mMessages.data(); }

private:
    std::array<ZVyxMeaning, N> mMeanings{};
    std::array<const char*, N> mMessages{};
};
} // namespace vyxplugins_200602
