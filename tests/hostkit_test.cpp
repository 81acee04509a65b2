// The host kit's loader names the stage at which a file stopped being a
// usable module, and never hands a damaged file to the platform loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "built_modules.h"
#include "fake_host.h"
#include "qzlex731/hostkit/malloc_host.h"
#include "qzlex731/hostkit/module_library.h"

namespace {

namespace fs = std::filesystem;
using qzlex731::hostkit::LoadStage;

std::string fixture_library(const std::string &name) {
    return std::string(QZLEX_TEST_FIXTURE_LIBRARIES) + "/libfixture_" + name + ".so";
}

std::string english_module() { return built_modules::path_of("qzlex731en.so"); }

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
        {"folder", built_modules::directory(), "qzlex731en", LoadStage::file, "Is a directory"},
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
    EXPECT_STREQ(text, "CLI disconnect failed: %s");
    handle->destroy(handle);
}

} // namespace
