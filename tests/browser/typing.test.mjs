// Typing and editing the line: what each key does, codes edited as one
// character and copied as themselves, input methods, and what the
// program then reads.
import assert from 'node:assert/strict';
import {
    atClipboard,
    ctrl,
    ended,
    exited,
    failed,
    firstThenEnd,
    focused,
    keys,
    notInt,
    prompts,
    twoFramesDrawn,
    shown,
    shows,
    typeText,
} from './page.mjs';
import { chrome, desktop, test } from './setup.mjs';

// Each row: keys for the first entry, then what the screen and the
// program both have as that entry.
const edits = [
    ['Backspace', ['193', 'Backspace', 'Backspace', '2'], '12'],
    ['Left', ['13', 'ArrowLeft', '2'], '123'],
    ['Home', ['12', 'Home', '-'], '-12'],
    ['Delete', ['912', 'Home', 'Delete'], '12'],
    ['End', ['2', 'Home', '1', 'End', '3'], '123'],
    [
        'keys that do not edit',
        [
            '4',
            'ArrowUp',
            'PageUp',
            'F1',
            'Escape',
            'Insert',
            'PageDown',
            'ArrowDown',
            'End',
            '5',
        ],
        '45',
    ],
    ['Backspace over an emoji', ['7', '😀', 'Backspace'], '7'],
    ['Backspace over a wide character', ['6', '中', 'Backspace', '9'], '69'],
];
for (const [what, list, entry] of edits)
    test(`editing the line: ${what}`, desktop, async ({ page }) => {
        await shows(page, prompts[0]);
        await keys(page, ...list);
        await shows(page, prompts[0] + entry);
        await keys(page, 'Enter');
        await shows(page, `${prompts[0]}${entry}\n${prompts[1]}`);
        await ctrl(page, 'KeyD');
        await shows(page, firstThenEnd(entry, Number(entry)));
        await exited(page, 1);
    });

// The line keeps its caret while the focus is elsewhere: each row, a way
// to leave the line and a way back to it.
const aways = [
    [
        'Tab, then Shift+Tab',
        (t) => keys(t, 'Tab'),
        async (t) => {
            await t.keyboard.down('Shift');
            await t.keyboard.press('Tab');
            await t.keyboard.up('Shift');
        },
    ],
    [
        'a click on the heading, then on the terminal',
        (t) => t.click('h1'),
        (t) => t.click('#terminal'),
    ],
];
for (const [what, away, back] of aways)
    test(`the caret stays where it was: ${what}`, desktop, async ({ page }) => {
        await shows(page, prompts[0]);
        await keys(page, '13', 'ArrowLeft');
        await away(page);
        assert.notEqual(await focused(page), 'entry');
        await back(page);
        assert.equal(await focused(page), 'entry');
        await keys(page, '2');
        await shows(page, `${prompts[0]}123`);
    });

// Text with line ends from an input method, dictation or a phone's
// keyboard hands over the lines it ends, each once.
test('line ends typed hand over their lines', async ({ page }) => {
    await shows(page, prompts[0]);
    await typeText(page, '3\n4\n');
    await shows(page, `${prompts[0]}3\n4\n${prompts[1]}${prompts[2]}`);
    await typeText(page, '5\n6');
    await keys(page, 'Enter');
    await shows(
        page,
        `${prompts[0]}3\n4\n${prompts[1]}${prompts[2]}5\n${prompts[3]}6\n` +
            shown([3, 4, 5, 6], 7, 11),
    );
    await exited(page, 0);
});

// Enter in the middle of a composition hands over nothing until the
// input method has committed its text.
test('Enter during a composition waits for it', async ({ page }) => {
    await shows(page, prompts[0]);
    if (chrome) {
        const client = await page.createCDPSession();
        await client.send('Input.imeSetComposition', {
            text: '12',
            selectionStart: 2,
            selectionEnd: 2,
        });
        await keys(page, 'Enter');
        await shows(page, `${prompts[0]}12`);
        await client.send('Input.insertText', { text: '12' });
    } else {
        await page.$eval('#entry', (e) => {
            e.dispatchEvent(new CompositionEvent('compositionstart'));
            document.execCommand('insertText', false, '12');
            e.dispatchEvent(
                new InputEvent('beforeinput', {
                    inputType: 'insertParagraph',
                    isComposing: true,
                    cancelable: true,
                    bubbles: true,
                }),
            );
        });
        await shows(page, `${prompts[0]}12`);
        await page.$eval('#entry', (e) =>
            e.dispatchEvent(new CompositionEvent('compositionend')),
        );
    }
    await shows(page, `${prompts[0]}12\n${prompts[1]}`);
});

test('a line longer than a read keeps its end', async ({ page }) => {
    await shows(page, prompts[0]);
    const long = `${'0'.repeat(3000)}42`;
    await typeText(page, long);
    await keys(page, 'Enter');
    await ctrl(page, 'KeyD');
    await shows(page, firstThenEnd(long, 42));
});

// Where each character typed in the line is drawn, from the left.
const drawn = (t) =>
    t.$eval('#entry', (e) =>
        [...e.childNodes]
            .filter((n) => n.nodeType === Node.TEXT_NODE)
            .flatMap((n) =>
                [...n.data].map((_, i) => {
                    const r = document.createRange();
                    r.setStart(n, i);
                    r.setEnd(n, i + 1);
                    return r.getBoundingClientRect().left;
                }),
            ),
    );
const ascending = (xs) => xs.every((x, i) => i === 0 || xs[i - 1] < x);

test('a right-to-left override typed in the middle turns nothing', async ({
    page,
}) => {
    await shows(page, prompts[0]);
    await keys(page, '4120', 'Home', 'ArrowRight');
    await typeText(page, '\u202e');
    await shows(page, `${prompts[0]}4<U+202E>120`);
    assert.ok(ascending(await drawn(page)), 'the digits in order');
    // Persian letters keep their own direction, right to left.
    await typeText(page, '\u0633\u0644\u0627\u0645');
    const xs = await drawn(page);
    assert.ok(ascending(xs.slice(0, 1).concat(xs.slice(5))));
    assert.ok(ascending(xs.slice(1, 5).reverse()), `${xs}`);
});

// Each row: what is done in the line (a string is typed, a name is
// a key, \u200f comes as an input method puts it), what it then
// shows, and the number the program reads from it.
const rlm = '\u200f';
const codeEdits = [
    ['Backspace removes a code whole', ['12', rlm, 'Backspace'], '12', 12],
    [
        'Delete removes a code whole',
        ['1', rlm, '2', 'ArrowLeft', 'ArrowLeft', 'Delete'],
        '12',
        12,
    ],
    [
        'the caret steps over a code as over one character',
        ['1', rlm, '2', 'ArrowLeft', 'ArrowLeft', '3'],
        '13<U+200F>2',
        13,
    ],
];
for (const [what, steps, screenLine, got] of codeEdits)
    test(`editing the line: ${what}`, async ({ page }) => {
        await shows(page, prompts[0]);
        for (const step of steps)
            if (step === rlm) await typeText(page, rlm);
            else await keys(page, step);
        await shows(page, prompts[0] + screenLine);
        await twoFramesDrawn(page);
        await keys(page, 'Enter');
        await ctrl(page, 'KeyD');
        await shows(
            page,
            `${prompts[0]}${screenLine}\n${prompts[1]}${prompts[2]}${prompts[3]}` +
                shown([got, 0, 0, 0], got, 0) +
                failed(1, 2, screenLine === String(got) ? ended : notInt),
        );
    });

test(
    'a copy of the line gives its characters, not their codes',
    desktop,
    async ({ page }) => {
        await shows(page, prompts[0]);
        await typeText(page, `1${rlm}2`);
        await page.$eval('#entry', (e) =>
            window.getSelection().selectAllChildren(e),
        );
        await atClipboard(async () => {
            const copy = chrome ? { commands: ['Copy'] } : {};
            await page.keyboard.down('Control');
            await page.keyboard.press('KeyC', copy);
            await page.keyboard.up('Control');
            await page.evaluate(() =>
                document.body
                    .appendChild(document.createElement('textarea'))
                    .focus(),
            );
            await page.keyboard.down('Control');
            await page.keyboard.press(
                'KeyV',
                chrome ? { commands: ['Paste'] } : {},
            );
            await page.keyboard.up('Control');
        });
        assert.equal(await page.$eval('textarea', (a) => a.value), `1${rlm}2`);
        await page.$eval('textarea', (a) => a.remove());
    },
);
