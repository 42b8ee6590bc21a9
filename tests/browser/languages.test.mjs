// The page in English and in Persian: the language chosen, the switch, and
// what the page says in each.
import assert from 'node:assert/strict';
import { serve } from './host.mjs';
import {
    ctrl,
    keys,
    paste,
    prompts,
    says,
    screen,
    shown,
    shows,
    typeText,
    violations,
} from './page.mjs';
import { keepScreenshot, name, setup, site, test, viewport } from './setup.mjs';
import { builtPage } from './sites.mjs';
import { words } from '../../web/words.js';

const { en, fa } = words;

// The page in the browser's languages: a tab of the test's (its host and
// opened) whose browser asks
// for these, and whose storage, if refused, throws.  It notes, in
// window.built, the order in which the page's language was set and
// its body begun.
const inLanguages = (
    { host, opened },
    languages,
    { refused, url = host.origin } = {},
) =>
    opened(
        (list, noStorage) => {
            Object.defineProperty(navigator, 'languages', {
                get: () => list,
            });
            window.built = [];
            new MutationObserver((records) => {
                for (const r of records)
                    if (r.type === 'attributes') {
                        if (r.target === document.documentElement)
                            window.built.push('lang');
                    } else if (r.addedNodes[0] === document.body) {
                        window.built.push('body');
                    }
            }).observe(document, {
                subtree: true,
                childList: true,
                attributes: true,
                attributeFilter: ['lang'],
            });
            if (noStorage)
                Object.defineProperty(window, 'localStorage', {
                    get: () => {
                        throw new DOMException('refused', 'SecurityError');
                    },
                });
        },
        url,
        [languages, refused],
    );
const shape = (t) =>
    t.evaluate(() => {
        const html = document.documentElement;
        const terminal = document.getElementById('terminal');
        return [
            html.lang,
            html.dir,
            terminal.lang,
            getComputedStyle(terminal).direction,
            [...document.querySelectorAll('header p')]
                .filter((e) => e.checkVisibility())
                .map((e) => e.lang)
                .join(),
            document.getElementById('again').innerText.trim(),
        ];
    });
const persian = ['fa', 'rtl', 'fa-Latn', 'ltr', 'fa', 'اجرای دوباره'];
const english = ['en', 'ltr', 'fa-Latn', 'ltr', 'en', 'Run it again'];

// Each row: the browser's languages, and the page's.
for (const [languages, shaped] of [
    [['fa-IR', 'en-US'], persian],
    [['de', 'fa', 'en'], persian],
    [['en-US', 'fa'], english],
    [['en'], english],
    [['prs-AF', 'en-US'], persian],
])
    test(
        `the page's language: ${languages.join(', ')}`,
        { page: false },
        async ({ host, opened }) => {
            const t = await inLanguages({ host, opened }, languages);
            await shows(t, prompts[0]);
            assert.deepEqual(await shape(t), shaped);
            // Chosen before the body is begun, so before anything
            // is drawn in the other language.
            assert.deepEqual(
                (await t.evaluate(() => window.built)).slice(0, 2),
                ['lang', 'body'],
            );
            await t.close();
        },
    );

test(
    'in Persian: the README session, its status, axe',
    { page: false },
    async ({ host, opened }) => {
        const t = await inLanguages({ host, opened }, ['fa-IR']);
        await shows(t, prompts[0]);
        assert.equal(await t.title(), 'rowsums: مجموع سطرهای ماتریس ۲×۲');
        assert.deepEqual(await violations(t), []);
        // The page's own words carry the page's language wherever they stand:
        // the field's name where no prompt names it, and the buttons.
        assert.deepEqual(
            await t.evaluate(() =>
                ['entry-words', 'end', 'again'].map((id) => {
                    const e = document.getElementById(id);
                    const said = e.querySelector('.one[lang="fa"]') ?? e;
                    return [said.textContent, said.closest('[lang]').lang];
                }),
            ),
            [
                [fa.input, 'fa'],
                ['پایان ورودی', 'fa'],
                ['اجرای دوباره', 'fa'],
            ],
        );
        for (const entry of ['12', '-5', '7', '30'])
            await keys(t, entry, 'Enter');
        await shows(
            t,
            `${prompts[0]}12\n${prompts[1]}-5\n${prompts[2]}7\n${prompts[3]}30\n` +
                shown([12, -5, 7, 30], 7, 37),
        );
        await says(t, fa.ended(0));
        assert.deepEqual(await violations(t), []);
        await keepScreenshot(t, `${name}-fa.png`);
        if (setup.screen === 'phone')
            assert.equal(
                await t.evaluate(() => document.documentElement.scrollWidth),
                viewport.width,
            );
        await t.close();
    },
);

// Each row: what is done in Persian, and what the status then says.
const persianStatus = [
    ['an interrupted run', (t) => ctrl(t, 'KeyC'), fa.ended(130)],
    ['a large paste', (t) => paste(t, `${'\n'.repeat(11)}5`), fa.pasted(11)],
];
for (const [what, act, sentence] of persianStatus)
    test(
        `in Persian, the status: ${what}`,
        { page: false },
        async ({ host, opened }) => {
            const t = await inLanguages({ host, opened }, ['fa']);
            await shows(t, prompts[0]);
            await act(t);
            await says(t, sentence);
            await t.close();
        },
    );

// Each row: a first entry that holds what rowsums does not read as part of
// a number, the hint's kind, and the entry that fails.  On the smallest
// phone, in either language, the hint is in sight before Enter, and after
// the run the line that says why it failed is, and the hint still.
const unread = [
    ['Persian digits', '۱۲', 'digits', 1],
    ['Arabic-Indic digits', '١٢', 'digits', 1],
    ['full-width digits', '１２', 'digits', 1],
    ['a right-to-left mark', '12\u200f', 'invisible', 2],
    ['a zero-width non-joiner', '1\u200c2', 'invisible', 2],
    ['a no-break space', '12\u00a0', 'invisible', 2],
    ['an em space', '1\u20032', 'invisible', 2],
    ['an ideographic space', '1\u30002', 'invisible', 2],
    ['a letter', '12a', 'notNumber', 2],
];
const inSight = (t, selector) =>
    t.$$eval(selector, (found) =>
        found.map((e) => {
            const box = e.getBoundingClientRect();
            // To the pixel: a box scrolled to the bottom may end a fraction past.
            return box.top >= 0 && box.bottom <= window.innerHeight + 1;
        }),
    );
const hinted = (t) =>
    t.$$eval('#hint > p', (found) =>
        found.map((p) => [p.dataset.kind, p.textContent]),
    );
for (const language of ['en', 'fa'])
    for (const [what, typed, kind, column] of unread)
        test(
            `in ${language}, a hint before Enter: ${what}`,
            { page: false },
            async ({ host, opened }) => {
                const t = await inLanguages({ host, opened }, [language]);
                await t.setViewport({ ...viewport, width: 320, height: 568 });
                await shows(t, prompts[0]);
                await typeText(t, typed);
                assert.deepEqual(await hinted(t), [
                    [kind, words[language][kind]],
                ]);
                assert.deepEqual(await inSight(t, '#hint > p'), [true]);
                await keys(t, 'Enter');
                await says(t, words[language].ended(1));
                assert.match(await screen(t), new RegExp(`sotoon ${column}: `));
                assert.deepEqual(await inSight(t, '#log > .stderr'), [true]);
                assert.deepEqual(await hinted(t), [
                    [kind, words[language][kind]],
                ]);
                assert.deepEqual(await inSight(t, '#hint > p'), [true]);
                await t.close();
            },
        );

// A hint goes with what it told of, and the next run starts without one.
test('a hint goes when its character does', async ({ page }) => {
    await shows(page, prompts[0]);
    await typeText(page, '12\u200f');
    assert.equal((await hinted(page)).length, 1);
    await keys(page, 'Backspace');
    await shows(page, `${prompts[0]}12`);
    assert.deepEqual(await hinted(page), []);
    // Handed over with Ctrl-D rather than Enter, it is kept all the same.
    await typeText(page, '۳');
    await ctrl(page, 'KeyD');
    assert.deepEqual(await hinted(page), [['digits', en.digits]]);
    await says(page, en.ended(1));
    await page.click('#again');
    await shows(page, prompts[0]);
    assert.deepEqual(await hinted(page), []);
});

// Good entries bring no hint, however they are signed and spaced; a hint
// is told again in the language the page is switched to.
test('a hint for what is no number alone, in the language shown', async ({
    page,
}) => {
    await shows(page, prompts[0]);
    for (const good of ['-5', '+5', ' \t12 ', '1 -2']) {
        await typeText(page, good);
        assert.deepEqual(await hinted(page), [], JSON.stringify(good));
        await page.evaluate(() => {
            const line = document.getElementById('entry');
            line.focus();
            document.execCommand('selectAll');
            document.execCommand('delete');
        });
        await shows(page, prompts[0]);
    }
    await typeText(page, '1x');
    assert.deepEqual(await hinted(page), [['notNumber', en.notNumber]]);
    await page.click('#language');
    assert.deepEqual(await hinted(page), [['notNumber', fa.notNumber]]);
    await page.click('#language');
    assert.deepEqual(await hinted(page), [['notNumber', en.notNumber]]);
});

// Once a run has ended, the line's name says so, in the language switched
// to: not that rowsums is starting.
test("the line's name once a run has ended", async ({ page }) => {
    const lineName = () => page.$eval('#entry-words', (w) => w.textContent);
    await shows(page, prompts[0]);
    await ctrl(page, 'KeyD');
    await says(page, en.ended(1));
    await page.click('#language');
    assert.equal(await lineName(), fa.over);
    await page.click('#language');
    assert.equal(await lineName(), en.over);
});

// Each «،» between two Latin names in the status of tab t stands where a
// right-to-left reader meets it, at every width from a phone's to a
// desktop's: at the left of the name before it, on its line, wherever the
// line breaks.
async function commasInPlace(t) {
    for (const width of [320, 360, 412, 1000]) {
        await t.setViewport({ ...viewport, width });
        const misplaced = await t.$eval('#status', (status) => {
            const text = status.firstChild;
            const box = (from, to) => {
                const r = document.createRange();
                r.setStart(text, from);
                r.setEnd(text, to);
                return r.getClientRects()[0];
            };
            const wrong = [];
            for (const m of text.data.matchAll(/([A-Za-z]+)\u060c/g)) {
                const before = box(m.index, m.index + m[1].length);
                const comma = box(m.index + m[1].length, m.index + m[0].length);
                if (
                    Math.abs(comma.top - before.top) > 2 ||
                    comma.right > before.left + 1
                )
                    wrong.push(`${m[1]}، at ${comma.left}..${comma.right}`);
            }
            return { commas: text.data.split('\u060c').length - 1, wrong };
        });
        assert.ok(misplaced.commas > 0, 'no comma to place');
        assert.deepEqual(misplaced.wrong, [], `at ${width} px`);
    }
}

// boot.js's own sentence, when the page's module never ran, in the
// page's language.
test(
    'in Persian, a page whose script never ran says so',
    { page: false },
    async ({ host, opened, undo }) => {
        const broken = await serve(site, {
            'index.html': {
                body: builtPage().replace(
                    '<script type="module">',
                    '<script type="module-unknown">',
                ),
            },
        });
        undo(() => broken.close());
        const t = await inLanguages({ host, opened }, ['fa-IR'], {
            url: broken.origin,
        });
        await says(
            t,
            'rowsums راه‌اندازی نشد: مرورگر اسکریپت این صفحه را اجرا نکرد.',
        );
        await commasInPlace(t);
        await t.close();
    },
);

test(
    'in Persian, a failed start says so',
    { page: false },
    async ({ opened }) => {
        const t = await opened(() => {
            Object.defineProperty(navigator, 'languages', {
                get: () => ['fa'],
            });
            delete globalThis.WebAssembly;
        });
        await says(t, fa.noWebAssembly);
        await commasInPlace(t);
        // In the first screen of the smallest phone.
        await t.setViewport({ ...viewport, width: 320, height: 568 });
        const box = await t.$eval('#status', (e) =>
            e.getBoundingClientRect().toJSON(),
        );
        assert.ok(
            box.top >= 0 && box.bottom <= 568,
            `at ${box.top}..${box.bottom}`,
        );
        await t.close();
    },
);

// The switch: at once, both ways, in the middle of a run that it
// leaves alone; remembered, or where storage is refused, for the
// visit.
for (const refused of [false, true])
    test(
        `the switch of language${refused ? ', storage refused' : ''}`,
        { page: false },
        async ({ host, opened }) => {
            const t = await inLanguages({ host, opened }, ['fa-IR'], {
                refused,
            });
            await shows(t, prompts[0]);
            await keys(t, '4', 'Enter');
            assert.equal(
                await t.$eval('#language', (b) => b.textContent),
                fa.switchTo,
            );
            await t.click('#language');
            assert.deepEqual(await shape(t), english);
            await t.click('#terminal');
            await keys(t, '5', 'Enter');
            await t.click('#language');
            assert.deepEqual(await shape(t), persian);
            await t.click('#language');
            await t.click('#terminal');
            await keys(t, '6', 'Enter', '7', 'Enter');
            await shows(
                t,
                `${prompts[0]}4\n${prompts[1]}5\n${prompts[2]}6\n${prompts[3]}7\n` +
                    shown([4, 5, 6, 7], 9, 13),
            );
            await says(t, en.ended(0));
            await t.click('#language');
            await says(t, fa.ended(0));
            await t.click('#language'); // English again, to be kept
            await t.reload({ waitUntil: 'load' });
            await shows(t, prompts[0]);
            assert.deepEqual(await shape(t), refused ? persian : english);
            await t.close();
        },
    );

// Standard error's mark is the page's word, in the page's language, however
// the terminal around it is marked, and it follows the switch: drawn with
// its word by the style, or where the style gives the sign no word
// (Safari 16), an image named by the word; empty either way.
const style = (w) => `"⚠" / "${w.error}"`;
const markings = [
    ['spoken by the style', false, (w) => [null, null, style(w)]],
    [
        'named where the style cannot speak it',
        true,
        (w) => ['img', w.error, style(w)],
    ],
];
for (const [how, noWord, expected] of markings)
    test(
        `standard error's mark in the page's language, ${how}`,
        { page: false },
        async ({ host, opened }) => {
            const t = await opened(
                (unsupported) => {
                    Object.defineProperty(navigator, 'languages', {
                        get: () => ['fa-IR'],
                    });
                    const supports = CSS.supports.bind(CSS);
                    if (unsupported)
                        CSS.supports = (...a) =>
                            !a.join(' ').includes('/') && supports(...a);
                },
                host.origin,
                [noWord],
            );
            await shows(t, prompts[0]);
            await keys(t, 'x', 'Enter');
            await says(t, fa.ended(1));
            const marks = () =>
                t.$$eval('#log .mark', (found) =>
                    found.map((m) => [
                        m.lang,
                        m.textContent,
                        m.getAttribute('role'),
                        m.getAttribute('aria-label'),
                        getComputedStyle(m, '::before').content,
                    ]),
                );
            assert.deepEqual(await marks(), [['fa', '', ...expected(fa)]]);
            await t.click('#language');
            assert.deepEqual(await marks(), [['en', '', ...expected(en)]]);
            await t.close();
        },
    );

// The key to what the program says, folded at first, opened by its
// summary: in the page's language, with each exit status's meaning, and
// after a switch in the other; axe finds nothing in it.
test(
    'the key, in either language',
    { page: false },
    async ({ host, opened }) => {
        const t = await inLanguages({ host, opened }, ['fa']);
        await shows(t, prompts[0]);
        assert.equal(await t.$eval('#key', (d) => d.open), false);
        await t.click('#key > summary');
        const key = () =>
            t.evaluate(() => ({
                open: document.getElementById('key').open,
                shown: [...document.querySelectorAll('#key > div')]
                    .filter((d) => d.checkVisibility())
                    .map((d) => d.lang),
                statuses: [...document.querySelectorAll('#statuses li')].map(
                    (li) => li.textContent,
                ),
                manual: [...document.querySelectorAll('#key a')]
                    .filter((a) => a.checkVisibility())
                    .map((a) => a.getAttribute('href')),
            }));
        const statuses = (w) => [0, 1, 130].map((code) => w.exit(code));
        assert.deepEqual(await key(), {
            open: true,
            shown: ['fa'],
            statuses: statuses(fa),
            manual: ['manual.html'],
        });
        assert.deepEqual(await violations(t), []);
        assert.deepEqual(await backwards(t), []);
        await t.click('#language');
        assert.deepEqual(await key(), {
            open: true,
            shown: ['en'],
            statuses: statuses(en),
            manual: ['manual.html'],
        });
        assert.deepEqual(await backwards(t), []);
        await t.close();
    },
);

// The program's texts in the key that tab t shows, drawn other than left
// to right, as the program writes them: those whose last character does
// not stand right of their last letter (a colon at the wrong end), or,
// ending in a letter, whose second letter does not stand right of their
// first.  Near each other, so that a text broken over two lines tells the
// same.
const backwards = (t) =>
    t.$$eval('#key code', (codes) =>
        codes
            .filter((c) => c.checkVisibility())
            .filter((c) => {
                const text = c.firstChild;
                const at = (k) => {
                    const r = document.createRange();
                    r.setStart(text, k);
                    r.setEnd(text, k + 1);
                    return r.getBoundingClientRect().left;
                };
                const last = text.length - 1;
                const letter = text.data.search(/[a-z][^a-z]*$/);
                return letter < last
                    ? !(at(letter) < at(last))
                    : !(at(0) < at(1));
            })
            .map((c) => c.textContent),
    );
