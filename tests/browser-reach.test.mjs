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
import { chrome, desktop, page, test, viewport } from './setup.mjs';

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
    test(`the whole line in sight: ${what}`, async () => {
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
    async () => {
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

test('a screen reader gets the whole dialogue, and axe finds nothing', async () => {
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
test('the status is heard, the line being typed seen', async () => {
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
    async () => {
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
