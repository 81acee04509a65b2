// The build record as a host obtains it: qzvercn1 of each real module,
// loaded by file name and never bound.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "build_identity.h"
#include "loaded_module.h"

namespace {

// Each test loads a built module, fetches its exported copy function and examines the
// VersionRecord which that function fills in. The record mixes plain values with pointers to
// texts, so the tests reach the text slots by byte offset and keep the ModuleLibrary object in
// scope while they follow them. record_of and the overrun test first fill their memory with the
// byte below, so that bytes the export leaves alone, or writes beyond its record, show up. The
// other tests check shapes, configured settings, build time and how the texts lie in memory.
constexpr unsigned char untouched = 0xC3;

// The symbol comes back without a type and is cast here, so QzVersionRecordFn must match the
// export's signature. Callers check the result for null before they call it.
QzVersionRecordFn version_export(qzlex731::hostkit::ModuleLibrary &library) {
    return reinterpret_cast<QzVersionRecordFn>(library.symbol(QZ_EXPORT_VERSION_RECORD));
}

VersionRecord record_of(qzlex731::hostkit::ModuleLibrary &library) {
    VersionRecord r;
    // A record filled with zeros would hide a reserved word the export forgot; filled this way,
    // such a word reads 0xC3C3C3C3C3C3C3C3 and fails the zero check.
    std::memset(&r, untouched, sizeof r);
    const QzVersionRecordFn copy = version_export(library);
    // ASSERT_NE returns without a value and so cannot stand in a function that returns a record;
    // hence EXPECT_NE followed by a plain test for null.
    EXPECT_NE(copy, nullptr);
    if (copy != nullptr) {
        EXPECT_EQ(copy(&r), STATUS_OK);
    }
    return r;
}

const char *text_at(const VersionRecord &r, std::size_t offset) {
    const char *p;
    // The offset must be that of a pointer slot: memcpy takes the eight bytes there as an address,
    // without reading the record through a pointer of another type.
    std::memcpy(&p, reinterpret_cast<const unsigned char *>(&r) + offset, sizeof p);
    return p;
}

// Offsets of the sixteen text slots.
std::vector<std::size_t> text_offsets() {
    std::vector<std::size_t> out;
    // The step is the size of one slot. Offsets 0x00 to 0x80 make 17 steps, and leaving out
    // build_time gives the sixteen.
    for (std::size_t o = 0; o < offsetof(VersionRecord, reserved_tail); o += 8)
        if (o != offsetof(VersionRecord, build_time)) out.push_back(o);
    return out;
}

TEST(VersionRecord, CopiesTheSame208BytesToAnOddAddressAndNothingBeyond) {
    qzlex731::hostkit::ModuleLibrary library;
    testing_host::load_module(library, "qzlex731en");
    const QzVersionRecordFn copy = version_export(library);
    ASSERT_NE(copy, nullptr);

    unsigned char aligned[VERSION_RECORD_SIZE];
    ASSERT_EQ(copy(aligned), STATUS_OK);
    for (std::size_t shift : {1u, 3u, 7u}) {
        // The buffer has 16 + 208 + 64 = 288 bytes. With shift 7 the record covers bytes 23 to
        // 230, which leaves 23 guard bytes before it and 57 after it.
        std::vector<unsigned char> buffer(16 + VERSION_RECORD_SIZE + 64, untouched);
        ASSERT_EQ(copy(buffer.data() + 16 + shift), STATUS_OK) << "shift " << shift;
        EXPECT_EQ(std::memcmp(buffer.data() + 16 + shift, aligned, VERSION_RECORD_SIZE), 0)
            << "shift " << shift;
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            if (i >= 16 + shift && i < 16 + shift + VERSION_RECORD_SIZE) continue;
            ASSERT_EQ(buffer[i], untouched) << "byte " << i << " written, shift " << shift;
        }
    }
}

TEST(VersionRecord, EverySlotHasItsShape) {
    qzlex731::hostkit::ModuleLibrary library;
    testing_host::load_module(library, "qzlex731ko");
    const VersionRecord r = record_of(library);
    const std::string hotfix = VERSION_HOTFIX_PREFIX + std::string(39, ' ');
    const std::string image = VERSION_IMAGE_PREFIX + std::string(40, ' ');
    // regex_match must cover the whole text, so an empty shape accepts only an empty text. In slot
    // 0x78 the lookahead fixes five characters and the rest allows exactly one digit: "ab1cd"
    // passes, "a1b2c" does not.
    const struct {
        std::size_t offset;
        const char *shape;
    } slots[] = {
        {0x00, "[0-9]\\.[0-9]{2}\\.[0-9]{2}M[0-9]P[0-9]{8}"},
        {0x08, "[a-z]{3}/[a-z0-9-]+:[a-z]{3}/[a-z0-9-]+"},
        {0x10, ""},
        {0x20, "[a-z]+"},
        {0x28, "[A-Za-z0-9]{8}"},
        {0x30, "[a-z]+"},
        {0x38, "[-A-Za-z0-9/]{20}"},
        {0x40, ""},
        {0x48, "version"},
        {0x50, "::"},
        {0x58, ""},
        {0x60, hotfix.c_str()},
        {0x68, "[A-Za-z0-9. ]{34}"},
        {0x70, image.c_str()},
        {0x78, "(?=[a-z0-9]{5}$)[a-z]*[0-9][a-z]*"},
        {0x80, "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
               "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [-+A-Za-z0-9]+ [0-9]{4}"},
    };
    for (const auto &slot : slots) {
        const char *text = text_at(r, slot.offset);
        ASSERT_NE(text, nullptr) << "slot " << slot.offset;
        EXPECT_TRUE(std::regex_match(text, std::regex(slot.shape)))
            << "slot 0x" << std::hex << slot.offset << ": '" << text << "'";
    }
    EXPECT_EQ(std::strlen(r.hotfix_stamp), VERSION_STAMP_LENGTH);
    EXPECT_EQ(std::strlen(r.image_description_stamp), VERSION_STAMP_LENGTH);
    for (uint64_t zero : r.reserved_tail) EXPECT_EQ(zero, 0u);
}

TEST(VersionRecord, HoldsTheConfiguredSettings) {
    qzlex731::hostkit::ModuleLibrary library;
    testing_host::load_module(library, "qzlex731en");
    const VersionRecord r = record_of(library);
    auto s = build_identity::settings();
    EXPECT_EQ(r.release_id, s["release_id"]);
    EXPECT_EQ(r.source_branch, s["source_branch"]);
    EXPECT_EQ(r.label_1, s["label_1"]);
    EXPECT_EQ(r.token_1, s["token_1"]);
    EXPECT_EQ(r.label_2, s["label_2"]);
    EXPECT_EQ(r.token_2, s["token_2"]);
    EXPECT_EQ(r.token_3, s["token_3"]);
    EXPECT_EQ(r.platform_code, s["platform_code"]);
}

// Reads the text back in this machine's time zone, which is the build
// machine's: the tests run where the modules were built.
TEST(VersionRecord, BuildTimeTextIsTheSameSecondAsBuildTime) {
    qzlex731::hostkit::ModuleLibrary library;
    testing_host::load_module(library, "qzlex731en");
    const VersionRecord r = record_of(library);
    std::tm tm{};
    char zone[16] = {};
    const char *end = strptime(r.build_time_text, "%a %b %e %H:%M:%S", &tm);
    ASSERT_NE(end, nullptr) << r.build_time_text;
    int year = 0;
    ASSERT_EQ(std::sscanf(end, " %15s %d", zone, &year), 2) << r.build_time_text;
    tm.tm_year = year - 1900;
    // mktime resolves the hour a clock change repeats by the zone name.
    bool matched = false;
    for (int dst : {0, 1}) {
        // mktime rewrites the structure it is given, so each guess starts from a fresh copy. When
        // clocks go back, 02:30 happens twice: the two guesses give times 3600 seconds apart with
        // different zone names, and a match needs both the second and the name.
        std::tm probe = tm;
        probe.tm_isdst = dst;
        const std::time_t t = std::mktime(&probe);
        char name[16];
        std::strftime(name, sizeof name, "%Z", &probe);
        if (t == r.build_time && std::string(name) == zone) matched = true;
    }
    EXPECT_TRUE(matched) << "'" << r.build_time_text << "' is not " << r.build_time;
}

TEST(VersionRecord, EditionsLoadedTogetherHoldEqualContentAtTheirOwnAddresses) {
    qzlex731::hostkit::ModuleLibrary english;
    testing_host::load_module(english, "qzlex731en");
    const VersionRecord en = record_of(english);
    for (const std::string &locale : built_modules::locales()) {
        // English compared with itself would have equal addresses and fail the check that they
        // differ.
        if (locale == "en") continue;
        qzlex731::hostkit::ModuleLibrary other;
        testing_host::load_module(other, qzlex731::hostkit::module_name(locale));
        const VersionRecord r = record_of(other);
        EXPECT_EQ(r.build_time, en.build_time) << locale;
        for (std::size_t o : text_offsets()) {
            EXPECT_STREQ(text_at(r, o), text_at(en, o)) << locale << " slot " << o;
            EXPECT_NE(text_at(r, o), text_at(en, o)) << locale << " slot " << o;
        }
        EXPECT_EQ(std::memcmp(r.reserved_tail, en.reserved_tail, sizeof r.reserved_tail), 0);
    }
}

// Nothing else shares the bytes of a stamp field, so filling its value area
// in a module file changes that field only.
TEST(VersionRecord, StampFieldsShareTheirBytesWithNoOtherText) {
    qzlex731::hostkit::ModuleLibrary library;
    testing_host::load_module(library, "qzlex731en");
    const VersionRecord r = record_of(library);
    for (const char *stamp : {r.hotfix_stamp, r.image_description_stamp}) {
        for (std::size_t o : text_offsets()) {
            const char *text = text_at(r, o);
            if (text == stamp) continue;
            // Both terminators count as occupied. For a stamp at address 100, a four-character
            // text at 95 has its NUL at 99 and is apart; at 96 its NUL would fall on the stamp's
            // first byte.
            const bool apart = text + std::strlen(text) < stamp || text > stamp + VERSION_STAMP_LENGTH;
            EXPECT_TRUE(apart) << "slot " << o << " lies inside the stamp at " << (stamp - r.hotfix_stamp);
        }
    }
}

} // namespace
