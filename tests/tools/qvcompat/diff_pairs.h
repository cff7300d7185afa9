// The interface-text pairs of the diff tests, shared by the test of the diff itself and the test
// of its views (which walks every pair).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace QvCompatTest {

struct TextPair {
    std::string name;
    std::string oldText;
    std::string newText;
    // Further interface files (name, text) in the import path of both loads.
    std::vector<std::pair<std::string, std::string>> dependencies = {};
};

inline const std::string SHAPES = R"(package p
public class Shape {
    public let id: Int64 = 0
    public func name(): String { "shape" }
    protected func size(): Int64 { 1 }
}
public struct Point {
    public let x: Int64 = 0
}
public enum Color {
    | Red
    | Green
    public func dark(): Bool { false }
}
public func area(s: Shape): Int64 { 0 }
)";

inline const TextPair IDENTICAL = {"identical", SHAPES, SHAPES};

inline const TextPair KIND_CHANGE = {"kind_change", "package p\npublic class A { public func f(): Unit {} }\n",
                                     "package p\npublic struct A { public func f(): Unit {} }\n"};

inline const TextPair SECOND_OF_A_KEY = {
    "second_of_a_key", "package p\npublic const func g(): Int64 { 1 }\npublic const func g(): Int64 { 2 }\n",
    "package p\npublic const func g(): Int64 { 1 }\n"};

inline const std::string MERGED_EXTENDS_TEXT =
    "package p\nextend Int64 { public func a(): Unit {} }\nextend Int64 { public func b(): Unit {} }\n";
inline const TextPair MERGED_EXTENDS = {"merged_extends", MERGED_EXTENDS_TEXT, MERGED_EXTENDS_TEXT};

// Extends in other files have other keys, but the same extended type.
inline const TextPair EXTENDS_BY_TYPE = {
    "extends_by_type",
    "package p\n#file \"a.qv\"\nextend Int64 { public func a(): Unit {} }\n"
    "#file \"b.qv\"\nextend Int64 { public func b(): Unit {} }\nextend Bool {}\n",
    "package p\n#file \"c.qv\"\nextend Int64 { public func a(): Unit {} }\nextend Float64 {}\n"};

// One deleted extend matched with two added ones.
inline const TextPair EXTEND_COMPARED_TWICE = {
    "extend_compared_twice",
    "package p\n#file \"a.qv\"\nextend Int64 { public func a(): Unit {}; public func b(): Unit {} }\n",
    "package p\n#file \"c.qv\"\nextend Int64 { public func a(): Unit {} }\n"
    "#file \"d.qv\"\nextend Int64 { public func a(): Unit {}; public func c(): Unit {} }\n"};

// A const member body that names an enum constructor; the enum before or after the class.
inline TextPair EnumNamedByAConstBody(bool enumFirst)
{
    const std::string enumText = "public enum Color {\n    | Red\n    | Green\n}\n";
    const std::string classText = "public class User {\n    public const func pick(): Color { Red }\n}\n";
    const std::string text = "package p\n" + (enumFirst ? enumText + classText : classText + enumText);
    return {enumFirst ? "enum_first" : "class_first", text, text};
}

// Old members f0 .. f(count-1), new ones f1 .. f(count), and f1 written twice in the old one.
inline TextPair MembersOfSize(int count)
{
    std::string oldText = "package p\npublic class C {\n";
    std::string newText = oldText;
    for (int i = 0; i < count; ++i) {
        oldText += "    public func f" + std::to_string(i) + "(): Unit {}\n";
        newText += "    public func f" + std::to_string(i + 1) + "(): Unit {}\n";
    }
    oldText += count > 1 ? "    public func f1(): Unit {}\n}\n" : "}\n";
    newText += "}\n";
    return {"members_" + std::to_string(count), oldText, newText};
}
inline const std::vector<int> MEMBER_TABLE_SIZES = {1, 8, 9, 40};

inline const TextPair IMPORTS = {
    "imports",
    "package p\nimport q.A\nimport q.B\n",
    "package p\nimport q.A\nimport q.C\n",
    {{"q.qvo", "public package q\npublic class A {}\npublic class B {}\npublic class C {}\n"}}};

inline const std::string PRIVATE_PARAMS_TEXT =
    "package p\npublic class C { public C(private let x: Int64, let y: Int64) {} }\n";
inline const TextPair PRIVATE_PARAMS = {"private_params", PRIVATE_PARAMS_TEXT, PRIVATE_PARAMS_TEXT};

inline const TextPair DEBUG_TEXTS = {"debug_texts",
                                     "package p\npublic func kept(): Unit {}\npublic func gone(): Unit {}\n",
                                     "package p\npublic func kept(): Unit {}\npublic let `type`: Int64 = 1\n"};

inline const TextPair ONE_DELETED = {"one_deleted", "package p\npublic func gone(): Unit {}\n", "package p\n"};

inline const TextPair TWO_SIDES_REPORTED = {
    "two_sides_reported", "package p\n\npublic class Shape {}\n#file \"src/more.qv\"\npublic func gone(): Unit {}\n",
    "package p\npublic class Shape {}\n"};

// Kept declarations visible on one side only, and on both.
inline const TextPair VISIBILITY_CHANGED = {
    "visibility_changed", "package p\npublic func f(): Unit {}\nfunc g(): Unit {}\npublic class C {}\n",
    "package p\ninternal func f(): Unit {}\npublic func g(): Unit {}\npublic class C {}\n"};

// Every pair above.
inline std::vector<TextPair> AllDiffPairs()
{
    std::vector<TextPair> pairs = {IDENTICAL,
                                   KIND_CHANGE,
                                   SECOND_OF_A_KEY,
                                   MERGED_EXTENDS,
                                   EXTENDS_BY_TYPE,
                                   EXTEND_COMPARED_TWICE,
                                   EnumNamedByAConstBody(true),
                                   EnumNamedByAConstBody(false),
                                   IMPORTS,
                                   PRIVATE_PARAMS,
                                   DEBUG_TEXTS,
                                   ONE_DELETED,
                                   TWO_SIDES_REPORTED,
                                   VISIBILITY_CHANGED};
    for (int count : MEMBER_TABLE_SIZES) {
        pairs.push_back(MembersOfSize(count));
    }
    return pairs;
}

} // namespace QvCompatTest
