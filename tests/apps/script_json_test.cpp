/*
 * Checks the JSON text builders from script_json. JsonString must turn any byte string into a
 * quoted literal that a separate JSON parser accepts. JsonObject must emit its members in call
 * order and add in the members taken from other objects' text. Each string case gives raw bytes
 * with the exact expected output, then parses that output again, so output that matches the table
 * but is not valid JSON still fails.
 */
#include <gtest/gtest.h>

#include "apps/script_json.h"
#include "tests/support/json_reader.h"

namespace {

TEST(ScriptJsonTest, StringsStayValidJsonWhateverTheBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "a.png", "\"a.png\""},
      {"quote and backslash", "C:\\x\"y", "\"C:\\\\x\\\"y\""},
      {"control characters", std::string("a\nb\tc\rd\x01\x1f", 9),
       "\"a\\nb\\tc\\rd\\u0001\\u001f\""},
      {"NUL inside", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"two, three and four bytes", "Nastavení €😀", "\"Nastavení €😀\""},
      {"stray continuation byte", "a\x80z", "\"a\\u0080z\""},
      {"sequence cut by the end", "a\xc4", "\"a\\u00c4\""},
      {"sequence cut by ASCII", "\xe2\x82z", "\"\\u00e2\\u0082z\""},
      {"overlong slash", "\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"overlong three bytes", "\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\""},
      {"surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
      {"never in UTF-8", "\xff\xfe", "\"\\u00ff\\u00fe\""},
  };
  // Each case is checked both against the exact text and by a real parse, with the case name on
  // any failure.
  for (const Case& test : cases) {
    const std::string json = JsonString(test.bytes);
    EXPECT_EQ(json, test.json) << test.name;
    testing_json::Value value;
    std::string error;
    EXPECT_TRUE(testing_json::Parse(json, &value, &error)) << test.name << ": " << error;
  }
}

TEST(ScriptJsonTest, ObjectsKeepTheirMembersInOrderAndTakeInOtherObjectsMembers) {
  JsonObject inner;
  // Number and Null return the object, so member calls chain.
  inner.Number("n", -3).Null("none");
  JsonObject object;
  // Raw inserts JsonRect's text unquoted, here the four RECT fields as an array.
  object.String("s", "x").Bool("b", false).Object("o", inner).Raw("r", JsonRect(RECT{1, 2, 3, 4}));
  // Members of "{}" and of "null" add nothing, so no stray comma follows k.
  object.Members("{\"m\":[5,6],\"k\":true}").Members("{}").Members("null");
  EXPECT_EQ(object.Text(),
            "{\"s\":\"x\",\"b\":false,\"o\":{\"n\":-3,\"none\":null},\"r\":[1,2,3,4],"
            "\"m\":[5,6],\"k\":true}");
}

}  // namespace
