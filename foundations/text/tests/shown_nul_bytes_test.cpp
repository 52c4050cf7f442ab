// Tests of output that never holds a NUL byte: every way a stream writes shows a NUL as "^@",
// failed writes still fail, and a print file opens and closes as a file stream does.
#include "foundations/text/shown_nul_bytes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"

namespace foundations {
namespace {

using namespace std::string_literals;

/// The text of the file `name`, every byte as it stands.
std::string bytes_of(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Writes `text` to `out` in each way a stream writes: whole, through <<, a character at a time
/// and through the format engine.
void write_every_way(std::ostream& out, const std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out << text;
    for (const char c : text) out.put(c);
    static const Format line("(1x, a)");
    line.write(out, {text});
}

std::string written_every_way(const std::string& text) {
    std::ostringstream out;
    write_every_way(out, text);
    return out.str();
}

TEST(ShownNulBytes, EachNulIsShownAndNothingElseChanges) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"COOR IN small_model.pdb\0x"s, "COOR IN small_model.pdb^@x"},
        {"\0"s, "^@"},
        {"\0\0a\0"s, "^@^@a^@"},
        {"ATOM      1  C\0A ALA"s, "ATOM      1  C^@A ALA"},
        {"no nul \r\t\x01 here", "no nul \r\t\x01 here"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // The terminal: a stream whose buffer is wrapped while the guard lives.
        std::ostringstream terminal;
        {
            const NulsShownOn shown(terminal);
            write_every_way(terminal, c.text);
            EXPECT_TRUE(terminal.good());
        }
        EXPECT_EQ(terminal.str(), written_every_way(c.shown));
        EXPECT_EQ(terminal.str().find('\0'), std::string::npos);
        // After the guard the stream writes as before.
        terminal.str("");
        terminal << "\0"s;
        EXPECT_EQ(terminal.str(), "\0"s);

        // A print file.
        ListingFile print;
        ASSERT_TRUE(open_writable(print, "listing.prt"));
        EXPECT_TRUE(print.is_open());
        write_every_way(print, c.text);
        EXPECT_TRUE(close_written(print));
        EXPECT_FALSE(print.is_open());
        EXPECT_EQ(bytes_of("listing.prt"), written_every_way(c.shown));
    }
}

TEST(ShownNulBytes, AFailedWriteStillFailsAndIsStillSeenAfterTheGuard) {
    // /dev/full refuses every write: the print file fails at its flush, as a plain file stream does.
    ListingFile print;
    print.open("/dev/full");
    ASSERT_TRUE(print.is_open());
    print << "one line with a \0 in it\n"s;
    EXPECT_FALSE(close_written(print));

    std::ofstream full;
    full.rdbuf()->pubsetbuf(nullptr, 0);  // every write reaches the system at once
    full.open("/dev/full");
    {
        const NulsShownOn shown(full);
        full << "a\0b"s;
        EXPECT_TRUE(full.bad());
    }
    EXPECT_TRUE(full.bad());
}

TEST(ShownNulBytes, APrintFileThatDoesNotOpenIsFailed) {
    std::filesystem::create_directory("folder");
    ListingFile print;
    EXPECT_FALSE(open_writable(print, "folder"));
    EXPECT_FALSE(print.is_open());
    EXPECT_FALSE(print);
    EXPECT_FALSE(open_writable(print, "listing\0.prt"s));
    EXPECT_FALSE(std::filesystem::exists("listing"));
}

}  // namespace
}  // namespace foundations
