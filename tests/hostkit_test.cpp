// The host kit's loader names the stage at which a file stopped being a
// usable module, and never hands a damaged file to the platform loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "built_modules.h"
#include "fake_host.h"
#include "master_text.h"
#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"

namespace {

namespace fs = std::filesystem;
using qzlex731::hostkit::LoadStage;

std::string fixture_library(const std::string &name) {
    return std::string(QZLEX_TEST_FIXTURE_LIBRARIES) + "/libfixture_" + name + ".so";
}

std::string english_module() { return built_modules::path_of("qzlex731en.so"); }

// A library that looks like the English edition but breaks the handle contract.
std::string broken_module(const std::string &kind) {
    return std::string(QZLEX_TEST_FIXTURE_LIBRARIES) + "/broken_" + kind + "/qzlex731en.so";
}

// The test's own folder for the files it makes.
fs::path scratch() {
    const fs::path dir = fs::temp_directory_path() / ("qzlex-hostkit-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A copy of the English module cut to its first `size` bytes.
std::string cut_module(std::size_t size) {
    const fs::path dir = scratch();
    const fs::path path = dir / ("cut" + std::to_string(size) + ".so");
    std::ifstream in(english_module(), std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    std::ofstream(path, std::ios::binary).write(bytes.data(), in.gcount());
    return path.string();
}

// A named pipe where a module belongs: opening it to read would block.
std::string pipe_file() {
    const fs::path path = scratch() / "pipe.so";
    fs::remove(path);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path.string();
}

TEST(HostkitLoader, NamesTheStageThatFailed) {
    struct Case {
        const char *what;
        std::string path, creation_export;
        LoadStage stage;
        std::string message;
    };
    const Case cases[] = {
        {"missing file", built_modules::path_of("qzlex731xx.so"), "qzlex731xx", LoadStage::file,
         "cannot open " + built_modules::path_of("qzlex731xx.so") + ": No such file or directory"},
        {"text file", std::string(QZLEX_TEST_SOURCE_DIR) + "/fixtures/sparse_tables.pot", "qzlex731en",
         LoadStage::file, "not a module: neither an ELF shared library nor a Windows DLL"},
        {"folder", built_modules::directory(), "qzlex731en", LoadStage::file, "is a directory, not a file"},
        {"module cut short", cut_module(20480), "qzlex731en", LoadStage::file, "cut short: loadable segment"},
        {"named pipe", pipe_file(), "qzlex731en", LoadStage::file, "pipe.so: not a regular file"},
        {"loader refuses", fixture_library("needs_missing_library"), "qzlex731en", LoadStage::loader,
         "libfixture_missing_library.so"},
        {"no bind export", fixture_library("creation_export_only"), "qzlex731en", LoadStage::bind_export,
         "no entry point qzextent in " + fixture_library("creation_export_only")},
        {"no creation export", fixture_library("bind_exports_only"), "qzlex731en", LoadStage::creation_export,
         "no entry point qzlex731en in " + fixture_library("bind_exports_only")},
        {"another module's name", english_module(), "qzlex731de", LoadStage::creation_export,
         "no entry point qzlex731de"},
    };
    for (const Case &c : cases) {
        qzlex731::hostkit::ModuleLibrary library;
        EXPECT_FALSE(library.load(c.path, c.creation_export)) << c.what;
        EXPECT_EQ(library.stage(), c.stage) << c.what << ": " << qzlex731::hostkit::stage_name(library.stage());
        EXPECT_NE(library.error().find(c.message), std::string::npos) << c.what << ": " << library.error();
        EXPECT_FALSE(library.loaded()) << c.what;
        EXPECT_EQ(library.create, nullptr) << c.what;
    }
    fs::remove_all(scratch());
}

TEST(HostkitLoader, CreationWithoutAPoolFailsAtTheCreationStage) {
    for (const bool fail_alloc : {false, true}) {
        testing_host::FakeHost host;
        if (fail_alloc) host.fail_pool_alloc_at(1);
        else host.fail_create_pool_at(1);
        qzlex731::hostkit::ModuleLibrary library;
        ASSERT_TRUE(library.load(english_module(), "qzlex731en")) << library.error();
        EXPECT_EQ(library.open_catalog(host.services()), nullptr);
        EXPECT_EQ(library.stage(), LoadStage::creation);
        EXPECT_NE(library.error().find("created no catalog handle"), std::string::npos) << library.error();
        EXPECT_EQ(host.live_pools(), 0u) << "a pool left behind";
    }
}

TEST(HostkitLoader, AWholeModuleServesTextsThroughTheMallocHost) {
    qzlex731::hostkit::ModuleLibrary library;
    ASSERT_TRUE(library.load(english_module(), "qzlex731en")) << library.error();
    EXPECT_EQ(library.stage(), LoadStage::loaded);
    CatalogHandle *handle = library.open_catalog(qzlex731::hostkit::malloc_host());
    ASSERT_NE(handle, nullptr) << library.error();
    const char *text = nullptr;
    EXPECT_EQ(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, 4), STATUS_OK);
    EXPECT_STREQ(text, testing_host::master_text(4).c_str());
    handle->destroy(handle);
}

// Every null handle comes with a stage and an error that name the cause,
// whatever step was left out or went wrong.
TEST(HostkitLoader, EveryNullHandleNamesItsCause) {
    struct Case {
        const char *what;
        std::function<bool(qzlex731::hostkit::ModuleLibrary &)> load; // false: the load is meant to fail
        bool host;
        LoadStage stage;
        std::string message;
    };
    const Case cases[] = {
        {"nothing loaded", [](auto &) { return true; }, true, LoadStage::creation, "no module is loaded"},
        {"unloaded", [](auto &l) { return l.load(english_module(), "qzlex731en") && (l.unload(), true); }, true,
         LoadStage::creation, "no module is loaded"},
        {"loaded for its record only", [](auto &l) { return l.load(english_module(), ""); }, true,
         LoadStage::creation, english_module() + " was loaded without its creation export"},
        {"no host", [](auto &l) { return l.load(english_module(), "qzlex731en"); }, false, LoadStage::creation,
         "no host services to bind the module to"},
        {"after a failed load", [](auto &l) { return !l.load(fixture_library("creation_export_only"), "qzlex731en"); },
         true, LoadStage::bind_export, "no entry point qzextent in"},
        {"a null slot", [](auto &l) { return l.load(broken_module("null_slot"), "qzlex731en"); }, true,
         LoadStage::handle, "broken: the catalog handle it created has a null get_text slot"},
        {"no magic", [](auto &l) { return l.load(broken_module("magic"), "qzlex731en"); }, true, LoadStage::handle,
         "broken: the catalog handle it created has no catalog magic"},
    };
    for (const Case &c : cases) {
        testing_host::FakeHost host;
        qzlex731::hostkit::ModuleLibrary library;
        ASSERT_TRUE(c.load(library)) << c.what << ": " << library.error();
        EXPECT_EQ(library.open_catalog(c.host ? host.services() : nullptr), nullptr) << c.what;
        EXPECT_EQ(library.stage(), c.stage) << c.what << ": " << qzlex731::hostkit::stage_name(library.stage());
        EXPECT_NE(library.error().find(c.message), std::string::npos) << c.what << ": " << library.error();
        EXPECT_EQ(library.error().find("memory pool"), std::string::npos) << c.what << ": " << library.error();
        // A handle with its magic is released through its own destroy.
        if (c.stage != LoadStage::handle || c.message.find("magic") == std::string::npos) {
            EXPECT_EQ(host.live_pools(), 0u) << c.what << ": a pool left behind";
        }
    }
}

// A name without a folder is the file in the current folder, for the check
// and the loader alike; the loader would otherwise look it up on its own
// search path and load another file than the one checked.
TEST(HostkitLoader, ABareNameIsTheFileInTheCurrentFolder) {
    EXPECT_EQ(qzlex731::hostkit::loader_path("qzlex731en.so"), "./qzlex731en.so");
    EXPECT_EQ(qzlex731::hostkit::loader_path("modules/qzlex731en.so"), "modules/qzlex731en.so");
    EXPECT_EQ(qzlex731::hostkit::loader_path("/opt/qzlex731en.so"), "/opt/qzlex731en.so");

    const fs::path dir = scratch();
    // The system's own libm is what the loader's search finds for the name.
    fs::copy_file(english_module(), dir / "libm.so.6", fs::copy_options::overwrite_existing);
    // Back to the folder the test started in, however it ends.
    struct Inside {
        fs::path before = fs::current_path();
        explicit Inside(const fs::path &dir) { fs::current_path(dir); }
        ~Inside() {
            fs::current_path(before);
            fs::remove_all(scratch());
        }
    } inside(dir);
    qzlex731::hostkit::ModuleLibrary library;
    const bool loaded = library.load("libm.so.6", "qzlex731en");
    EXPECT_TRUE(loaded) << library.error();
    EXPECT_EQ(library.path(), "./libm.so.6");
    if (loaded) {
        CatalogHandle *handle = library.open_catalog(qzlex731::hostkit::malloc_host());
        ASSERT_NE(handle, nullptr) << library.error();
        const char *text = nullptr;
        EXPECT_EQ(handle->get_text(handle, &text, MESSAGE_SET_NUMBER, 4), STATUS_OK);
        EXPECT_STREQ(text, testing_host::master_text(4).c_str());
        handle->destroy(handle);
    }
    library.unload();
    // And a name that is not in the current folder is not found elsewhere.
    EXPECT_FALSE(library.load("libc.so.6", ""));
    EXPECT_EQ(library.stage(), LoadStage::file);
    EXPECT_NE(library.error().find("cannot open ./libc.so.6"), std::string::npos) << library.error();
}

} // namespace
