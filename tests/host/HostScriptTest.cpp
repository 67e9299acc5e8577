/*
 * Checks how script text becomes calls to registered C++ functions and how the resulting values
 * print and convert. The tests register short-lived primitives, evaluate text that names them and
 * compare the answer's printed form. A primitive can be found by name while its object lives, so
 * it must be declared before the text that calls it is evaluated. The registry and the script log
 * are shared across tests, which is why counts are compared with a starting value and the log is
 * cleared first.
 */
#include "host/HostScript.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvhost;

// Echoes its arguments: positional values, then key=value pairs.
Value Echo(const ScriptArgs& args)
{
    std::string out;
    for (const Value& v : args.positional)
        out += v.ToText() + ",";
    // Keywords come out in the order they were written: value:3 flag:off echoes value before flag,
    // which a container sorted by name would reverse.
    for (const auto& [key, v] : args.keywords)
        out += key + "=" + v.ToText() + ",";
    return Value::MakeString(out);
}

TEST(HostScript, CallsPrimitivesWithLiteralsAndKeywords)
{
    Primitive echo("TestEcho", Echo);
    Primitive seven("TestSeven", [](const ScriptArgs&) { return Value::MakeInt(7); });
    ClearScriptLog();
    struct Row
    {
        const char* text;
        const char* result;
    };
    const Row rows[] = {
        {"TestEcho 1 -2.5 \"a b\" true", "\"1,-2.5,\"a b\",true,\""},
        {"TestEcho \"x\" value:3 flag:off", "\"\"x\",value=3,flag=false,\""},
        {"TestEcho \"q\\\"q\"", "\"\"q\"q\",\""},
        {"TestSeven; TestEcho 1", "\"1,\""},
        {"TestEcho 1; TestSeven", "7"},
        {"TestSeven ;", "7"},
        {"TestSeven ; ", "7"},
        {"NoSuchFunction 1", "undefined"},
        {"NoSuchFunction; TestSeven", "undefined"}, // an error ends the evaluation
        {"TestEcho \"open; TestSeven", "undefined"},
        {"TestEcho $'Box01'", "undefined"}, // node paths are not evaluated yet
        {"TestEcho \"open", "undefined"},
        {"TestEcho key:", "undefined"},
        {"", "undefined"},
        {"42", "undefined"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(EvaluateHostScript(r.text).ToText(), r.result) << r.text;
    // Failed and empty texts are logged as well, one entry for each evaluation, so log index and
    // row index match. The assert also guards the indexing below it.
    ASSERT_EQ(ScriptLog().size(), std::size(rows));
    EXPECT_EQ(ScriptLog()[1], rows[1].text);
}

TEST(HostScript, ValuesAndTheirConversions)
{
    struct Row
    {
        Value value;
        const char* printed;
        const char* text;
        bool boolean;
        double number;
    };
    // Conversions do not guess: the integer 24 is not true as a boolean, and true is 0 as a
    // number. Names and strings differ between the two text forms, since printing adds the # or
    // the quotes.
    const Row rows[] = {
        {Value::MakeOk(), "OK", "OK", false, 0},
        {Value::MakeUnsupplied(), "unsupplied", "unsupplied", false, 0},
        {Value::MakeName("merge"), "#merge", "merge", false, 0},
        {Value::MakeString("a b"), "\"a b\"", "a b", false, 0},
        {Value::MakeBool(true), "true", "true", true, 0},
        {Value::MakeBool(false), "false", "false", false, 0},
        {Value::MakeInt(24), "24", "24", false, 24},
        {Value::MakeFloat(2.5), "2.5", "2.5", false, 2.5},
        {Value(), "undefined", "undefined", false, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.value.ToText(), r.printed);
        EXPECT_EQ(r.value.AsText(), r.text) << r.printed;
        EXPECT_EQ(r.value.AsBool(), r.boolean) << r.printed;
        EXPECT_EQ(r.value.AsFloat(), r.number) << r.printed;
    }
}

TEST(HostScript, RegistrationFollowsThePrimitivesLife)
{
    size_t before = PrimitiveCount();
    {
        Primitive a("TestLife", [](const ScriptArgs&) { return Value::MakeInt(1); });
        EXPECT_EQ(PrimitiveCount(), before + 1);
        {
            // A later primitive of the same name takes its place.
            Primitive b("TestLife", [](const ScriptArgs&) { return Value::MakeInt(2); });
            EXPECT_EQ(PrimitiveCount(), before + 1);
            EXPECT_EQ(EvaluateHostScript("TestLife").ToText(), "2");
        }
        // The end of b does not bring a back, although a is still alive: the name is simply gone.
        EXPECT_EQ(FindPrimitive("TestLife"), nullptr);
    }
    // The entry already went with b, so the end of a must not lower the count a second time.
    EXPECT_EQ(PrimitiveCount(), before);
}
} // namespace
