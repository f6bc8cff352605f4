// Numeric text files: the field syntax, the number forms, the conversions into
// the game's number types, and every way opening and reading can fail.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/files/extended_long_double.h"
#include "media/files/numeric_errno.h"
#include "media/files/numeric_file.h"
#include "media/service_error.h"
#include "tests/support/error_of.h"
#include "tests/support/exact_extended.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using media::NumericFiles;
using media::ServiceError;
using testsupport::exactExtended;
using testsupport::TempDir;

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();

// The error number a call raises, or 0 if it raises none.
using testsupport::errorOf;

// Values are compared as long doubles, which hold every extended value
// exactly; inexact expectations are written in hexadecimal with the 64
// significant bits of the extended value nearest to the decimal.
long double numberFrom(NumericFiles& files, media::FileNumber number) {
    return media::toLongDouble(files.inputNumber(number));
}

struct ReadResult {
    std::vector<long double> values;
    int stoppedBy = 0;
};

// Every number the file yields, and the error that ended the reading. Reading
// once more must raise the same error: the end does not move.
ReadResult readAll(NumericFiles& files, const std::string& name) {
    ReadResult r;
    files.openInput(name, 1);
    for (size_t guard = 0; guard < 1'000'000; ++guard) {
        try {
            r.values.push_back(numberFrom(files, 1));
        } catch (const ServiceError& e) {
            r.stoppedBy = e.number;
            EXPECT_EQ(errorOf([&] { files.inputNumber(1); }), e.number) << "a second read past the end";
            break;
        }
    }
    files.closeFile(1);
    return r;
}

ReadResult readBytes(const std::string& bytes) {
    TempDir dir;
    dir.write("data", bytes);
    NumericFiles files(dir.path());
    return readAll(files, "data");
}

std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return out;
}

TEST(NumericFileSyntax, SeparatorsAndFieldBoundaries) {
    struct Case {
        std::string bytes;
        std::vector<long double> values;
    };
    const Case cases[] = {
        {"1\r\n2\r\n3\r\n", {1, 2, 3}},
        {"1 2 3", {1, 2, 3}},
        {"1   2    3   ", {1, 2, 3}},
        {"1,2,3", {1, 2, 3}},
        {"1 , 2 ,3", {1, 2, 3}},
        {"1\r2", {1, 2}},
        {"1\t\r\n2", {1, 2}},
        // After a field, tabs and line feeds are passed over on the way to
        // its comma or line end.
        {"1 \t\r\n2", {1, 2}},
        {"1 \n,2", {1, 2}},
        // A line feed or a tab alone joins its neighbours.
        {"12\n34", {1234}},
        {"12\t34", {1234}},
        // Empty fields: a blank line, two commas, a comma before the line end.
        {"1\r\n\r\n2", {1, 0, 2}},
        {"1,,2", {1, 0, 2}},
        {"1,\r\n2", {1, 0, 2}},
        {"\r\n", {0}},
        // Only spaces are skipped before a field, so a line feed left over
        // after the last line end starts one more (empty) field.
        {"1\r\n\n", {1, 0}},
        {"  \t\n7", {7}},
        {"\n\n7\r\n", {7}},
        {"+5", {5}},
        {"", {}},
        {"   ", {}},
        // Ctrl-Z ends the field before it and the file with it.
        {"1\x1a", {1}},
        {"1\r\n\x1a", {1}},
        {"1\x1a"
         "2\r\n",
         {1}},
        {"1 \x1a 2", {1}},
        {"\x1a"
         "5",
         {}},
        // Other bytes are part of the field and end the number in it.
        {"12abc", {12}},
        {"abc", {0}},
        {"1\x01"
         "2",
         {1}},
        {"1;2", {1}},
        {"\"7\"", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.bytes));
        ReadResult r = readBytes(c.bytes);
        EXPECT_EQ(r.values, c.values);
        EXPECT_EQ(r.stoppedBy, media::kInputPastEnd);
    }
}

TEST(NumericFileSyntax, FieldEndsAfter255Bytes) {
    const std::string zeros254(254, '0');
    constexpr long double kE254 = 0xd.a3c0f568cc4f3e9p+840L;  // nearest to 10^254
    struct Case {
        std::string bytes;
        std::vector<long double> values;
    };
    const Case cases[] = {
        // The 256th byte starts the next field.
        {zeros254 + "12", {1, 2}},
        // Dropped tabs and line feeds do not count towards the limit.
        {std::string(100, '0') + "\t\n" + std::string(154, '0') + "12", {1, 2}},
        // A field of exactly 255 bytes still takes its separator with it.
        {"1" + zeros254 + ",7", {kE254, 7}},
        {"1" + zeros254 + "\r\n7", {kE254, 7}},
        {"1" + zeros254 + "   7", {kE254, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        ReadResult r = readBytes(c.bytes);
        EXPECT_EQ(r.values, c.values);
        EXPECT_EQ(r.stoppedBy, media::kInputPastEnd);
    }

    ReadResult longField = readBytes(std::string(1000, '9'));
    EXPECT_EQ(longField.values.size(), 4u) << "1000 digits make fields of 255, 255, 255 and 235";
}

TEST(NumericFileSyntax, NumberForms) {
    struct Case {
        std::string field;
        long double value;
    };
    const Case cases[] = {
        // Radix forms: 16 bits read as a signed integer.
        {"&HFFFF", -1},
        {"&hffff", -1},
        {"&H8000", -32768},
        {"&H7FFF", 32767},
        {"&H0000FFFF", -1},
        {"&H10000", 0},
        {"&HFFFFF", 0},
        {"&H1G", 1},
        {"&HB", 11},
        {"&H", 0},
        {"&Hz", 0},
        {"&", 0},
        {"&O17", 15},
        {"&o17", 15},
        {"&Q17", 15},
        {"&17", 15},
        {"&18", 1},
        {"&177777", -1},
        {"&200000", 0},
        {"&x1", 0},
        {"&B101", 5},
        {"&b1012", 5},
        {"&B11111111111111111", 0},
        {"&B", 0},
        // Decimal forms.
        {"-3", -3},
        {"+7", 7},
        {"2.5", 2.5L},
        {".5", 0.5L},
        {"5.", 5},
        {"0.1", 0xc.ccccccccccccccdp-7L},
        {"1.2.3", 0x9.99999999999999ap-3L},
        {"5-", 5},
        {"--5", 0},
        {"+-5", 0},
        {"-", 0},
        {".", 0},
        {"0.000", 0},
        // Exponents: E or D in either case, an optional sign, maybe no digits.
        {"1E3", 1000},
        {"1e3", 1000},
        {"1D3", 1000},
        {"1d-2", 0xa.3d70a3d70a3d70ap-10L},
        {"1.5E+2", 150},
        {"1.5e-1", 0x9.99999999999999ap-6L},
        {"2.5D1", 25},
        {"1E", 1},
        {"1E+", 1},
        {"1E5x", 100000},
        {"1.5E3.2", 1500},
        {"E5", 0},
        {".E5", 0},
        {"1E30", 0xc.9f2c9cd04674edfp+96L},
        {"1E-30", 0xa.2425ff75e14fc32p-103L},
        {"123456789012345678E30", 0xa.cfff37917eae5c6p+153L},
        {"1E4932", 0xd.72cb2a95c7ef6cdp+16380L},
        {"2E4932", kInf},
        {"-1E99999", -kInf},
        {"1E99999999999999999999", kInf},
        {"1E-99999999999999999999", 0},
        {"1E-9999", 0},
        {"0E9999", 0},
        // 18 significant digits are kept; later ones only move the point.
        {"123456789012345678", 123456789012345678.0L},
        {"1234567890123456789", 1234567890123456780.0L},
        {"999999999999999999.9", 999999999999999999.0L},
        {"12345678901234567891234", 0xa.750ad939d9c5039p+70L},
        {"0.001234567890123456789", 0xa.1d1396cf0728a79p-13L},
        {"1234567890.123456789123", 0x9.32c05a43f35ba21p+27L},
        {"000000000000000000000000000001", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ReadResult r = readBytes(c.field);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0], c.value);
    }
}

TEST(NumericFileSyntax, ZeroHasNoSign) {
    for (const char* field : {"-0", "-0.0E5", "-1E-9999", "-"}) {
        SCOPED_TRACE(field);
        ReadResult r = readBytes(field);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0], 0.0L);
        EXPECT_FALSE(std::signbit(r.values[0]));
    }
}

// Many numbers with every kind of separator, so that fields, line ends and
// separators fall across the read-ahead boundaries at all offsets.
TEST(NumericFileSyntax, LongFileWithMixedSeparators) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> value(-32768, 32767);
    const char* separators[] = {"\r\n", " ", "   ", ",", " , ", "\r\n  ", "\r", ",\t"};
    std::uniform_int_distribution<size_t> pick(0, std::size(separators) - 1);
    std::string bytes;
    std::vector<long double> expected;
    for (int i = 0; i < 20000; ++i) {
        int v = value(rng);
        expected.push_back(v);
        bytes += std::to_string(v);
        bytes += separators[pick(rng)];
    }
    ReadResult r = readBytes(bytes);
    EXPECT_EQ(r.values, expected);
    EXPECT_EQ(r.stoppedBy, media::kInputPastEnd);

    // A line end split at every offset around the usual block sizes.
    for (size_t lead : {120u, 126u, 127u, 128u, 129u, 4093u, 4094u, 4095u, 4096u, 4097u}) {
        SCOPED_TRACE(lead);
        EXPECT_EQ(readBytes(std::string(lead, ' ') + "1\r\n2\r\n").values, (std::vector<long double>{1, 2}));
    }
}

TEST(NumericFileSyntax, SixFilesReadInStepKeepTheirOwnPositions) {
    TempDir dir;
    const int kFiles = 6, kCount = 1500;
    for (int f = 1; f <= kFiles; ++f) {
        std::string bytes;
        for (int i = 0; i < kCount; ++i) bytes += std::to_string(f * 10000 + i) + "\r\n";
        dir.write("tile" + std::to_string(f), bytes);
    }
    NumericFiles files(dir.path());
    for (int f = 1; f <= kFiles; ++f) files.openInput("TILE" + std::to_string(f), f);
    for (int i = 0; i < kCount; ++i)
        for (int f = 1; f <= kFiles; ++f) ASSERT_EQ(numberFrom(files, f), f * 10000 + i) << "file " << f;
    for (int f = 1; f <= kFiles; ++f) {
        EXPECT_EQ(errorOf([&] { files.inputNumber(f); }), media::kInputPastEnd);
        files.closeFile(f);
    }
    // Numbers are free again after closing, and a reopened file starts over.
    files.openInput("tile3", 1);
    EXPECT_EQ(numberFrom(files, 1), 30000);
    files.closeFile(1);
}

TEST(NumericFileStore, ToInteger16RoundsTiesToEven) {
    struct Case {
        long double value;
        int expected;  // -1000000: error 6
    };
    constexpr int kError = -1000000;
    const Case cases[] = {
        {0, 0},
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {-3.5L, -4},
        {0.5L, 0},
        {-0.5L, 0},
        {1.5L, 2},
        {2.5L + 0x1p-62L, 3},  // the neighbours of 2.5
        {2.5L - 0x1p-62L, 2},
        {0xf.ffecccccccccccdp+11L, 32767},    // 32767.4
        {-0x8.000666666666666p+12L, -32768},  // -32768.4
        {-32768.5L, -32768},
        {32766.5L, 32766},
        {32767.5L, kError},
        {32768, kError},
        {-0x8.00099999999999ap+12L, kError},  // -32768.6
        {-32769, kError},
        {0x1p100L, kError},
        {kInf, kError},
        {-kInf, kError},
        {std::numeric_limits<long double>::quiet_NaN(), kError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.expected == kError) {
            EXPECT_EQ(errorOf([&] { media::toInteger16(exactExtended(c.value)); }), media::kOverflow);
        } else {
            EXPECT_EQ(media::toInteger16(exactExtended(c.value)), c.expected);
        }
    }
}

TEST(NumericFileStore, ToSingleRoundsTiesToEvenAndRefusesOverflow) {
    const long double halfwayPastMax = 0x1.ffffffp+127L;
    struct Case {
        long double value;
        float expected;
    };
    const Case cases[] = {
        {1, 1.0f},
        {0xc.ccccccccccccccdp-7L, 0.1f},
        {16777217, 16777216.0f},  // ties go to the even neighbour
        {16777219, 16777220.0f},
        {1.0L + 0x1p-24L, 1.0f},
        {1.0L + 0x3p-24L, 1.0f + 0x1p-22f},
        {FLT_MAX, FLT_MAX},
        {halfwayPastMax - 0x1p64L, FLT_MAX},  // the extended value below it
        {-(halfwayPastMax - 0x1p64L), -FLT_MAX},
        {0x1p-166L, 0.0f},
        {0x8.b61313bbabce2c6p-136L, 1e-40f},  // 1e-40, a subnormal single, no error
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(media::toSingle(exactExtended(c.value)), c.expected);
    }
    for (long double v :
         {halfwayPastMax, -halfwayPastMax, 0x1p130L, kInf, -kInf, std::numeric_limits<long double>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(errorOf([&] { media::toSingle(exactExtended(v)); }), media::kOverflow);
    }
}

TEST(NumericFileStore, ValuesFromTheFileIntoIntegers) {
    ReadResult r = readBytes("2.5\r\n3.5\r\n-2.5\r\n-32768.4\r\n32767.5\r\n");
    ASSERT_EQ(r.values.size(), 5u);
    EXPECT_EQ(media::toInteger16(exactExtended(r.values[0])), 2);
    EXPECT_EQ(media::toInteger16(exactExtended(r.values[1])), 4);
    EXPECT_EQ(media::toInteger16(exactExtended(r.values[2])), -2);
    EXPECT_EQ(media::toInteger16(exactExtended(r.values[3])), -32768);
    EXPECT_EQ(errorOf([&] { media::toInteger16(exactExtended(r.values[4])); }), media::kOverflow);
}

TEST(NumericFileOpen, NamesAreFoundWithoutRegardToCase) {
    TempDir dir;
    dir.write("levnum", "22\r\n1\r\n");
    dir.write("L1", "11\r\n");
    dir.write("Mauer", "33\r\n");
    fs::create_directory(dir / "Sub");
    dir.write("Sub/boDen", "44\r\n");
    struct Case {
        const char* asked;
        long double first;
    };
    const Case cases[] = {
        {"levnum", 22}, {"LEVNUM", 22}, {"l1", 11},        {"L1", 11},        {"mauer", 33},
        {"MAUER", 33},  {"MaUeR", 33},  {"sub/boden", 44}, {"SUB/BODEN", 44},
    };
    NumericFiles files(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        ReadResult r = readAll(files, c.asked);
        ASSERT_FALSE(r.values.empty());
        EXPECT_EQ(r.values[0], c.first);
    }
}

TEST(NumericFileOpen, AmongNamesDifferingOnlyInCaseTheLowerCaseOneWinsThenByteOrder) {
    // The setup tool writes "levnum" in lower case; with an old "LEVNUM"
    // beside it the game must still read the new choice, whatever case it asks in.
    TempDir dir;
    dir.write("KISTE", "2");
    dir.write("Kiste", "3");
    dir.write("kiste", "1");
    dir.write("LEVNUM", "2");
    dir.write("Levnum", "3");
    NumericFiles files(dir.path());
    EXPECT_EQ(readAll(files, "kiste").values, std::vector<long double>{1});
    EXPECT_EQ(readAll(files, "KISTE").values, std::vector<long double>{1});
    EXPECT_EQ(readAll(files, "levnum").values, std::vector<long double>{2});
}

TEST(NumericFileOpen, LongNamesAreCutTo255Bytes) {
    TempDir dir;
    dir.write(std::string(255, 'a'), "9");
    NumericFiles files(dir.path());
    EXPECT_EQ(readAll(files, std::string(255, 'A') + "EXTRA").values, std::vector<long double>{9});
}

TEST(NumericFileOpen, RefusedOpensRaiseTheirNumberAndLeaveTheNumberFree) {
    TempDir dir;
    dir.write("levnum", "1");
    dir.write("a*", "1");  // exists, but such a name is refused before any look-up
    dir.write("b?", "1");
    fs::create_directory(dir / "mauer");
    fs::create_symlink(dir / "gone", dir / "dangling");
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"", media::kBadFileName},
        {"a*", media::kBadFileName},
        {"B?", media::kBadFileName},
        {"*", media::kBadFileName},
        {"missing", media::kFileNotFound},
        {"dangling", media::kFileNotFound},
        {std::string("levnum\0x", 8), media::kFileNotFound},
        {"MAUER", media::kPathFileAccessError},  // a directory where a file should be
        {"mauer/", media::kPathFileAccessError},
        {"nosuch/levnum", media::kPathNotFound},
        {"levnum/x", media::kPathNotFound},
    };
    NumericFiles files(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(visible(c.name));
        EXPECT_EQ(errorOf([&] { files.openInput(c.name, 1); }), c.error);
        EXPECT_EQ(errorOf([&] { files.inputNumber(1); }), media::kBadFileNumber) << "the number stays free";
    }
    files.openInput("levnum", 1);
    EXPECT_EQ(numberFrom(files, 1), 1);

    NumericFiles nowhere(dir / "no-such-dir");
    EXPECT_EQ(errorOf([&] { nowhere.openInput("levnum", 1); }), media::kPathNotFound);
}

TEST(NumericFileOpen, AnOpenNumberCannotBeOpenedAgain) {
    TempDir dir;
    dir.write("l1", "1 2");
    dir.write("l2", "5");
    NumericFiles files(dir.path());
    files.openInput("l1", 1);
    EXPECT_EQ(numberFrom(files, 1), 1);
    EXPECT_EQ(errorOf([&] { files.openInput("l2", 1); }), media::kFileAlreadyOpen);
    // Checked before the file is looked for, and after the name.
    EXPECT_EQ(errorOf([&] { files.openInput("missing", 1); }), media::kFileAlreadyOpen);
    EXPECT_EQ(errorOf([&] { files.openInput("l?", 1); }), media::kBadFileName);
    EXPECT_EQ(numberFrom(files, 1), 2) << "the open file reads on undisturbed";
    files.openInput("l2", 2);
    EXPECT_EQ(numberFrom(files, 2), 5);
}

TEST(NumericFileRead, UnopenedNumbersAndClosing) {
    TempDir dir;
    dir.write("l1", "1");
    NumericFiles files(dir.path());
    EXPECT_EQ(errorOf([&] { files.inputNumber(3); }), media::kBadFileNumber);
    EXPECT_EQ(errorOf([&] { files.closeFile(3); }), 0) << "closing a number never opened does nothing";
    files.openInput("l1", 3);
    files.closeFile(3);
    EXPECT_EQ(errorOf([&] { files.inputNumber(3); }), media::kBadFileNumber);
    EXPECT_EQ(errorOf([&] { files.closeFile(3); }), 0);
}

TEST(NumericFileRead, AFileRemovedWhileOpenReadsOn) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += std::to_string(i) + "\r\n";
    dir.write("bar", bytes);
    NumericFiles files(dir.path());
    files.openInput("bar", 1);
    fs::remove(dir / "bar");
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(numberFrom(files, 1), i);
    EXPECT_EQ(errorOf([&] { files.inputNumber(1); }), media::kInputPastEnd);
    files.closeFile(1);
    EXPECT_EQ(errorOf([&] { files.openInput("bar", 1); }), media::kFileNotFound);
}

TEST(NumericFileRead, AFileCutShortWhileOpenEndsWhereItNowEnds) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += std::to_string(i) + "\r\n";
    dir.write("logx", bytes);
    NumericFiles files(dir.path());
    files.openInput("logx", 1);
    EXPECT_EQ(numberFrom(files, 1), 0);
    fs::resize_file(dir / "logx", 0);
    std::vector<long double> rest;
    int error = 0;
    for (int guard = 0; guard < 30000 && error == 0; ++guard) {
        error = errorOf([&] { rest.push_back(numberFrom(files, 1)); });
    }
    EXPECT_EQ(error, media::kInputPastEnd);
    ASSERT_LT(rest.size(), 19999u) << "reading did not notice the file was cut";
    for (size_t i = 0; i + 1 < rest.size(); ++i) EXPECT_EQ(rest[i], i + 1) << "only what was read ahead";
}

// Counts the waits reads ask of it and, once told to, ends the program in
// the wait as a signal or a closed window would.
class WaitingHost : public hosts::HeadlessHost {
public:
    void waitUntilReadable(int fd) override {
        ++waits;
        if (endInWait) throw media::HostShutdown{143};
        hosts::HeadlessHost::waitUntilReadable(fd);
    }
    int waits = 0;
    bool endInWait = false;
};

// Only a file that is no regular file can keep a read waiting for good: its
// reads wait on the host first, and the host can end the program there.
TEST(NumericFileRead, ReadsFromAPipeWaitOnTheHostWhichCanEndTheProgram) {
    TempDir dir;
    dir.write("plain", "1\r\n");
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // Open for writing here, so that reading finds no end but no data.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    WaitingHost host;
    NumericFiles files(dir.path(), &host);
    files.openInput("plain", 1);
    EXPECT_EQ(files.inputInteger16(1), 1);
    EXPECT_EQ(host.waits, 0) << "a regular file has its bytes at hand";

    ASSERT_EQ(::write(writer, "7\r\n", 3), 3);
    files.openInput("pipe", 2);
    EXPECT_EQ(files.inputInteger16(2), 7);
    EXPECT_EQ(host.waits, 1);
    host.endInWait = true;
    int exitCode = -1;
    try {
        files.inputNumber(2);
    } catch (const media::HostShutdown& shutdown) {
        exitCode = shutdown.exitCode;
    }
    EXPECT_EQ(exitCode, 143) << "the read with nothing to read did not wait on the host";
    ::close(writer);
}

TEST(NumericFileRead, DeviceErrorWhileReading) {
    // Reading this process's own memory at offset 0 fails with EIO.
    int probe = ::open("/proc/self/mem", O_RDONLY);
    char byte;
    bool eio = probe >= 0 && ::read(probe, &byte, 1) < 0 && errno == EIO;
    if (probe >= 0) ::close(probe);
    if (!eio) GTEST_SKIP() << "/proc/self/mem does not fail with EIO here";

    TempDir dir;
    fs::create_symlink("/proc/self/mem", dir / "kiste");
    NumericFiles files(dir.path());
    EXPECT_EQ(errorOf([&] { files.openInput("kiste", 1); }), media::kDeviceIoError);
    EXPECT_EQ(errorOf([&] { files.inputNumber(1); }), media::kBadFileNumber);
}

TEST(NumericFileOpen, TooManyOpenFiles) {
    TempDir dir;
    dir.write("weser", "7");
    // Raise one error while descriptors are still free: the sanitizers'
    // dynamic type check of an exception object needs a descriptor the first
    // time it meets a type, and none is left once the limit is reached.
    NumericFiles files(dir.path());
    EXPECT_EQ(errorOf([&] { files.openInput("fehlt", 2); }), media::kFileNotFound);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    int openError = errno;

    int error = errorOf([&] { files.openInput("weser", 1); });
    for (int fd : held) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);

    ASSERT_EQ(openError, EMFILE);
    EXPECT_EQ(error, media::kTooManyFiles);
    files.openInput("weser", 1);
    EXPECT_EQ(numberFrom(files, 1), 7);
}

TEST(NumericFileOpen, UnreadableFile) {
    TempDir dir;
    dir.write("menu", "1");
    fs::permissions(dir / "menu", fs::perms::none);
    const auto openError = [&] {
        NumericFiles files(dir.path());
        return errorOf([&] { files.openInput("menu", 1); });
    };
    if (geteuid() != 0) {
        EXPECT_EQ(openError(), media::kPathFileAccessError);
        return;
    }
    // Root reads any file: the open is tried in a child that has become
    // nobody, in a directory that nobody may enter, so that only the file's
    // own mode stops it.
    fs::permissions(dir.path(), fs::perms(0755));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(255);
        _exit(openError());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), 255) << "the child could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), media::kPathFileAccessError);
}

TEST(NumericFileErrors, HostFailuresMapToErrorNumbers) {
    struct Case {
        int err;
        int number;
    };
    const Case cases[] = {
        {ENOENT, 53}, {ENOTDIR, 76},   {EMFILE, 67},      {ENFILE, 67}, {EACCES, 75},
        {EPERM, 75},  {EISDIR, 75},    {EIO, 57},         {ENOMEM, 7},  {ENXIO, 68},
        {EROFS, 70},  {ENOMEDIUM, 71}, {EMEDIUMTYPE, 72}, {EBADF, 51},  {EDOM, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(media::errorNumberForErrno(c.err), c.number);
    }
}

}  // namespace
