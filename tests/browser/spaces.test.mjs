// What the line shows as a code, too: characters that pass for a space or
// draw a blank, which the program would not take for one.
import { typedAsCode } from './page.mjs';
import { test } from './setup.mjs';

// Each row: a first entry that holds such a character, how the echo shows
// it, and the number the program read before it (null: none).
const blanks = [
    ['a no-break space', '1\u00a02', '1<U+00A0>2', 1],
    ['a narrow no-break space', '1\u202f2', '1<U+202F>2', 1],
    ['an em space', '12\u2003', '12<U+2003>', 12],
    ['an ideographic space', '5\u30006', '5<U+3000>6', 5],
    ['a Hangul filler', '3\u3164', '3<U+3164>', 3],
    ['a Mongolian vowel separator', '2\u180e', '2<U+180E>', 2],
    ['the blank braille pattern', '\u28009', '<U+2800>9', null],
];
for (const [what, typed, echo, got] of blanks)
    test(`shown, never obeyed: ${what}`, ({ page }) =>
        typedAsCode(page, typed, echo, got));
