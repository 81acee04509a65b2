// The lookup on tables no real edition has (several sets, gaps, key 0, the
// largest key, an empty text), built from tests/fixtures/sparse_tables.pot
// through the same compiler and CMake function as every edition.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "loaded_module.h"

namespace {

struct Case {
    int32_t set;
    int32_t key;
    const char *text; // null: not found
};

TEST(FixtureTables, LookupFollowsTheTablesExactly) {
    qzlex731::hostkit::ModuleLibrary library;
    testing_host::load_module(library, "qzlexfixture");
    testing_host::FakeHost host;
    library.qzextent(host.services());
    CatalogHandle *handle = library.create(nullptr);
    ASSERT_NE(handle, nullptr);
    const Case cases[] = {
        {0, 0, "set zero, key zero"}, {0, 1, nullptr},
        {7, 3, "seven three"},        {7, 2, nullptr},          {7, 4, nullptr},
        {7, 32767, "largest key"},    {7, 32767 + 65536, nullptr}, {7, 3 + 65536, nullptr},
        // The highest set of the directory.
        {MAX_SET_NUMBER, 1, "first"},   {MAX_SET_NUMBER, 9, "ninth"},   {MAX_SET_NUMBER, 200, "two hundred"},
        {MAX_SET_NUMBER, 2, nullptr},   {MAX_SET_NUMBER, 201, nullptr}, {MAX_SET_NUMBER, 0, nullptr},
        {MAX_SET_NUMBER, 5, nullptr}, // present, but its text is empty: not found
        {8, 3, nullptr},              {6, 3, nullptr},
    };
    for (const Case &c : cases) {
        const char *text = "sentinel";
        const QzStatus status = handle->get_text(handle, &text, c.set, c.key);
        if (c.text != nullptr) {
            EXPECT_EQ(status, STATUS_OK) << c.set << "/" << c.key;
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_EQ(status, STATUS_NOT_FOUND) << c.set << "/" << c.key;
            EXPECT_EQ(text, nullptr);
        }
    }
    for (int32_t set : {0, 7, MAX_SET_NUMBER}) EXPECT_EQ(handle->has_set(handle, set), STATUS_OK) << set;
    for (int32_t set : {1, 6, 8, MAX_SET_NUMBER - 1, MAX_SET_NUMBER + 1, -1})
        EXPECT_EQ(handle->has_set(handle, set), STATUS_NOT_FOUND) << set;
    handle->destroy(handle);
}

} // namespace
