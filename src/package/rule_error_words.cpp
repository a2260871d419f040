/*
 * Turns a PCRE2 error code into a short Chinese phrase by looking it up in one fixed table, with a
 * general phrase plus the number as fallback. A separate step appends the byte position, for
 * faults that have one.
 */
#include "package/rule_error_words.h"

// Must stand before pcre2.h, which takes from it the code unit width that its unsuffixed names
// refer to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "base/text/code_words.h"

namespace picmove::package {
namespace {

// Compile and match errors can share one table because their codes differ in sign. The three
// backtracking limits read the same on purpose of the lookup: each code needs an entry of its own.
constexpr base::CodeWords kWords[] = {
    {PCRE2_ERROR_END_BACKSLASH, "规则以 \\ 结尾"},
    {PCRE2_ERROR_UNKNOWN_ESCAPE, "有无法识别的转义"},
    {PCRE2_ERROR_UNSUPPORTED_ESCAPE_SEQUENCE, "有不支持的转义"},
    {PCRE2_ERROR_ESCAPE_INVALID_IN_CLASS, "[] 中有不能用的转义"},
    {PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER, "{} 中的次数前大后小"},
    {PCRE2_ERROR_QUANTIFIER_TOO_BIG, "重复次数太大"},
    {PCRE2_ERROR_QUANTIFIER_INVALID, "重复符号前面没有可重复的内容"},
    {PCRE2_ERROR_MISSING_SQUARE_BRACKET, "缺少 ]"},
    {PCRE2_ERROR_CLASS_RANGE_ORDER, "[] 中的范围前大后小"},
    {PCRE2_ERROR_CLASS_INVALID_RANGE, "[] 中的范围无效"},
    {PCRE2_ERROR_POSIX_CLASS_NOT_IN_CLASS, "[:…:] 只能写在 [] 中"},
    {PCRE2_ERROR_UNKNOWN_POSIX_CLASS, "[:…:] 中的字符类名无法识别"},
    {PCRE2_ERROR_INVALID_AFTER_PARENS_QUERY, "(? 后面的写法无法识别"},
    {PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS, "缺少 )"},
    {PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS, "多了一个 )"},
    {PCRE2_ERROR_MISSING_COMMENT_CLOSING, "注释缺少 )"},
    {PCRE2_ERROR_MISSING_CONDITION_CLOSING, "条件缺少 )"},
    {PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP, "括号嵌套太深"},
    {PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE, "引用了不存在的分组"},
    {PCRE2_ERROR_MISSING_NAME_TERMINATOR, "分组名没有结尾"},
    {PCRE2_ERROR_DUPLICATE_SUBPATTERN_NAME, "分组名重复"},
    {PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH, "向后查找的长度不固定"},
    {PCRE2_ERROR_LOOKBEHIND_TOO_COMPLICATED, "向后查找太复杂"},
    {PCRE2_ERROR_PATTERN_TOO_LARGE, "规则太长"},
    {PCRE2_ERROR_PATTERN_TOO_COMPLICATED, "规则太复杂"},
    {PCRE2_ERROR_TOO_MANY_CAPTURES, "分组太多"},
    {PCRE2_ERROR_JIT_STACKLIMIT, "匹配时回溯太多，超出了上限"},
    {PCRE2_ERROR_MATCHLIMIT, "匹配时回溯太多，超出了上限"},
    {PCRE2_ERROR_DEPTHLIMIT, "匹配时回溯太多，超出了上限"},
    {PCRE2_ERROR_HEAPLIMIT, "匹配所需的内存超出了上限"},
    {PCRE2_ERROR_NOMEMORY, "内存不足"},
};

}  // namespace

std::string rule_error_words(int code) {
    // A null result means the table has no entry; -44, for one, then gives "匹配出错，错误 -44".
    if (const char* words = base::words_of(kWords, code)) {
        return words;
    }
    // PCRE2 numbers the faults of a rule's writing from 100, those of matching below 0.
    return std::string(code >= 100 ? "写法有误" : "匹配出错") + "，错误 " + std::to_string(code);
}

// The offset counts from 0 and the text from 1, so offset 4 reads as byte 5; a Chinese character
// before it counts as several bytes.
std::string with_rule_place(const std::string& words, std::size_t offset) {
    return words + "（在规则的第 " + std::to_string(offset + 1) + " 个字节）";
}

}  // namespace picmove::package
