// The page's words, which the browser tests take their sentences from:
// each in both languages, and the numbers they tell in the reader's
// digits.  What the sentences say, a person reads in web/words.js.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { words } from '../../web/words.js';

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
