// The page's words, which the browser tests take their sentences from:
// each in both languages, and the numbers they tell in the reader's
// digits.  What the sentences say, a person reads in web/words.js.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { words } from '../web/words.js';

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
