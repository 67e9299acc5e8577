/*
 * Builds one fixed tree of named fields in memory, which a test can write out and compare with
 * what it reads back. A field has a list of values of mixed types and may have a block of child
 * fields, which are fields again. SampleTree returns a new copy by value on each call, so a test
 * may change its own.
 */
#pragma once
// A tree of fields with every kind of value, for round trips through the writers and readers.
#include "sdk/io/ZVyxStream.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vyxtest
{
struct Raw
{
    std::vector<uint8_t> bytes;
};
using Value = std::variant<char, int32_t, int64_t, float, double, std::string, Raw>;
struct Field
{
    std::string name;
    std::vector<Value> values = {};
    // Kept apart from children because a block may be empty: the second "Model" has a block
    // without fields, "NoValues" has no block at all.
    bool block = false;
    std::vector<Field> children = {};
};

inline std::vector<Field> SampleTree()
{
    std::vector<Field> tree;
    Field letters{"Letters"};
    letters.values.push_back(char('x'));
    letters.values.push_back(int32_t(-7));
    letters.values.push_back(int64_t(-1234567890123LL));
    letters.values.push_back(0.25f);
    letters.values.push_back(3.141592653589793);
    letters.values.push_back(std::string("text"));
    Raw small;
    small.bytes = {1, 2, 3};
    letters.values.push_back(small);
    tree.push_back(letters);
    tree.push_back(
        {"Model", {std::string("Model::Cube"), std::string("Mesh")}, true, {{"Version", {int32_t(232)}}}});
    tree.push_back({"Model", {std::string("Model::Sphere")}, true, {}});
    tree.push_back({"NoValues", {}, false, {}});
    tree.push_back({"Lcl Translation", {1.5, -2.0, 1e-300}, false, {}});
    tree.push_back({"Empty", {std::string("")}, false, {}});
    Raw big;
    // Three full stream buffers and 5 bytes more, so the data can't fit into one buffer and
    // doesn't end on a buffer's edge.
    big.bytes.resize(3 * vyxplugins_200602::ZVyxStream::kBufferSize + 5);
    for (size_t i = 0; i < big.bytes.size(); ++i)
        big.bytes[i] = uint8_t(i * 31);
    Field bigField{"Big"};
    bigField.values.push_back(big);
    tree.push_back(bigField);
    // 199 nested blocks under the top level: 200 levels.
    Field deep{"L", {int32_t(0)}, true, {}};
    // Always points to the innermost block. A block gets its one child before the pointer moves
    // into it and doesn't grow afterwards, so the pointer stays valid.
    Field* at = &deep;
    for (int i = 1; i < 199; ++i)
    {
        at->children.push_back({"L", {int32_t(i)}, true, {}});
        at = &at->children.back();
    }
    at->children.push_back({"Leaf", {std::string("bottom")}, false, {}});
    tree.push_back(deep);
    std::vector<double> many(1000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = double(i) * 0.5 - 100;
    Field wide{"Vertices", {}, false, {}};
    for (double d : many)
        wide.values.emplace_back(std::in_place_type<double>, d);
    tree.push_back(wide);
    return tree;
}
} // namespace vyxtest
