// The page as a person meets it: served on 127.0.0.1, opened in a browser and
// typed at.  ROWSUMS_SITE names the built site's folder; ROWSUMS_ENGINE picks
// one of the set-ups below (all of them when unset); ROWSUMS_SCREENSHOTS, a
// folder for screenshots of the README session.  Every test
// checks what the program received (the matrix and sums it printed), not
// only what was echoed.  Every wait is bounded.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
    appendFileSync,
    cpSync,
    mkdtempSync,
    readdirSync,
    readFileSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
    after,
    afterEach,
    before,
    beforeEach,
    describe,
    test,
} from 'node:test';
import puppeteer from 'puppeteer-core';
import { chromium, firefox, serve } from './browsers.mjs';

const site = process.env.ROWSUMS_SITE;
const patience = 10000;
const axe = readFileSync(
    createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
    'utf8',
);
const desktop = { width: 1000, height: 800 };
const phone = {
    width: 320,
    height: 640,
    isMobile: true,
    hasTouch: true,
    deviceScaleFactor: 2,
};

// How the page is met (tests/setups.json): the browser, whether it has JSPI
// (the page must not care) and the screen.  Every test runs in the set-ups
// marked everyTest, the two browsers as they come; the others run the tests
// marked inEverySetUp (the dialogue from start to end, its errors, its
// controls, the reader's view), and the phone its own.
const setups = JSON.parse(
    readFileSync(new URL('setups.json', import.meta.url), 'utf8'),
);
const screens = { desktop, phone };
const launchers = { chromium, firefox };

let host; // the site, served

before(async () => {
    assert.ok(site, 'ROWSUMS_SITE must name the built site');
    host = await serve(site);
});

after(() => host?.server.close());

const prompt = (row, col) => `satr ${row} sotoon ${col} ra vared konid : `;
const p = [prompt(1, 1), prompt(1, 2), prompt(2, 1), prompt(2, 2)];
const cell = (v) => `${v}    `;
// What follows the last prompt: the matrix m and the row sums.
const shown = (m, s1, s2) =>
    `\n\n\nmatris morede nazar :\n${cell(m[0])}${cell(m[1])}\n${cell(m[2])}${cell(m[3])}\n` +
    `\n\n\n\nmajmooe satr aval : ${s1}\nmajmooe satr dovom: ${s2}\n`;
const failed = (row, col, why) =>
    `rowsums: satr ${row} sotoon ${col}: ${why}\n`;
// The screen after the first entry was typed as echo and the input then
// ended: the program got the number a.
const firstThenEnd = (echo, a) =>
    `${p[0]}${echo}\n${p[1]}${p[2]}${p[3]}` +
    shown([a, 0, 0, 0], a, 0) +
    failed(1, 2, 'voroodi tamam shod');

for (const [name, setup] of Object.entries(setups)) {
    if (process.env.ROWSUMS_ENGINE && process.env.ROWSUMS_ENGINE !== name)
        continue;
    const engine = {
        chrome: setup.browser === 'chromium',
        jspi: setup.jspi,
        viewport: screens[setup.screen],
        launch: () => launchers[setup.browser](setup.jspi),
    };

    describe(name, () => {
        let browser, page, errors;
        // A test for every set-up, and one for the browsers as they come.
        const inEverySetUp = test;
        const inBothBrowsers = setup.everyTest ? test : () => {};
        const inBothAndPhone =
            setup.everyTest || setup.screen === 'phone' ? test : () => {};

        // A tab of its own, opened once and loaded afresh for each test; also
        // lets a test change the page's world before any of its scripts run.
        async function tab(setUpWorld) {
            const t = await browser.newPage();
            t.setDefaultTimeout(patience);
            await t.setViewport(engine.viewport);
            t.on('pageerror', (e) => errors.push(e.message));
            t.on(
                'console',
                (m) => m.type() === 'error' && errors.push(m.text()),
            );
            await t.evaluateOnNewDocument(() => {
                document.addEventListener('securitypolicyviolation', (e) =>
                    console.error(
                        `CSP: ${e.violatedDirective} ${e.blockedURI}`,
                    ),
                );
            });
            if (!engine.jspi && engine.chrome)
                await t.evaluateOnNewDocument(() => {
                    delete WebAssembly.Suspending;
                    delete WebAssembly.promising;
                });
            if (setUpWorld) await t.evaluateOnNewDocument(setUpWorld);
            return t;
        }

        async function open(t) {
            page = t;
            host.asked.length = 0;
            await page.bringToFront();
            await page.goto(host.origin, { waitUntil: 'load' });
        }

        let usual;
        before(async () => {
            browser = await puppeteer.launch({
                headless: true,
                timeout: patience,
                ...engine.launch(),
            });
            usual = await tab();
        });
        after(async () => browser?.close());

        beforeEach(async () => {
            errors = [];
            await open(usual);
        });

        afterEach(() => {
            assert.deepEqual(errors, [], 'the page raised errors');
        });

        // The terminal as the user sees it: the output, what was typed, and
        // the line being typed.
        const terminal = () => document.getElementById('terminal').textContent;
        const screen = () => page.evaluate(terminal);

        // Waits, in the page, until the screen is expected, or the time is up.
        async function shows(expected) {
            await page
                .waitForFunction(
                    `(${terminal})() === ${JSON.stringify(expected)}`,
                    { polling: 20 },
                )
                .catch(() => {});
            assert.equal(await screen(), expected);
        }

        async function ended(status) {
            await page.waitForFunction(
                (w) => document.getElementById('status').textContent === w,
                {},
                `rowsums ended with exit status ${status}.`,
            );
        }

        // Keys: text to type, or the names of keys to press.
        async function keys(...list) {
            for (const k of list)
                if (k.length > 1 && /^[A-Z]/.test(k))
                    await page.keyboard.press(k);
                else await page.keyboard.type(k);
        }

        async function ctrl(key) {
            await page.keyboard.down('Control');
            await page.keyboard.press(key);
            await page.keyboard.up('Control');
        }

        // Pastes text into the line as a person does: copied from elsewhere
        // with Ctrl-C, pasted with Ctrl-V.  (Chromium takes the editing
        // commands with the keys.)
        async function paste(text) {
            const chrome = engine.chrome;
            await page.evaluate((t) => {
                const from = document.body.appendChild(
                    document.createElement('textarea'),
                );
                from.value = t;
                from.select();
            }, text);
            await page.keyboard.down('Control');
            await page.keyboard.press(
                'KeyC',
                chrome ? { commands: ['Copy'] } : {},
            );
            await page.evaluate(() =>
                document.querySelector('textarea').remove(),
            );
            await page.focus('#entry');
            await page.keyboard.press(
                'KeyV',
                chrome ? { commands: ['Paste'] } : {},
            );
            await page.keyboard.up('Control');
        }

        const focused = () => page.evaluate(() => document.activeElement?.id);

        // Text put into the line as an input method or a paste of one line
        // would put it, characters no key makes included.
        const typeText = (text) =>
            page.$eval(
                '#entry',
                (e, t) => document.execCommand('insertText', false, t),
                text,
            );

        inEverySetUp('JSPI is there or not, as this engine says', async () => {
            assert.equal(
                await page.evaluate(() => 'Suspending' in WebAssembly),
                engine.jspi,
            );
        });

        // The README session, typed key by key, and its end.
        async function readmeSession() {
            await shows(p[0]);
            assert.equal(await focused(), 'entry');
            let typed = '';
            for (const [k, entry] of ['12', '-5', '7', '30'].entries()) {
                await shows(typed + p[k]);
                // The line is labelled by the prompt it answers.
                assert.equal(
                    await page.$eval('#entry', (e) =>
                        e.getAttribute('aria-label'),
                    ),
                    p[k].trim(),
                );
                await keys(entry, 'Enter');
                typed += `${p[k]}${entry}\n`;
            }
            await shows(typed + shown([12, -5, 7, 30], 7, 37));
            await ended(0);
            assert.equal(await focused(), 'again');
        }

        inEverySetUp('the README session, typed key by key', async () => {
            await readmeSession();
            // ROWSUMS_SCREENSHOTS=folder keeps what this run showed.
            if (process.env.ROWSUMS_SCREENSHOTS)
                await page.screenshot({
                    fullPage: true,
                    path: join(process.env.ROWSUMS_SCREENSHOTS, `${name}.png`),
                });
            // Nothing from outside its folder.
            const files = readdirSync(site);
            for (const asked of new Set(host.asked))
                assert.ok(files.includes(asked), `it asked for ${asked}`);
        });

        // A site of its own, at an origin of its own, whose service worker
        // has kept all of it: a copy of the built site in folder.
        async function kept(folder) {
            cpSync(site, folder, { recursive: true });
            const own = await serve(folder);
            page = await tab();
            await page.goto(own.origin, { waitUntil: 'load' });
            await shows(p[0]);
            await page.waitForFunction(
                async (version) => {
                    const registration = await navigator.serviceWorker.ready;
                    return (
                        registration.active &&
                        (await caches.keys()).includes(`rowsums-${version}`)
                    );
                },
                { polling: 50 },
                version(folder),
            );
            return own;
        }
        const version = (folder) =>
            /VERSION = '([0-9a-f]+)'/.exec(
                readFileSync(join(folder, 'sw.js'), 'utf8'),
            )[1];
        const scratch = () => mkdtempSync(join(tmpdir(), 'rowsums-site-'));
        // Takes such a site away, the network to it first.
        const drop = (own, folder) => {
            own.server.close();
            own.server.closeAllConnections();
            rmSync(folder, { recursive: true });
        };

        inBothAndPhone('offline, the page runs from what it kept', async () => {
            const folder = scratch();
            const own = await kept(folder);
            own.server.close();
            own.server.closeAllConnections();
            await page.reload({ waitUntil: 'load' });
            await readmeSession();
            await page.close();
            drop(own, folder);
        });

        // What a load of the page got: its heading and a mark of its style.
        const release = () =>
            page.evaluate(() => [
                document.querySelector('h1').textContent,
                getComputedStyle(document.body)
                    .getPropertyValue('--release')
                    .trim(),
            ]);

        inBothAndPhone(
            'a new release reaches the second load, whole',
            async () => {
                const folder = scratch();
                const own = await kept(folder);
                assert.deepEqual(await release(), ['rowsums', '']);
                // The next release, at the same address.
                const index = join(folder, 'index.html');
                writeFileSync(
                    index,
                    readFileSync(index, 'utf8').replace(
                        '<h1>rowsums</h1>',
                        '<h1>rowsums, again</h1>',
                    ),
                );
                appendFileSync(
                    join(folder, 'page.css'),
                    'body { --release: 2; }\n',
                );
                execFileSync('cmake', [
                    `-DSITE=${folder}`,
                    `-DNAMES=${readdirSync(folder).filter((f) => f !== 'sw.js')}`,
                    `-DTEMPLATE=${new URL('../web/sw.js', import.meta.url).pathname}`,
                    '-P',
                    new URL('../web/precache.cmake', import.meta.url).pathname,
                ]);
                // The first load after it is the old release throughout; the new
                // one installs meanwhile, and this load lets it take over.
                await page.reload({ waitUntil: 'load' });
                await shows(p[0]);
                assert.deepEqual(await release(), ['rowsums', '']);
                await page.waitForFunction(
                    async (v) => {
                        const names = await caches.keys();
                        return (
                            names.length === 1 && names[0] === `rowsums-${v}`
                        );
                    },
                    { polling: 50 },
                    version(folder),
                );
                // The second is the new release throughout.
                await page.reload({ waitUntil: 'load' });
                await shows(p[0]);
                assert.deepEqual(await release(), ['rowsums, again', '2']);
                await page.close();
                drop(own, folder);
            },
        );

        if (engine.chrome)
            inBothAndPhone('Chrome finds the page installable', async () => {
                const folder = scratch();
                const own = await kept(folder);
                const client = await page.createCDPSession();
                const { installabilityErrors } = await client.send(
                    'Page.getInstallabilityErrors',
                );
                assert.deepEqual(installabilityErrors, []);
                await page.close();
                drop(own, folder);
            });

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
            [
                'Backspace over a wide character',
                ['6', '中', 'Backspace', '9'],
                '69',
            ],
        ];
        for (const [what, list, entry] of edits)
            inBothBrowsers(`editing the line: ${what}`, async () => {
                await shows(p[0]);
                await keys(...list);
                await shows(p[0] + entry);
                await keys('Enter');
                await shows(`${p[0]}${entry}\n${p[1]}`);
                await ctrl('KeyD');
                await shows(firstThenEnd(entry, Number(entry)));
                await ended(1);
            });

        inBothBrowsers(
            'pasted lines are handed over as typed, tabs as whitespace',
            async () => {
                await shows(p[0]);
                await paste('1\t2\n3\t4\n');
                await shows(
                    `${p[0]}1\t2\n3\t4\n${p[1]}${p[2]}${p[3]}` +
                        shown([1, 2, 3, 4], 3, 7),
                );
                await ended(0);
            },
        );

        inBothBrowsers(
            'a paste without a line end stays in the line',
            async () => {
                await shows(p[0]);
                await keys('9');
                await paste('12');
                await keys('Home', 'Delete', 'End', '3', 'Enter');
                await shows(`${p[0]}123\n${p[1]}`);
                await ctrl('KeyD');
                await shows(firstThenEnd('123', 123));
            },
        );

        inBothBrowsers(
            'control characters are shown, never obeyed',
            async () => {
                await shows(p[0]);
                await paste(
                    '\u009b2J\x1b]8;;http://example.com/\x07link\x1b]8;;\x07 \x1b[31m5\n',
                );
                const echo =
                    'M-^[2J^[]8;;http://example.com/^Glink^[]8;;^G ^[[31m5';
                await shows(
                    `${p[0]}${echo}\n${p[1]}${p[2]}${p[3]}` +
                        shown([0, 0, 0, 0], 0, 0) +
                        failed(1, 1, 'adad-e sahih nist'),
                );
                await ended(1);
                // Nothing but the text and the spans that colour its streams.
                assert.deepEqual(
                    await page.$$eval('#log *:not(#entry)', (elements) =>
                        [
                            ...new Set(
                                elements.map(
                                    (e) => `${e.tagName} ${e.className}`,
                                ),
                            ),
                        ].sort(),
                    ),
                    [
                        'DIV ',
                        'DIV stderr',
                        'SPAN stderr',
                        'SPAN stdout',
                        'SPAN typed',
                    ],
                );
            },
        );

        const notInt = 'adad-e sahih nist';
        const over = 'voroodi tamam shod';

        // Each row: a first entry that holds a character which draws nothing,
        // turns text around or passes for a space, how the echo shows it,
        // and the number the program read before it (null: none).
        const unseen = [
            ['a right-to-left mark', '12\u200f', '12<U+200F>', 12],
            ['a left-to-right mark', '12\u200e', '12<U+200E>', 12],
            ['a right-to-left override', '4\u202e120', '4<U+202E>120', 4],
            ['a first strong isolate', '9\u2068', '9<U+2068>', 9],
            ['a byte order mark', '\ufeff5', '<U+FEFF>5', null],
            ['a zero-width joiner', '8\u200d', '8<U+200D>', 8],
            ['a soft hyphen', '6\u00ad', '6<U+00AD>', 6],
            ['a variation selector', '7\ufe0f', '7<U+FE0F>', 7],
            ['a line separator', '3\u20284', '3<U+2028>4', 3],
            ['a no-break space', '1\u00a02', '1<U+00A0>2', 1],
            ['a narrow no-break space', '1\u202f2', '1<U+202F>2', 1],
            ['an Arabic number sign, which draws', '\u06005', '\u06005', null],
        ];
        for (const [what, typed, echo, got] of unseen)
            inBothAndPhone(`shown, never obeyed: ${what}`, async () => {
                await shows(p[0]);
                await typeText(typed);
                await keys('Enter');
                await shows(
                    `${p[0]}${echo}\n${p[1]}${p[2]}${p[3]}` +
                        (got === null
                            ? shown([0, 0, 0, 0], 0, 0) + failed(1, 1, notInt)
                            : shown([got, 0, 0, 0], got, 0) +
                              failed(1, 2, notInt)),
                );
                await ended(1);
            });

        // A key of another layout, as the page gets it: its letter in that
        // layout and its place on the keyboard.
        const layoutKey = (init) =>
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

        inBothAndPhone('Ctrl-D by its place: a Persian layout', async () => {
            await shows(p[0]);
            await keys('4', 'Enter');
            await shows(`${p[0]}4\n${p[1]}`);
            await layoutKey({ key: '\u06cc', code: 'KeyD' });
            await shows(firstThenEnd('4', 4));
            await ended(1);
        });

        inBothAndPhone('Ctrl-C by its place: a Russian layout', async () => {
            await shows(p[0]);
            await keys('5');
            await layoutKey({ key: '\u0441', code: 'KeyC' });
            await shows(`${p[0]}5^C\n`);
            await ended(130);
        });

        inBothAndPhone('Ctrl-D does nothing during a composition', async () => {
            await shows(p[0]);
            await keys('6');
            await layoutKey({
                key: 'Process',
                code: 'KeyD',
                isComposing: true,
            });
            await keys('Enter');
            await shows(`${p[0]}6\n${p[1]}`);
            assert.equal(await page.$eval('#status', (e) => e.textContent), '');
        });

        // Milliseconds the page takes over a paste of n numbered lines: from
        // the paste event's start, before the line's handler, to its end.
        const pasteLines = async (n) => {
            await page.evaluate(() => {
                window.pasted = {};
                const at = (k) => () => (window.pasted[k] = performance.now());
                window.addEventListener('paste', at('from'), {
                    capture: true,
                    once: true,
                });
                window.addEventListener('paste', at('to'), { once: true });
            });
            await paste(
                Array.from({ length: n }, (_, k) => `${k + 1}\n`).join(''),
            );
            return page.evaluate(() => window.pasted.to - window.pasted.from);
        };
        const numbered = (n) =>
            Array.from({ length: n }, (_, k) => `${k + 1}\n`).join('');

        inBothAndPhone(
            'a paste of 10,000 lines takes about ten times 1,000',
            async () => {
                const took = {};
                for (const n of [1000, 10000]) {
                    await shows(p[0]);
                    took[n] = await pasteLines(n);
                    await shows(
                        p[0] +
                            numbered(n) +
                            p[1] +
                            p[2] +
                            p[3] +
                            shown([1, 2, 3, 4], 3, 7),
                    );
                    await ended(0);
                    await page.click('#again');
                }
                // Linear is ten times, the square of the lines a hundred;
                // a loaded machine has been seen at thirteen.
                assert.ok(
                    took[10000] <= 30 * took[1000] + 20,
                    `1,000 lines took ${took[1000]} ms, 10,000 took ${took[10000]} ms`,
                );
            },
        );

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
                shown([10, 20, 0, 0], 30, 0) + failed(2, 1, over),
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
                shown([least, 0, 0, 0], least, 0) + failed(1, 2, over),
            ],
            [
                'a line longer than the terminal',
                `${'0'.repeat(400)}42`,
                null,
                shown([42, 0, 0, 0], 42, 0) + failed(1, 2, over),
            ],
        ];
        for (const [what, typed, style, rest] of lines)
            inBothAndPhone(`the whole line in sight: ${what}`, async () => {
                await shows(p[0]);
                if (style) await page.evaluate(style);
                await typeText(typed);
                await shows(p[0] + typed);
                const outside = await page.evaluate(() => {
                    const t = document
                        .getElementById('terminal')
                        .getBoundingClientRect();
                    const field = document.getElementById('entry');
                    return [...field.getClientRects()]
                        .filter(
                            (r) => r.left < t.left || r.right > t.right + 0.5,
                        )
                        .map(
                            (r) =>
                                `${r.left}..${r.right} of ${t.left}..${t.right}`,
                        );
                });
                assert.deepEqual(outside, []);
                assert.ok(
                    await page.evaluate(
                        () =>
                            document.documentElement.scrollWidth <= innerWidth,
                    ),
                    'the page scrolls sideways',
                );
                await keys('Enter');
                await ctrl('KeyD');
                await shows(`${p[0]}${typed}\n${p[1]}${p[2]}${p[3]}${rest}`);
            });

        inBothAndPhone(
            "a phone keyboard's line break hands the line over",
            async () => {
                await shows(p[0]);
                await keys('8');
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
                await shows(`${p[0]}8\n${p[1]}`);
            },
        );

        inBothAndPhone(
            'a multi-line paste keeps what is around the caret',
            async () => {
                await shows(p[0]);
                await keys('73', 'ArrowLeft');
                await paste('1\n5');
                await shows(`${p[0]}71\n${p[1]}53`);
                await keys('Enter');
                await ctrl('KeyD');
                await shows(
                    `${p[0]}71\n${p[1]}53\n${p[2]}${p[3]}` +
                        shown([71, 53, 0, 0], 124, 0) +
                        failed(2, 1, over),
                );
            },
        );

        inBothAndPhone('a line longer than a read keeps its end', async () => {
            await shows(p[0]);
            const long = `${'0'.repeat(3000)}42`;
            await typeText(long);
            await keys('Enter');
            await ctrl('KeyD');
            await shows(firstThenEnd(long, 42));
        });

        inBothAndPhone(
            'Ctrl-C on text selected in the line copies it',
            async () => {
                await shows(p[0]);
                await keys('123');
                await page.$eval('#entry', (e) =>
                    window.getSelection().selectAllChildren(e),
                );
                await ctrl('KeyC');
                await shows(`${p[0]}123`);
                assert.equal(
                    await page.$eval('#status', (e) => e.textContent),
                    '',
                );
                await page.$eval('#entry', (e) =>
                    window.getSelection().collapse(e, 1),
                );
                await keys('Enter');
                await shows(`${p[0]}123\n${p[1]}`);
            },
        );

        inBothAndPhone(
            'once the program has ended, the line takes nothing',
            async () => {
                await shows(p[0]);
                await keys('1', 'Enter');
                await ctrl('KeyD');
                await ended(1);
                await page.$eval('#entry', (e) => e.focus());
                await keys('99');
                await shows(firstThenEnd('1', 1));
                assert.equal(
                    await page.$eval('#entry', (e) => e.isContentEditable),
                    false,
                );
            },
        );

        inBothAndPhone('a run that fails says so', async () => {
            await open(
                await tab(() => {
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
                }),
            );
            await page.waitForFunction(() =>
                document
                    .getElementById('status')
                    .textContent.startsWith('rowsums stopped:'),
            );
            assert.equal(
                await page.$eval('#entry', (e) => e.isContentEditable),
                false,
            );
            await page.close();
        });

        // The ways to end the input on an empty line, each handing over no
        // more than was entered.
        const enders = {
            'Ctrl-D': () => ctrl('KeyD'),
            '"End input"': () => page.click('#end'),
        };
        for (const [how, end] of Object.entries(enders))
            inEverySetUp(`${how} on an empty line ends the input`, async () => {
                await shows(p[0]);
                await keys('4', 'Enter');
                await shows(`${p[0]}4\n${p[1]}`);
                await end();
                await shows(firstThenEnd('4', 4));
                await ended(1);
            });

        inBothBrowsers(
            'Ctrl-D after a partial line hands it over',
            async () => {
                await shows(p[0]);
                await keys('8');
                await ctrl('KeyD');
                await keys(' 9', 'Enter');
                await shows(`${p[0]}8 9\n${p[1]}${p[2]}`);
                await ctrl('KeyD');
                await shows(
                    `${p[0]}8 9\n${p[1]}${p[2]}${p[3]}` +
                        shown([8, 9, 0, 0], 17, 0) +
                        failed(2, 1, 'voroodi tamam shod'),
                );
            },
        );

        inEverySetUp(
            'Ctrl-C stops the program: ^C and exit status 130',
            async () => {
                await shows(p[0]);
                await keys('3', 'Enter', '5');
                await shows(`${p[0]}3\n${p[1]}5`);
                await ctrl('KeyC');
                await shows(`${p[0]}3\n${p[1]}5^C\n`);
                await ended(130);
            },
        );

        inBothBrowsers(
            'Ctrl-C with text selected copies, and the program goes on',
            async () => {
                await shows(p[0]);
                await page.$eval('#log .stdout', (span) =>
                    window.getSelection().selectAllChildren(span),
                );
                await ctrl('KeyC');
                await page.evaluate(() =>
                    window.getSelection().removeAllRanges(),
                );
                await page.click('#terminal'); // back to the line
                await keys('2', 'Enter');
                await shows(`${p[0]}2\n${p[1]}`);
                assert.equal(
                    await page.$eval('#status', (s) => s.textContent),
                    '',
                );
            },
        );

        // How "Run it again" is pressed: each starts a fresh run with the
        // line focused, and what is typed at once is not lost, even from a
        // phone's keyboard, which sends text without key events.
        const presses = {
            click: () => page.click('#again'),
            'double click': () => page.click('#again', { count: 2 }),
            Enter: async () => {
                await page.focus('#again');
                await page.keyboard.press('Enter');
            },
            Space: async () => {
                await page.focus('#again');
                await page.keyboard.press(' ');
            },
        };
        for (const [how, press] of Object.entries(presses))
            (how === 'click' ? inEverySetUp : inBothBrowsers)(
                `"Run it again" by ${how}`,
                async () => {
                    await shows(p[0]);
                    await keys('1', 'Enter');
                    await ctrl('KeyD');
                    await ended(1);
                    await press();
                    await page.keyboard.sendCharacter('3');
                    await keys('Enter');
                    await shows(`${p[0]}3\n${p[1]}`);
                    assert.equal(await focused(), 'entry');
                    assert.equal(
                        await page.$eval('#status', (s) => s.textContent),
                        '',
                    );
                    await keys('4', 'Enter', '5', 'Enter', '6', 'Enter');
                    await shows(
                        `${p[0]}3\n${p[1]}4\n${p[2]}5\n${p[3]}6\n` +
                            shown([3, 4, 5, 6], 7, 11),
                    );
                    await ended(0);
                },
            );

        inBothBrowsers(
            'Tab and Shift+Tab move in and out of the terminal, visibly',
            async () => {
                await shows(p[0]);
                const ring = (selector) =>
                    page.$eval(
                        selector,
                        (e) => getComputedStyle(e).outlineStyle,
                    );
                const press = async (back) => {
                    if (back) await page.keyboard.down('Shift');
                    await page.keyboard.press('Tab');
                    if (back) await page.keyboard.up('Shift');
                    return focused();
                };
                assert.equal(await focused(), 'entry');
                assert.notEqual(await ring('#terminal'), 'none');
                assert.equal(await press('back'), 'again');
                assert.notEqual(await ring('#again'), 'none');
                assert.equal(await ring('#terminal'), 'none');
                assert.equal(await press('back'), 'end');
                assert.equal(await press(), 'again');
                assert.equal(await press(), 'entry');
                assert.notEqual(await press(), 'entry'); // on, out of the page
                await page.focus('#entry');
                await keys('7', 'Enter');
                await ctrl('KeyD');
                await shows(firstThenEnd('7', 7));
            },
        );

        async function violations() {
            await page.evaluate(axe);
            return page.evaluate(async () =>
                (await axe.run(document)).violations.map(
                    (v) => `${v.id}: ${v.help}`,
                ),
            );
        }

        inEverySetUp(
            'a screen reader gets the whole dialogue, and axe finds nothing',
            async () => {
                await shows(p[0]);
                assert.deepEqual(await violations(), []);
                await keys('5', 'Enter', 'x', 'Enter');
                const dialogue =
                    `${p[0]}5\n${p[1]}x\n${p[2]}${p[3]}` +
                    shown([5, 0, 0, 0], 5, 0) +
                    failed(1, 2, 'adad-e sahih nist');
                await shows(dialogue);
                await ended(1);
                assert.deepEqual(await violations(), []);
                assert.equal(
                    await page.$eval('[role="log"]', (l) => l.textContent),
                    dialogue,
                );
                if (!engine.chrome) return; // the accessibility tree is read through Chromium's protocol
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
                    assert.ok(
                        text.join('').includes(line),
                        `the tree has no "${line}"`,
                    );
            },
        );

        inEverySetUp('a browser without WebAssembly is told so', async () => {
            await open(
                await tab(() => {
                    delete globalThis.WebAssembly;
                }),
            );
            await page.waitForFunction(
                () =>
                    document.getElementById('status').textContent ===
                    'This browser cannot run rowsums: it has no WebAssembly.',
            );
            assert.equal(await screen(), '');
            await page.close();
        });

        // Each row: what a host serves in place of a file of the page, and
        // the start of what the page then says.
        const unstartable = [
            [
                'page.js missing',
                { 'page.js': { status: 404 } },
                'rowsums could not start: its script did not load.',
            ],
            [
                'page.js served as text',
                { 'page.js': { type: 'text/plain' } },
                'rowsums could not start: its script did not load.',
            ],
            [
                'rowsums.wasm missing',
                { 'rowsums.wasm': { status: 404 } },
                'rowsums could not be loaded: the site answered 404 Not Found for rowsums.wasm.',
            ],
            [
                'rowsums.wasm damaged',
                { 'rowsums.wasm': { body: 'not a program' } },
                'rowsums could not be loaded: the file rowsums.wasm that came is not a program',
            ],
        ];
        for (const [what, answers, says] of unstartable)
            inBothAndPhone(`it says so in plain words: ${what}`, async () => {
                const broken = await serve(site, answers);
                const t = await tab();
                page = t;
                await page.goto(broken.origin, { waitUntil: 'load' });
                await page
                    .waitForFunction(
                        (w) =>
                            document
                                .getElementById('status')
                                .textContent.startsWith(w),
                        { polling: 20 },
                        says,
                    )
                    .catch(() => {});
                const told = await page.$eval('#status', (e) => e.textContent);
                assert.ok(told.startsWith(says), told);
                assert.equal(
                    await page.$eval('#again', (e) => e.disabled),
                    true,
                );
                await page.close();
                broken.server.close();
                // The browser's own word for the failed file is not ours.
                errors = [];
            });

        inBothAndPhone(
            'without JavaScript, only the page says so',
            async () => {
                const t = await tab();
                page = t;
                try {
                    await page.setJavaScriptEnabled(false);
                } catch {
                    await page.close();
                    return; // this engine's driver cannot turn it off
                }
                await page.goto(host.origin, { waitUntil: 'load' });
                const text = await page.evaluate(() => document.body.innerText);
                assert.match(text, /which this\s+browser has turned off/);
                assert.doesNotMatch(text, /loading/);
                await page.close();
            },
        );

        if (engine.viewport === phone)
            inEverySetUp(
                'on a phone: no sideways scrolling, long lines wrap, the line stays in sight',
                async () => {
                    await shows(p[0]);
                    await page.evaluate(() => document.activeElement.blur());
                    await page.touchscreen.tap(
                        30,
                        await page.$eval(
                            '#terminal',
                            (t) => t.getBoundingClientRect().top + 10,
                        ),
                    );
                    assert.equal(await focused(), 'entry');
                    const long = '1234567890'.repeat(5);
                    await keys(long);
                    await shows(p[0] + long);
                    const box = await page.$eval('#entry', (e) =>
                        e.getBoundingClientRect().toJSON(),
                    );
                    assert.ok(
                        box.left >= 0 && box.right <= phone.width,
                        `the line is at ${box.left}..${box.right}`,
                    );
                    assert.equal(
                        await page.evaluate(
                            () => document.documentElement.scrollWidth,
                        ),
                        phone.width,
                    );
                    await keys('Enter');
                    await shows(
                        `${p[0]}${long}\n${p[1]}${p[2]}${p[3]}` +
                            shown([0, 0, 0, 0], 0, 0) +
                            failed(1, 1, 'kharej az baze ast'),
                    );
                    assert.equal(
                        await page.evaluate(
                            () => document.documentElement.scrollWidth,
                        ),
                        phone.width,
                    );
                },
            );
    });
}
