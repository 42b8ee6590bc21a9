// The page's words, which the browser tests take their sentences from:
// each in both languages, and the numbers they tell in the reader's
// digits.  What the sentences say, a person reads in web/words.js.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { meanings, words } from '../../web/words.js';

const { en, fa } = words;

test('every sentence is in both languages', () => {
    assert.deepEqual(Object.keys(fa).sort(), Object.keys(en).sort());
    for (const key of Object.keys(en))
        assert.equal(typeof fa[key], typeof en[key], key);
});

// Each row: a sentence that tells a number, the number, and how each
// language writes it.
test("a number told in the language's digits", () => {
    for (const [key, n, latin, persian] of [
        ['ended', 0, '0', '۰'],
        ['ended', 130, '130', '۱۳۰'],
        ['pasted', 12, '12', '۱۲'],
    ]) {
        assert.match(en[key](n), new RegExp(`\\b${latin}\\b`), key);
        assert.ok(fa[key](n).includes(persian), fa[key](n));
        assert.doesNotMatch(fa[key](n), /[0-9]/, key);
    }
});

// The key to the program's words, in each language: every text main.cpp
// writes (each piece of its prompt, the header, the sums' labels, the
// messages) stands in it, spelled as the program spells it.
test("the key names each of the program's texts", () => {
    const source = readFileSync(
        new URL('../../main.cpp', import.meta.url),
        'utf8',
    );
    const texts = [
        ...source.matchAll(/(?:say|put)\("([^"]*[a-z][^"]*)"\)/g),
        ...source.matchAll(/static const char \*const \w+ = "([a-z][^"%]*)"/g),
    ]
        .map((m) =>
            m[1]
                .replace(/\\n/g, ' ')
                .trim()
                .replace(/^rowsums: /, ''),
        )
        .filter(Boolean); // a line end alone is no text
    assert.ok(texts.length >= 9, `found ${texts}`);
    const page = readFileSync(
        new URL('../../web/index.html', import.meta.url),
        'utf8',
    );
    const key = /<details id="key">([^]*?)<\/details>/.exec(page)[1];
    for (const language of ['en', 'fa']) {
        const part = new RegExp(
            `<div class="one" lang="${language}">([^]*?)</div>`,
        ).exec(key)[1];
        const codes = [...part.matchAll(/<code>([^<]*)<\/code>/g)].map(
            (m) => m[1],
        );
        for (const text of texts)
            assert.ok(
                codes.some((c) => c.includes(text)),
                `${language}: ${JSON.stringify(text)} is not in the key`,
            );
        // Each with its meaning.
        assert.equal(
            [...part.matchAll(/<dd>[^<]+/g)].length,
            codes.length,
            language,
        );
    }
});

// A run's end tells its exit status and what it means, in each language:
// never the number alone, or nothing.
test('each exit status told with its meaning', () => {
    for (const [language, digits] of [
        ['en', (n) => String(n)],
        ['fa', (n) => String(n).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d])],
    ])
        for (const code of [0, 1, 130]) {
            const meaning = meanings[language][code];
            assert.ok(meaning?.trim(), `${language} ${code}: no meaning`);
            for (const said of [
                words[language].ended(code),
                words[language].exit(code),
            ]) {
                assert.ok(said.includes(digits(code)), said);
                assert.ok(said.includes(meaning), said);
            }
        }
});

// Each row: a text of the program's, and what the key says it means in
// English and in Persian.
const glosses = [
    [
        'satr 1 sotoon 2 ra vared konid :',
        'enter row 1, column 2',
        'سطر ۱ ستون ۲ را وارد کنید:',
    ],
    ['matris morede nazar :', 'the matrix in question', 'ماتریس موردنظر:'],
    ['majmooe satr aval :', 'the sum of the first row', 'مجموع سطر اول:'],
    ['majmooe satr dovom:', 'the sum of the second row', 'مجموع سطر دوم:'],
    ['adad-e sahih nist', 'not a whole number', 'عدد صحیح نیست'],
    [
        'voroodi tamam shod',
        'the input ended before it',
        'ورودی پیش از این درایه تمام شد',
    ],
    [
        'voroodi khande nashod',
        'the input could not be read',
        'ورودی خوانده نشد',
    ],
    [
        'khorooji neveshte nashod',
        'the output could not be written',
        'خروجی نوشته نشد',
    ],
];
test('the key says what each text means', () => {
    const page = readFileSync(
        new URL('../../web/index.html', import.meta.url),
        'utf8',
    );
    const key = /<details id="key">([^]*?)<\/details>/.exec(page)[1];
    for (const [column, language] of [
        [1, 'en'],
        [2, 'fa'],
    ]) {
        const part = new RegExp(
            `<div class="one" lang="${language}">([^]*?)</div>`,
        ).exec(key)[1];
        const said = new Map(
            [
                ...part.matchAll(
                    /<dt><code>([^<]*)<\/code><\/dt><dd>([^]*?)<\/dd>/g,
                ),
            ].map((m) => [m[1], m[2]]),
        );
        for (const row of glosses)
            assert.equal(
                said.get(row[0]),
                row[column],
                `${language}: ${row[0]}`,
            );
    }
});
