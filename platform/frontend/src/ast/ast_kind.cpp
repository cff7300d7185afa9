// Words of the node kinds.
#include "quorvel/ast/ast_kind.h"

#include <array>

#include "quorvel/ast/ast_kind_words.h"

namespace Quorvel::AST {

// Fills a table of strings from ASTKIND_WORDS on the first call and returns references into it;
// the extra last slot stays empty and answers any kind out of range.
const std::string& ASTKindWord(ASTKind kind)
{
    static const std::array<std::string, ASTKIND_COUNT + 1> words = [] {
        std::array<std::string, ASTKIND_COUNT + 1> all;
        for (unsigned int i = 0; i < ASTKIND_COUNT; ++i) {
            all[i] = std::string(ASTKIND_WORDS[i]);
        }
        return all;
    }();
    auto i = static_cast<unsigned int>(kind);
    return words[i < ASTKIND_COUNT ? i : ASTKIND_COUNT];
}

} // namespace Quorvel::AST
