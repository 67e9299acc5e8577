#pragma once
// A temporary folder that serves as XDG_CONFIG_HOME and TMPDIR for the life of the object, so
// no test touches the real home.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vyxtest
{
class TempHome
{
public:
    TempHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && base[0] ? base : "/tmp") + "/vyxtest.XXXXXX";
        char* made = mkdtemp(templ.data());
        mPath = made ? made : "";
        SaveAndSet("XDG_CONFIG_HOME", mPath + "/config", mOldConfig, mHadConfig);
        SaveAndSet("TMPDIR", mPath + "/tmp", mOldTmp, mHadTmp);
        std::filesystem::create_directories(mPath + "/tmp");
    }
    ~TempHome()
    {
        Restore("XDG_CONFIG_HOME", mOldConfig, mHadConfig);
        Restore("TMPDIR", mOldTmp, mHadTmp);
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::string& Path() const { return mPath; }

private:
    static void SaveAndSet(const char* name, const std::string& value, std::string& old, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        old = v ? v : "";
        setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::string& old, bool had)
    {
        if (had)
            setenv(name, old.c_str(), 1);
        else
            unsetenv(name);
    }
    std::string mPath, mOldConfig, mOldTmp;
    bool mHadConfig = false, mHadTmp = false;
};
} // namespace vyxtest
