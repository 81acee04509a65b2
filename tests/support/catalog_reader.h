// Built editions as the tests that compare whole editions see them.
#pragma once

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "built_modules.h"
#include "fake_host.h"
#include "qzcat/open_edition.h"

namespace testing_host {

// A built edition opened as qzcat opens one, bound to a fake host. The host
// is declared first, so that it outlives the handle. handle() is null when
// the module did not open (the test has failed then).
struct FakeHostEdition {
    explicit FakeHostEdition(const std::string &locale) {
        EXPECT_TRUE(edition.open(built_modules::directory(), locale, host.services())) << edition.error();
    }
    CatalogHandle *handle() const { return edition.handle(); }

    FakeHost host;
    qzcat::OpenEdition edition;
};

// Every text of the message set that the edition finds, by key.
inline std::map<int, std::string> read_edition(const std::string &locale) {
    std::map<int, std::string> texts;
    FakeHostEdition edition(locale);
    CatalogHandle *handle = edition.handle();
    if (handle == nullptr) return texts;
    for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) {
        const char *text = nullptr;
        if (handle->get_text(handle, &text, MESSAGE_SET_NUMBER, key) == STATUS_OK) texts[key] = text;
    }
    return texts;
}

} // namespace testing_host
