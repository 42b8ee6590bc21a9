// rowsums: asks for the four entries of a 2x2 matrix of whole numbers, shows
// the matrix back and prints the sum of each row.

#include <charconv>
#include <climits>
#include <cstdio>

using namespace std;

static const char *const not_int = "adad-e sahih nist";
static const char *const out_of_range = "kharej az baze ast";
static const char *const ended = "voroodi tamam shod";
static const char *const unreadable = "voroodi khande nashod";

static bool space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static bool digit(int c) { return c >= '0' && c <= '9'; }

// Reads one entry into x, which is left alone if the read fails.  Returns why
// it failed, or nullptr on success.  Once the input has ended, every later
// read fails at once, without waiting and without flushing the prompt.
static const char *entry(int &x)
{
    if (feof(stdin)) // the last entry ended exactly at the end of the input
        return ended;
    fflush(stdout); // the prompt, before we wait for the user

    // getchar() gives EOF both at the end of the input and on a read error;
    // only ferror() tells them apart.
    int c;
    while (space(c = getchar()))
        ;
    if (c == EOF)
        return ferror(stdin) ? unreadable : ended;
    bool negative = c == '-';
    if (c == '-' || c == '+')
        c = getchar(); // a sign alone is gone: it began the entry that failed
    if (!digit(c)) {
        if (c != EOF)
            ungetc(c, stdin);
        return ferror(stdin) ? unreadable : not_int;
    }

    // However many digits come, v stops growing once it is past INT_MAX + 1,
    // which is out of range with either sign.
    long long v = 0;
    for (; digit(c); c = getchar())
        if (v <= INT_MAX + 1LL)
            v = v * 10 + (c - '0');
    if (c != EOF)
        ungetc(c, stdin); // it begins whatever comes next
    else if (ferror(stdin))
        return unreadable; // the error may have cut the number short

    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return out_of_range;
    x = static_cast<int>(v);
    return nullptr;
}

static void put(long long v, FILE *to = stdout)
{
    char digits[20];
    char *end = to_chars(digits, digits + sizeof digits, v).ptr;
    fwrite(digits, 1, static_cast<size_t>(end - digits), to);
}

int main()
{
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

    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            fputs("satr ", stdout);
            put(i + 1);
            fputs(" sotoon ", stdout);
            put(j + 1);
            fputs(" ra vared konid : ", stdout);
            // After the first entry that fails, none is read.
            if (!why && (why = entry(a[i][j]))) {
                row = i + 1;
                col = j + 1;
            }
        }

    fputs("\n\n\nmatris morede nazar :\n", stdout);
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 2; j++) {
            put(a[i][j]);
            fputs("    ", stdout);
        }
        fputs("\n", stdout);
        fflush(stdout);
    }

    for (int i = 0; i < 2; i++) {
        sum[i] = 0;
        for (int j = 0; j < 2; j++)
            sum[i] += a[i][j];
    }
    fputs("\n\n\n\nmajmooe satr aval : ", stdout);
    put(sum[0]);
    fputs("\n", stdout);
    fflush(stdout);
    fputs("majmooe satr dovom: ", stdout);
    put(sum[1]);
    fputs("\n", stdout);
    fflush(stdout);

    int status = 0;
    if (why) {
        fputs("rowsums: satr ", stderr);
        put(row, stderr);
        fputs(" sotoon ", stderr);
        put(col, stderr);
        fputs(": ", stderr);
        fputs(why, stderr);
        fputs("\n", stderr);
        fflush(stderr);
        status = 1;
    }
    // Some write errors show only when the file is closed (NFS, a quota).
    bool unwritten = ferror(stdout);
    if (fclose(stdout) != 0 || unwritten) {
        fputs("rowsums: khorooji neveshte nashod\n", stderr);
        fflush(stderr);
        status = 1;
    }
    return status;
}
