// What a person does at the page and sees there, for the browser tests and
// bench/page-load: the program's texts, opening the page in a tab, typing,
// pasting and waiting for the screen.  Each step takes the page (a
// puppeteer Page) it is done in; every wait is bounded.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { words } from '../../web/words.js';

export const patience = 10000;

// Waits until look() gives a value (anything but undefined, null or
// false), and gives it: for a state that tells of nothing as it comes (a
// file another process writes, a turn another takes, a port a driver
// opens), so looked at every `every` ms.  A look that throws has not found
// it yet.  The wait fails saying what, and the look's last error, once
// `within` ms have passed, or as soon as fatal() gives a reason.
export async function until(
    look,
    what,
    { every = 50, within = patience, fatal = () => undefined } = {},
) {
    let last;
    for (const start = Date.now(); ;) {
        try {
            const value = await look();
            if (value !== undefined && value !== null && value !== false)
                return value;
        } catch (e) {
            last = e;
        }
        const reason =
            fatal() ??
            (Date.now() - start > within ? `not within ${within} ms` : null);
        if (reason)
            throw new Error(
                `${what}: ${reason}${last ? ` (${last.message})` : ''}`,
            );
        await new Promise((resolve) => setTimeout(resolve, every));
    }
}

export const prompt = (row, col) =>
    `satr ${row} sotoon ${col} ra vared konid : `;
export const prompts = [prompt(1, 1), prompt(1, 2), prompt(2, 1), prompt(2, 2)];
const cell = (v) => `${v}    `;
// What follows the last prompt: the matrix m and the row sums.
export const shown = (m, s1, s2) =>
    `\n\n\nmatris morede nazar :\n${cell(m[0])}${cell(m[1])}\n${cell(m[2])}${cell(m[3])}\n` +
    `\n\n\n\nmajmooe satr aval : ${s1}\nmajmooe satr dovom: ${s2}\n`;
export const failed = (row, col, why) =>
    `rowsums: satr ${row} sotoon ${col}: ${why}\n`;
// The reasons main.cpp gives, by its names for them.
export const notInt = 'adad-e sahih nist';
export const notInRange = 'kharej az baze ast';
export const ended = 'voroodi tamam shod';
// The screen after the first entry was typed as echo and the input then
// ended: the program got the number a.
export const firstThenEnd = (echo, a) =>
    `${prompts[0]}${echo}\n${prompts[1]}${prompts[2]}${prompts[3]}` +
    shown([a, 0, 0, 0], a, 0) +
    failed(1, 2, ended);

// What Firefox says, as an error of the page's, when a navigation cuts
// short the tab's icon while the worker answers it (seen in 4 of 360
// reloads on a loaded machine, and in none of 200 of a page without an
// icon): it names no address, which a request of the page's own always has.
const iconCutShort =
    /^Failed to load ‘’\. A ServiceWorker intercepted the request and encountered an unexpected error\.$/;

// A tab of its own in browser, at the size of viewport.  Whatever its pages
// raise, log as an error or find against their policy goes into errors;
// world, a function, runs with args in each of its documents before their
// scripts.
export async function newTab(
    browser,
    { viewport, errors, world, args = [] } = {},
) {
    const t = await browser.newPage();
    t.setDefaultTimeout(patience);
    if (viewport) await t.setViewport(viewport);
    if (errors) {
        t.on('pageerror', (e) => {
            if (!iconCutShort.test(e.message))
                errors.push(`uncaught: ${e.message}`);
        });
        t.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
        await t.evaluateOnNewDocument(() => {
            document.addEventListener('securitypolicyviolation', (e) =>
                console.error(`CSP: ${e.violatedDirective} ${e.blockedURI}`),
            );
        });
    }
    if (world) await t.evaluateOnNewDocument(world, ...args);
    return t;
}

// The terminal as the user sees it: the output, what was typed, and the
// line being typed.
const terminal = () => document.getElementById('terminal').textContent;
export const screen = (page) => page.evaluate(terminal);

// Waits in page until look(...args), a function run there, gives [true,
// value], and gives value: looked at again at each change to the document,
// in one call to the browser however long it waits (puppeteer's own waits
// make several).  Once the test's patience is up, it gives the value look
// gave last, for the test to fail on: the timer bounds a failure, and no
// result waits on it.
const whenLooked = (page, look, ...args) =>
    page.evaluate(
        `(${waitInPage})(${look}, ${JSON.stringify(args)}, ${patience})`,
    );

// whenLooked's half in the page.
const waitInPage = (check, values, ms) =>
    new Promise((resolve) => {
        let last;
        const end = (value) => {
            observer.disconnect();
            clearTimeout(timer);
            resolve(value);
        };
        const see = () => {
            const [ready, value] = check(...values);
            last = value;
            if (ready) end(value);
        };
        const observer = new MutationObserver(see);
        const timer = setTimeout(() => end(last), ms);
        observer.observe(document, {
            subtree: true,
            childList: true,
            characterData: true,
            attributes: true,
        });
        see();
    });

// Waits until the screen is expected, or the time is up.
export async function shows(page, expected) {
    const seen = await whenLooked(
        page,
        `(expected) => {
            const now = (${terminal})();
            return [now === expected, now];
        }`,
        expected,
    );
    assert.equal(seen, expected);
}

export const status = (page) => page.$eval('#status', (e) => e.textContent);

// Waits until the status line begins with start, and gives all of it.
export async function says(page, start) {
    const told = await whenLooked(
        page,
        (begins) => {
            const now = document.getElementById('status').textContent;
            return [now.startsWith(begins), now];
        },
        start,
    );
    assert.ok(told.startsWith(start), told);
    return told;
}

// Waits until the page says the program exited with code.
export const exited = (page, code) => says(page, words.en.ended(code));

export const focused = (page) =>
    page.evaluate(() => document.activeElement?.id);

// Keys: text to type, or the names of keys to press.
export async function keys(page, ...list) {
    for (const k of list)
        if (k.length > 1 && /^[A-Z]/.test(k)) await page.keyboard.press(k);
        else await page.keyboard.type(k);
}

// Waits until the page has drawn two frames.  Firefox drops a key pressed
// within a few milliseconds of a piece of notation leaving the line (seen
// with the X server's own key events too, not only the tests'), sooner
// than any hand presses the next.
export const twoFramesDrawn = (page) =>
    page.evaluate(
        () =>
            new Promise((r) =>
                requestAnimationFrame(() => requestAnimationFrame(r)),
            ),
    );

export async function ctrl(page, key) {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
}

const chromium = async (page) =>
    !(await page.evaluate(() => navigator.userAgent)).includes('Firefox');

// The clipboard is the browser's, and test files that share one
// (shared-browser.mjs) take turns at it: once setup.mjs names a
// folder for them, a folder made there is the turn taken.  A step that
// copies, or copies and pastes, is done in atClipboard(step).
let turns;
export function takeTurnsAtClipboard(folder) {
    turns = join(folder, 'clipboard');
}
export async function atClipboard(step) {
    if (!turns) return step();
    // Another process's turn ends with no word to this one.
    await until(
        () => {
            try {
                mkdirSync(turns);
                return true;
            } catch (e) {
                if (e.code === 'EEXIST') return false;
                throw e;
            }
        },
        'a turn at the clipboard',
        { every: 10 },
    );
    try {
        return await step();
    } finally {
        rmdirSync(turns);
    }
}

// Pastes text into the line as a person does: copied from elsewhere with
// Ctrl-C, pasted with Ctrl-V.  (Chromium takes the editing commands with the
// keys.)
export const paste = (page, text) => atClipboard(() => copyPaste(page, text));
async function copyPaste(page, text) {
    const commands = (name) => (chrome ? { commands: [name] } : {});
    const chrome = await chromium(page);
    // Copied from elsewhere, the caret stays where it was in the line
    // (which WebKit does not keep for a field focused again): put back.
    await page.evaluate((t) => {
        const s = window.getSelection();
        window.caret = s.rangeCount ? s.getRangeAt(0) : null;
        const from = document.body.appendChild(
            document.createElement('textarea'),
        );
        from.value = t;
        from.select();
    }, text);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC', commands('Copy'));
    await page.evaluate(() => document.querySelector('textarea').remove());
    await page.focus('#entry');
    await page.evaluate(() => {
        const s = window.getSelection();
        if (
            !window.caret ||
            !document
                .getElementById('entry')
                .contains(window.caret.startContainer)
        )
            return;
        s.removeAllRanges();
        s.addRange(window.caret);
    });
    await page.keyboard.press('KeyV', commands('Paste'));
    await page.keyboard.up('Control');
}

// Text put into the line as an input method or a paste of one line would
// put it, characters no key makes included.
export const typeText = (page, text) =>
    page.$eval(
        '#entry',
        (e, t) => document.execCommand('insertText', false, t),
        text,
    );

// A key with Ctrl as the page gets it from another layout or an input
// method: its letter there, its place on the keyboard, and whether a
// composition is going on.  The driver cannot send such a key, so the test
// dispatches the event itself: what it covers is the page's handler, not
// the browser's own key events.
export const dispatchKeydown = (page, init) =>
    page.$eval(
        '#entry',
        (e, i) =>
            e.dispatchEvent(
                new KeyboardEvent('keydown', {
                    ctrlKey: true,
                    bubbles: true,
                    cancelable: true,
                    ...i,
                }),
            ),
        init,
    );

// Types a first entry that holds a character the line shows as a code, and
// sees it echoed as echo, handed over as it is: the program read got before
// it (null: nothing) and then found no number.
export async function typedAsCode(page, typed, echo, got) {
    await shows(page, prompts[0]);
    await typeText(page, typed);
    await shows(page, prompts[0] + echo);
    await keys(page, 'Enter');
    await shows(
        page,
        `${prompts[0]}${echo}\n${prompts[1]}${prompts[2]}${prompts[3]}` +
            (got === null
                ? shown([0, 0, 0, 0], 0, 0) + failed(1, 1, notInt)
                : shown([got, 0, 0, 0], got, 0) + failed(1, 2, notInt)),
    );
    await exited(page, 1);
}

// The README session, typed key by key in tab t, and its end.
export async function readmeSession(t) {
    await shows(t, prompts[0]);
    assert.equal(await focused(t), 'entry');
    let typed = '';
    for (const [k, entry] of ['12', '-5', '7', '30'].entries()) {
        await shows(t, typed + prompts[k]);
        // The line is labelled by the prompt it answers.
        assert.equal(
            await t.$eval('#entry', (e) => e.getAttribute('aria-label')),
            prompts[k].trim(),
        );
        await keys(t, entry, 'Enter');
        typed += `${prompts[k]}${entry}\n`;
    }
    await shows(t, typed + shown([12, -5, 7, 30], 7, 37));
    await exited(t, 0);
    assert.equal(await focused(t), 'again');
}

// What axe-core finds against the page in tab t.
const axe = readFileSync(
    createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
    'utf8',
);
export async function violations(t) {
    await t.evaluate(axe);
    return t.evaluate(async () =>
        (await axe.run(document)).violations.map((v) => `${v.id}: ${v.help}`),
    );
}
