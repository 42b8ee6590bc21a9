// rowsums: asks for the four entries of a 2x2 matrix of whole numbers, shows
// the matrix back and prints the sum of each row.

#include <cstdio>
#include <iostream>

using namespace std;

// Reads one entry into x, which is left alone if the read fails.  Returns why
// it failed, or nullptr on success.  Once cin has ended or failed, every later
// read fails at once, without waiting and without flushing the prompt.
static const char *entry(int &x)
{
    int v = 0;
    bool blank = (cin >> ws).eof(); // nothing but whitespace before the end
    // A read error looks to cin like the end of input.  Met where the number
    // might go on, it means the number was cut short, not that it ended.
    bool got = !blank && cin >> v;
    if (ferror(stdin))
        return "voroodi khande nashod";
    if (got) {
        x = v;
        return nullptr;
    }
    if (blank)
        return "voroodi tamam shod";
    // A field of digits out of range leaves the nearest limit in v, a field
    // without digits leaves 0.
    return v == 0 ? "adad-e sahih nist" : "kharej az baze ast";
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

    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            cout << "satr " << i + 1 << " sotoon " << j + 1
                 << " ra vared konid : ";
            const char *failed = entry(a[i][j]); // cin's tie flushes the prompt
            if (failed && !why) {
                why = failed;
                row = i + 1;
                col = j + 1;
            }
        }

    cout << "\n\n\nmatris morede nazar :\n";
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 2; j++)
            cout << a[i][j] << "    ";
        cout << endl;
    }

    for (int i = 0; i < 2; i++) {
        sum[i] = 0;
        for (int j = 0; j < 2; j++)
            sum[i] += a[i][j];
    }
    cout << "\n\n\n\nmajmooe satr aval : " << sum[0] << endl;
    cout << "majmooe satr dovom: " << sum[1] << endl;

    int status = 0;
    if (why) {
        fprintf(stderr, "rowsums: satr %d sotoon %d: %s\n", row, col, why);
        status = 1;
    }
    if (!cout.flush() || fflush(stdout) != 0 || ferror(stdout)) {
        fputs("rowsums: khorooji neveshte nashod\n", stderr);
        status = 1;
    }
    return status;
}
