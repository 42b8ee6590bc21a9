// Pasting into the line: lines handed over one by one, what stays in the
// line, and what a large paste tells.
import assert from 'node:assert/strict';
import {
    ctrl,
    ended,
    exited,
    failed,
    firstThenEnd,
    keys,
    notInt,
    paste,
    prompts,
    shown,
    shows,
    status,
} from './page.mjs';
import { desktop, test } from './setup.mjs';
import { words } from '../../web/words.js';

test(
    'pasted lines are handed over as typed, tabs as whitespace',
    desktop,
    async ({ page }) => {
        await shows(page, prompts[0]);
        await paste(page, '1\t2\n3\t4\n');
        await shows(
            page,
            `${prompts[0]}1\t2\n3\t4\n${prompts[1]}${prompts[2]}${prompts[3]}` +
                shown([1, 2, 3, 4], 3, 7),
        );
        await exited(page, 0);
    },
);

test(
    'a paste without a line end stays in the line',
    desktop,
    async ({ page }) => {
        await shows(page, prompts[0]);
        await keys(page, '9');
        await paste(page, '12');
        await keys(page, 'Home', 'Delete', 'End', '3', 'Enter');
        await shows(page, `${prompts[0]}123\n${prompts[1]}`);
        await ctrl(page, 'KeyD');
        await shows(page, firstThenEnd('123', 123));
    },
);

test(
    'control characters are shown, never obeyed',
    desktop,
    async ({ page }) => {
        await shows(page, prompts[0]);
        await paste(
            page,
            '\u009b2J\x1b]8;;http://example.com/\x07link\x1b]8;;\x07 \x1b[31m5\n',
        );
        const echo = 'M-^[2J^[]8;;http://example.com/^Glink^[]8;;^G ^[[31m5';
        await shows(
            page,
            `${prompts[0]}${echo}\n${prompts[1]}${prompts[2]}${prompts[3]}` +
                shown([0, 0, 0, 0], 0, 0) +
                failed(1, 1, notInt),
        );
        await exited(page, 1);
        // Nothing but the text, the spans that colour its streams, those that
        // keep each code in order, the line ends with what hides them from
        // speech, and standard error's mark.
        assert.deepEqual(
            await page.$$eval('#log *', (elements) =>
                [
                    ...new Set(
                        elements.map((e) => `${e.tagName} ${e.className}`),
                    ),
                ].sort(),
            ),
            [
                'DIV ',
                'DIV stderr',
                'SPAN ',
                'SPAN code',
                'SPAN eol',
                'SPAN mark',
                'SPAN stderr',
                'SPAN stdout',
                'SPAN typed',
            ],
        );
    },
);

// After a paste of one long line, the caret is on the screen.
test('a long paste leaves the caret in sight', async ({ page }) => {
    await shows(page, prompts[0]);
    await paste(page, `${'0'.repeat(20000)}7`);
    await page.evaluate(
        () => new Promise((done) => requestAnimationFrame(done)),
    );
    const box = await page.evaluate(() => {
        const r = window.getSelection().getRangeAt(0);
        const b = r.getBoundingClientRect();
        return { top: b.top, bottom: b.bottom, height: innerHeight };
    });
    assert.ok(
        box.top >= -1 && box.bottom <= box.height + 1, // a pixel of rounding
        `the caret is at ${box.top}..${box.bottom} of ${box.height}`,
    );
});

// Pasted from a program that keeps Windows line ends (a copy through
// a text field would turn them into LF on the way).
test(
    'a pasted Windows line end hands over its line, no CR',
    desktop,
    async ({ page }) => {
        await shows(page, prompts[0]);
        // As a paste event where the engine lets a page make one
        // with data (Chromium), else as the input it then makes.
        await page.$eval('#entry', (e) => {
            const data = new DataTransfer();
            data.setData('text/plain', '1\r\n2\r\n3\r\n4\r\n');
            const init = { bubbles: true, cancelable: true };
            const pasted = new ClipboardEvent('paste', {
                ...init,
                clipboardData: data,
            });
            if (pasted.clipboardData?.getData('text/plain'))
                e.dispatchEvent(pasted);
            else
                e.dispatchEvent(
                    new InputEvent('beforeinput', {
                        ...init,
                        inputType: 'insertFromPaste',
                        dataTransfer: data,
                    }),
                );
        });
        await shows(
            page,
            `${prompts[0]}1\n2\n3\n4\n${prompts[1]}${prompts[2]}${prompts[3]}` +
                shown([1, 2, 3, 4], 3, 7),
        );
        await exited(page, 0);
    },
);

// More than ten lines are not read out one by one: the status says
// how many came, and the screen reader hears that instead.  (Blank
// lines, so that the program is still waiting after them.)
test('a large paste is told in the status', async ({ page }) => {
    const lines = `${'\n'.repeat(11)}5\n`;
    await shows(page, prompts[0]);
    await paste(page, lines);
    await shows(page, prompts[0] + lines + prompts[1]);
    assert.equal(await status(page), words.en.pasted(12));
    assert.equal(
        await page.$eval('#log .typed', (e) => e.getAttribute('aria-hidden')),
        'true',
    );
});

test('a multi-line paste keeps what is around the caret', async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '73', 'ArrowLeft');
    await paste(page, '1\n5');
    await shows(page, `${prompts[0]}71\n${prompts[1]}53`);
    await keys(page, 'Enter');
    await ctrl(page, 'KeyD');
    await shows(
        page,
        `${prompts[0]}71\n${prompts[1]}53\n${prompts[2]}${prompts[3]}` +
            shown([71, 53, 0, 0], 124, 0) +
            failed(2, 1, ended),
    );
});
