// Reach: the page at every screen size and text spacing, with the keyboard
// alone, and as a screen reader and axe see it.
import assert from 'node:assert/strict';
import {
    ctrl,
    ended,
    exited,
    failed,
    firstThenEnd,
    focused,
    keys,
    notInRange,
    notInt,
    prompts,
    shown,
    shows,
    typeText,
    violations,
} from './page.mjs';
import { chrome, desktop, test, viewport } from './setup.mjs';

// Each row: a line, a style of the reader's own (WCAG 1.4.12's text
// spacing) and what follows the prompts once the input has ended.
// All of the line is in sight, wrapped as the terminal wraps, and
// the program gets all of it.
// Set through the page's own style objects: its policy admits no
// style sheet of the test's.
const spacing = () => {
    for (const e of document.querySelectorAll('*')) {
        e.style.setProperty('line-height', '1.5', 'important');
        e.style.setProperty('letter-spacing', '0.12em', 'important');
        e.style.setProperty('word-spacing', '0.16em', 'important');
    }
};
const least = -2147483648;
const lines = [
    [
        'a tab',
        '10\t20',
        null,
        shown([10, 20, 0, 0], 30, 0) + failed(2, 1, ended),
    ],
    [
        'wide characters',
        '\u4e2d\u6587 3',
        null,
        shown([0, 0, 0, 0], 0, 0) + failed(1, 1, notInt),
    ],
    [
        'the least entry, text spaced',
        String(least),
        spacing,
        shown([least, 0, 0, 0], least, 0) + failed(1, 2, ended),
    ],
    [
        'a line longer than the terminal',
        `${'0'.repeat(400)}42`,
        null,
        shown([42, 0, 0, 0], 42, 0) + failed(1, 2, ended),
    ],
];
for (const [what, typed, style, rest] of lines)
    test(`the whole line in sight: ${what}`, async ({ page }) => {
        await shows(page, prompts[0]);
        if (style) await page.evaluate(style);
        await typeText(page, typed);
        await shows(page, prompts[0] + typed);
        const outside = await page.evaluate(() => {
            const t = document
                .getElementById('terminal')
                .getBoundingClientRect();
            const field = document.getElementById('entry');
            return [...field.getClientRects()]
                .filter((r) => r.left < t.left || r.right > t.right + 0.5)
                .map((r) => `${r.left}..${r.right} of ${t.left}..${t.right}`);
        });
        assert.deepEqual(outside, []);
        assert.ok(
            await page.evaluate(
                () => document.documentElement.scrollWidth <= innerWidth,
            ),
            'the page scrolls sideways',
        );
        await keys(page, 'Enter');
        await ctrl(page, 'KeyD');
        await shows(
            page,
            `${prompts[0]}${typed}\n${prompts[1]}${prompts[2]}${prompts[3]}${rest}`,
        );
    });

test(
    'Tab and Shift+Tab move in and out of the terminal, visibly',
    desktop,
    async ({ page }) => {
        await shows(page, prompts[0]);
        const ring = (selector) =>
            page.$eval(selector, (e) => getComputedStyle(e).outlineStyle);
        const press = async (back) => {
            if (back) await page.keyboard.down('Shift');
            await page.keyboard.press('Tab');
            if (back) await page.keyboard.up('Shift');
            return focused(page);
        };
        assert.equal(await focused(page), 'entry');
        assert.notEqual(await ring('#terminal'), 'none');
        assert.equal(await press('back'), 'again');
        assert.notEqual(await ring('#again'), 'none');
        assert.equal(await ring('#terminal'), 'none');
        assert.equal(await press('back'), 'end');
        assert.equal(await press(), 'again');
        assert.equal(await press(), 'entry');
        assert.notEqual(await press(), 'entry'); // on, out of the page
        await page.focus('#entry');
        await keys(page, '7', 'Enter');
        await ctrl(page, 'KeyD');
        await shows(page, firstThenEnd('7', 7));
    },
);

test('a screen reader gets the whole dialogue, and axe finds nothing', async ({
    page,
}) => {
    await shows(page, prompts[0]);
    assert.deepEqual(await violations(page), []);
    await keys(page, '5', 'Enter', 'x', 'Enter');
    const dialogue =
        `${prompts[0]}5\n${prompts[1]}x\n${prompts[2]}${prompts[3]}` +
        shown([5, 0, 0, 0], 5, 0) +
        failed(1, 2, notInt);
    await shows(page, dialogue);
    await exited(page, 1);
    assert.deepEqual(await violations(page), []);
    assert.equal(
        await page.$eval('[role="log"]', (l) => l.textContent),
        dialogue,
    );
    if (!chrome) return; // the accessibility tree is read through Chromium's protocol
    const tree = await page.accessibility.snapshot({
        interestingOnly: false,
    });
    const text = [];
    (function walk(node) {
        if (node.role === 'StaticText') text.push(node.name);
        node.children?.forEach(walk);
    })(
        tree.children.find(function find(n) {
            return n.role === 'log' || n.children?.some(find);
        }),
    );
    for (const line of [
        'satr 2 sotoon 2 ra vared konid :',
        'matris morede nazar :',
        'majmooe satr dovom: 0',
        'rowsums: satr 1 sotoon 2: adad-e sahih nist',
    ])
        assert.ok(text.join('').includes(line), `the tree has no "${line}"`);
});

// What the reader hears and sees beside the dialogue: the status
// line is a live region, and the line being typed is set apart from
// its prompt's direction and drawn in a colour that stands out on
// the terminal's (WCAG's 4.5 to 1).
test('the status is heard, the line being typed seen', async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '7');
    const seen = await page.evaluate(() => {
        const line = document.getElementById('status');
        const implied = { status: 'polite', alert: 'assertive' };
        const entry = getComputedStyle(document.getElementById('entry'));
        const background = getComputedStyle(
            document.getElementById('terminal'),
        ).backgroundColor;
        const luminance = (colour) => {
            const [r, g, b] = colour
                .match(/[\d.]+/g)
                .slice(0, 3)
                .map((v) => v / 255)
                .map((v) =>
                    v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4,
                );
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const [a, b] = [entry.color, background].map(luminance);
        return {
            live:
                line.getAttribute('aria-live') ??
                implied[line.getAttribute('role')],
            isolated: ['isolate', 'isolate-override', 'plaintext'].includes(
                entry.unicodeBidi,
            ),
            contrast: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05),
        };
    });
    assert.equal(seen.live, 'polite');
    assert.ok(seen.isolated, "the line takes its prompt's direction");
    assert.ok(seen.contrast >= 4.5, `contrast ${seen.contrast} to 1`);
});

test(
    'on a phone: no sideways scrolling, long lines wrap, the line stays in sight',
    { screen: 'phone' },
    async ({ page }) => {
        await shows(page, prompts[0]);
        await page.evaluate(() => document.activeElement.blur());
        await page.touchscreen.tap(
            30,
            await page.$eval(
                '#terminal',
                (t) => t.getBoundingClientRect().top + 10,
            ),
        );
        assert.equal(await focused(page), 'entry');
        const long = '1234567890'.repeat(5);
        await keys(page, long);
        await shows(page, prompts[0] + long);
        const box = await page.$eval('#entry', (e) =>
            e.getBoundingClientRect().toJSON(),
        );
        assert.ok(
            box.left >= 0 && box.right <= viewport.width,
            `the line is at ${box.left}..${box.right}`,
        );
        assert.equal(
            await page.evaluate(() => document.documentElement.scrollWidth),
            viewport.width,
        );
        await keys(page, 'Enter');
        await shows(
            page,
            `${prompts[0]}${long}\n${prompts[1]}${prompts[2]}${prompts[3]}` +
                shown([0, 0, 0, 0], 0, 0) +
                failed(1, 1, notInRange),
        );
        assert.equal(
            await page.evaluate(() => document.documentElement.scrollWidth),
            viewport.width,
        );
    },
);

// The line boxes of each line of the log that starts with a prompt, in
// tab t: up to its entry's end, or with prompted alone, to the prompt's.
const promptLines = (t, prompted) =>
    t.evaluate((alone) => {
        const log = document.getElementById('log');
        const nodes = [];
        const walker = document.createTreeWalker(log, NodeFilter.SHOW_TEXT);
        let text = '';
        while (walker.nextNode()) {
            nodes.push([walker.currentNode, text.length]);
            text += walker.currentNode.data;
        }
        const point = (at) => {
            const [node, from] = nodes.findLast(([, f]) => f <= at);
            return [node, at - from];
        };
        return [
            ...text.matchAll(/satr \d sotoon \d ra vared konid : ([^\n]*)/g),
        ].map((m) => {
            const end = m.index + m[0].length - (alone ? m[1].length : 0);
            const r = document.createRange();
            r.setStart(...point(m.index));
            r.setEnd(...point(end));
            const tops = [...r.getClientRects()]
                .filter((b) => b.width > 0)
                .map((b) => Math.round(b.top));
            return new Set(tops).size;
        });
    }, prompted);

// The page in a tab of its own, in a browser that asks for language.
const inLanguage = (opened, language) =>
    opened(
        (l) =>
            Object.defineProperty(navigator, 'languages', { get: () => [l] }),
        undefined,
        [language],
    );

// On the phones most people have, each prompt and its entry is one line,
// and on the smallest each prompt is, in both languages.
test(
    'on a phone, a prompt is one line',
    { ...desktop, page: false },
    async ({ opened }) => {
        for (const language of ['en', 'fa']) {
            const t = await inLanguage(opened, language);
            for (const [width, height, alone] of [
                [360, 740, false],
                [320, 568, true],
            ]) {
                await t.setViewport({ width, height });
                await t.click('#again');
                await shows(t, prompts[0]);
                await keys(t, '12', 'Enter', '-5', 'Enter', '7', 'Enter');
                await keys(t, '30', 'Enter');
                await shows(
                    t,
                    prompts
                        .map((p, k) => `${p}${[12, -5, 7, 30][k]}\n`)
                        .join('') + shown([12, -5, 7, 30], 7, 37),
                );
                assert.deepEqual(
                    await promptLines(t, alone),
                    [1, 1, 1, 1],
                    `${language} at ${width} px`,
                );
            }
            await t.close();
        }
    },
);

// A key's name never splits across lines, whatever the width.
test(
    'key names are never split',
    { ...desktop, page: false },
    async ({ opened }) => {
        for (const language of ['en', 'fa']) {
            const t = await inLanguage(opened, language);
            for (let width = 320; width <= 420; width += 4) {
                await t.setViewport({ width, height: 700 });
                const split = await t.evaluate(() => {
                    const header = [
                        ...document.querySelectorAll('header p'),
                    ].find((p) => p.checkVisibility());
                    const named = [...header.querySelectorAll('kbd')];
                    const loose = header.textContent.split('Ctrl').length - 1;
                    return {
                        keys: named.length,
                        loose: loose - named.length,
                        split: named
                            .filter((k) => k.getClientRects().length > 1)
                            .map((k) => k.textContent),
                    };
                });
                assert.deepEqual(
                    split,
                    { keys: 2, loose: 0, split: [] },
                    `${language} at ${width} px`,
                );
            }
            await t.close();
        }
    },
);
