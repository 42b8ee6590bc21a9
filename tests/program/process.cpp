#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int left_ms(Clock::time_point deadline)
{
    auto left = std::chrono::ceil<Duration>(deadline - Clock::now());
    return static_cast<int>(std::max<Duration::rep>(left.count(), 0));
}

// Waits until fd can be read or the deadline passes; true if it can.
bool readable(int fd, Clock::time_point deadline)
{
    pollfd p{fd, POLLIN, 0};
    int n;
    while ((n = poll(&p, 1, left_ms(deadline))) < 0 && errno == EINTR)
        ;
    return n > 0;
}

// One read of whatever is there; 0 at the end.  A terminal whose other side
// has closed reports EIO, which is its way of saying the same.
std::size_t read_some(int fd, char *buf, std::size_t size)
{
    ssize_t n;
    while ((n = read(fd, buf, size)) < 0 && errno == EINTR)
        ;
    if (n < 0 && errno != EIO)
        ADD_FAILURE() << "read: " << std::strerror(errno);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// The tests may be run with a standard stream closed (CI runs them without
// stdin).  A pipe end that landed on 0, 1 or 2 would then be clobbered or
// closed in the child, so those are kept taken.
void keep_standard_fds_open()
{
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) < 0)
            open("/dev/null", O_RDWR); // takes the lowest free number: fd
}

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void pipe_or_fail(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe");
}

int open_or_fail(const char *path, int flags)
{
    int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0)
        fail(path);
    return fd;
}

// In the child: makes descriptor target what s says, child_end being the
// child's end of the pipe when s is piped.
void attach(int target, Stream s, int child_end)
{
    switch (s.kind) {
    case Stream::pipe:
        dup2(child_end, target);
        break;
    case Stream::closed:
        close(target);
        break;
    case Stream::given:
        dup2(s.fd, target);
        break;
    }
}

// A descriptor held open while the child runs.
struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

void write_or_fail(int fd, std::string_view data)
{
    if (write(fd, data.data(), data.size()) !=
        static_cast<ssize_t>(data.size()))
        fail("write");
}

// A regular file of its own in the temporary folder, for as long as the
// test holds it: named (path, for strace's -P), or with no name at all.
struct File : Fd {
    std::string path;
    void named(std::string_view what)
    {
        path = "/tmp/rowsums-" + std::string(what) + "-XXXXXX";
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            fail("mkostemp");
    }
    ~File()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
};

// Fills what stdin is to be with input up front, except for a plain pipe,
// which run() feeds once the child runs.  hold keeps what the child's stdin
// needs open, writer the write end of a stalled pipe.
Stream stdin_of(In in, std::string_view input, File &hold, Fd &writer)
{
    switch (in) {
    case In::pipe:
        return {};
    case In::file:
    case In::large_file:
    case In::interrupted_file:
        if (in == In::interrupted_file)
            hold.named("in");
        else
            hold.fd = open_or_fail("/tmp", O_RDWR | O_TMPFILE);
        write_or_fail(hold.fd, input);
        if (in == In::large_file) {
            const timespec in_2040[2] = {{2208988800, 0}, {2208988800, 0}};
            if (ftruncate(hold.fd, off_t{3} << 30) != 0 ||
                futimens(hold.fd, in_2040) != 0)
                fail("a file of 3 GiB");
        }
        if (lseek(hold.fd, 0, SEEK_SET) != 0)
            fail("lseek");
        return given(hold.fd);
    case In::stalled_pipe: {
        int ends[2];
        pipe_or_fail(ends);
        hold.fd = ends[0];
        writer.fd = ends[1];
        write_or_fail(writer.fd, input); // fits: a pipe takes 64 KiB
        if (fcntl(hold.fd, F_SETFL, O_NONBLOCK) != 0)
            fail("fcntl");
        return given(hold.fd);
    }
    case In::closed:
        return {Stream::closed};
    case In::directory:
        hold.fd = open_or_fail("/", O_RDONLY | O_DIRECTORY);
        return given(hold.fd);
    }
    return {};
}

Stream stdout_of(Out out, File &hold)
{
    switch (out) {
    case Out::pipe:
        return {};
    case Out::file:
    case Out::failing_close:
        hold.named("out");
        return given(hold.fd);
    case Out::closed:
        return {Stream::closed};
    case Out::full:
        hold.fd = open_or_fail("/dev/full", O_WRONLY);
        return given(hold.fd);
    case Out::broken_pipe: {
        int ends[2];
        pipe_or_fail(ends);
        close(ends[0]);
        hold.fd = ends[1];
        return given(hold.fd);
    }
    }
    return {};
}

// ROWSUMS_COMMAND's words, separated by semicolons as a CMake list is, so
// that a word may hold spaces; or the program built beside the tests, a
// word of its own.
std::vector<std::string> command_from(const char *words)
{
    if (!words)
        return {ROWSUMS_PROGRAM};
    std::vector<std::string> argv;
    std::string_view rest = words;
    while (!rest.empty()) {
        std::size_t at = std::min(rest.find(';'), rest.size());
        if (at > 0)
            argv.emplace_back(rest.substr(0, at));
        rest.remove_prefix(std::min(at + 1, rest.size()));
    }
    return argv;
}

// An unknown platform would make every case expect the wrong thing: it ends
// the tests before any runs.
Platform platform_from(const char *name)
{
    std::string_view n = name ? name : "native";
    if (n == "native")
        return Platform::native;
    if (n == "windows")
        return Platform::windows;
    if (n == "wasi")
        return Platform::wasi;
    std::fprintf(stderr, "ROWSUMS_PLATFORM=%s: not native, windows or wasi\n",
                 name);
    std::exit(2);
}

} // namespace

const std::vector<std::string> command =
    command_from(std::getenv("ROWSUMS_COMMAND"));
const Platform platform = platform_from(std::getenv("ROWSUMS_PLATFORM"));

Process::Process(Stream in, Stream out, std::vector<std::string> wrapper,
                 std::vector<std::string> args)
{
    // Made before the fork: the child only calls exec.
    std::vector<char *> argv;
    for (std::string &arg : wrapper)
        argv.push_back(arg.data());
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str())); // exec changes none
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Writing to a child that has already ended must not end the tests.
    std::signal(SIGPIPE, SIG_IGN);
    keep_standard_fds_open();

    int ip[2] = {-1, -1}, op[2] = {-1, -1}, ep[2];
    if (in.kind == Stream::pipe)
        pipe_or_fail(ip);
    if (out.kind == Stream::pipe)
        pipe_or_fail(op);
    pipe_or_fail(ep);

    pid_ = fork();
    if (pid_ < 0)
        fail("fork");
    if (pid_ == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        setsid();
        attach(STDIN_FILENO, in, ip[0]);
        attach(STDOUT_FILENO, out, op[1]);
        dup2(ep[1], STDERR_FILENO);
        if (isatty(STDIN_FILENO))
            ioctl(STDIN_FILENO, TIOCSCTTY, 0);
        execvp(argv[0], argv.data());
        std::string why = "cannot run " + std::string(argv[0]) + ": " +
                          std::strerror(errno) + "\n";
        [[maybe_unused]] auto n = write(STDERR_FILENO, why.data(), why.size());
        _exit(127);
    }

    for (int fd : {ip[0], op[1], ep[1]})
        if (fd >= 0)
            close(fd);
    in_ = ip[1];
    out_ = op[0];
    err_ = ep[0];
}

Process::~Process()
{
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
        if (fd >= 0)
            close(fd);
}

void Process::close_input()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

bool Process::running()
{
    if (status_ >= 0)
        return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == 0)
        return true;
    if (r < 0)
        status_ = 255;
    else if (WIFSIGNALED(st))
        status_ = 128 + WTERMSIG(st);
    else
        status_ = WEXITSTATUS(st);
    return false;
}

namespace {

// The numeric entries of a folder of /proc: its processes, or a process's
// tasks.
std::vector<std::string> ids_in(const std::string &folder)
{
    std::vector<std::string> ids;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9')
                ids.emplace_back(e->d_name);
        closedir(d);
    }
    return ids;
}

std::string first_line(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The session of process id, from its stat line, or -1 once it is gone.
// The fields after the name, which may hold anything but ends in ')', are
// the state, the parent, the process group and the session.
pid_t session_of(const std::string &id)
{
    const std::string stat = first_line("/proc/" + id + "/stat");
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    char state;
    int parent, group, session;
    if (std::sscanf(stat.c_str() + name_end + 1, " %c %d %d %d", &state,
                    &parent, &group, &session) != 4)
        return -1;
    return session;
}

} // namespace

bool Process::asleep_writing_to_a_pipe() const
{
    for (const std::string &id : ids_in("/proc")) {
        if (session_of(id) != pid_)
            continue;
        const std::string tasks = "/proc/" + id + "/task/";
        for (const std::string &task : ids_in(tasks)) {
            // pipe_write, or anon_pipe_write since Linux 6.14.
            const std::string where = first_line(tasks + task + "/wchan");
            if (where.ends_with("pipe_write"))
                return true;
        }
    }
    return false;
}

int Process::wait(Duration timeout)
{
    auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "rowsums did not end within " << timeout.count()
                          << " ms";
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            return status_ = 128 + SIGKILL;
        }
        std::this_thread::sleep_for(1ms);
    }
    return status_;
}

void send(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (errno != EPIPE)
                ADD_FAILURE() << "write: " << std::strerror(errno);
            return;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string receive(int fd, std::size_t n, Duration timeout)
{
    auto deadline = Clock::now() + timeout;
    std::string got;
    char buf[4096];
    while (got.size() < n && readable(fd, deadline)) {
        std::size_t k =
            read_some(fd, buf, std::min(sizeof buf, n - got.size()));
        if (k == 0)
            break;
        got.append(buf, k);
    }
    return got;
}

std::string drain(int fd, Duration timeout)
{
    return receive(fd, std::string::npos, timeout);
}

bool quiet(int fd, Duration window)
{
    return !readable(fd, Clock::now() + window);
}

namespace {

Result run_once(std::string_view input, In in, Out out,
                std::vector<std::string> wrapper,
                const std::vector<std::string> &args)
{
    File in_fd;
    Fd writer;
    File out_file;
    Stream to = stdout_of(out, out_file);
    Stream from = stdin_of(in, input, in_fd, writer);
    if (in == In::interrupted_file)
        wrapper = {
            "strace", "-qq",
            "-o",     "/dev/null",
            "-P",     in_fd.path,
            "-e",     "inject=read:signal=SIGINT:when=2",
            "-E",     "ASAN_OPTIONS=detect_leaks=0",
        };
    if (out == Out::failing_close) {
        // Its own output kept off the program's stderr; LeakSanitizer, in a
        // sanitized program, cannot run under ptrace.
        wrapper = {
            "strace", "-f",
            "-o",     "/dev/null",
            "-P",     out_file.path,
            "-e",     "inject=close:error=EIO",
            "-E",     "ASAN_OPTIONS=detect_leaks=0",
        };
    }
    Process p(from, to, wrapper, args);
    if (p.input() >= 0)
        send(p.input(), input);
    p.close_input();

    // Both streams at once, so that neither can fill up while we wait on the
    // other.
    auto deadline = Clock::now() + patience;
    Result r{};
    pollfd fds[] = {{p.output(), POLLIN, 0}, {p.error(), POLLIN, 0}};
    std::string *into[] = {&r.out, &r.err};
    while ((fds[0].fd >= 0 || fds[1].fd >= 0) && left_ms(deadline) > 0) {
        if (poll(fds, 2, left_ms(deadline)) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; k++) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buf[4096];
            std::size_t n = read_some(fds[k].fd, buf, sizeof buf);
            if (n == 0)
                fds[k].fd = -1;
            into[k]->append(buf, n);
        }
    }
    // Cut off at the deadline, what was read is not all the program said,
    // even if it has ended by the time it is waited for.
    if (fds[0].fd >= 0 || fds[1].fd >= 0)
        ADD_FAILURE() << "rowsums's output did not end within "
                      << patience.count() << " ms";
    r.status = p.wait(std::chrono::ceil<Duration>(deadline - Clock::now()));
    if (out_file.fd >= 0) {
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(out_file.fd, buf, sizeof buf, at)) > 0;
             at += n)
            r.out.append(buf, static_cast<std::size_t>(n));
    }
    // The file's offset is the program's: the descriptor is shared.
    if (in == In::file || in == In::large_file || in == In::interrupted_file)
        r.offset = lseek(in_fd.fd, 0, SEEK_CUR);
    if (in == In::file) {
        char buf[4096];
        ssize_t n;
        while ((n = read(in_fd.fd, buf, sizeof buf)) > 0)
            r.left.append(buf, static_cast<std::size_t>(n));
    }
    return r;
}

// On a loaded machine, wine's own process now and then fails an assertion
// of the system's dynamic loader as it exits, after the program has ended:
// status 127, and the loader's line after the program's stderr.  Such a run
// tells nothing of the program, and is the one run made again: at most
// twice, and each time said in the test's output.
bool wine_exit_fault(const Result &r)
{
    return platform == Platform::windows && r.status == 127 &&
           r.err.find("Inconsistency detected by ld.so: dl-fini.c") !=
               std::string::npos;
}

} // namespace

Result run(std::string_view input, In in, Out out,
           std::vector<std::string> wrapper, std::vector<std::string> args)
{
    Result r = run_once(input, in, out, wrapper, args);
    for (int again = 0; again < 2 && wine_exit_fault(r); again++) {
        std::fprintf(stderr, "note: wine's ld.so failed as it exited "
                             "(dl-fini.c); run again\n");
        r = run_once(input, in, out, wrapper, args);
    }
    return r;
}

std::vector<Write> writes(std::string_view input)
{
    File log;
    log.named("strace");
    // Every byte as \xHH, so that a write's data is read back exactly.
    Result r = run(input, In::pipe, Out::pipe,
                   {"strace", "-qq", "-o", log.path, "-e", "trace=write", "-xx",
                    "-s", "1000000", "-E", "ASAN_OPTIONS=detect_leaks=0"});

    std::string trace;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(log.fd, buf, sizeof buf, at)) > 0; at += n)
        trace.append(buf, static_cast<std::size_t>(n));
    // Lines such as: write(1, "\x73\x61", 2) = 2
    std::vector<Write> made;
    std::size_t at = 0;
    while ((at = trace.find("write(", at)) != trace.npos) {
        Write w{std::atoi(trace.c_str() + at + 6), ""};
        std::size_t quote = trace.find('"', at);
        for (at = quote + 1; trace.compare(at, 2, "\\x") == 0; at += 4)
            w.data += static_cast<char>(
                std::stoi(trace.substr(at + 2, 2), nullptr, 16));
        made.push_back(w);
    }
    if (r.status != 0 && r.status != 1)
        ADD_FAILURE() << "rowsums under strace ended with " << r.status << ": "
                      << r.err;
    return made;
}
