// Runs the rowsums binary as a real child process and talks to it over its
// standard streams.  Every wait is bounded, so a program that hangs fails the
// test instead of blocking the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// What starts the program under test: ROWSUMS_COMMAND, words separated by
// semicolons, as CMake writes a list (what runs it here and its arguments,
// if anything, then the program: "qemu-arm;build/arm32/rowsums"), so that
// any word may hold spaces; or else the program built beside the tests.
extern const std::vector<std::string> command;

// What the program under test was built for: ROWSUMS_PLATFORM, "native"
// (any Linux, emulated or not) by default, "windows" or "wasi".
enum class Platform { native, windows, wasi };
extern const Platform platform;

// Long enough for a loaded machine or a sanitized build to start the program.
inline constexpr Duration patience = 10s;

// What one of the child's standard streams is connected to.
struct Stream {
    enum Kind { pipe, closed, given } kind = pipe;
    int fd = -1; // for given: a descriptor the child gets as this stream
};
constexpr Stream given(int fd) { return {Stream::given, fd}; }

class Process {
public:
    // Starts rowsums with the given stdin and stdout; stderr is always a pipe.
    // A child whose stdin is a terminal gets it as its controlling terminal.
    // wrapper, if given, starts the command: strace, to inject a fault;
    // args follow the command.
    explicit Process(Stream in = {}, Stream out = {},
                     std::vector<std::string> wrapper = {},
                     std::vector<std::string> args = {});
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Our ends of the piped streams, or -1.
    int input() const { return in_; }
    int output() const { return out_; }
    int error() const { return err_; }

    void close_input();
    bool running();
    // True while the program, or any task of what runs it (an emulator,
    // wine, strace and the child it traces: all of the session the child
    // leads), sleeps in a write to a full pipe: a state that nothing but
    // the kernel tells of.
    bool asleep_writing_to_a_pipe() const;
    // Exit status, or 128 + the signal that ended it, as a shell reports it.
    // Kills the child and fails the test if it does not end in time.
    int wait(Duration timeout = patience);

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    int status_ = -1;
};

// Writes all of data to fd; fails the test if it cannot.  A reader that has
// gone away is not a failure: the program may end before it reads everything.
void send(int fd, std::string_view data);

// Reads from fd until n bytes have come, it ends, or the timeout passes.
std::string receive(int fd, std::size_t n, Duration timeout = patience);

// Reads everything from fd until it ends (or the timeout passes).
std::string drain(int fd, Duration timeout = patience);

// True if nothing at all can be read from fd for the whole window.
bool quiet(int fd, Duration window);

// What run() gives the program as its stdin and its stdout.  A stalled pipe
// holds the input, is non-blocking and its writer stays open: a read past the
// input fails (EAGAIN) instead of waiting or ending.  An output file is a
// regular file, read back once the program has ended; with failing_close, its
// close fails (EIO, injected by strace) after every write has gone in.
// large_file: the input at the start of a sparse file of 3 GiB, dated
// 2040, past what a 32-bit off_t or time_t holds; interrupted_file: a file
// at whose second read the program gets SIGINT (strace).
enum class In {
    pipe,
    file,
    large_file,
    interrupted_file,
    stalled_pipe,
    closed,
    directory
};
enum class Out { pipe, closed, full, broken_pipe, file, failing_close };

struct Result {
    std::string out, err;
    int status;
    std::string left; // what a file on stdin still held for the next reader
    long long offset = -1; // where a file on stdin was left, for the next
};

// Runs rowsums to its end with the input on its stdin (a pipe that is then
// closed, unless in says otherwise), and collects both of its output streams.
// With stdout neither piped nor a file, out is empty.  wrapper, if given,
// starts the program: strace, to inject a fault; args are the program's.
// Under wine, a run that wine's own loader ended after the program is made
// again, at most twice, each time with a note on stderr.
Result run(std::string_view input, In in = In::pipe, Out out = Out::pipe,
           std::vector<std::string> wrapper = {},
           std::vector<std::string> args = {});

// One write(2) the program made, as strace saw it.
struct Write {
    int fd;
    std::string data;
    bool operator==(const Write &) const = default;
};

// Runs rowsums with the input on a pipe, as run() does, under strace, and
// gives every write it made to its stdout and stderr, in order.
std::vector<Write> writes(std::string_view input);
