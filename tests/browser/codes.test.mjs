// What the line shows as a code: characters that draw nothing or turn text
// around, shown as they are typed and handed over as they are, and kept in
// their order between Persian letters (browser-spaces.test.mjs has those
// that pass for a space).
import assert from 'node:assert/strict';
import {
    failed,
    keys,
    notInt,
    prompts,
    says,
    shown,
    shows,
    typeText,
    typedAsCode,
} from './page.mjs';
import { test } from './setup.mjs';
import { words } from '../../web/words.js';

// Each row: a first entry that holds a character which draws nothing or
// turns text around, how the echo shows it, and the number the program read
// before it (null: none).
const unseen = [
    ['a right-to-left mark', '12\u200f', '12<U+200F>', 12],
    ['a left-to-right mark', '12\u200e', '12<U+200E>', 12],
    ['a right-to-left override', '4\u202e120', '4<U+202E>120', 4],
    ['a first strong isolate', '9\u2068', '9<U+2068>', 9],
    ['a byte order mark', '\ufeff5', '<U+FEFF>5', null],
    ['a zero-width joiner', '8\u200d', '8<U+200D>', 8],
    ['a soft hyphen', '6\u00ad', '6<U+00AD>', 6],
    ['a variation selector', '7\ufe0f', '7<U+FE0F>', 7],
    ['a line separator', '3\u20284', '3<U+2028>4', 3],
    ['an interlinear annotation anchor', '3\ufff9', '3<U+FFF9>', 3],
    ['an Egyptian hieroglyph format control', '4\u{13430}', '4<U+13430>', 4],
    ['an Arabic number sign, which draws', '\u06005', '\u06005', null],
];
for (const [what, typed, echo, got] of unseen)
    test(`shown, never obeyed: ${what}`, ({ page }) =>
        typedAsCode(page, typed, echo, got));

// Where each character of the log's codes is drawn, from the left: what the
// line showed as ^[, the log shows as ^[ too, between Persian letters.
const codesDrawn = (t) =>
    t.$$eval('#log .typed .code', (codes) =>
        codes.map((c) =>
            [...c.firstChild.data].map((_, i) => {
                const r = document.createRange();
                r.setStart(c.firstChild, i);
                r.setEnd(c.firstChild, i + 1);
                return r.getBoundingClientRect().left;
            }),
        ),
    );

test('a code between Persian letters keeps its order in the log', async ({
    page,
}) => {
    for (const language of ['en', 'fa']) {
        if (language === 'fa') await page.click('#language');
        for (const c of ['\x1b', '\x1c', '\x1d', '\x1e', '\x1f', '\x7f']) {
            await page.waitForSelector('#again:enabled');
            await page.click('#again');
            await shows(page, prompts[0]);
            await typeText(page, `سلام${c}دنیا`);
            await keys(page, 'Enter');
            await page.waitForSelector('#log .typed .code');
            const [xs] = await codesDrawn(page);
            assert.ok(
                xs[0] < xs[1],
                `${JSON.stringify(c)} in ${language}: ${xs}`,
            );
            await says(page, words[language].ended(1));
        }
    }
});

// A code at the line's end is passed by the keys that move the caret, and
// what is typed after it stands after it.
const moves = [['End'], ['ArrowRight', 'ArrowRight', 'ArrowRight']];
for (const move of moves)
    test(`${move.join(', ')} passes a code at the line's end`, async ({
        page,
    }) => {
        await shows(page, prompts[0]);
        await typeText(page, '12\u200f');
        await keys(page, 'Home', ...move, '3');
        await shows(page, `${prompts[0]}12<U+200F>3`);
        await keys(page, 'Enter');
        await shows(
            page,
            `${prompts[0]}12<U+200F>3\n${prompts[1]}${prompts[2]}${prompts[3]}` +
                shown([12, 0, 0, 0], 12, 0) +
                failed(1, 2, notInt),
        );
    });
