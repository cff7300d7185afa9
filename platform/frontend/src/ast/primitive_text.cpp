// Primitive type names: their kinds, and the shared texts primitive type nodes point at.
#include <array>
#include <mutex>
#include <unordered_set>

#include "quorvel/ast/type.h"

namespace Quorvel::AST {

namespace {

struct PrimitiveName {
    std::string_view name;
    unsigned int kind;
};
constexpr PrimitiveName PRIMITIVES[] = {
    {"Unit", 1},     {"Int8", 2},     {"Int16", 3},   {"Int32", 4},    {"Int64", 5},       {"IntNative", 6},
    {"UInt8", 8},    {"UInt16", 9},   {"UInt32", 10}, {"UInt64", 11},  {"UIntNative", 12}, {"Float16", 13},
    {"Float32", 14}, {"Float64", 15}, {"Rune", 17},   {"Nothing", 18}, {"Bool", 19},
};
constexpr std::size_t PRIMITIVE_COUNT = std::size(PRIMITIVES);

// The index of a primitive's name in PRIMITIVES; PRIMITIVE_COUNT for other names.
std::size_t PrimitiveIndex(std::string_view name)
{
    if (name.empty()) {
        return PRIMITIVE_COUNT;
    }
    // The first and last bytes rule out all but one name mostly.
    for (std::size_t i = 0; i < PRIMITIVE_COUNT; ++i) {
        const std::string_view p = PRIMITIVES[i].name;
        if (p.size() == name.size() && p.front() == name.front() && p.back() == name.back() && p == name) {
            return i;
        }
    }
    return PRIMITIVE_COUNT;
}

const std::array<std::string, PRIMITIVE_COUNT>& PrimitiveTexts()
{
    static const std::array<std::string, PRIMITIVE_COUNT> texts = [] {
        std::array<std::string, PRIMITIVE_COUNT> out;
        for (std::size_t i = 0; i < PRIMITIVE_COUNT; ++i) {
            out[i] = std::string(PRIMITIVES[i].name);
        }
        return out;
    }();
    return texts;
}

} // namespace

const std::string PrimitiveText::EMPTY;

unsigned int PrimitiveKindOf(std::string_view name)
{
    const std::size_t i = PrimitiveIndex(name);
    return i < PRIMITIVE_COUNT ? PRIMITIVES[i].kind : 0;
}

PrimitiveText& PrimitiveText::operator=(std::string_view name)
{
    if (name.empty()) {
        text = &EMPTY;
    } else if (const std::size_t i = PrimitiveIndex(name); i < PRIMITIVE_COUNT) {
        text = &PrimitiveTexts()[i];
    } else {
        // Texts the reader never gives (set by hand); few, kept for the process's lifetime.
        static std::mutex lock;
        static std::unordered_set<std::string> others;
        std::lock_guard<std::mutex> hold(lock);
        text = &*others.emplace(name).first;
    }
    return *this;
}

} // namespace Quorvel::AST
