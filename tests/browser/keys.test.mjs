// Keys and layouts: Ctrl-C and Ctrl-D by their place on the keyboard, during
// a composition, with text selected, and a phone's Enter.
import assert from 'node:assert/strict';
import {
    atClipboard,
    ctrl,
    dispatchKeydown,
    exited,
    firstThenEnd,
    keys,
    prompts,
    shows,
    status,
} from './page.mjs';
import { desktop, test } from './setup.mjs';

test('Ctrl-D by its place: a Persian layout', async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '4', 'Enter');
    await shows(page, `${prompts[0]}4\n${prompts[1]}`);
    await dispatchKeydown(page, { key: '\u06cc', code: 'KeyD' });
    await shows(page, firstThenEnd('4', 4));
    await exited(page, 1);
});

test('Ctrl-C by its place: a Russian layout', async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '5');
    await dispatchKeydown(page, { key: '\u0441', code: 'KeyC' });
    await shows(page, `${prompts[0]}5^C\n`);
    await exited(page, 130);
});

// In the middle of a composition, Ctrl and a letter belong to the
// input method: on an empty line, neither ends the input nor stops
// the program.
for (const letter of ['C', 'D'])
    test(`Ctrl-${letter} does nothing during a composition`, async ({
        page,
    }) => {
        await shows(page, prompts[0]);
        await keys(page, '6', 'Enter');
        await shows(page, `${prompts[0]}6\n${prompts[1]}`);
        await dispatchKeydown(page, {
            key: 'Process',
            code: `Key${letter}`,
            isComposing: true,
        });
        await keys(page, '7', 'Enter');
        await shows(page, `${prompts[0]}6\n${prompts[1]}7\n${prompts[2]}`);
        assert.equal(await status(page), '');
    });

test("a phone keyboard's line break hands the line over", async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '8');
    await page.$eval('#entry', (e) => {
        e.dispatchEvent(
            new KeyboardEvent('keydown', {
                key: 'Unidentified',
                bubbles: true,
            }),
        );
        e.dispatchEvent(
            new InputEvent('beforeinput', {
                inputType: 'insertLineBreak',
                bubbles: true,
                cancelable: true,
            }),
        );
    });
    await shows(page, `${prompts[0]}8\n${prompts[1]}`);
});

test('Ctrl-C on text selected in the line copies it', async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '123');
    await page.$eval('#entry', (e) =>
        window.getSelection().selectAllChildren(e),
    );
    await atClipboard(() => ctrl(page, 'KeyC'));
    await shows(page, `${prompts[0]}123`);
    assert.equal(await status(page), '');
    await page.$eval('#entry', (e) => window.getSelection().collapse(e, 1));
    await keys(page, 'Enter');
    await shows(page, `${prompts[0]}123\n${prompts[1]}`);
});

test(
    'Ctrl-C with text selected copies, and the program goes on',
    desktop,
    async ({ page }) => {
        await shows(page, prompts[0]);
        await page.$eval('#log .stdout', (span) =>
            window.getSelection().selectAllChildren(span),
        );
        await atClipboard(() => ctrl(page, 'KeyC'));
        await page.evaluate(() => window.getSelection().removeAllRanges());
        await page.click('#terminal'); // back to the line
        await keys(page, '2', 'Enter');
        await shows(page, `${prompts[0]}2\n${prompts[1]}`);
        assert.equal(await status(page), '');
    },
);
