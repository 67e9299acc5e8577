#pragma once
// Whole-file reads and writes, and a fixture whose files live in a private temporary home.
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vyxtest
{
inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline void Spill(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class TempFileTest : public ::testing::Test
{
protected:
    std::string PathOf(const std::string& name) const { return mHome.Path() + "/" + name; }
    TempHome mHome;
};
} // namespace vyxtest
