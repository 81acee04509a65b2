// The Chinese editions hold only the characters of their own script:
// ICU's Traditional-Simplified leaves every Simplified text unchanged, and
// Simplified-Traditional every Traditional one.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "catalog_reader.h"

namespace {

// Characters that are correct in their edition although ICU maps them:
// add one only with a note saying why it is right.
const std::set<char32_t> allowed_in_zh = {};
const std::set<char32_t> allowed_in_zt = {};

struct ScriptCase {
    const char *locale;
    const char *transliterator;
    const std::set<char32_t> *allowed;
};

class ScriptCheck : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptCheck, EveryTextIsUnchangedByTheOtherScriptsMapping) {
    const ScriptCase &c = GetParam();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> mapping(
        icu::Transliterator::createInstance(c.transliterator, UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    for (const auto &[key, text] : testing_host::read_edition(c.locale)) {
        const icu::UnicodeString original = icu::UnicodeString::fromUTF8(text);
        icu::UnicodeString mapped = original;
        mapping->transliterate(mapped);
        if (mapped == original) continue;
        // Report each character that changed, unless it is allowed.
        for (int32_t i = 0, j = 0; i < original.length() && j < mapped.length();
             i = original.moveIndex32(i, 1), j = mapped.moveIndex32(j, 1)) {
            const char32_t a = static_cast<char32_t>(original.char32At(i));
            const char32_t b = static_cast<char32_t>(mapped.char32At(j));
            if (a == b || c.allowed->count(a)) continue;
            std::string from, to;
            icu::UnicodeString(static_cast<UChar32>(a)).toUTF8String(from);
            icu::UnicodeString(static_cast<UChar32>(b)).toUTF8String(to);
            ADD_FAILURE() << c.locale << " key " << key << ": " << from << " would become " << to;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chinese, ScriptCheck,
                         ::testing::Values(ScriptCase{"zh", "Traditional-Simplified", &allowed_in_zh},
                                           ScriptCase{"zt", "Simplified-Traditional", &allowed_in_zt}),
                         [](const auto &param_info) { return std::string(param_info.param.locale); });

} // namespace
