// rowsums as its callers meet it: input bytes in, exact bytes out, over pipes,
// at a terminal and with standard streams that fail.

#include "process.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

const std::string prompt[4] = {
    "satr 1 sotoon 1 ra vared konid : ",
    "satr 1 sotoon 2 ra vared konid : ",
    "satr 2 sotoon 1 ra vared konid : ",
    "satr 2 sotoon 2 ra vared konid : ",
};
const std::string prompts = prompt[0] + prompt[1] + prompt[2] + prompt[3];

// What follows the last prompt when the matrix holds m and the row sums are
// the two given (written out by each case, not computed here).
std::string shown(std::array<long long, 4> m, long long sum1, long long sum2)
{
    auto cell = [](long long v) { return std::to_string(v) + "    "; };
    return "\n\n\nmatris morede nazar :\n" + cell(m[0]) + cell(m[1]) + "\n" +
           cell(m[2]) + cell(m[3]) +
           "\n\n\n\n\nmajmooe satr aval : " + std::to_string(sum1) +
           "\nmajmooe satr dovom: " + std::to_string(sum2) + "\n";
}

// Prompts, matrix and sums: a whole run's standard output.
std::string screen(std::array<long long, 4> m, long long sum1, long long sum2)
{
    return prompts + shown(m, sum1, sum2);
}

std::string failed(int row, int col, const char *why)
{
    return "rowsums: satr " + std::to_string(row) + " sotoon " +
           std::to_string(col) + ": " + why + "\n";
}

// Every line end as CR LF: how a terminal shows the program's line ends, and
// how the Windows program writes them.
std::string crlf(std::string s)
{
    for (std::size_t at = 0; (at = s.find('\n', at)) != s.npos; at += 2)
        s.replace(at, 1, "\r\n");
    return s;
}

// Text as the program under test writes it to a pipe or a file.
std::string written(const std::string &s)
{
    return platform == Platform::windows ? crlf(s) : s;
}

// How a case ends for the Windows or the WASI program where that differs
// from Linux (line ends aside), or why it cannot run there.
struct Elsewhere {
    std::string err = "";
    int status = 0;
    std::optional<std::string> left = {};
    const char *cannot = nullptr;
};

struct Case {
    const char *name;
    // The input is this many '0's, then `input`.  They are made as the case
    // runs: millions of bytes in the table itself would be built and copied
    // by every test process as it starts, and ctest starts one per case.
    std::size_t zeros = 0;
    std::string input = "";
    std::string out;
    std::string err = "";
    int status = 0;
    // What a file on stdin still holds for the next reader.  A case read
    // from a pipe is read from a file too, where this is checked.
    std::string left = "";
    In from = In::pipe; // what stdin and stdout are
    Out to = Out::pipe;
    std::optional<Elsewhere> windows = {}, wasi = {};
};

// A case prints as its name, which PrintToStringParamName() also makes
// the test's name.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Every other test needs the program under test to start.  ctest runs this
// first, and none of the others when it fails.
TEST(Program, Starts)
{
    std::string words;
    for (const std::string &w : command)
        words += " " + w;
    ASSERT_FALSE(command.empty()) << "ROWSUMS_COMMAND names no program";
    Result r = run("1 2 3 4\n");
    EXPECT_EQ(r.out.substr(0, prompt[0].size()), prompt[0])
        << "the command:" << words << "\nits stderr: " << r.err;
}

class Dialogue : public testing::TestWithParam<Case> {};

TEST_P(Dialogue, WritesExactlyThis)
{
    const Case &c = GetParam();
    Elsewhere end{c.err, c.status, c.left};
    if (auto there = platform == Platform::windows ? c.windows
                     : platform == Platform::wasi  ? c.wasi
                                                   : std::nullopt)
        end = {.err = there->err,
               .status = there->status,
               .left = there->left.value_or(c.left),
               .cannot = there->cannot};
    if (end.cannot)
        GTEST_SKIP() << end.cannot;
    // A case read from a pipe is read from a file too, which then holds what
    // is left for the next reader.
    std::vector<In> sources{c.from};
    if (c.from == In::pipe)
        sources.push_back(In::file);
    for (In from : sources) {
        SCOPED_TRACE(from == In::file ? "stdin a regular file" : "");
        Result r = run(std::string(c.zeros, '0') + c.input, from, c.to);
        EXPECT_EQ(r.out, written(c.out));
        EXPECT_EQ(r.err, written(end.err));
        EXPECT_EQ(r.status, end.status);
        if (from == In::file) {
            EXPECT_EQ(r.left, *end.left);
        }
    }
}

const char *const not_int = "adad-e sahih nist";
const char *const not_in_range = "kharej az baze ast";
const char *const ended = "voroodi tamam shod";
const char *const unreadable = "voroodi khande nashod";
const std::string unwritten = "rowsums: khorooji neveshte nashod\n";
// Neither Windows nor WASI has SIGPIPE: the write fails, and the entries are
// read on.
const Elsewhere no_sigpipe{unwritten, 1, "\n"};
const Elsewhere nonblocking{
    .cannot =
        "a Windows pipe cannot be left non-blocking; wine waits on it instead"};
const Elsewhere wine_closes{
    .cannot = "under wine, a close(2) that strace fails does not reach the "
              "program as an error"};
const Elsewhere node_opens_closed{
    .cannot = "node gives a closed standard stream /dev/null before the "
              "program starts"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Input, Dialogue, testing::Values(
    // Spelled out in full once, so the shape of every line is pinned down.
    Case{.name = "OneLine", .input = "1 2 3 4\n",
         .out = "satr 1 sotoon 1 ra vared konid : satr 1 sotoon 2 ra vared konid : "
                "satr 2 sotoon 1 ra vared konid : satr 2 sotoon 2 ra vared konid : \n"
                "\n"
                "\n"
                "matris morede nazar :\n"
                "1    2    \n"
                "3    4    \n"
                "\n"
                "\n"
                "\n"
                "\n"
                "majmooe satr aval : 3\n"
                "majmooe satr dovom: 7\n",
         .left = "\n"},
    Case{.name = "AnyWhitespace", .input = "\n\n 1\n\t2\r\n\v3\f\n\n4\n",
         .out = screen({1, 2, 3, 4}, 3, 7),
         .left = "\n"},
    Case{.name = "LastEntryAtEndOfInput", .input = "1 2 3 4",
         .out = screen({1, 2, 3, 4}, 3, 7)},
    Case{.name = "SignsAndLeadingZeros", .input = "-5 +7 007 -0",
         .out = screen({-5, 7, 7, 0}, 2, 7)},
    Case{.name = "InputAfterFourthEntryIsLeft", .input = "1 2 3 4 5 six\n",
         .out = screen({1, 2, 3, 4}, 3, 7),
         .left = " 5 six\n"},
    Case{.name = "SumsBeyondIntAreExact",
         .input = "2147483647 1 -2147483648 -1\n",
         .out = screen({2147483647, 1, -2147483648, -1}, 2147483648, -2147483649),
         .left = "\n"},

    Case{.name = "AboveIntMax", .input = "2147483648 1 2 3\n",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, not_in_range), .status = 1, .left = " 1 2 3\n"},
    Case{.name = "BelowIntMinLast", .input = "1 2 3 -2147483649\n",
         .out = screen({1, 2, 3, 0}, 3, 3),
         .err = failed(2, 2, not_in_range), .status = 1, .left = "\n"},
    Case{.name = "HugeNumber", .input = "1 99999999999999999999999999 3 4",
         .out = screen({1, 0, 0, 0}, 1, 0),
         .err = failed(1, 2, not_in_range), .status = 1, .left = " 3 4"},
    // 2^64 + 1: wrapped in 64 bits, it would pass for 1.
    Case{.name = "PastTwoToTheSixtyFour", .input = "18446744073709551617 2 3 4\n",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, not_in_range), .status = 1, .left = " 2 3 4\n"},
    Case{.name = "PastIntMinByADigit", .input = "-21474836480 2 3 4\n",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, not_in_range), .status = 1, .left = " 2 3 4\n"},
    Case{.name = "EightMillionLeadingZeros",
         .zeros = 1 << 23, .input = "7 1 2 3\n",
         .out = screen({7, 1, 2, 3}, 8, 5),
         .left = "\n"},
    Case{.name = "LettersAfterDigits", .input = "12abc\n",
         .out = screen({12, 0, 0, 0}, 12, 0),
         .err = failed(1, 2, not_int), .status = 1, .left = "abc\n"},
    Case{.name = "SignAlone", .input = "1 - 3 4\n",
         .out = screen({1, 0, 0, 0}, 1, 0),
         .err = failed(1, 2, not_int), .status = 1, .left = " 3 4\n"},
    Case{.name = "SignAloneAtEnd", .input = "1 2 -",
         .out = screen({1, 2, 0, 0}, 3, 0),
         .err = failed(2, 1, not_int), .status = 1},
    Case{.name = "HexIsNotRead", .input = "0x1A 2 3 4\n",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 2, not_int), .status = 1, .left = "x1A 2 3 4\n"},
    Case{.name = "Decimals", .input = "1 2.5 3 4\n",
         .out = screen({1, 2, 0, 0}, 3, 0),
         .err = failed(2, 1, not_int), .status = 1, .left = ".5 3 4\n"},
    Case{.name = "NonAsciiDigit", .input = "1 2 3 \xdb\xb4\n",
         .out = screen({1, 2, 3, 0}, 3, 3),
         .err = failed(2, 2, not_int), .status = 1, .left = "\xdb\xb4\n"},
    Case{.name = "NulByte", .input = "1 \0 3 4"s,
         .out = screen({1, 0, 0, 0}, 1, 0),
         .err = failed(1, 2, not_int), .status = 1, .left = "\0 3 4"s},
    // Digits and spaces beyond ASCII, and how editors mark text as Unicode,
    // are no part of a number: Arabic-Indic ١٢, a full-width ２, a no-break
    // space, UTF-8's byte order mark, and UTF-16 as Notepad saves it.
    Case{.name = "ArabicIndicDigits", .input = "\xd9\xa1\xd9\xa2 2 3 4\n",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, not_int), .status = 1,
         .left = "\xd9\xa1\xd9\xa2 2 3 4\n"},
    Case{.name = "FullWidthDigit", .input = "1 \xef\xbc\x92 3 4\n",
         .out = screen({1, 0, 0, 0}, 1, 0),
         .err = failed(1, 2, not_int), .status = 1, .left = "\xef\xbc\x92 3 4\n"},
    Case{.name = "NoBreakSpace", .input = "1\xc2\xa0" "2 3 4\n",
         .out = screen({1, 0, 0, 0}, 1, 0),
         .err = failed(1, 2, not_int), .status = 1, .left = "\xc2\xa0" "2 3 4\n"},
    Case{.name = "ByteOrderMark", .input = "\xef\xbb\xbf" "1 2 3 4\n",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, not_int), .status = 1,
         .left = "\xef\xbb\xbf" "1 2 3 4\n"},
    Case{.name = "Utf16", .input = "\xff\xfe" "1\0 \0" "2\0 \0" "3\0 \0" "4\0"s,
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, not_int), .status = 1,
         .left = "\xff\xfe" "1\0 \0" "2\0 \0" "3\0 \0" "4\0"s},

    Case{.name = "EmptyInput", .input = "",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, ended), .status = 1},
    Case{.name = "EndsAfterTwo", .input = "1 2",
         .out = screen({1, 2, 0, 0}, 3, 0),
         .err = failed(2, 1, ended), .status = 1},
    Case{.name = "EndsInWhitespace", .input = "1 2 3 \n\n\t",
         .out = screen({1, 2, 3, 0}, 3, 3),
         .err = failed(2, 2, ended), .status = 1},
    // Ctrl-Z ends text-mode input on Windows, and is just a byte elsewhere.
    Case{.name = "CtrlZ", .input = "1 2\x1a" "3 4\n",
         .out = screen({1, 2, 0, 0}, 3, 0),
         .err = failed(2, 1, not_int), .status = 1, .left = "\x1a" "3 4\n",
         .windows = Elsewhere{failed(2, 1, ended), 1}}
), testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(Streams, Dialogue, testing::Values(
    Case{.name = "StdoutFull", .input = "1 2 3 4\n", .out = "",
         .err = unwritten, .status = 1, .left = "\n", .to = Out::full},
    Case{.name = "StdoutClosed", .input = "1 2 3 4\n", .out = "",
         .err = unwritten, .status = 1, .left = "\n", .to = Out::closed,
         .wasi = node_opens_closed},
    // Nobody reads any more: it dies of SIGPIPE, as filters do.
    Case{.name = "StdoutBrokenPipe", .input = "1 2 3 4\n", .out = "",
         .status = 128 + SIGPIPE, .left = "1 2 3 4\n", .to = Out::broken_pipe,
         .windows = no_sigpipe, .wasi = no_sigpipe},
    Case{.name = "StdoutFile", .input = "1 2 3 4\n",
         .out = screen({1, 2, 3, 4}, 3, 7), .left = "\n", .to = Out::file},
    // Every write went in, and only the close says it did not reach the disk.
    Case{.name = "StdoutCloseFails", .input = "1 2 3 4\n",
         .out = screen({1, 2, 3, 4}, 3, 7), .err = unwritten, .status = 1,
         .left = "\n", .to = Out::failing_close, .windows = wine_closes},
    Case{.name = "StdinFile", .input = "1 2\n3 4",
         .out = screen({1, 2, 3, 4}, 3, 7), .from = In::file},
    // A read error where a number might go on cuts it short: that entry
    // fails.  After a line end the number was whole.
    Case{.name = "ReadErrorInsideLastEntry", .input = "1 2 3 12",
         .out = screen({1, 2, 3, 0}, 3, 3),
         .err = failed(2, 2, unreadable), .status = 1, .from = In::stalled_pipe,
         .windows = nonblocking},
    // A sign is not yet a number: the read that fails after it fails the
    // entry as unreadable, not as one that is no number.
    Case{.name = "ReadErrorAfterSign", .input = "1 2 3 -",
         .out = screen({1, 2, 3, 0}, 3, 3),
         .err = failed(2, 2, unreadable), .status = 1, .from = In::stalled_pipe,
         .windows = nonblocking},
    Case{.name = "ReadErrorInsideFirstEntry", .input = "12",
         .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, unreadable), .status = 1, .from = In::stalled_pipe,
         .windows = nonblocking},
    Case{.name = "ReadErrorAfterLastLine", .input = "1 2 3 12\n",
         .out = screen({1, 2, 3, 12}, 3, 15), .from = In::stalled_pipe,
         .windows = nonblocking},
    Case{.name = "ReadErrorBeforeAnEntry", .input = "1 2\n",
         .out = screen({1, 2, 0, 0}, 3, 0),
         .err = failed(2, 1, unreadable), .status = 1, .from = In::stalled_pipe,
         .windows = nonblocking},
    Case{.name = "StdinDirectory", .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, unreadable), .status = 1, .from = In::directory},
    Case{.name = "StdinClosed", .out = screen({0, 0, 0, 0}, 0, 0),
         .err = failed(1, 1, unreadable), .status = 1, .from = In::closed,
         .wasi = node_opens_closed},
    Case{.name = "BothFail", .out = "",
         .err = failed(1, 1, unreadable) + unwritten, .status = 1,
         .from = In::closed, .to = Out::full, .wasi = node_opens_closed}
), testing::PrintToStringParamName());
// clang-format on

// Where the output leaves: a write at each flush point and none elsewhere,
// seen in the system calls, and a message in one write of its own.
class Writes : public testing::Test {
protected:
    void SetUp() override
    {
        if (platform != Platform::native)
            GTEST_SKIP() << "strace sees the writes of a Linux program only";
    }
    // strace, with a fault to inject.
    static std::vector<std::string> injecting(const std::string &fault)
    {
        return {"strace", "-qq",
                "-o",     "/dev/null",
                "-e",     "inject=" + fault,
                "-E",     "ASAN_OPTIONS=detect_leaks=0"};
    }
};

const std::string header = "\n\n\nmatris morede nazar :\n";
const std::string sum1 = "\n\n\n\nmajmooe satr aval : ",
                  sum2 = "majmooe satr dovom: ";
// The writes of a whole dialogue on standard output.
const std::vector<std::string> whole = {
    prompt[0],
    prompt[1],
    prompt[2],
    prompt[3],
    header + "1    2    \n",
    "3    4    \n",
    sum1 + "3\n",
    sum2 + "7\n",
};

TEST_F(Writes, EachAtAFlushPoint)
{
    std::vector<Write> made;
    for (const std::string &w : whole)
        made.push_back({1, w});
    EXPECT_EQ(writes("1 2 3 4\n"), made);
}

// Once the input has ended, no prompt is flushed on its own: the prompts
// that were not waited for leave with the matrix's first row.
TEST_F(Writes, NoneForAPromptThatDoesNotWait)
{
    EXPECT_EQ(writes("1 2"),
              (std::vector<Write>{
                  {1, prompt[0]},
                  {1, prompt[1]},
                  {1, prompt[2] + prompt[3] + header + "1    2    \n"},
                  {1, "0    0    \n"},
                  {1, sum1 + "3\n"},
                  {1, sum2 + "0\n"},
                  {2, failed(2, 1, ended)},
              }));
    EXPECT_EQ(writes("12abc\n"),
              (std::vector<Write>{
                  {1, prompt[0]},
                  {1, prompt[1]},
                  {1, prompt[2] + prompt[3] + header + "12    0    \n"},
                  {1, "0    0    \n"},
                  {1, sum1 + "12\n"},
                  {1, sum2 + "0\n"},
                  {2, failed(1, 2, not_int)},
              }));
}

// Whichever write fails, the output is what came before it and nothing
// after: a reader never gets a dialogue with a piece missing.
TEST_F(Writes, AFailedWriteLeavesABeginning)
{
    std::string before;
    for (std::size_t n = 1; n <= whole.size(); n++) {
        SCOPED_TRACE("write " + std::to_string(n) + " fails");
        Result r =
            run("1 2 3 4\n", In::pipe, Out::pipe,
                injecting("write:error=ENOSPC:when=" + std::to_string(n)));
        EXPECT_EQ(r.out, before);
        EXPECT_EQ(r.err, unwritten);
        EXPECT_EQ(r.status, 1);
        before += whole[n - 1];
    }
}

// Whenever the reader of its output goes away, ending the run by SIGPIPE,
// the file it reads from holds everything after the last entry read, for
// the next reader.
TEST_F(Writes, AReaderGoneLeavesTheRestOfTheFile)
{
    // After each of the prompts, what the entries before it left.
    const std::string rest[] = {"1 2 3 4 5\n", " 2 3 4 5\n", " 3 4 5\n",
                                " 4 5\n"};
    for (std::size_t n = 1; n <= whole.size(); n++) {
        SCOPED_TRACE("the reader is gone at write " + std::to_string(n));
        Result r = run("1 2 3 4 5\n", In::file, Out::pipe,
                       injecting("write:error=EPIPE:signal=SIGPIPE:when=" +
                                 std::to_string(n)));
        EXPECT_EQ(r.status, 128 + SIGPIPE);
        EXPECT_EQ(r.left, n <= 4 ? rest[n - 1] : " 5\n");
    }
    // After an entry that failed, from the character it failed at: the
    // remaining prompts, the matrix and the sums are writes 3 to 6.
    for (std::size_t n = 3; n <= 6; n++) {
        SCOPED_TRACE("after a failed entry, the reader is gone at write " +
                     std::to_string(n));
        Result r = run("1 x 3 4\n", In::file, Out::pipe,
                       injecting("write:error=EPIPE:signal=SIGPIPE:when=" +
                                 std::to_string(n)));
        EXPECT_EQ(r.status, 128 + SIGPIPE);
        EXPECT_EQ(r.left, "x 3 4\n");
    }
}

// A signal in the middle of an entry (here, at the second read, with the
// whitespace before the second entry longer than a block) leaves the offset
// where reading had got to: after the first entry, and not past the second.
TEST_F(Writes, ASignalInsideAnEntryLeavesTheOffsetWithinIt)
{
    const std::string input = "1" + std::string(10000, ' ') + "2 3 4 5\n";
    Result r = run(input, In::interrupted_file);
    EXPECT_EQ(r.status, 128 + SIGINT);
    const long long second = static_cast<long long>(input.find('2'));
    EXPECT_GT(r.offset, 1);
    EXPECT_LE(r.offset, second + 1);
}

// A file past what a 32-bit offset or time holds is a regular file all the
// same: its offset is put back after each entry, so that a signal leaves it
// just after the last one read (not only at the end, where the C library
// puts it back on its own).
TEST_F(Writes, ALargeLateFileIsGivenBackAfterEachEntry)
{
    Result r = run("1 2 3 4 5\n", In::large_file, Out::pipe,
                   {"strace", "-qq", "-e", "trace=lseek", "-o", "/dev/stderr",
                    "-E", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.out, written(screen({1, 2, 3, 4}, 3, 7)));
    EXPECT_EQ(r.offset, 7);
    std::size_t seeks = 0;
    for (std::size_t at = 0;
         (at = r.err.find("lseek(0,", at)) != std::string::npos; at++)
        seeks++;
    EXPECT_GE(seeks, 4u) << r.err;
}

// --help and --version, as the only argument, answer at once: nothing is
// read, and a file on stdin is left whole.
TEST(Arguments, HelpAndVersionAnswerWithoutReading)
{
    Result r = run("1 2 3 4\n", In::file, Out::pipe, {}, {"--version"});
    EXPECT_EQ(r.out, written("rowsums " ROWSUMS_VERSION "\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.left, "1 2 3 4\n");

    r = run("1 2 3 4\n", In::file, Out::pipe, {}, {"--help"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.left, "1 2 3 4\n");
    // The whole text: how to run it, a sentence of what it does, each
    // option with its word, and last where the full guide is: this
    // platform's manual.
    EXPECT_EQ(
        r.out,
        written("estefade: rowsums [--help | --version]\n"
                "chahar deraye-ye yek matris-e 2x2 az adad-haye sahih ra "
                "yeki yeki\n"
                "az voroodi mikhanad, matris ra neshan midahad va "
                "majmooe har satr ra\n"
                "minevisad.\n"
                "  --help     hamin rahnama\n"
                "  --version  noskhe-ye rowsums\n"
                "rahnama-ye kamel: " +
                std::string(platform == Platform::windows ? "rowsums.html"
                                                          : "man rowsums") +
                "\n"));
    std::string usage = r.out;
    std::erase(usage, '\r');
    for (std::size_t at = 0, end; (end = usage.find('\n', at)) != usage.npos;
         at = end + 1)
        EXPECT_LE(end - at, 80u)
            << "too wide for a terminal: " << usage.substr(at, end - at);
}

// An answer that cannot be written fails, and says so, whichever way its
// output fails; a reader gone ends it by SIGPIPE where there is one.
TEST(Arguments, AnAnswerNotWrittenFails)
{
    const std::pair<Out, const char *> ways[] = {
        {Out::full, "a full device"},
        {Out::closed, "a closed stdout"},
        {Out::broken_pipe, "a reader gone"},
        {Out::failing_close, "a file whose closing fails"},
    };
    for (auto [to, way] : ways) {
        std::string err = written(unwritten);
        int status = 1;
        if (to == Out::broken_pipe && platform == Platform::native) {
            err = "";
            status = 128 + SIGPIPE;
        }
        if (to == Out::closed && platform == Platform::wasi) {
            err = ""; // node gives it /dev/null, which takes everything
            status = 0;
        }
        if (to == Out::failing_close && platform == Platform::windows)
            continue; // wine_closes says why
        for (const char *arg : {"--version", "--help"}) {
            SCOPED_TRACE(std::string(arg) + " to " + way);
            Result r = run("", In::pipe, to, {}, {arg});
            EXPECT_EQ(r.err, err);
            EXPECT_EQ(r.status, status);
        }
    }
}

// Any other argument, or more than one, is ignored: the dialogue runs.
TEST(Arguments, OthersAreIgnored)
{
    const std::vector<std::vector<std::string>> ignored = {
        {"--version", "--help"}, {"--help", "x"}, {"-h"},   {"-V"},
        {"--Version"},           {"--help="},     {"help"}, {""},
        {"--version=1"},         {"--helpme"},    {"--"},
    };
    for (const std::vector<std::string> &args : ignored) {
        SCOPED_TRACE(testing::PrintToString(args));
        Result r = run("1 2 3 4\n", In::pipe, Out::pipe, {}, args);
        EXPECT_EQ(r.out, written(screen({1, 2, 3, 4}, 3, 7)));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// The end of the input, once met, stays: a file that grows after it gives
// the program nothing more.  The output is a pipe kept full but for the
// first two prompts, so that the program waits in its next write, after the
// second entry, while the file grows; one that forgot the end would then
// read what came.
TEST(Files, TheEndOnceMetStays)
{
    const int in = open("/tmp", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_EQ(pwrite(in, "1 2", 3, 0), 3);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int room = fcntl(ends[1], F_SETPIPE_SZ, 4096);
    ASSERT_GE(room, 4096);
    const std::string asked = written(prompt[0] + prompt[1]);
    const std::string filler(static_cast<std::size_t>(room) - asked.size(),
                             '.');
    send(ends[1], filler);
    {
        Process p(given(in), given(ends[1]));
        close(ends[1]);
        // The third prompt fills the pipe, so the program is asleep in its
        // write only once the second entry has met the end of the file.
        // (The offset tells nothing: it is 3 after the first read, before
        // the first entry's rest is given back.)  The kernel tells of it
        // alone: polled.
        for (auto start = std::chrono::steady_clock::now();
             !p.asleep_writing_to_a_pipe();) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, patience);
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(pwrite(in, " 3 4\n", 5, 3), 5);
        EXPECT_EQ(drain(ends[0]), filler + written(screen({1, 2, 0, 0}, 3, 0)));
        EXPECT_EQ(drain(p.error()), written(failed(2, 1, ended)));
        EXPECT_EQ(p.wait(), 1);
    }
    close(ends[0]);
    close(in);
}

// A conversation over pipes held open: after each piece of typing, exactly
// these bytes arrive, and then the program either waits for more or ends.
struct Step {
    std::string typed;
    std::string arrives;
    bool waits = true;
};

void converse(Process &p, int to, int from, const std::vector<Step> &steps)
{
    for (const Step &s : steps) {
        SCOPED_TRACE("after typing \"" + s.typed + "\"");
        send(to, s.typed);
        EXPECT_EQ(receive(from, s.arrives.size()), s.arrives);
        if (s.waits) {
            EXPECT_TRUE(quiet(from, 200ms)) << "wrote more without input";
            EXPECT_TRUE(p.running()) << "ended without input";
        }
    }
}

TEST(Pipes, EachPromptComesBeforeTheProgramWaits)
{
    Process p;
    converse(
        p, p.input(), p.output(),
        {{"", prompt[0]},
         {"1\n", prompt[1]},
         {"-2", ""}, // the number may go on
         {"0\n", prompt[2]},
         {"\n\n", ""}, // blank lines are passed over
         {"3 4\n", written(prompt[3] + shown({1, -20, 3, 4}, -19, 7)), false}});
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(drain(p.error()), "");
}

TEST(Pipes, AfterABadEntryTheRunEndsWithoutMoreInput)
{
    Process p;
    converse(
        p, p.input(), p.output(),
        {{"", prompt[0]},
         {"5\n", prompt[1]},
         {"x\n", written(prompt[2] + prompt[3] + shown({5, 0, 0, 0}, 5, 0)),
          false}});
    EXPECT_EQ(p.wait(), 1);
    EXPECT_EQ(drain(p.error()), written(failed(1, 2, not_int)));
}

// At a terminal, what is typed is echoed, and every line end the program
// writes reaches the screen as CR LF.
class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        if (platform == Platform::windows)
            GTEST_SKIP() << "wine's console redraws the screen with escape "
                            "sequences of its own, which hide the program's "
                            "bytes";
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
    }
    void TearDown() override
    {
        for (int fd : {master, slave})
            if (fd >= 0)
                close(fd);
    }
    // Starts rowsums with the terminal as its stdin and stdout.
    Process &start()
    {
        child = std::make_unique<Process>(given(slave), given(slave));
        close(slave);
        slave = -1;
        return *child;
    }

    int master = -1, slave = -1;
    std::unique_ptr<Process> child;
};

TEST_F(Terminal, TypedEntries)
{
    Process &p = start();
    converse(p, master, master,
             {{"", prompt[0]},
              {"1\n", "1\r\n" + prompt[1]},
              {"2\n", "2\r\n" + prompt[2]},
              {"-3\n", "-3\r\n" + prompt[3]},
              {"4\n", "4\r\n" + crlf(shown({1, 2, -3, 4}, 3, 1)), false}});
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(drain(p.error()), "");
}

TEST_F(Terminal, EndOfInputTyped)
{
    Process &p = start();
    converse(p, master, master,
             {{"", prompt[0]},
              {"7\n", "7\r\n" + prompt[1]},
              {"\x04", prompt[2] + prompt[3] + crlf(shown({7, 0, 0, 0}, 7, 0)),
               false}});
    EXPECT_EQ(p.wait(), 1);
    EXPECT_EQ(drain(p.error()), failed(1, 2, ended));
}

} // namespace
