// Regular expressions over PCRE2: compile errors and their text, counting (empty matches in
// UTF subjects included), the two resource limits, named groups, a failing match context, and
// one compiled pattern used by eight threads at once.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "std/native/regex_match.h"

namespace {

// Points into the string's own storage, so the result holds only while text lives and stays
// unchanged. A call such as Bytes("a") works because the temporary string lives until the whole
// expression has been evaluated.
const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// A compiled pattern with its match data, freed at the end.
class Compiled {
public:
    // A pattern that does not compile leaves data_ null and keeps result_, so a test can still
    // read the error code and offset from it.
    explicit Compiled(const char* pattern, uint32_t options = 0) : result_(QV_REGEX_Compile(pattern, options))
    {
        if (result_ != nullptr && result_->code != nullptr) {
            data_ = QV_REGEX_CreateMatchData(result_->code);
        }
    }
    // The code pointer is read out of result_, so the result block has to be freed last. After a
    // failed compile both QV_REGEX free calls receive null, which NullObjectsAreRefused also
    // exercises.
    ~Compiled()
    {
        QV_REGEX_FreeMatchData(data_);
        if (result_ != nullptr) {
            QV_REGEX_FreeCode(result_->code);
        }
        free(result_);
    }
    // A copy would hold the same three pointers, and the second destructor would free them again.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    pcre2_code_8* code() const { return result_ == nullptr ? nullptr : result_->code; }
    pcre2_match_data_8* data() const { return data_; }
    const RegexCompileResult* result() const { return result_; }
    // Every call reuses data_, so offsets read from an earlier match are overwritten. limit bounds
    // where a match may start and is passed apart from the subject's length.
    int64_t Count(const std::string& subject, PCRE2_SIZE start, PCRE2_SIZE limit) const
    {
        return QV_REGEX_Count(code(), Bytes(subject), subject.size(), start, limit, data_);
    }
    // Gives PCRE2's own result: one more than the highest group that took part, or a negative
    // error code.
    int64_t Match(const std::string& subject, PCRE2_SIZE start = 0) const
    {
        return QV_REGEX_Match(code(), Bytes(subject), subject.size(), start, data_);
    }

private:
    RegexCompileResult* result_;
    pcre2_match_data_8* data_ = nullptr;
};

// The message is a block the caller must free, so it is copied first. Null becomes "(null)"
// because a std::string cannot be built from a null pointer.
std::string ErrorText(int32_t code)
{
    char* text = QV_REGEX_GetErrorMsg(code);
    std::string copy = text == nullptr ? "(null)" : text;
    free(text);
    return copy;
}

TEST(Regex, UnbalancedPatternGivesPcre2sError)
{
    Compiled unbalanced("(ab");
    ASSERT_NE(unbalanced.result(), nullptr);
    EXPECT_EQ(unbalanced.code(), nullptr);
    EXPECT_NE(unbalanced.result()->errorCode, 0);
    EXPECT_NE(unbalanced.result()->errorCode, INT32_MIN);
    // The offset equals the length of "(ab": the pattern ended where the parenthesis was still
    // expected.
    EXPECT_EQ(unbalanced.result()->errorOffset, 3u);
    EXPECT_EQ(ErrorText(unbalanced.result()->errorCode), "missing closing parenthesis");

    Compiled good("a(b)c");
    EXPECT_NE(good.code(), nullptr);
    // Two pairs are set, the whole match and group 1. "abc" covers offsets 2 to 5 and the group's
    // "b" starts at 3, which is what the ovector entries below hold.
    EXPECT_EQ(good.Match("xxabcxx"), 2);
    PCRE2_SIZE* ovector = QV_REGEX_GetOvector(good.data());
    ASSERT_NE(ovector, nullptr);
    EXPECT_EQ(ovector[0], 2u);
    EXPECT_EQ(ovector[1], 5u);
    EXPECT_EQ(ovector[2], 3u);
    EXPECT_EQ(good.Match("xyz"), PCRE2_ERROR_NOMATCH);
    EXPECT_EQ(ErrorText(PCRE2_ERROR_NOMATCH), "no match");
}

// For "x?" over a 3-byte character, "x" and another 3-byte character, the matches are empty at 0,
// "x" at 3, empty at 4 and empty at 7, so 4. Stepping by bytes instead would also stop inside the
// characters.
TEST(Regex, Counts)
{
    struct Row {
        const char* pattern;
        uint32_t options;
        std::string subject;
        PCRE2_SIZE start;
        PCRE2_SIZE limit;
        int64_t count;
    } rows[] = {
        {"a", 0, "aaa", 0, 3, 3},
        {"", 0, "abc", 0, 3, 4},  // at 0, 1, 2 and 3
        {"a", 0, "aaa", 2, 1, 0}, // start past the limit
        {"a", 0, "aaa", 1, 3, 2},
        {"a", 0, "aaa", 0, 1, 2}, // matches start at 0 and 1, at most the limit
        {"x*", 0, "", 0, 0, 1},
        {"b", 0, "abcabc", 0, 6, 2},
        {"a", 0, "aaa", 9, 9, 0}, // start past the subject: PCRE2 refuses, nothing counted
        // One character on after an empty match: "h", "é" (2 bytes), "l", "l", "o", the end.
        {"", PCRE2_UTF, "h\xC3\xA9llo", 0, 6, 6},
        {"(*UTF)", 0, "h\xC3\xA9llo", 0, 6, 6},
        {"", PCRE2_UTF, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 0, 8, 3},
        {"x?", PCRE2_UTF,
         "\xE2\x82\xAC"
         "x"
         "\xE2\x82\xAC",
         0, 7, 4},
        {"", 0, "h\xC3\xA9llo", 0, 6, 7}, // bytes without UTF
    };
    for (const Row& row : rows) {
        Compiled compiled(row.pattern, row.options);
        ASSERT_NE(compiled.code(), nullptr) << row.pattern;
        EXPECT_EQ(compiled.Count(row.subject, row.start, row.limit), row.count)
            << "'" << row.pattern << "' in '" << row.subject << "' from " << row.start << " to " << row.limit;
    }
}

TEST(Regex, LimitsStopRunawayMatches)
{
    // Nested quantifiers over a subject that cannot match: exponential backtracking.
    Compiled catastrophic("^(a+)+$");
    // The "!" keeps $ from matching after the last "a", so PCRE2 goes on to try other ways of
    // splitting the 40 letters between the two quantifiers until the match limit ends it.
    std::string subject = std::string(40, 'a') + "!";
    EXPECT_EQ(catastrophic.Match(subject), PCRE2_ERROR_MATCHLIMIT);
    // Count hands the error code back as a negative number, unlike a start past the subject, which
    // gives 0 in the Counts rows.
    EXPECT_EQ(catastrophic.Count(subject, 0, subject.size()), PCRE2_ERROR_MATCHLIMIT);
    EXPECT_EQ(PCRE2_ERROR_MATCHLIMIT, -47);

    // A pattern may lower the depth limit below the context's; each iteration of the group is
    // one level deeper.
    Compiled deep("(*LIMIT_DEPTH=50)(a|b)*c");
    // 200 iterations go well past the depth of 50 set in the pattern, while the 10 iterations of
    // the short subject below stay under it and match.
    std::string long_ = std::string(200, 'a') + "c";
    EXPECT_EQ(deep.Match(long_), PCRE2_ERROR_DEPTHLIMIT);
    EXPECT_EQ(deep.Count(long_, 0, long_.size()), PCRE2_ERROR_DEPTHLIMIT);
    EXPECT_EQ(PCRE2_ERROR_DEPTHLIMIT, -53);
    std::string short_ = std::string(10, 'a') + "c";
    EXPECT_EQ(deep.Count(short_, 0, short_.size()), 1);
}

TEST(Regex, NamedGroups)
{
    Compiled dated("(?<year>\\d{4})-(?<month>\\d{2})");
    ASSERT_NE(dated.code(), nullptr);
    RegexNameTableInfo* info = QV_REGEX_GetNameTableInfo(dated.code());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nameCount, 2u);
    // Each entry: the group number (2 bytes, big-endian), the name, a zero; sorted by name.
    ASSERT_EQ(info->nameEntrySize, 2u + 5u + 1u);
    const uint8_t* first = info->nameTable;
    // Entries have one fixed size, set by the longest name: 2 + 5 for "month" + 1 = 8. The second
    // entry therefore starts 8 bytes on, whatever the length of the first name.
    const uint8_t* second = info->nameTable + info->nameEntrySize;
    // Table order is not group order: "month" sorts first but is group 2.
    EXPECT_EQ(first[0] * 256 + first[1], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(first + 2), "month");
    EXPECT_EQ(second[0] * 256 + second[1], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 2), "year");
    free(info);

    Compiled unnamed("(a)(b)");
    info = QV_REGEX_GetNameTableInfo(unnamed.code());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nameCount, 0u);
    free(info);
}

TEST(Regex, NullObjectsAreRefused)
{
    EXPECT_EQ(QV_REGEX_CreateMatchData(nullptr), nullptr);
    EXPECT_EQ(QV_REGEX_GetOvector(nullptr), nullptr);
    RegexNameTableInfo* info = QV_REGEX_GetNameTableInfo(nullptr);
    // Even without a code there is a block to free, with a zero count and no table.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nameCount, 0u);
    EXPECT_EQ(info->nameTable, nullptr);
    free(info);
    // The same null code gives an error from Match but a plain 0 from Count.
    EXPECT_EQ(QV_REGEX_Match(nullptr, Bytes("a"), 1, 0, nullptr), PCRE2_ERROR_NULL);
    EXPECT_EQ(QV_REGEX_Count(nullptr, Bytes("a"), 1, 0, 1, nullptr), 0);
    QV_REGEX_FreeCode(nullptr);
    QV_REGEX_FreeMatchData(nullptr);
}

// An allocator that serves its first `allowed` requests and fails the rest.
std::atomic<int> g_allowed{0};

// fetch_sub returns the value before the subtraction. With g_allowed at 1 the first request sees 1
// and is served, the next sees 0 and fails, and later ones see negative values and fail until the
// counter is set again.
void* Limited(size_t size, void*)
{
    return g_allowed.fetch_sub(1) > 0 ? malloc(size) : nullptr;
}

void Release(void* block, void*)
{
    free(block);
}

// Calls the inner functions directly because they take the general context, and with it the
// allocator, as an argument; the QV_REGEX calls used elsewhere here do not.
TEST(Regex, MatchContextThatCannotBeMadeIsNoMemory)
{
    Compiled compiled("a");
    g_allowed = 1; // the general context itself
    pcre2_general_context_8* general = pcre2_general_context_create_8(Limited, Release, nullptr);
    ASSERT_NE(general, nullptr);
    const std::string subject = "aaa";
    EXPECT_EQ(Quorvel::Native::RegexMatch(general, compiled.code(), Bytes(subject), 3, 0, compiled.data()),
              PCRE2_ERROR_NOMEMORY);
    EXPECT_EQ(Quorvel::Native::RegexCount(general, compiled.code(), Bytes(subject), 3, 0, 3, compiled.data()),
              PCRE2_ERROR_NOMEMORY);
    EXPECT_EQ(PCRE2_ERROR_NOMEMORY, -48);
    // The same general context, code and match data now succeed, which shows that the failed
    // attempts left them usable.
    g_allowed = 1000;
    EXPECT_EQ(Quorvel::Native::RegexCount(general, compiled.code(), Bytes(subject), 3, 0, 3, compiled.data()), 3);
    pcre2_general_context_free_8(general);
}

TEST(Regex, OneCodeSharedByEightThreads)
{
    // PCRE2_UCP makes \w use Unicode properties; without it "ö" would not be a word character and
    // each word would count as two matches.
    Compiled words("\\w+", PCRE2_UTF | PCRE2_UCP);
    ASSERT_NE(words.code(), nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // A compiled code is only read while matching, so the threads can share it. Match data
            // is written by each match, so each thread needs its own.
            pcre2_match_data_8* data = QV_REGEX_CreateMatchData(words.code());
            for (int i = 0; i < 500; ++i) {
                // n runs from 1 to 7, and adding t keeps the threads on different subjects at the
                // same step: t = 3, i = 5 gives 1 + 8 % 7 = 2 words.
                int n = 1 + (t + i) % 7;
                std::string subject;
                for (int w = 0; w < n; ++w) {
                    subject += "w\xC3\xB6rd ";
                }
                // The operands run left to right, so the ovector is read after Match has set it to
                // the first word. "wörd" takes 5 bytes because "ö" takes two, hence the end offset
                // 5.
                if (QV_REGEX_Count(words.code(), Bytes(subject), subject.size(), 0, subject.size(), data) != n ||
                    QV_REGEX_Match(words.code(), Bytes(subject), subject.size(), 0, data) != 1 ||
                    QV_REGEX_GetOvector(data)[1] != 5) {
                    ++wrong;
                }
            }
            QV_REGEX_FreeMatchData(data);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
