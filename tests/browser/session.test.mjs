// A run from its start to its end: the README session, the ways the input ends,
// Ctrl-C, "Run it again", and a run that breaks.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import {
    ctrl,
    ended,
    exited,
    failed,
    firstThenEnd,
    focused,
    keys,
    prompts,
    readmeSession,
    says,
    shown,
    shows,
    status,
} from './page.mjs';
import { desktop, keepScreenshot, name, site, test } from './setup.mjs';
import { foot } from './sites.mjs';
import { words } from '../../web/words.js';

test('the README session, typed key by key', async ({ page, host }) => {
    await readmeSession(page);
    await keepScreenshot(page, `${name}.png`);
    // Which release it is, as the changelog's top entry names it.
    const release = /^rowsums \(([^)]+)\)/.exec(
        readFileSync(
            new URL('../../packaging/changelog', import.meta.url),
            'utf8',
        ),
    )[1];
    assert.equal(await foot(page), `rowsums ${release}`);
    // And drawn where a reader finds it, scrolled to: not hidden, not
    // transparent, of a size, and not covered.
    assert.ok(
        await page.$eval('footer p', (f) => {
            f.scrollIntoView();
            const box = f.getBoundingClientRect();
            return (
                f.checkVisibility({
                    opacityProperty: true,
                    visibilityProperty: true,
                }) &&
                box.width > 0 &&
                box.height > 0 &&
                f.contains(
                    document.elementFromPoint(
                        box.left + 1,
                        box.top + box.height / 2,
                    ),
                )
            );
        }),
        'the release is not drawn at the foot',
    );
    // Nothing from outside its folder.
    const files = readdirSync(site);
    for (const asked of new Set(host.asked))
        assert.ok(files.includes(asked), `it asked for ${asked}`);
});

// The page needs neither JavaScript Promise Integration nor
// Uint8Array.fromBase64 (used where the browser has it, else atob).
// Each row: what a run takes away, the browsers that have it, how,
// and how to see that it is gone.
const without = [
    [
        'JSPI',
        ['chromium'],
        () => {
            delete WebAssembly.Suspending;
            delete WebAssembly.promising;
        },
        () => 'Suspending' in WebAssembly,
    ],
    [
        'fromBase64',
        ['chromium', 'firefox'],
        () => {
            delete Uint8Array.fromBase64;
        },
        () => 'fromBase64' in Uint8Array,
    ],
];
for (const [what, browsers, takeAway, there] of without)
    test(
        `the README session without ${what}`,
        { ...desktop, page: false, browser: browsers },
        async ({ opened }) => {
            const t = await opened(takeAway);
            assert.equal(await t.evaluate(there), false);
            await readmeSession(t);
            await t.close();
        },
    );

test('opened as a file, it runs', { page: false }, async ({ opened }) => {
    const t = await opened(undefined, `file://${site}/index.html`);
    await readmeSession(t);
    await t.close();
});

test('once the program has ended, the line takes nothing', async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '1', 'Enter');
    await ctrl(page, 'KeyD');
    await exited(page, 1);
    await page.$eval('#entry', (e) => e.focus());
    await keys(page, '99');
    await shows(page, firstThenEnd('1', 1));
    assert.equal(await page.$eval('#entry', (e) => e.isContentEditable), false);
});

test('a run that fails says so', { page: false }, async ({ opened }) => {
    const t = await opened(() => {
        const instantiate = WebAssembly.instantiate;
        WebAssembly.instantiate = async (...args) => {
            const { exports } = await instantiate(...args);
            return {
                exports: {
                    ...exports,
                    _start() {
                        throw new RangeError('the program broke');
                    },
                },
            };
        };
    });
    await says(t, words.en.stopped);
    assert.equal(await t.$eval('#entry', (e) => e.isContentEditable), false);
    await t.close();
});

// The ways to end the input on an empty line, each handing over no
// more than was entered.
const enders = {
    'Ctrl-D': (page) => ctrl(page, 'KeyD'),
    '"End input"': (page) => page.click('#end'),
};
for (const [how, end] of Object.entries(enders))
    test(`${how} on an empty line ends the input`, async ({ page }) => {
        await shows(page, prompts[0]);
        await keys(page, '4', 'Enter');
        await shows(page, `${prompts[0]}4\n${prompts[1]}`);
        await end(page);
        await shows(page, firstThenEnd('4', 4));
        await exited(page, 1);
    });

test('Ctrl-D after a partial line hands it over', desktop, async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '8');
    await ctrl(page, 'KeyD');
    await keys(page, ' 9', 'Enter');
    await shows(page, `${prompts[0]}8 9\n${prompts[1]}${prompts[2]}`);
    await ctrl(page, 'KeyD');
    await shows(
        page,
        `${prompts[0]}8 9\n${prompts[1]}${prompts[2]}${prompts[3]}` +
            shown([8, 9, 0, 0], 17, 0) +
            failed(2, 1, ended),
    );
});

test('Ctrl-C stops the program: ^C and exit status 130', async ({ page }) => {
    await shows(page, prompts[0]);
    await keys(page, '3', 'Enter', '5');
    await shows(page, `${prompts[0]}3\n${prompts[1]}5`);
    await ctrl(page, 'KeyC');
    await shows(page, `${prompts[0]}3\n${prompts[1]}5^C\n`);
    await exited(page, 130);
});

// How "Run it again" is pressed: each starts a fresh run with the
// line focused, and what is typed at once is not lost, even from a
// phone's keyboard, which sends text without key events.
const presses = {
    click: (page) => page.click('#again'),
    'double click': (page) => page.click('#again', { count: 2 }),
    Enter: async (page) => {
        await page.focus('#again');
        await page.keyboard.press('Enter');
    },
    Space: async (page) => {
        await page.focus('#again');
        await page.keyboard.press(' ');
    },
};
for (const [how, press] of Object.entries(presses))
    test(
        `"Run it again" by ${how}`,
        how === 'click' ? {} : desktop,
        async ({ page }) => {
            await shows(page, prompts[0]);
            await keys(page, '1', 'Enter');
            await ctrl(page, 'KeyD');
            await exited(page, 1);
            await press(page);
            await page.keyboard.sendCharacter('3');
            await keys(page, 'Enter');
            await shows(page, `${prompts[0]}3\n${prompts[1]}`);
            assert.equal(await focused(page), 'entry');
            assert.equal(await status(page), '');
            await keys(page, '4', 'Enter', '5', 'Enter', '6', 'Enter');
            await shows(
                page,
                `${prompts[0]}3\n${prompts[1]}4\n${prompts[2]}5\n${prompts[3]}6\n` +
                    shown([3, 4, 5, 6], 7, 11),
            );
            await exited(page, 0);
        },
    );
