// qzcat as a user runs it: texts printed raw, and clear errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#include <sys/stat.h>

#include "built_modules.h"
#include "catalog_reader.h"
#include "binfmt/elf_file.h"
#include "binfmt/module_file.h"
#include "pe_image.h"
#include "reviewed_catalog.h"
#include "run_command.h"

namespace {

using testing_host::CommandResult;
using testing_host::shell_quoted;

// Runs the tool through a shell and returns its status and both streams. Neither env nor args is
// quoted here, so a case can pass shell text: an assignment, a "cd X &&" prefix, a $(printf ...)
// substitution or a redirection. A caller whose argument holds a path or special characters has to
// quote it first.
CommandResult qzcat(const std::string &args, const std::string &env = "") {
    return testing_host::run_command(env + " " + testing_host::shell_quoted(QZLEX_TEST_QZCAT) + " " + args);
}

// The texts as the English module itself hands them out, so that a new
// wording in the master changes nothing here.
const std::map<int, std::string> &english() {
    // A function-local static, so the module is read on first use and the returned reference stays
    // valid for the later tests in the run.
    static const std::map<int, std::string> texts = testing_host::read_edition("en");
    return texts;
}

// Expected output is the module's text plus one newline, which qzcat adds itself.
TEST(Qzcat, PrintsOneTextRaw) {
    const CommandResult r = qzcat("en 3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, english().at(3) + "\n");
    // %n and %@ll would mean something to printf; they come out verbatim.
    ASSERT_NE(english().at(167).find("%n"), std::string::npos);
    // ASSERT rather than EXPECT: if a new wording dropped these sequences from key 167, the
    // comparison below would still pass while proving nothing about verbatim output.
    ASSERT_NE(english().at(167).find("%@ll"), std::string::npos);
    EXPECT_EQ(qzcat("en 167").out, english().at(167) + "\n");
}

TEST(Qzcat, DumpsAWholeEdition) {
    const CommandResult r = qzcat("dump en");
    EXPECT_EQ(r.status, 0) << r.err;
    // One newline per key, keys 1 to 167. A text printed with a raw line break inside would push
    // the count above 167.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 167);
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" check: the dump opens with key 1, a tab and its text.
    EXPECT_EQ(r.out.rfind("1\t%s table does not exist: %31b.%.31s\n", 0), 0u);
}

// Which stream a case's message goes to; the other one stays empty.
enum class Stream { out, err };

// One command line and its expected outcome. Both args and env reach the shell as written, and
// message is a substring of the chosen stream rather than the whole of it.
struct Invocation {
    std::string args, env;
    int status;
    Stream stream;
    std::string message;
};

// Checks one row in both directions: the message must appear on the expected stream and the other
// stream must hold nothing at all, so a stray warning fails the row too. The checks are EXPECTs,
// so a bad row does not stop the rows after it.
void expect_invocation(const Invocation &c) {
    const CommandResult r = qzcat(c.args, c.env);
    const std::string &where = c.stream == Stream::out ? r.out : r.err;
    const std::string &other = c.stream == Stream::out ? r.err : r.out;
    EXPECT_EQ(r.status, c.status) << "qzcat " << c.args << "\n" << r.err;
    EXPECT_NE(where.find(c.message), std::string::npos) << "qzcat " << c.args << ": " << where;
    EXPECT_TRUE(other.empty()) << "qzcat " << c.args << ": " << other;
}

// The table fixes the split between the two failing statuses: 2 for a command line that is itself
// wrong, 1 for a well-formed request that cannot be met. "en 168" is a valid number with no text
// and gives 1, while "number 168" breaks that command's own range and gives 2.
TEST(Qzcat, InvocationsAnswerWithTheRightStatusStreamAndMessage) {
    const std::string usage = "usage: qzcat LOCALE KEY";
    const std::string not_a_key = "is not a key number (a decimal 32-bit integer)";
    // Large keys probe integer handling: 4294967297 is 2^32 + 1 and would wrap to key 1,
    // 4294967299 would wrap to key 3, and 2147483648 is one past the 32-bit maximum. 2147483647
    // still fits, so it is looked up and merely not found. In the control-byte rows "\\033"
    // reaches the shell's printf as an escape to expand, and the expected "\\x1B" is four visible
    // characters, not the byte.
    const Invocation cases[] = {
        {"--help", "", 0, Stream::out, usage},
        {"-h", "", 0, Stream::out, usage},
        {"dump --help", "", 0, Stream::out, usage},
        {"en 3 --help", "", 0, Stream::out, usage},
        {"--version", "", 0, Stream::out, "qzcat (qzlex731) "},
        {"", "", 2, Stream::err, "qzcat: no command\n" + usage},
        {"--bogus", "", 2, Stream::err, "qzcat: unknown option '--bogus'"},
        {"en -x", "", 2, Stream::err, "qzcat: unknown option '-x'"},
        {"en -", "", 2, Stream::err, "qzcat: '-' " + not_a_key},
        {"en --", "", 2, Stream::err, "qzcat: 'en' is not a command"},
        {"show -", "", 2, Stream::err, "qzcat: '-' " + not_a_key},
        {"en 4294967297", "", 2, Stream::err, "'4294967297' " + not_a_key},
        {"en 4294967299", "", 2, Stream::err, "'4294967299' " + not_a_key},
        {"en 2147483648", "", 2, Stream::err, "'2147483648' " + not_a_key},
        {"en 99999999999999999999999", "", 2, Stream::err, not_a_key},
        {"en 1-2", "", 2, Stream::err, "'1-2' " + not_a_key},
        {"en 3--", "", 2, Stream::err, "'3--' " + not_a_key},
        {"en +3", "", 2, Stream::err, "'+3' " + not_a_key},
        {"en 0x3", "", 2, Stream::err, "'0x3' " + not_a_key},
        {"en \" 3\"", "", 2, Stream::err, "' 3' " + not_a_key},
        {"en ''", "", 2, Stream::err, "'' " + not_a_key},
        {"en abc", "", 2, Stream::err, "'abc' " + not_a_key},
        {"xx 1", "", 2, Stream::err, "unknown locale 'xx'"},
        // An argument's control bytes never reach the terminal raw.
        {"\"$(printf 'x\\033[2J')\" 1", "", 2, Stream::err, "unknown locale 'x\\x1B[2J'"},
        {"en \"$(printf '3\\r')\"", "", 2, Stream::err, "'3\\x0D' " + not_a_key},
        {"\"$(printf -- '--\\033')\"", "", 2, Stream::err, "unknown option '--\\x1B'"},
        {"dump", "", 2, Stream::err, "dump needs a LOCALE"},
        {"dump en fr", "", 2, Stream::err, "too many arguments for dump"},
        {"stats en", "", 2, Stream::err, "too many arguments for stats"},
        {"version", "", 2, Stream::err, "version needs a LOCALE or a module FILE"},
        {"number", "", 2, Stream::err, "number needs a KEY"},
        {"number x", "", 2, Stream::err, "qzcat: a key is a number from 1 to 167, found 'x'"},
        {"en 1 2", "", 2, Stream::err, "too many arguments"},
        {"en 168", "", 1, Stream::err, "qzcat: key 168 not found in"},
        {"en -- -1", "", 1, Stream::err, "qzcat: key -1 not found in"},
        {"en 2147483647", "", 1, Stream::err, "qzcat: key 2147483647 not found in"},
        {"show 168", "", 1, Stream::err, "qzcat: key 168 not found in the editions:"},
        {"number 168", "", 2, Stream::err, "qzcat: a key is a number from 1 to 167, found '168'"},
        {"en 1", "QZLEX_MODULE_DIR=/nonexistent", 1, Stream::err,
         "no module file /nonexistent/qzlex731en.so (looked in /nonexistent"},
        // So do the folders named in the environment.
        {"en 1", "QZLEX_MODULE_DIR=\"$(printf '/x\\033[2J')\"", 1, Stream::err,
         "no module file /x\\x1B[2J/qzlex731en.so (looked in /x\\x1B[2J;"},
        {"en 1", "QZLEX_CATALOG_DIR=\"$(printf '/y\\033[2J')\"", 1, Stream::err,
         "qzcat: no usable edition table in /y\\x1B[2J (install"},
        {"version /nonexistent/qzlex731en.so", "", 1, Stream::err,
         "cannot open /nonexistent/qzlex731en.so: No such file or directory"},
        {"version /", "", 1, Stream::err, "cannot read /: is a directory, not a file"},
        {"version " + testing_host::shell_quoted(std::string(QZLEX_TEST_SOURCE_DIR) + "/fixtures/sparse_tables.pot"), "", 1, Stream::err,
         "not a module: neither an ELF shared library nor a Windows DLL"},
        {"render en 3 'a%sb'", "", 0, Stream::out, "CLI error trying to establish connection: a%sb\n"},
        {"render ja 26 RR 2 x", "", 0, Stream::out, " RR/2 "},
        {"render --pieces en 26", "", 0, Stream::out, "\targuments 1 and 2, plain, at sign, star, conversion s\n"},
        {"render en 3 \"$(printf 'a\033[2J\r')\"", "", 0, Stream::out, "connection: a\\x1B[2J\\x0D\n"},
        {"render en", "", 2, Stream::err, "qzcat: render needs a LOCALE and a KEY"},
        {"render en 1 a b", "", 2, Stream::err, "qzcat: en key 1 takes 3 arguments, 2 given"},
        {"render ko 111 a", "", 2, Stream::err, "qzcat: ko key 111 takes 8 arguments, 1 given"},
        {"render en 146 x", "", 2, Stream::err, "qzcat: en key 146 takes no argument, 1 given"},
        {"render en 3", "", 2, Stream::err, "qzcat: en key 3 takes 1 argument, 0 given"},
        {"render --pieces en 3 x", "", 2, Stream::err, "qzcat: render --pieces takes no ARG"},
        {"dump --pieces en", "", 2, Stream::err, "qzcat: --pieces goes with render only"},
        {"en 3 --pieces", "", 2, Stream::err, "qzcat: --pieces goes with render only"},
        {"render xx 1", "", 2, Stream::err, "qzcat: unknown locale 'xx'"},
        {"render en 168", "", 1, Stream::err, "qzcat: key 168 not found in"},
        {"render en 3 x", "QZLEX_MODULE_DIR=/nonexistent", 1, Stream::err,
         "qzcat: cannot render: the en edition did not load (stage: file): no module file /nonexistent/qzlex731en.so"},
        {"review", "", 2, Stream::err, "qzcat: review needs a FILE.po or a LOCALE, or --all"},
        {"review --all fr", "", 2, Stream::err, "qzcat: review --all takes no FILE or LOCALE"},
        {"review fr de", "", 2, Stream::err, "qzcat: too many arguments for review"},
        {"review fr -o", "", 2, Stream::err, "qzcat: -o needs a FILE"},
        {"review fr -o a -o b", "", 2, Stream::err, "qzcat: -o given twice"},
        {"dump en -o x", "", 2, Stream::err, "qzcat: --all and -o go with review only"},
        {"en 3 --all", "", 2, Stream::err, "qzcat: --all and -o go with review only"},
        {"review /nonexistent/fr.po", "", 1, Stream::err, "cannot read: No such file or directory"},
        {"review fr -o /", "", 1, Stream::err, "qzcat: / is a directory; name the file to write"},
        {"review fr -o /dev/null", "", 1, Stream::err, "qzcat: /dev/null is not a regular file"},
        {"review fr >/dev/full", "", 1, Stream::err, "qzcat: write error: No space left on device"},
        {"review en", "", 0, Stream::out, "<tr class=\"row design\" id=\"k154\" data-key=\"154\">"},
        {"dump en >/dev/full", "", 1, Stream::err, "qzcat: write error: No space left on device"},
        {"--help >/dev/full", "", 1, Stream::err, "qzcat: write error: No space left on device"},
    };
    // Each row starts its own process, so no row depends on what an earlier one did.
    for (const Invocation &c : cases) expect_invocation(c);
}

TEST(Qzcat, NumberAndCheckServeTranslators) {
    // Numbering puts "#n" after the percent sign, and a comma before a width or precision: %s
    // becomes %#1s, %31b becomes %#2,31b and %.31s becomes %#3,.31s.
    EXPECT_EQ(qzcat("number 1").out, "%#1s table does not exist: %#2,31b.%#3,.31s\n");
    // One argument: an edition keeps the plain form, and qzcat says so.
    const CommandResult one = qzcat("number 3 1");
    EXPECT_EQ(one.status, 0) << one.err;
    // Several keys are answered in the order given, one line each: key 3 first, then key 1.
    EXPECT_EQ(one.out, english().at(3) + "\n%#1s table does not exist: %#2,31b.%#3,.31s\n");
    // The note goes to standard error and leaves the status at 0, so the lines on standard output
    // stay one per key. counts_from_dump depends on that when it pairs those lines with a dump.
    EXPECT_NE(one.err.find("note: key 3 has one argument directive; an edition keeps it in the plain form"),
              std::string::npos) << one.err;
    // The edition is taken from the file name without its extension, which is why a fixture called
    // argument_order.po is refused as an edition that does not exist.
    const CommandResult bad = qzcat("check " + testing_host::shell_quoted(std::string(QZLEX_TEST_SOURCE_DIR) + "/fixtures/edition/argument_order.po"));
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("no edition \"argument_order\""), std::string::npos) << bad.err;
    // The catalog's own German file has to pass the same check, so the refusal above cannot come
    // from a check that rejects whatever it is given.
    const CommandResult good = qzcat("check " + testing_host::shell_quoted(std::string(QZLEX_TEST_CATALOG_DIR) + "/de.po"));
    EXPECT_EQ(good.status, 0) << good.err;
}

} // namespace

namespace {

// An edition's counts of translated texts, English words with numbered
// forms (what `number` prints for a key) and English texts unchanged, as its
// dump shows them.
std::string counts_from_dump(const std::string &locale) {
    // The lambda, called on the spot, builds " 1 2 3 ... 167", so a single run of number prints
    // the numbered forms of all keys in ascending order.
    std::istringstream dump(qzcat("dump " + locale).out), forms(qzcat("number" + [] {
        std::string keys;
        for (int key = FIRST_MESSAGE_KEY; key <= LAST_MESSAGE_KEY; ++key) keys += " " + std::to_string(key);
        return keys;
    }()).out);
    int translated = 0, numbered = 0, unchanged = 0;
    std::string line, form;
    // Both outputs are read in step, so line n of the dump must belong to the same key as line n
    // of the forms. That holds only while the dump prints each key once, in ascending order; a
    // skipped key would shift the later pairs.
    while (std::getline(dump, line) && std::getline(forms, form)) {
        // A dump line is the key, a tab and the text. For "26\tUnable to ..." the part before the
        // tab gives 26. Splitting at the first tab keeps later tabs in the text.
        const int key = std::stoi(line.substr(0, line.find('\t')));
        const std::string text = line.substr(line.find('\t') + 1);
        // The unchanged test has to come first. For a key with one argument, such as key 3, number
        // prints the plain English text, so an untranslated text equals both candidates and must
        // count as unchanged.
        if (text == english().at(key)) ++unchanged;
        else if (text == form) ++numbered;
        else ++translated;
    }
    // The " +" parts mean "one or more spaces" once the caller puts this into a regex. Counts of
    // 5, 13 and 149 give "5 +13 +149", which matches the stats row whatever its column padding.
    return std::to_string(translated) + " +" + std::to_string(numbered) + " +" + std::to_string(unchanged);
}

// Tells whether a catalog has fuzzy entries by removing them and comparing: any difference means
// there was at least one. Files are read as binary so that the comparison is byte for byte.
bool has_fuzzy_entries(const std::string &locale) {
    std::ifstream in(std::string(QZLEX_TEST_CATALOG_DIR) + "/" + locale + ".po", std::ios::binary);
    const std::string po{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return testing_host::without_fuzzy_entries(po) != po;
}

// Checks stats twice over, against fixed rows that also pin the column layout, and against counts
// taken from each edition's own dump, which follow the translations as they change.
TEST(Qzcat, StatsAndShowCoverEveryBuiltEdition) {
    const CommandResult stats = qzcat("stats");
    EXPECT_EQ(stats.status, 0) << stats.err;
    // The counts of the released catalogs; while a translation is fuzzy, its
    // key counts as English, as the build stores it.
    if (!has_fuzzy_entries("de")) {
        // The three counts partition the keys: 5 translated, 13 numbered and 149 unchanged add up
        // to 167.
        EXPECT_NE(stats.out.find("de      German               qzlex731de            5              13               149"),
                  std::string::npos) << stats.out;
    }
    for (const char *locale : {"de", "fr", "ja"}) {
        // The closing newline anchors the last count at the end of its row, so an expected 14
        // cannot match a printed 149.
        EXPECT_TRUE(std::regex_search(stats.out, std::regex(std::string("qzlex731") + locale + " +" +
                                                            counts_from_dump(locale) + "\n")))
            << locale << ": " << counts_from_dump(locale) << "\n" << stats.out;
    }
    // English compared with itself is unchanged for all 167 keys, so the other two columns must be
    // 0.
    EXPECT_NE(stats.out.find("en      English              qzlex731en            0               0               167"),
              std::string::npos) << stats.out;
    const CommandResult show = qzcat("show 26");
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("en  Unable to set isolation level to %@*s.%n %s.\n"), std::string::npos);
    // The star takes an argument of its own, so %@*s uses two: the French form numbers them #1 and
    // #2, and the plain %s after it becomes #3. The line above shows the same key with English's
    // unnumbered directives.
    EXPECT_NE(show.out.find("fr  Unable to set isolation level to %@#1*#2s.%n %#3s.\n"), std::string::npos);
    // One line per edition of the editions table.
    EXPECT_EQ(static_cast<std::size_t>(std::count(show.out.begin(), show.out.end(), '\n')),
              built_modules::locales().size());
}

} // namespace

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Returns a fresh copy of the file's bytes on each call, so a test can damage its copy without
// touching the built module or another case's bytes.
Bytes english_module() {
    std::ifstream in(built_modules::path_of("qzlex731en.so"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the version resource out of the built English module, for wrapping in a PE image. The
// bytes are copied into a vector of their own before the local module goes out of scope. A failed
// read is recorded with EXPECT, because ASSERT cannot be used in a function that returns a value,
// and yields an empty block.
Bytes english_version_block() {
    const Bytes module = english_module();
    std::string error;
    const auto block = binfmt::version_resource(module, error);
    EXPECT_TRUE(block) << error;
    return block ? Bytes(block->begin(), block->end()) : Bytes{};
}

// A folder of the test's own, holding one file at a time.
class DamagedModule : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process share the path, so SetUp creates it and TearDown removes it with
    // whatever a test left there.
    fs::path dir = fs::temp_directory_path() / ("qzlex-qzcat-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    // Writes the bytes under the test's folder and returns the full path. The stream is a
    // temporary, destroyed at the end of its statement, so the file is flushed and closed before
    // the path can be handed to qzcat. An existing file of that name is replaced.
    std::string write(const std::string &name, const Bytes &bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }
};

// The first size bytes of the English module. The min matters because resize would otherwise
// lengthen a shorter module with zero bytes instead of leaving it whole.
Bytes cut(std::size_t size) {
    Bytes b = english_module();
    b.resize(std::min(size, b.size()));
    return b;
}

// Overwrites bytes in place from offset at, leaving the length unchanged; at plus the number of
// values must stay within the module. For example, patched(0x12, {183, 0}) stores 183 in the
// two-byte little-endian e_machine field of the ELF header.
Bytes patched(std::size_t at, std::initializer_list<unsigned char> values) {
    Bytes b = english_module();
    std::copy(values.begin(), values.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

// The module with one field of its first program header of `type` (p_vaddr
// 0x10, p_memsz 0x28) set to `value`.
Bytes segment_patched(uint32_t type, std::size_t field, uint64_t value) {
    Bytes b = english_module();
    // Assembles a little-endian 64-bit value byte by byte, which needs no particular alignment of
    // the offset.
    auto u64 = [&](std::size_t at) {
        uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i) v |= uint64_t{b[at + i]} << (8 * i);
        return v;
    };
    // In a 64-bit ELF header the program header table's offset is the eight bytes at 0x20 and its
    // entry count the two bytes at 0x38.
    const std::size_t phoff = u64(0x20), phnum = b[0x38] | (b[0x39] << 8);
    for (std::size_t i = 0; i < phnum; ++i) {
        // Program headers are 56 bytes each in 64-bit ELF, and the type is the first four bytes of
        // an entry. The top byte is widened to uint32_t before the shift, so that a value of 0x80
        // or more does not run into the sign bit of an int.
        const std::size_t h = phoff + i * 56;
        if ((b[h] | (b[h + 1] << 8) | (b[h + 2] << 16) | (uint32_t{b[h + 3]} << 24)) != type) continue;
        // Stores the value least significant byte first, as the file format has it: 0x100000 is
        // written as 00 00 10 00 00 00 00 00.
        for (std::size_t k = 0; k < 8; ++k) b[h + field + k] = static_cast<unsigned char>(value >> (8 * k));
        return b;
    }
    // Records a failure but still returns the module, now undamaged, so the case that asked for
    // the patch fails visibly here as well as in its own checks.
    ADD_FAILURE() << "no segment of type " << type;
    return b;
}

// Every damaged file is refused before it is loaded, with what is wrong:
// by qzcat LOCALE KEY and by qzcat version, never by a signal.
TEST_F(DamagedModule, IsRefusedWithWhatIsWrong) {
    // The section header table is the last thing in the module, so the file's full size is also
    // the end that the "section headers cut" message must name: the table ends at byte size while
    // the file has ten bytes fewer.
    const std::size_t size = english_module().size();
    std::string error;
    // The undamaged module must be readable first; otherwise the refusals below could stem from
    // the module itself and not from the damage done to it.
    const auto elf = binfmt::read_elf(english_module(), error);
    ASSERT_TRUE(elf) << error;
    struct Case {
        const char *what;
        Bytes bytes;
        std::string message;
        // A whole module of another platform: not loaded, yet its version
        // resource is shown, with the reason on standard output.
        bool foreign = false;
    };
    // In the segment rows type 1 is a loadable segment, 2 the dynamic table and 4 the notes.
    // Setting the first loadable segment's memory size to 0x100000 makes it run into the next one,
    // and setting it to 0 makes it smaller than its file contents. The rows marked true are intact
    // modules that merely belong to another platform.
    const Case cases[] = {
        {"empty", {}, "not a module: neither an ELF shared library nor a Windows DLL (it is empty)"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a module: neither an ELF shared library nor a Windows DLL (it starts with 68 65 6C 6C)"},
        {"cut in the ELF header", cut(40), "cut short: the ELF header ends at byte 64, the file has 40 bytes"},
        {"cut after the ELF header", cut(64), "cut short: the program header table ends at byte"},
        {"cut at 4 KB", cut(4096), "cut short: loadable segment"},
        {"cut at 20 KB", cut(20480), "cut short: loadable segment"},
        {"section headers cut", cut(size - 10), "cut short: the section header table ends at byte " + std::to_string(size)},
        {"32-bit", patched(4, {1}), "a 32-bit ELF file, not a 64-bit one"},
        {"big-endian", patched(5, {2}), "a big-endian ELF file, not a little-endian one"},
        {"executable", patched(0x10, {2, 0}), "an ELF file of type 2, not a shared library"},
        // Segment tables the dynamic loader would fault on while mapping.
        {"segment over the next one", segment_patched(1, 0x28, 0x100000), "overlaps or precedes the loadable segment before it"},
        {"segment smaller in memory", segment_patched(1, 0x28, 0), "takes 0 bytes in memory for"},
        {"dynamic table elsewhere", segment_patched(2, 0x10, 0x8000000000000000u), "lies outside the loadable segments"},
        {"notes past the image", segment_patched(4, 0x28, 0x100000), "lies outside the loadable segments"},
        {"other machine", patched(0x12, {40, 0}), "built for machine 40, and this program runs on x86-64", true},
        {"aarch64", patched(0x12, {183, 0}), "built for aarch64, and this program runs on x86-64", true},
        {"Windows DLL", testing_host::pe_image(english_version_block()), "a Windows DLL, not an ELF shared library", true},
        {"32-bit PE", testing_host::pe_image({}, {.magic = 0x10B}), "a 32-bit PE image, not a 64-bit one"},
        {"PE cut short", [] { Bytes b = testing_host::pe_image(english_version_block()); b.resize(0x300); return b; }(),
         "cut short: section .rsrc ends at byte"},
        // A crafted name reaches the message, never the terminal, as it is.
        {"PE section name with control bytes", [] {
             // The literal is six characters and its terminating zero, hence the 7, and it lands
             // in the section's name field. The name contains a backslash on purpose: it must come
             // out as \x5C, or a name could imitate an escape that qzcat wrote itself.
             Bytes b = testing_host::pe_image(english_version_block());
             std::memcpy(&b[0x148], "\x1b[2J\n\\", 7);
             // Cutting the image inside the section is what makes the error message quote the
             // section's name.
             b.resize(0x300);
             return b;
         }(), "cut short: section \\x1B[2J\\x0A\\x5C ends at byte"},
    };
    for (const Case &c : cases) {
        // All the cases use the same .so name, the PE images included, so the kind of file has to
        // be recognised from its bytes and not from its extension.
        const std::string path = write("qzlex731en.so", c.bytes);
        // Two ways in: the lookup by locale through QZLEX_MODULE_DIR, and the path given outright.
        // Both must refuse the file with the same message.
        for (const std::string &args : {std::string("en 3"), std::string("version ") + path}) {
            const CommandResult r = qzcat(args, "QZLEX_MODULE_DIR=" + shell_quoted(dir.string()));
            // A foreign module still fails for "en 3", which needs to load it, but succeeds for
            // "version", which can read the resource from the file. That one combination expects
            // status 0 and the reason on standard output.
            const bool shown = c.foreign && args != "en 3";
            const std::string &said = shown ? r.out : r.err;
            EXPECT_EQ(r.status, shown ? 0 : 1) << c.what << ": qzcat " << args << "\n" << r.err;
            EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": qzcat " << args << ": " << said;
            EXPECT_NE(said.find(path), std::string::npos) << c.what << ": the file is named: " << said;
        }
    }
}

// A file whose headers are sound but whose relocations send the system
// loader astray faults inside dlopen: qzcat tries the load in a child first
// and reports the fault instead of dying of it.
TEST_F(DamagedModule, ALoaderFaultIsReportedNotSuffered) {
    Bytes b = english_module();
    std::string error;
    const auto elf = binfmt::read_elf(b, error);
    ASSERT_TRUE(elf) << error;
    const binfmt::ElfSection *relocations = elf->section(".rela.dyn");
    // A .rela.dyn entry is 24 bytes: target offset, info and addend, eight bytes each. The size
    // check makes sure a first entry exists before the loop below overwrites its target with
    // 0x7ff000000000. The loader adds its load address to that and writes there, which faults,
    // although the headers still pass the checks.
    ASSERT_TRUE(relocations != nullptr && relocations->size >= 24);
    // The first relocation's target, far outside the image.
    for (std::size_t k = 0; k < 8; ++k)
        b[relocations->offset + k] = static_cast<unsigned char>(0x7ff000000000u >> (8 * k));
    const std::string path = write("qzlex731en.so", b);
    for (const std::string &args : {std::string("en 3"), std::string("version ") + path}) {
        const CommandResult r = qzcat(args, "QZLEX_MODULE_DIR=" + shell_quoted(dir.string()));
        EXPECT_EQ(r.status, 1) << "qzcat " << args << "\n" << r.err;
        // The report must name the file as well as the damage, and status 1 shows that the parent
        // process lived to write it.
        EXPECT_NE(r.err.find("loading " + path), std::string::npos) << "qzcat " << args << ": " << r.err;
        EXPECT_NE(r.err.find("the file is damaged"), std::string::npos) << "qzcat " << args << ": " << r.err;
    }
}

// A module path that is no file is named with the system's reason, not
// taken for a module that was never built, and never blocks.
TEST_F(DamagedModule, APathThatIsNoFileIsNamedWithWhy) {
    const std::string path = (dir / "qzlex731en.so").string();
    const struct {
        // Returning void is what lets the fifo case use ASSERT_EQ inside its lambda. A failed
        // ASSERT there leaves only the lambda, so the checks after make() still run. The symlink
        // points at its own name, which gives the "too many levels" error, and a fifo with no
        // writer would block a plain open for reading.
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {[&] { fs::create_symlink("qzlex731en.so", path); }, "cannot open " + path + ": Too many levels of symbolic links"},
        {[&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "cannot read " + path + ": not a regular file"},
        {[&] { fs::create_directory(path); }, "cannot read " + path + ": is a directory, not a file"},
    };
    for (const auto &c : cases) {
        // Clears what the previous case left, be it a link, a fifo or a folder. A symlink is
        // removed itself and not followed, so the loop does no harm here.
        fs::remove_all(path);
        c.make();
        for (const std::string &args : {std::string("en 3"), "version " + path}) {
            const CommandResult r = qzcat(args, "QZLEX_MODULE_DIR=" + shell_quoted(dir.string()));
            EXPECT_EQ(r.status, 1) << args;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << args << ": " << r.err;
        }
    }
}

// A whole module of another family is refused at the stage that shows it.
TEST_F(DamagedModule, AnotherLibraryIsNotTakenForAnEdition) {
    // Puts another library's bytes under the English module's file name, so that name and headers
    // look right and only the exported symbols can give it away.
    const auto copy = [&](const std::string &from) {
        std::ifstream in(from, std::ios::binary);
        return write("qzlex731en.so", Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    };
    copy(built_modules::path_of("qzlexfixture.so"));
    CommandResult r = qzcat("en 3", "QZLEX_MODULE_DIR=" + shell_quoted(dir.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no entry point qzlex731en in"), std::string::npos) << r.err;
    // A real edition under the wrong name: the entry point carries the locale, so the German
    // module lacks qzlex731en and is refused instead of answering with German texts.
    copy(built_modules::path_of("qzlex731de.so"));
    r = qzcat("en 3", "QZLEX_MODULE_DIR=" + shell_quoted(dir.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no entry point qzlex731en in"), std::string::npos) << r.err;
    // A library with the bind exports but no record: the record is not
    // read, and qzcat says why and fails.
    const std::string other = std::string(QZLEX_TEST_FIXTURE_LIBRARIES) + "/libfixture_bind_exports_only.so";
    // The two halves of the command are tried independently: the absent entry point does not stop
    // the search for the version resource, so standard error carries both reasons while standard
    // output marks the record as not read.
    r = qzcat("version " + testing_host::shell_quoted(other));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Build record: not read\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("no entry point qzvercn1 in " + other), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no version resource: no .qzversion section"), std::string::npos) << r.err;
}

// A Windows DLL's version resource is read from the file itself: its
// record needs the Windows loader, and qzcat says so.
TEST_F(DamagedModule, AWindowsDllShowsItsVersionResource) {
    // The image wraps the English module's own version block, which is why the DLL is expected to
    // show the same InternalName and slot as the .so.
    const std::string path = write("qzlex731en.dll", testing_host::pe_image(english_version_block()));
    const CommandResult r = qzcat("version " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    // An unread record is no failure here. The reason stands on standard output and the status is
    // 0, unlike the library with no record at all in the test above, which ends with 1.
    for (const std::string expected :
         {"Build record: not read: the file is an x86-64 Windows DLL, which this system cannot load",
          "Version resource (RT_VERSION, ", "InternalName           \"qzlex731en\" (slot 25)",
          "Translation              0x0000 0x0000"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// A module of another machine shows its version resource all the same.
TEST_F(DamagedModule, AnAarch64ModuleShowsItsVersionResource) {
    // Only the machine field changes, so the resource section is intact and can be read from the
    // file without loading it.
    const std::string path = write("qzlex731en.so", patched(0x12, {183, 0}));
    const CommandResult r = qzcat("version " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Build record: not read: the file is an aarch64 ELF shared library, which this system cannot load"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Version resource (.qzversion, "), std::string::npos) << r.out;
}

// A damaged catalog folder ends qzcat with a message and status 1, never
// by a signal: an unreadable edition table, and one with a key too large
// for the compiler's reader.
TEST_F(DamagedModule, ADamagedCatalogFolderEndsWithAMessage) {
    const std::string catalog = built_modules::catalog_dir();
    // With messages.pot alone in the folder, the first run meets a catalog that has no
    // editions.txt; the second run, further down, meets one with a bad key in it.
    fs::copy_file(catalog + "/messages.pot", dir / "messages.pot");
    const std::string env = "QZLEX_CATALOG_DIR=" + shell_quoted(dir.string());
    CommandResult r = qzcat("en 3", env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("qzcat: no usable edition table in " + dir.string()), std::string::npos) << r.err;

    std::ifstream in(catalog + "/editions.txt");
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading newline ties the match to the start of a row, so "ja" elsewhere in the table is
    // not taken for it. The key list is then searched for from that row onwards.
    const std::size_t ja = table.find("\nja ");
    ASSERT_NE(ja, std::string::npos);
    const std::size_t keys = table.find("| 79 ", ja);
    ASSERT_NE(keys, std::string::npos);
    // Offset 2 is just past "| ", so the cell "| 79 " becomes "| 99999999999 79 ". The new key is
    // beyond the 32-bit maximum of 2147483647, while the rest of the row keeps its form.
    table.insert(keys + 2, "99999999999 ");
    // The temporary stream closes at the end of the statement, so the table is complete on disk
    // before qzcat runs again.
    std::ofstream(dir / "editions.txt") << table;
    r = qzcat("en 3", env);
    EXPECT_EQ(r.status, 1) << r.err;
    // The compiler's reader may name the line, or qzcat says it cannot go on.
    EXPECT_TRUE(r.err.find("editions.txt:") != std::string::npos ||
                r.err.find("qzcat: cannot go on: ") != std::string::npos) << r.err;
}

// A bare module name is the file in the current folder for both halves of
// qzcat version: the version resource and the build record come from that
// one file, never from another that the loader's search would find.
TEST_F(DamagedModule, ABareNameIsTheFileInTheCurrentFolder) {
    const fs::path elsewhere = dir / "elsewhere";
    const fs::path here = dir / "here";
    fs::create_directories(elsewhere);
    fs::create_directories(here);
    const auto put = [](const fs::path &path, const Bytes &bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    };
    const struct {
        const char *what;
        // What each of the two folders holds for the case; nullopt means no file there.
        std::optional<Bytes> here, elsewhere;
        int status;
        Stream stream;
        std::string message;
    } cases[] = {
        {"whole here, cut on the library path", english_module(), cut(20480), 0, Stream::out,
         "qzlex731en  ./qzlex731en.so\n\nBuild record (qzvercn1, 208 bytes)"},
        {"cut here, whole on the library path", cut(20480), english_module(), 1, Stream::err,
         "./qzlex731en.so: cut short: loadable segment"},
        {"only on the library path", std::nullopt, english_module(), 1, Stream::err,
         "cannot open ./qzlex731en.so: No such file or directory"},
    };
    for (const auto &c : cases) {
        // Both files go before each case, or a case with nullopt would find the previous case's
        // module. Removing a file that does not exist is not an error.
        fs::remove(here / "qzlex731en.so");
        fs::remove(elsewhere / "qzlex731en.so");
        if (c.here) put(here / "qzlex731en.so", *c.here);
        if (c.elsewhere) put(elsewhere / "qzlex731en.so", *c.elsewhere);
        // The shell changes folder first, then sets LD_LIBRARY_PATH for qzcat alone. A name
        // without a slash makes dlopen search that path, so a bare "qzlex731en.so" passed straight
        // on would load the copy in elsewhere. The "./" in the expected messages shows the name
        // tied to the current folder.
        const CommandResult r =
            qzcat("version qzlex731en.so", "cd " + shell_quoted(here.string()) + " && LD_LIBRARY_PATH=" + shell_quoted(elsewhere.string()));
        const std::string &said = c.stream == Stream::out ? r.out : r.err;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
    }
}

// Bytes from a file name, from the module file and from the loader reach
// standard output and standard error escaped, never raw.
TEST_F(DamagedModule, ControlBytesFromTheFileAndItsNameAreShownEscaped) {
    // ESC ] 0 ; text BEL is the terminal sequence that sets a window's title, so printing it raw
    // would have a visible effect. The second string is how it must appear: the two control bytes
    // as \x1B and \x07, the rest unchanged.
    const std::string retitle = "\x1b]0;owned\x07";
    const std::string retitle_shown = "\\x1B]0;owned\\x07";
    // The module with its version resource's first UTF-16 `from` replaced by `to` (as long).
    const auto resource_patched = [](const std::u16string &from, const std::u16string &to) {
        Bytes b = english_module();
        // The search runs over bytes, so the UTF-16 strings are viewed as their in-memory bytes,
        // two per unit, in the little-endian order that the resource also uses on x86-64.
        const std::string f(reinterpret_cast<const char *>(from.data()), from.size() * 2);
        const std::string t(reinterpret_cast<const char *>(to.data()), to.size() * 2);
        const std::string all(b.begin(), b.end());
        const std::size_t at = all.find(f);
        EXPECT_NE(at, std::string::npos);
        // If the text is not found, the failure is already recorded and the module is returned as
        // it was, so the copy never starts from an invalid position.
        if (at != std::string::npos) std::copy(t.begin(), t.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    const auto library = [](const std::string &name) {
        std::ifstream in(std::string(QZLEX_TEST_FIXTURE_LIBRARIES) + "/libfixture_" + name + ".so", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The rows differ in where the control bytes come from: the file's name, a key in the resource
    // or a value in it. The last replacement is split into two literals because in "\x07e" the e
    // would be read as another hex digit.
    const struct {
        const char *what;
        std::string name;
        Bytes bytes;
        int status;
        Stream stream;
        std::string message;
    } cases[] = {
        {"a whole module", "qz" + retitle + ".so", english_module(), 0, Stream::out,
         "qz" + retitle_shown + "  " + dir.string() + "/qz" + retitle_shown + ".so"},
        {"a text file", "qz" + retitle + ".so", {'h', 'i', '\n'}, 1, Stream::err,
         "qz" + retitle_shown + ".so: not a module"},
        {"a library the loader refuses", "qz" + retitle + ".so", library("needs_missing_library"), 1, Stream::err,
         "cannot load " + dir.string() + "/qz" + retitle_shown + ".so: libfixture_missing_library.so"},
        {"a resource key", "qzlex731en.so", resource_patched(u"InternalName", u"\x1b]0;owned\x07me"), 0, Stream::out,
         "    " + retitle_shown + "me     \"qzlex731en\" (slot 25)"},
        {"a resource value", "qzlex731en.so", resource_patched(u"qzlex731en", u"\x1b]0;owned\x07" u"e"), 0, Stream::out,
         "InternalName           \"" + retitle_shown + "e\""},
    };
    for (const auto &c : cases) {
        // File names differ from row to row, so the whole folder is emptied and recreated to keep
        // it to one file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = write(c.name, c.bytes);
        // Quoting is essential here: the name contains a semicolon, which the shell would
        // otherwise take as the end of the command.
        const CommandResult r = qzcat("version " + shell_quoted(path));
        const std::string &said = c.stream == Stream::out ? r.out : r.err;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
        // Both streams are searched, not just the one with the message, because finding the
        // escaped form once does not rule out a raw copy elsewhere.
        for (const std::string *stream : {&r.out, &r.err})
            EXPECT_EQ(stream->find_first_of("\x1b\x07"), std::string::npos) << c.what << ": raw control bytes in " << *stream;
    }
}

// A module that breaks the handle contract or lacks texts is named with
// the key and the status by every command, which then fails: never an
// empty text dumped or counted as if it were one, never a signal.
TEST(BrokenModule, IsNamedWithTheKeyAndStatusByEveryCommand) {
    // Each kind of broken module has a folder of its own, with the file under the ordinary English
    // name inside, so QZLEX_MODULE_DIR alone selects which one qzcat meets.
    const auto folder = [](const std::string &kind) {
        return std::string(QZLEX_TEST_FIXTURE_LIBRARIES) + "/broken_" + kind;
    };
    const auto module = [&](const std::string &kind) { return folder(kind) + "/qzlex731en.so"; };
    const std::string not_found = " (status 0x803FC0DD)";
    const std::string null_text = "is broken: key 3 answered STATUS_OK (0x00000000) with no text";
    const struct {
        std::string kind, args;
        // All of a row's strings must appear, and further lines are allowed. Asking for key 165
        // along with key 3 proves that dump and stats carry on after the first gap: 165 is the
        // last multiple of 3 up to 167.
        std::vector<std::string> messages; // each on standard error
    } cases[] = {
        {"missing_keys", "en 3", {"key 3 not found in " + module("missing_keys") + not_found}},
        {"missing_keys", "dump en",
         {"key 3 not found in " + module("missing_keys") + not_found, "key 165 not found in"}},
        {"missing_keys", "stats", {"key 3 not found in " + module("missing_keys") + not_found, "key 165 not found in"}},
        {"null_text", "en 3", {"the module " + module("null_text") + " " + null_text}},
        {"null_text", "dump en", {null_text}},
        {"null_text", "stats", {null_text}},
        {"null_text", "show 3", {null_text}},
        {"null_slot", "en 3", {"the module " + module("null_slot") + " is broken: the catalog handle it created has a null get_text slot"}},
        {"null_slot", "dump en", {"has a null get_text slot"}},
        {"null_slot", "show 3", {"has a null get_text slot"}},
        {"magic", "en 3", {"the module " + module("magic") + " is broken: the catalog handle it created has no catalog magic"}},
        {"magic", "stats", {"has no catalog magic"}},
    };
    for (const auto &c : cases) {
        const CommandResult r = qzcat(c.args, "QZLEX_MODULE_DIR=" + shell_quoted(folder(c.kind)));
        EXPECT_EQ(r.status, 1) << c.kind << ": qzcat " << c.args << "\n" << r.err;
        for (const std::string &m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.kind << ": qzcat " << c.args << ": " << r.err;
        // A tab directly followed by a newline would be a dump line with a key and an empty text.
        EXPECT_EQ(r.out.find("\t\n"), std::string::npos) << c.kind << ": an empty text dumped";
    }
}

// The keys a module serves are dumped and counted; each missing one (every
// third) is named once on standard error.
TEST_F(DamagedModule, MissingKeysAreNamedOnceEach) {
    // The other editions are copied whole because stats covers them all; without them their own
    // errors would join standard error and spoil the exact count of 55 lines below.
    for (const std::string &locale : built_modules::locales())
        if (locale != "en") fs::copy_file(built_modules::path_of("qzlex731" + locale + ".so"), dir / ("qzlex731" + locale + ".so"));
    fs::copy_file(std::string(QZLEX_TEST_FIXTURE_LIBRARIES) + "/broken_missing_keys/qzlex731en.so", dir / "qzlex731en.so");
    const std::string env = "QZLEX_MODULE_DIR=" + shell_quoted(dir.string());
    const auto lines = [](const std::string &s) { return std::count(s.begin(), s.end(), '\n'); };
    const CommandResult dump = qzcat("dump en", env);
    EXPECT_EQ(dump.status, 1);
    // The multiples of 3 up to 167 number 55 (167 / 3, rounded down), which leaves 112 lines on
    // standard output, and each gap gets exactly one line on standard error.
    EXPECT_EQ(lines(dump.out), 167 - 55);
    EXPECT_EQ(lines(dump.err), 55) << dump.err;
    // The leading newline and the tab make this match key 3 alone; a bare "3\t" would also be
    // found in the line of key 13.
    EXPECT_EQ(dump.out.find("\n3\t"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("\n4\tfixture text\n"), std::string::npos) << dump.out;
    const CommandResult stats = qzcat("stats", env);
    EXPECT_EQ(stats.status, 1);
    EXPECT_EQ(lines(stats.err), 55) << stats.err;
    // The other editions are counted as ever.
    EXPECT_NE(stats.out.find("de      German               qzlex731de            5              13               149"),
              std::string::npos) << stats.out;
    // Each text this fixture serves differs from the English one, so all 112 count as translated.
    // The 55 absent keys fall into no column, so here the row adds up to 112 and not to 167.
    EXPECT_NE(stats.out.find("en      English              qzlex731en          112               0                 0"),
              std::string::npos) << stats.out;
}

} // namespace
