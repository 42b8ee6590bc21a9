// rowsums: asks for the four entries of a 2x2 matrix of whole numbers, shows
// the matrix back and prints the sum of each row.

#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace std;

static const char *const not_int = "adad-e sahih nist";
static const char *const not_in_range = "kharej az baze ast";
static const char *const ended = "voroodi tamam shod";
static const char *const unreadable = "voroodi khande nashod";
// Standard error's last line when standard output was not written in full.
static const char *const unwritten = "rowsums: khorooji neveshte nashod\n";

// The answers to the two arguments the program knows: its version, and how
// to run it, in the words of its dialogue.
static const char *const version = "rowsums " ROWSUMS_VERSION "\n";
static const char *const usage =
    "estefade: rowsums [--help | --version]\n"
    "chahar deraye-ye yek matris-e 2x2 az adad-haye sahih ra yeki yeki\n"
    "az voroodi mikhanad, matris ra neshan midahad va majmooe har satr ra\n"
    "minevisad.\n"
    "  --help     hamin rahnama\n"
    "  --version  noskhe-ye rowsums\n"
#ifdef _WIN32
    "rahnama-ye kamel: rowsums.html\n";
#else
    "rahnama-ye kamel: man rowsums\n";
#endif

static bool space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static bool digit(int c) { return c >= '0' && c <= '9'; }

// Whether standard input is a regular file, whose offset can be put back
// where the last entry ended (see give_back).
static bool file;

// Set only by rowsums.exe, for a file it reads as it is rather than in text
// mode (see main).  Ctrl-Z, which ends text input wherever it stands, then
// ends it here: it is put back, for the next reader.
static bool raw;

// Once the input has ended, every later read fails at once.  The stream's
// own end-of-file flag cannot say it: give_back's seek clears it.
static bool at_end;

static int get()
{
    int c = getchar();
    if (raw && c == '\x1a') {
        ungetc(c, stdin);
        c = EOF;
    }
    if (c == EOF && !ferror(stdin))
        at_end = true;
    return c;
}

// What the C library read ahead of the last entry goes back to the file at
// once, not only at exit (which a signal never reaches), so that whatever
// ends the run, the next reader gets everything after the last entry read.
// A failed seek changes nothing; a pipe or a terminal cannot take it back.
static void give_back()
{
    if (!file)
        return;
#ifdef _WIN32
    fseek(stdin, 0, SEEK_CUR);
#else
    // POSIX's fflush of a seekable input stream moves the descriptor's
    // offset to the stream's position; glibc's fseek may keep its buffer
    // and leave the offset at the buffer's end.
    fflush(stdin);
#endif
}

// Once a write to standard output has failed, nothing more goes to it, so
// what its reader got is always a beginning of the dialogue, never one with
// a piece missing.
static bool cut_off;

static void say(string_view s)
{
    if (!cut_off && fwrite(s.data(), 1, s.size(), stdout) != s.size())
        cut_off = true;
}

static void say(long long v)
{
    char digits[20];
    char *end = to_chars(digits, digits + sizeof digits, v).ptr;
    say(string_view(digits, static_cast<size_t>(end - digits)));
}

// Says on standard error, in one line, why entry (row, col) was not read.
static void complain(int row, int col, string_view why)
{
    char line[80];
    char *at = line;
    auto put = [&](string_view s) { at += s.copy(at, s.size()); };
    put("rowsums: satr ");
    at = to_chars(at, end(line), row).ptr;
    put(" sotoon ");
    at = to_chars(at, end(line), col).ptr;
    put(": ");
    put(why);
    put("\n");
    fwrite(line, 1, static_cast<size_t>(at - line), stderr);
    fflush(stderr);
}

static void flush()
{
    if (!cut_off && fflush(stdout) == EOF)
        cut_off = true;
}

// Reads one entry into x, which is left alone if the read fails.  Returns why
// it failed, or nullptr on success.  Once the input has ended, every later
// read fails at once, without waiting and without flushing the prompt.
static const char *entry(int &x)
{
    if (at_end) // the last entry ended at the end
        return ended;
    flush(); // the prompt, before we wait for the user

    // get() gives EOF both at the end of the input and on a read error;
    // only ferror() tells them apart.
    int c;
    while (space(c = get()))
        ;
    if (c == EOF)
        return ferror(stdin) ? unreadable : ended;
    bool negative = c == '-';
    if (c == '-' || c == '+')
        c = get(); // a sign alone is gone: it began the entry that failed
    if (!digit(c)) {
        if (c != EOF)
            ungetc(c, stdin);
        return ferror(stdin) ? unreadable : not_int;
    }

    // However many digits come, v stops growing once it is past INT_MAX + 1,
    // which is out of range with either sign.
    long long v = 0;
    for (; digit(c); c = get())
        if (v <= INT_MAX + 1LL)
            v = v * 10 + (c - '0');
    if (c != EOF)
        ungetc(c, stdin); // it begins whatever comes next
    else if (ferror(stdin))
        return unreadable; // the error may have cut the number short

    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return not_in_range;
    x = static_cast<int>(v);
    return nullptr;
}

// Writes the answer to --help or --version, if that is the one argument.
// Returns the exit status, or -1 to go on with the dialogue.
static int answer(int argc, char **argv)
{
    if (argc != 2)
        return -1; // none, or more than one: ignored, as they always were
    string_view arg = argv[1];
    if (arg != "--help" && arg != "--version")
        return -1;
    say(arg == "--help" ? usage : version);
    // Flushed before the close, which cannot be trusted to tell: msvcrt's
    // fclose returns 0 when its own flush failed.
    flush();
    bool write_error = ferror(stdout);
    if (fclose(stdout) != 0 || write_error || cut_off) {
        fputs(unwritten, stderr);
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (int status = answer(argc, argv); status >= 0)
        return status;

    int a[2][2] = {};
    long long sum[2];
    const char *why = nullptr;
    int row = 0, col = 0;

    // Fully buffered even at a terminal, so that output leaves only where it
    // is flushed: before each read that may wait, and after each line that
    // ends a matrix row or a sum.
    setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    // Buffered too, and flushed after each message, so that a message leaves
    // whole, in one write.
    static char message[BUFSIZ];
    setvbuf(stderr, message, _IOFBF, sizeof message);
#ifdef _WIN32
    // In text mode the C library cannot say where in a file it stopped
    // reading (its positions count each CR LF it turned into LF), so a file
    // is read as it is: CR is whitespace anyway, and get() ends the input at
    // Ctrl-Z.  That lets the file be left just after each entry read.
    struct _stat in;
    file = raw = _fstat(_fileno(stdin), &in) == 0 && (in.st_mode & _S_IFREG);
    if (raw)
        _setmode(_fileno(stdin), _O_BINARY);
#else
    struct stat in;
    file = fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode);
#endif

    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            say("satr ");
            say(i + 1);
            say(" sotoon ");
            say(j + 1);
            say(" ra vared konid : ");
            // After the first entry that fails, none is read.
            if (!why) {
                if ((why = entry(a[i][j]))) {
                    row = i + 1;
                    col = j + 1;
                }
                give_back();
            }
        }

    say("\n\n\nmatris morede nazar :\n");
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 2; j++) {
            say(a[i][j]);
            say("    ");
        }
        say("\n");
        flush();
    }

    for (int i = 0; i < 2; i++) {
        sum[i] = 0;
        for (int j = 0; j < 2; j++)
            sum[i] += a[i][j];
    }
    say("\n\n\n\nmajmooe satr aval : ");
    say(sum[0]);
    say("\n");
    flush();
    say("majmooe satr dovom: ");
    say(sum[1]);
    say("\n");
    flush();

    int status = 0;
    if (why) {
        complain(row, col, why);
        status = 1;
    }
    // Some write errors show only when the file is closed (NFS, a quota).
    bool write_error = ferror(stdout);
    if (fclose(stdout) != 0 || write_error) {
        fputs(unwritten, stderr);
        fflush(stderr);
        status = 1;
    }
    return status;
}
