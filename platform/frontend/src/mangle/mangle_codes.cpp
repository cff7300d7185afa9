// The mangling code tables.
#include "mangle_codes.h"

#include <array>
#include <unordered_map>

namespace Quorvel::MangleCodes {

std::string PrimitiveCode(AST::TypeKind kind)
{
    static const std::unordered_map<unsigned, const char*> CODES = {
        {18, "n"}, {1, "u"}, {17, "c"}, {19, "b"}, {13, "Dh"}, {14, "f"}, {15, "d"}, {2, "a"}, {3, "s"},
        {4, "i"}, {5, "l"}, {6, "q"}, {8, "h"}, {9, "t"}, {10, "j"}, {11, "m"}, {12, "r"},
    };
    auto it = CODES.find(static_cast<unsigned>(kind));
    return it == CODES.end() ? std::string() : it->second;
}

namespace {

// In code order: each takes the next of "aa", "ab", ... (second letter a to y), "bp" and "br" unused.
constexpr std::array<const char*, 66> STD_PACKAGES = {
    "std.ad", "std.sync", "std.collection", "std.deriving", "std.database", "std.net", "std.qhirad", "std.io",
    "std.convert", "std.ffi", "std.argopt", "std.objectpool", "std.reflect", "std.fs", "std.runtime",
    "std.overflow", "std.unittest", "std.binary", "std.unicode", "std.core", "std.console", "std.random",
    "std.sort", "std.ast", "std.env", "std.process", "std.time", "std.regex", "std.posix", "std.crypto",
    "std.ref", "std.math", "std.collection.concurrent", "std.collection.concurrent.native", "std.deriving.impl",
    "std.deriving.builtins", "std.deriving.api", "std.deriving.resolve", "std.database.sql", "std.net.native",
    "std.convert.native", "std.objectpool.native", "std.fs.native", "std.runtime.native", "std.unittest.mock",
    "std.unittest.testmacro", "std.unittest.prop_test", "std.unittest.common", "std.unittest.native",
    "std.unittest.diff", "std.unittest.mock.mockmacro", "std.unittest.mock.internal", "std.core.native",
    "std.random.native", "std.ast.native", "std.env.native", "std.process.native", "std.time.native",
    "std.regex.native", "std.posix.native", "std.crypto.digest", "std.crypto.cipher", "std.math.numeric",
    "std.math.native", "std.math.numeric.native", "std.concurrent",
};

std::unordered_map<std::string, std::string> BuildStdCodes()
{
    std::unordered_map<std::string, std::string> codes;
    char first = 'a';
    char second = 'a';
    for (const char* name : STD_PACKAGES) {
        std::string code{first, second};
        while (code == "bp" || code == "br") {
            ++second;
            code = std::string{first, second};
        }
        codes.emplace(name, code);
        if (++second > 'y') {
            second = 'a';
            ++first;
        }
    }
    return codes;
}

} // namespace

std::string StdPackageCode(const std::string& fullName)
{
    static const std::unordered_map<std::string, std::string> CODES = BuildStdCodes();
    auto it = CODES.find(fullName);
    return it == CODES.end() ? std::string() : it->second;
}

} // namespace Quorvel::MangleCodes
