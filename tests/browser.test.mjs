// The page as a person meets it: served on 127.0.0.1, opened in a browser and
// typed at.  ROWSUMS_SITE names the built site's folder; ROWSUMS_ENGINE picks
// one of the set-ups below (all of them when unset); ROWSUMS_SCREENSHOTS, a
// folder for screenshots of the README session.  Every test
// checks what the program received (the matrix and sums it printed), not
// only what was echoed.  Every wait is bounded.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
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
import { worker } from '../web/site.mjs';
import { chromium, firefox, serve } from './browsers.mjs';
import {
    ctrl,
    ended,
    failed,
    firstThenEnd,
    focused,
    keys,
    layoutKey,
    notInt,
    outOfRange,
    over,
    p,
    paste,
    patience,
    says,
    screen,
    settled,
    shown,
    shows,
    status,
    tab as newTab,
    typeText,
} from './page.mjs';

const site = process.env.ROWSUMS_SITE;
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

// How the page is met (tests/setups.json): the browser and the screen.
// Every test runs in the set-ups marked everyTest, the two browsers as they
// come; the phone runs the tests marked inEverySetUp (the dialogue from
// start to end, its errors, its controls, the reader's view) and its own.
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

async function violations(page) {
    await page.evaluate(axe);
    return page.evaluate(async () =>
        (await axe.run(document)).violations.map((v) => `${v.id}: ${v.help}`),
    );
}

for (const [name, setup] of Object.entries(setups)) {
    if (process.env.ROWSUMS_ENGINE && process.env.ROWSUMS_ENGINE !== name)
        continue;
    const engine = {
        chrome: setup.browser === 'chromium',
        viewport: screens[setup.screen],
        launch: launchers[setup.browser],
    };

    describe(name, () => {
        let browser, page, errors;
        // A test for every set-up, and one for the browsers as they come.
        const inEverySetUp = test;
        const inBothBrowsers = setup.everyTest ? test : () => {};
        const inBothAndPhone =
            setup.everyTest || setup.screen === 'phone' ? test : () => {};

        // A tab of this set-up's, whose errors fail the test; world, if
        // given, changes the page's world before any of its scripts run.
        const tab = (world, args) =>
            newTab(browser, { viewport: engine.viewport, errors, world, args });

        // Opens the page at url (the site's by default) in a tab of its own.
        async function opened(world, url = host.origin, args = []) {
            const t = await tab(world, args);
            await t.goto(url, { waitUntil: 'load' });
            return t;
        }

        let usual; // the tab most tests use, loaded afresh for each
        before(async () => {
            browser = await puppeteer.launch({
                headless: true,
                timeout: patience,
                ...engine.launch(),
            });
            errors = [];
            usual = await tab();
        });
        after(async () => browser?.close());

        beforeEach(async () => {
            errors.length = 0;
            page = usual;
            host.asked.length = 0;
            await page.bringToFront();
            await page.goto(host.origin, { waitUntil: 'load' });
        });

        // What a test set up beside the usual tab, undone however it ends.
        const undo = [];
        afterEach(async () => {
            for (const step of undo.splice(0).reverse()) await step();
            assert.deepEqual(errors, [], 'the page raised errors');
        });

        // The README session, typed key by key in tab t, and its end.
        async function readmeSession(t) {
            await shows(t, p[0]);
            assert.equal(await focused(t), 'entry');
            let typed = '';
            for (const [k, entry] of ['12', '-5', '7', '30'].entries()) {
                await shows(t, typed + p[k]);
                // The line is labelled by the prompt it answers.
                assert.equal(
                    await t.$eval('#entry', (e) =>
                        e.getAttribute('aria-label'),
                    ),
                    p[k].trim(),
                );
                await keys(t, entry, 'Enter');
                typed += `${p[k]}${entry}\n`;
            }
            await shows(t, typed + shown([12, -5, 7, 30], 7, 37));
            await ended(t, 0);
            assert.equal(await focused(t), 'again');
        }

        inEverySetUp('the README session, typed key by key', async () => {
            await readmeSession(page);
            // ROWSUMS_SCREENSHOTS=folder keeps what this run showed.
            if (process.env.ROWSUMS_SCREENSHOTS)
                await page.screenshot({
                    fullPage: true,
                    path: join(process.env.ROWSUMS_SCREENSHOTS, `${name}.png`),
                });
            // Which release it is, as the changelog's top entry names it.
            const release = /^rowsums \(([^)]+)\)/.exec(
                readFileSync(
                    new URL('../packaging/changelog', import.meta.url),
                    'utf8',
                ),
            )[1];
            assert.equal(
                await page.$eval('footer', (f) => f.textContent),
                `rowsums ${release}`,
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
            if (setup.everyTest && browsers.includes(setup.browser))
                test(`the README session without ${what}`, async () => {
                    const t = await opened(takeAway);
                    assert.equal(await t.evaluate(there), false);
                    await readmeSession(t);
                    await t.close();
                });

        // A site of its own, at an origin of its own, served with headers,
        // and a tab whose service worker has kept all of it: a copy of the
        // built site in folder.
        // answers, as serve() takes them, may change while it runs; from
        // is a site other than the built one.  The tab notes what the page
        // had loaded when it first showed output, as loadedBeforePrompt.
        async function kept(folder, { headers, answers, from = site } = {}) {
            cpSync(from, folder, { recursive: true });
            const own = await serve(folder, answers, { headers });
            undo.push(() => drop(own, folder));
            const t = await opened(() => {
                new MutationObserver((_, observer) => {
                    if (!document.getElementById('log')?.firstChild) return;
                    window.loadedBeforePrompt = performance
                        .getEntriesByType('resource')
                        .map((e) => e.name);
                    observer.disconnect();
                }).observe(document, { subtree: true, childList: true });
            }, own.origin);
            await shows(t, p[0]);
            await t.waitForFunction(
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
            return { own, t };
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
            rmSync(folder, { recursive: true, force: true });
        };

        inBothAndPhone('offline, the page runs from what it kept', async () => {
            const folder = scratch();
            const { own, t } = await kept(folder);
            own.server.close();
            own.server.closeAllConnections();
            // As a link to it would be, with a query the worker looks past.
            await t.goto(`${own.origin}?utm_source=link`, {
                waitUntil: 'load',
            });
            await readmeSession(t);
            await t.close();
        });

        // Which release a load of the page got: its heading.
        const release = (t) => t.$eval('h1', (h) => h.textContent);
        // The next release of the site in folder, at the same address: its
        // heading changed, and its service worker made for it.
        function publish(folder) {
            const index = join(folder, 'index.html');
            writeFileSync(
                index,
                readFileSync(index, 'utf8').replace(
                    '<h1>rowsums</h1>',
                    '<h1>rowsums, again</h1>',
                ),
            );
            worker(
                folder,
                readdirSync(folder).filter((f) => f !== 'sw.js'),
            );
        }
        // Waits until the release in folder is the one cache kept.
        const cachedAlone = (t, folder) =>
            t.waitForFunction(
                async (v) => {
                    const names = await caches.keys();
                    return names.length === 1 && names[0] === `rowsums-${v}`;
                },
                { polling: 50 },
                version(folder),
            );

        inBothAndPhone(
            'a new release reaches the second load, whole',
            async () => {
                const folder = scratch();
                const { t } = await kept(folder);
                assert.equal(await release(t), 'rowsums');
                publish(folder);
                // The first load after it is the old release throughout; the new
                // one installs meanwhile, and this load lets it take over.
                await t.reload({ waitUntil: 'load' });
                await shows(t, p[0]);
                assert.equal(await release(t), 'rowsums');
                await cachedAlone(t, folder);
                // The second is the new release throughout.
                await t.reload({ waitUntil: 'load' });
                await shows(t, p[0]);
                assert.equal(await release(t), 'rowsums, again');
                await t.close();
            },
        );

        // From a host whose cache headers let the browser keep every file
        // for an hour, the worker still keeps the new release's files, not
        // the HTTP cache's copies of the old.
        inBothBrowsers(
            'a new release is kept as the host has it now',
            async () => {
                const folder = scratch();
                const { t } = await kept(folder, {
                    headers: { 'Cache-Control': 'max-age=3600' },
                });
                publish(folder);
                await t.reload({ waitUntil: 'load' });
                await shows(t, p[0]);
                await cachedAlone(t, folder);
                assert.deepEqual(
                    await t.evaluate(async (v) => {
                        const c = await caches.open(`rowsums-${v}`);
                        const text = async (f) => (await c.match(f)).text();
                        return (await text('./')).includes('rowsums, again');
                    }, version(folder)),
                    true,
                );
                await t.close();
            },
        );

        // A new release that has installed waits for a page that has all it
        // needs to say so: one that took over at once could answer a page
        // still loading with files of another release.
        inBothBrowsers(
            'a new release waits until the page lets it take over',
            async () => {
                const folder = scratch();
                const { t } = await kept(folder);
                const old = version(folder);
                publish(folder);
                // This load never says it: its word is lost on the way.
                await t.evaluateOnNewDocument(() => {
                    ServiceWorker.prototype.postMessage = () => {};
                });
                await t.reload({ waitUntil: 'load' });
                await shows(t, p[0]);
                await t.waitForFunction(
                    async () =>
                        (await navigator.serviceWorker.ready).waiting?.state ===
                        'installed',
                    { polling: 50 },
                );
                // Long enough for a worker to take over on its own.
                await new Promise((resolve) => setTimeout(resolve, 1000));
                assert.equal(
                    await t.evaluate(
                        async () =>
                            (await navigator.serviceWorker.ready).waiting
                                ?.state,
                    ),
                    'installed',
                );
                await t.reload({ waitUntil: 'load' });
                await shows(t, p[0]);
                assert.equal(await release(t), 'rowsums');
                assert.ok(
                    await t.evaluate((v) => caches.has(`rowsums-${v}`), old),
                );
                await t.close();
            },
        );

        // Until the first prompt, the page is all a visit loads (but the
        // tab's icon, which Firefox may fetch as soon as it reads the page);
        // then the worker revalidates the page rather than fetch it again.
        inBothBrowsers('a first visit is one response', async () => {
            const folder = scratch();
            const { own, t } = await kept(folder);
            assert.deepEqual(
                (await t.evaluate(() => window.loadedBeforePrompt)).filter(
                    (u) => !u.endsWith('/icon.svg'),
                ),
                [],
            );
            const pages = own.sent.filter((a) => a.name === 'index.html');
            assert.equal(pages[0].status, 200);
            assert.ok(
                pages.slice(1).every((a) => a.status === 304),
                `index.html was answered ${pages.map((a) => a.status)}`,
            );
            const files = readdirSync(site);
            for (const asked of new Set(own.asked))
                assert.ok(files.includes(asked), `it asked for ${asked}`);
        });

        // Each row: how the host serves the next release wrongly, in
        // answers, by name, given the release's files in folder.
        const breakings = [
            [
                'its page cut short',
                (folder) => {
                    const whole = readFileSync(join(folder, 'index.html'));
                    return {
                        'index.html': {
                            body: whole.subarray(0, whole.length / 2),
                        },
                    };
                },
            ],
            [
                "an icon missing, the host's fallback page in its place",
                (folder) => ({
                    'icon-512.png': {
                        type: 'text/html',
                        body: readFileSync(join(folder, 'index.html')),
                    },
                }),
            ],
            [
                'half uploaded: its worker, and the page before it',
                () => ({
                    'index.html': {
                        body: readFileSync(join(site, 'index.html')),
                    },
                }),
            ],
        ];
        for (const [what, breaks] of breakings)
            inBothBrowsers(
                `a broken release never installs: ${what}`,
                async () => {
                    const folder = scratch();
                    const answers = {};
                    const { t } = await kept(folder, { answers });
                    const old = version(folder);
                    publish(folder);
                    Object.assign(answers, breaks(folder));
                    for (let load = 0; load < 2; load++) {
                        await t.reload({ waitUntil: 'load' });
                        await shows(t, p[0]);
                        assert.equal(await release(t), 'rowsums');
                        // Its worker tried, and gave up.
                        await t.evaluate(async () => {
                            const r = await navigator.serviceWorker.ready;
                            await r.update().catch(() => {});
                            while (r.installing)
                                await new Promise((go) => setTimeout(go, 50));
                        });
                        assert.deepEqual(
                            await t.evaluate(async () => [
                                (await navigator.serviceWorker.ready).waiting,
                                await caches.keys(),
                            ]),
                            [null, [`rowsums-${old}`]],
                        );
                    }
                    // Mended, it arrives: installed on this load, shown on
                    // the next.
                    for (const n of Object.keys(answers)) delete answers[n];
                    await t.reload({ waitUntil: 'load' });
                    await shows(t, p[0]);
                    await cachedAlone(t, folder);
                    await t.reload({ waitUntil: 'load' });
                    await shows(t, p[0]);
                    assert.equal(await release(t), 'rowsums, again');
                    await t.close();
                    errors.length = 0; // the worker's refused fetches, as the browser logs them
                },
            );

        // Other pages and files under the worker's folder are the host's.
        inBothBrowsers('it answers for its own files alone', async () => {
            const folder = scratch();
            const { own, t } = await kept(folder);
            writeFileSync(join(folder, 'other.html'), '<p>another page</p>');
            const other = await t.goto(`${own.origin}other.html`);
            assert.equal(other.fromServiceWorker(), false);
            assert.equal(
                await t.evaluate(() => document.body.textContent),
                'another page',
            );
            for (const path of ['no-such-page/', 'rowsums.wasm']) {
                const missing = await t.goto(own.origin + path);
                assert.equal(missing.status(), 404, path);
            }
            await t.close();
            errors.length = 0; // the browser's word for each 404
        });

        // A reader who has the page as it was before it was one document
        // (430e563: six files and a worker that kept them) gets this one
        // whole, on the second visit, and the old cache goes.
        const root = new URL('..', import.meta.url).pathname;
        const sixFiles = '430e563';
        const hasBefore = (() => {
            try {
                execFileSync(
                    'git',
                    ['-C', root, 'cat-file', '-e', `${sixFiles}^{commit}`],
                    {
                        stdio: 'ignore',
                    },
                );
                return true;
            } catch {
                return false;
            }
        })();
        inBothBrowsers(
            'a reader of the six-file page moves over whole',
            { skip: !hasBefore && `no git history with ${sixFiles} here` },
            async () => {
                const folder = scratch();
                const old = mkdtempSync(join(tmpdir(), 'rowsums-before-'));
                undo.push(() => rmSync(old, { recursive: true, force: true }));
                const show = (f) =>
                    execFileSync('git', [
                        '-C',
                        root,
                        'show',
                        `${sixFiles}:web/${f}`,
                    ]);
                const names = [
                    'index.html',
                    'boot.js',
                    'page.css',
                    'page.js',
                    'wasi.js',
                    'manifest.webmanifest',
                    'icon.svg',
                    'icon-192.png',
                    'icon-512.png',
                ];
                for (const f of names) writeFileSync(join(old, f), show(f));
                // The program of today, which its page runs as well.
                const base64 = block.exec(index())[0].replace(/^.*\n/, '');
                writeFileSync(
                    join(old, 'rowsums.wasm'),
                    Buffer.from(base64, 'base64'),
                );
                writeFileSync(join(old, 'sw.in.js'), show('sw.js'));
                writeFileSync(
                    join(old, 'precache.cmake'),
                    show('precache.cmake'),
                );
                execFileSync('cmake', [
                    `-DSITE=${old}`,
                    `-DNAMES=${[...names, 'rowsums.wasm']}`,
                    `-DTEMPLATE=${join(old, 'sw.in.js')}`,
                    '-P',
                    join(old, 'precache.cmake'),
                ]);
                const { t } = await kept(folder, { from: old });
                // Today's release is published.
                rmSync(folder, { recursive: true, force: true });
                cpSync(site, folder, { recursive: true });
                await t.reload({ waitUntil: 'load' });
                await shows(t, p[0]);
                await cachedAlone(t, folder);
                await t.reload({ waitUntil: 'load' });
                await shows(t, p[0]);
                assert.equal(await t.$$eval('#program', (b) => b.length), 1);
                await t.close();
            },
        );

        inBothAndPhone('opened as a file, it runs', async () => {
            const t = await opened(undefined, `file://${site}/index.html`);
            await readmeSession(t);
            await t.close();
        });

        if (engine.chrome)
            inBothAndPhone('Chrome finds the page installable', async () => {
                const folder = scratch();
                const { t } = await kept(folder);
                const client = await t.createCDPSession();
                const { installabilityErrors } = await client.send(
                    'Page.getInstallabilityErrors',
                );
                assert.deepEqual(installabilityErrors, []);
                await t.close();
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
                await shows(page, p[0]);
                await keys(page, ...list);
                await shows(page, p[0] + entry);
                await keys(page, 'Enter');
                await shows(page, `${p[0]}${entry}\n${p[1]}`);
                await ctrl(page, 'KeyD');
                await shows(page, firstThenEnd(entry, Number(entry)));
                await ended(page, 1);
            });

        inBothBrowsers(
            'pasted lines are handed over as typed, tabs as whitespace',
            async () => {
                await shows(page, p[0]);
                await paste(page, '1\t2\n3\t4\n');
                await shows(
                    page,
                    `${p[0]}1\t2\n3\t4\n${p[1]}${p[2]}${p[3]}` +
                        shown([1, 2, 3, 4], 3, 7),
                );
                await ended(page, 0);
            },
        );

        inBothBrowsers(
            'a paste without a line end stays in the line',
            async () => {
                await shows(page, p[0]);
                await keys(page, '9');
                await paste(page, '12');
                await keys(page, 'Home', 'Delete', 'End', '3', 'Enter');
                await shows(page, `${p[0]}123\n${p[1]}`);
                await ctrl(page, 'KeyD');
                await shows(page, firstThenEnd('123', 123));
            },
        );

        inBothBrowsers(
            'control characters are shown, never obeyed',
            async () => {
                await shows(page, p[0]);
                await paste(
                    page,
                    '\u009b2J\x1b]8;;http://example.com/\x07link\x1b]8;;\x07 \x1b[31m5\n',
                );
                const echo =
                    'M-^[2J^[]8;;http://example.com/^Glink^[]8;;^G ^[[31m5';
                await shows(
                    page,
                    `${p[0]}${echo}\n${p[1]}${p[2]}${p[3]}` +
                        shown([0, 0, 0, 0], 0, 0) +
                        failed(1, 1, notInt),
                );
                await ended(page, 1);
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
            ['an em space', '12\u2003', '12<U+2003>', 12],
            ['an ideographic space', '5\u30006', '5<U+3000>6', 5],
            ['a Hangul filler', '3\u3164', '3<U+3164>', 3],
            ['a Mongolian vowel separator', '2\u180e', '2<U+180E>', 2],
            ['the blank braille pattern', '\u28009', '<U+2800>9', null],
            ['an Arabic number sign, which draws', '\u06005', '\u06005', null],
        ];
        for (const [what, typed, echo, got] of unseen)
            inBothAndPhone(`shown, never obeyed: ${what}`, async () => {
                await shows(page, p[0]);
                await typeText(page, typed);
                // As it is typed, as it is handed over.
                await shows(page, p[0] + echo);
                await keys(page, 'Enter');
                await shows(
                    page,
                    `${p[0]}${echo}\n${p[1]}${p[2]}${p[3]}` +
                        (got === null
                            ? shown([0, 0, 0, 0], 0, 0) + failed(1, 1, notInt)
                            : shown([got, 0, 0, 0], got, 0) +
                              failed(1, 2, notInt)),
                );
                await ended(page, 1);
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

        inBothAndPhone(
            'a right-to-left override typed in the middle turns nothing',
            async () => {
                await shows(page, p[0]);
                await keys(page, '4120', 'Home', 'ArrowRight');
                await typeText(page, '\u202e');
                await shows(page, `${p[0]}4<U+202E>120`);
                assert.ok(ascending(await drawn(page)), 'the digits in order');
                // Persian letters keep their own direction, right to left.
                await typeText(page, '\u0633\u0644\u0627\u0645');
                const xs = await drawn(page);
                assert.ok(ascending(xs.slice(0, 1).concat(xs.slice(5))));
                assert.ok(ascending(xs.slice(1, 5).reverse()), `${xs}`);
            },
        );

        // Each row: what is done in the line (a string is typed, a name is
        // a key, \u200f comes as an input method puts it), what it then
        // shows, and the number the program reads from it.
        const rlm = '\u200f';
        const codeEdits = [
            [
                'Backspace removes a code whole',
                ['12', rlm, 'Backspace'],
                '12',
                12,
            ],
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
            inBothAndPhone(`editing the line: ${what}`, async () => {
                await shows(page, p[0]);
                for (const step of steps)
                    if (step === rlm) await typeText(page, rlm);
                    else await keys(page, step);
                await shows(page, p[0] + screenLine);
                await settled(page);
                await keys(page, 'Enter');
                await ctrl(page, 'KeyD');
                await shows(
                    page,
                    `${p[0]}${screenLine}\n${p[1]}${p[2]}${p[3]}` +
                        shown([got, 0, 0, 0], got, 0) +
                        failed(
                            1,
                            2,
                            screenLine === String(got) ? over : notInt,
                        ),
                );
            });

        inBothBrowsers(
            'a copy of the line gives its characters, not their codes',
            async () => {
                await shows(page, p[0]);
                await typeText(page, `1${rlm}2`);
                await page.$eval('#entry', (e) =>
                    window.getSelection().selectAllChildren(e),
                );
                const chrome = engine.chrome ? { commands: ['Copy'] } : {};
                await page.keyboard.down('Control');
                await page.keyboard.press('KeyC', chrome);
                await page.keyboard.up('Control');
                await page.evaluate(() =>
                    document.body
                        .appendChild(document.createElement('textarea'))
                        .focus(),
                );
                await page.keyboard.down('Control');
                await page.keyboard.press(
                    'KeyV',
                    engine.chrome ? { commands: ['Paste'] } : {},
                );
                await page.keyboard.up('Control');
                assert.equal(
                    await page.$eval('textarea', (a) => a.value),
                    `1${rlm}2`,
                );
                await page.$eval('textarea', (a) => a.remove());
            },
        );

        // Text with line ends from an input method, dictation or a phone's
        // keyboard hands over the lines it ends, each once.
        inBothAndPhone('line ends typed hand over their lines', async () => {
            await shows(page, p[0]);
            await typeText(page, '3\n4\n');
            await shows(page, `${p[0]}3\n4\n${p[1]}${p[2]}`);
            await typeText(page, '5\n6');
            await keys(page, 'Enter');
            await shows(
                page,
                `${p[0]}3\n4\n${p[1]}${p[2]}5\n${p[3]}6\n` +
                    shown([3, 4, 5, 6], 7, 11),
            );
            await ended(page, 0);
        });

        // Enter in the middle of a composition hands over nothing until the
        // input method has committed its text.
        inBothAndPhone('Enter during a composition waits for it', async () => {
            await shows(page, p[0]);
            if (engine.chrome) {
                const client = await page.createCDPSession();
                await client.send('Input.imeSetComposition', {
                    text: '12',
                    selectionStart: 2,
                    selectionEnd: 2,
                });
                await keys(page, 'Enter');
                await shows(page, `${p[0]}12`);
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
                await shows(page, `${p[0]}12`);
                await page.$eval('#entry', (e) =>
                    e.dispatchEvent(new CompositionEvent('compositionend')),
                );
            }
            await shows(page, `${p[0]}12\n${p[1]}`);
        });

        // After a paste of one long line, the caret is on the screen.
        inBothAndPhone('a long paste leaves the caret in sight', async () => {
            await shows(page, p[0]);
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

        inBothAndPhone('Ctrl-D by its place: a Persian layout', async () => {
            await shows(page, p[0]);
            await keys(page, '4', 'Enter');
            await shows(page, `${p[0]}4\n${p[1]}`);
            await layoutKey(page, { key: '\u06cc', code: 'KeyD' });
            await shows(page, firstThenEnd('4', 4));
            await ended(page, 1);
        });

        inBothAndPhone('Ctrl-C by its place: a Russian layout', async () => {
            await shows(page, p[0]);
            await keys(page, '5');
            await layoutKey(page, { key: '\u0441', code: 'KeyC' });
            await shows(page, `${p[0]}5^C\n`);
            await ended(page, 130);
        });

        // In the middle of a composition, Ctrl and a letter belong to the
        // input method: on an empty line, neither ends the input nor stops
        // the program.
        for (const letter of ['C', 'D'])
            inBothAndPhone(
                `Ctrl-${letter} does nothing during a composition`,
                async () => {
                    await shows(page, p[0]);
                    await keys(page, '6', 'Enter');
                    await shows(page, `${p[0]}6\n${p[1]}`);
                    await layoutKey(page, {
                        key: 'Process',
                        code: `Key${letter}`,
                        isComposing: true,
                    });
                    await keys(page, '7', 'Enter');
                    await shows(page, `${p[0]}6\n${p[1]}7\n${p[2]}`);
                    assert.equal(await status(page), '');
                },
            );

        // Pasted from a program that keeps Windows line ends (a copy through
        // a text field would turn them into LF on the way).
        inBothBrowsers(
            'a pasted Windows line end hands over its line, no CR',
            async () => {
                await shows(page, p[0]);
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
                    `${p[0]}1\n2\n3\n4\n${p[1]}${p[2]}${p[3]}` +
                        shown([1, 2, 3, 4], 3, 7),
                );
                await ended(page, 0);
            },
        );

        // More than ten lines are not read out one by one: the status says
        // how many came, and the screen reader hears that instead.  (Blank
        // lines, so that the program is still waiting after them.)
        inBothAndPhone('a large paste is told in the status', async () => {
            const lines = `${'\n'.repeat(11)}5\n`;
            await shows(page, p[0]);
            await paste(page, lines);
            await shows(page, p[0] + lines + p[1]);
            assert.equal(await status(page), 'Pasted 12 lines.');
            assert.equal(
                await page.$eval('#log .typed', (e) =>
                    e.getAttribute('aria-hidden'),
                ),
                'true',
            );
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
                page,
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
                    await shows(page, p[0]);
                    took[n] = await pasteLines(n);
                    await shows(
                        page,
                        p[0] +
                            numbered(n) +
                            p[1] +
                            p[2] +
                            p[3] +
                            shown([1, 2, 3, 4], 3, 7),
                    );
                    await ended(page, 0);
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
                await shows(page, p[0]);
                if (style) await page.evaluate(style);
                await typeText(page, typed);
                await shows(page, p[0] + typed);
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
                await keys(page, 'Enter');
                await ctrl(page, 'KeyD');
                await shows(
                    page,
                    `${p[0]}${typed}\n${p[1]}${p[2]}${p[3]}${rest}`,
                );
            });

        inBothAndPhone(
            "a phone keyboard's line break hands the line over",
            async () => {
                await shows(page, p[0]);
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
                await shows(page, `${p[0]}8\n${p[1]}`);
            },
        );

        inBothAndPhone(
            'a multi-line paste keeps what is around the caret',
            async () => {
                await shows(page, p[0]);
                await keys(page, '73', 'ArrowLeft');
                await paste(page, '1\n5');
                await shows(page, `${p[0]}71\n${p[1]}53`);
                await keys(page, 'Enter');
                await ctrl(page, 'KeyD');
                await shows(
                    page,
                    `${p[0]}71\n${p[1]}53\n${p[2]}${p[3]}` +
                        shown([71, 53, 0, 0], 124, 0) +
                        failed(2, 1, over),
                );
            },
        );

        inBothAndPhone('a line longer than a read keeps its end', async () => {
            await shows(page, p[0]);
            const long = `${'0'.repeat(3000)}42`;
            await typeText(page, long);
            await keys(page, 'Enter');
            await ctrl(page, 'KeyD');
            await shows(page, firstThenEnd(long, 42));
        });

        inBothAndPhone(
            'Ctrl-C on text selected in the line copies it',
            async () => {
                await shows(page, p[0]);
                await keys(page, '123');
                await page.$eval('#entry', (e) =>
                    window.getSelection().selectAllChildren(e),
                );
                await ctrl(page, 'KeyC');
                await shows(page, `${p[0]}123`);
                assert.equal(await status(page), '');
                await page.$eval('#entry', (e) =>
                    window.getSelection().collapse(e, 1),
                );
                await keys(page, 'Enter');
                await shows(page, `${p[0]}123\n${p[1]}`);
            },
        );

        inBothAndPhone(
            'once the program has ended, the line takes nothing',
            async () => {
                await shows(page, p[0]);
                await keys(page, '1', 'Enter');
                await ctrl(page, 'KeyD');
                await ended(page, 1);
                await page.$eval('#entry', (e) => e.focus());
                await keys(page, '99');
                await shows(page, firstThenEnd('1', 1));
                assert.equal(
                    await page.$eval('#entry', (e) => e.isContentEditable),
                    false,
                );
            },
        );

        inBothAndPhone('a run that fails says so', async () => {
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
            await says(t, 'rowsums stopped:');
            assert.equal(
                await t.$eval('#entry', (e) => e.isContentEditable),
                false,
            );
            await t.close();
        });

        // The ways to end the input on an empty line, each handing over no
        // more than was entered.
        const enders = {
            'Ctrl-D': () => ctrl(page, 'KeyD'),
            '"End input"': () => page.click('#end'),
        };
        for (const [how, end] of Object.entries(enders))
            inEverySetUp(`${how} on an empty line ends the input`, async () => {
                await shows(page, p[0]);
                await keys(page, '4', 'Enter');
                await shows(page, `${p[0]}4\n${p[1]}`);
                await end();
                await shows(page, firstThenEnd('4', 4));
                await ended(page, 1);
            });

        inBothBrowsers(
            'Ctrl-D after a partial line hands it over',
            async () => {
                await shows(page, p[0]);
                await keys(page, '8');
                await ctrl(page, 'KeyD');
                await keys(page, ' 9', 'Enter');
                await shows(page, `${p[0]}8 9\n${p[1]}${p[2]}`);
                await ctrl(page, 'KeyD');
                await shows(
                    page,
                    `${p[0]}8 9\n${p[1]}${p[2]}${p[3]}` +
                        shown([8, 9, 0, 0], 17, 0) +
                        failed(2, 1, over),
                );
            },
        );

        inEverySetUp(
            'Ctrl-C stops the program: ^C and exit status 130',
            async () => {
                await shows(page, p[0]);
                await keys(page, '3', 'Enter', '5');
                await shows(page, `${p[0]}3\n${p[1]}5`);
                await ctrl(page, 'KeyC');
                await shows(page, `${p[0]}3\n${p[1]}5^C\n`);
                await ended(page, 130);
            },
        );

        inBothBrowsers(
            'Ctrl-C with text selected copies, and the program goes on',
            async () => {
                await shows(page, p[0]);
                await page.$eval('#log .stdout', (span) =>
                    window.getSelection().selectAllChildren(span),
                );
                await ctrl(page, 'KeyC');
                await page.evaluate(() =>
                    window.getSelection().removeAllRanges(),
                );
                await page.click('#terminal'); // back to the line
                await keys(page, '2', 'Enter');
                await shows(page, `${p[0]}2\n${p[1]}`);
                assert.equal(await status(page), '');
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
                    await shows(page, p[0]);
                    await keys(page, '1', 'Enter');
                    await ctrl(page, 'KeyD');
                    await ended(page, 1);
                    await press();
                    await page.keyboard.sendCharacter('3');
                    await keys(page, 'Enter');
                    await shows(page, `${p[0]}3\n${p[1]}`);
                    assert.equal(await focused(page), 'entry');
                    assert.equal(await status(page), '');
                    await keys(page, '4', 'Enter', '5', 'Enter', '6', 'Enter');
                    await shows(
                        page,
                        `${p[0]}3\n${p[1]}4\n${p[2]}5\n${p[3]}6\n` +
                            shown([3, 4, 5, 6], 7, 11),
                    );
                    await ended(page, 0);
                },
            );

        inBothBrowsers(
            'Tab and Shift+Tab move in and out of the terminal, visibly',
            async () => {
                await shows(page, p[0]);
                const ring = (selector) =>
                    page.$eval(
                        selector,
                        (e) => getComputedStyle(e).outlineStyle,
                    );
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

        inEverySetUp(
            'a screen reader gets the whole dialogue, and axe finds nothing',
            async () => {
                await shows(page, p[0]);
                assert.deepEqual(await violations(page), []);
                await keys(page, '5', 'Enter', 'x', 'Enter');
                const dialogue =
                    `${p[0]}5\n${p[1]}x\n${p[2]}${p[3]}` +
                    shown([5, 0, 0, 0], 5, 0) +
                    failed(1, 2, notInt);
                await shows(page, dialogue);
                await ended(page, 1);
                assert.deepEqual(await violations(page), []);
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

        // The page in the browser's languages: a tab whose browser asks
        // for these, and whose storage, if refused, throws.  It notes, in
        // window.built, the order in which the page's language was set and
        // its body begun.
        const inLanguages = (languages, { refused } = {}) =>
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
                                throw new DOMException(
                                    'refused',
                                    'SecurityError',
                                );
                            },
                        });
                },
                host.origin,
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
        ])
            inBothAndPhone(
                `the page's language: ${languages.join(', ')}`,
                async () => {
                    const t = await inLanguages(languages);
                    await shows(t, p[0]);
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

        inBothAndPhone(
            'in Persian: the README session, its status, axe',
            async () => {
                const t = await inLanguages(['fa-IR']);
                await shows(t, p[0]);
                assert.equal(await t.title(), 'rowsums: جمع سطرهای ماتریس');
                assert.deepEqual(await violations(t), []);
                for (const entry of ['12', '-5', '7', '30'])
                    await keys(t, entry, 'Enter');
                await shows(
                    t,
                    `${p[0]}12\n${p[1]}-5\n${p[2]}7\n${p[3]}30\n` +
                        shown([12, -5, 7, 30], 7, 37),
                );
                await says(t, 'اجرای rowsums با وضعیت خروج ۰ تمام شد.');
                assert.deepEqual(await violations(t), []);
                if (process.env.ROWSUMS_SCREENSHOTS)
                    await t.screenshot({
                        // A whole right-to-left page Chromium draws shifted.
                        fullPage: engine.viewport === phone,
                        path: join(
                            process.env.ROWSUMS_SCREENSHOTS,
                            `${name}-fa.png`,
                        ),
                    });
                if (engine.viewport === phone)
                    assert.equal(
                        await t.evaluate(
                            () => document.documentElement.scrollWidth,
                        ),
                        phone.width,
                    );
                await t.close();
            },
        );

        // Each row: what is done in Persian, and what the status then says.
        const persianStatus = [
            [
                'an interrupted run',
                (t) => ctrl(t, 'KeyC'),
                'اجرای rowsums با وضعیت خروج ۱۳۰ تمام شد.',
            ],
            [
                'a large paste',
                (t) => paste(t, `${'\n'.repeat(11)}5`),
                '۱۱ سطر جای‌گذاری شد.',
            ],
            [
                'Persian digits typed',
                (t) => keys(t, '۱۲', 'Enter'),
                'اجرای rowsums با وضعیت خروج ۱ تمام شد. rowsums فقط رقم‌های 0 تا 9 را می‌خواند',
            ],
        ];
        for (const [what, act, sentence] of persianStatus)
            inBothAndPhone(`in Persian, the status: ${what}`, async () => {
                const t = await inLanguages(['fa']);
                await shows(t, p[0]);
                await act(t);
                await says(t, sentence);
                await t.close();
            });

        inBothAndPhone(
            'Persian digits typed are told of in English',
            async () => {
                await shows(page, p[0]);
                await keys(page, '۱۲', 'Enter');
                await says(
                    page,
                    'rowsums ended with exit status 1. rowsums reads the digits 0–9 only',
                );
                await shows(
                    page,
                    `${p[0]}۱۲\n${p[1]}${p[2]}${p[3]}` +
                        shown([0, 0, 0, 0], 0, 0) +
                        failed(1, 1, notInt),
                );
            },
        );

        inBothAndPhone('in Persian, a failed start says so', async () => {
            const t = await opened(() => {
                Object.defineProperty(navigator, 'languages', {
                    get: () => ['fa'],
                });
                delete globalThis.WebAssembly;
            });
            await says(
                t,
                'این مرورگر نمی‌تواند rowsums را اجرا کند: WebAssembly ندارد.',
            );
            await t.close();
        });

        // The switch: at once, both ways, in the middle of a run that it
        // leaves alone; remembered, or where storage is refused, for the
        // visit.
        for (const refused of [false, true])
            inBothAndPhone(
                `the switch of language${refused ? ', storage refused' : ''}`,
                async () => {
                    const t = await inLanguages(['fa-IR'], { refused });
                    await shows(t, p[0]);
                    await keys(t, '4', 'Enter');
                    assert.equal(
                        await t.$eval('#language', (b) => b.textContent),
                        'English',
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
                        `${p[0]}4\n${p[1]}5\n${p[2]}6\n${p[3]}7\n` +
                            shown([4, 5, 6, 7], 9, 13),
                    );
                    await says(t, 'rowsums ended with exit status 0.');
                    await t.click('#language');
                    await says(t, 'اجرای rowsums با وضعیت خروج ۰ تمام شد.');
                    await t.click('#language'); // English again, to be kept
                    await t.reload({ waitUntil: 'load' });
                    await shows(t, p[0]);
                    assert.deepEqual(
                        await shape(t),
                        refused ? persian : english,
                    );
                    await t.close();
                },
            );

        // What the reader hears and sees beside the dialogue: the status
        // line is a live region, and the line being typed is set apart from
        // its prompt's direction and drawn in a colour that stands out on
        // the terminal's (WCAG's 4.5 to 1).
        inBothAndPhone(
            'the status is heard, the line being typed seen',
            async () => {
                await shows(page, p[0]);
                await keys(page, '7');
                const seen = await page.evaluate(() => {
                    const line = document.getElementById('status');
                    const implied = { status: 'polite', alert: 'assertive' };
                    const entry = getComputedStyle(
                        document.getElementById('entry'),
                    );
                    const background = getComputedStyle(
                        document.getElementById('terminal'),
                    ).backgroundColor;
                    const luminance = (colour) => {
                        const [r, g, b] = colour
                            .match(/[\d.]+/g)
                            .slice(0, 3)
                            .map((v) => v / 255)
                            .map((v) =>
                                v <= 0.03928
                                    ? v / 12.92
                                    : ((v + 0.055) / 1.055) ** 2.4,
                            );
                        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
                    };
                    const [a, b] = [entry.color, background].map(luminance);
                    return {
                        live:
                            line.getAttribute('aria-live') ??
                            implied[line.getAttribute('role')],
                        isolated: [
                            'isolate',
                            'isolate-override',
                            'plaintext',
                        ].includes(entry.unicodeBidi),
                        contrast:
                            (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05),
                    };
                });
                assert.equal(seen.live, 'polite');
                assert.ok(
                    seen.isolated,
                    "the line takes its prompt's direction",
                );
                assert.ok(
                    seen.contrast >= 4.5,
                    `contrast ${seen.contrast} to 1`,
                );
            },
        );

        // The page's policy runs nothing the page did not bring: a script or
        // a style put into it is refused, and the refusal reported.
        inBothAndPhone(
            'its policy refuses inline script and style',
            async () => {
                await shows(page, p[0]);
                const got = await page.evaluate(async () => {
                    const refused = [];
                    document.addEventListener('securitypolicyviolation', (e) =>
                        refused.push(e.violatedDirective.replace(/-.*/, '')),
                    );
                    const script = document.createElement('script');
                    script.textContent = 'window.ran = true';
                    const style = document.createElement('style');
                    style.textContent = 'body { --injected: 1; }';
                    document.head.append(script, style);
                    await new Promise((resolve) => setTimeout(resolve, 200));
                    return {
                        ran: window.ran === true,
                        styled: getComputedStyle(document.body)
                            .getPropertyValue('--injected')
                            .trim(),
                        refused: refused.sort(),
                    };
                });
                assert.deepEqual(got, {
                    ran: false,
                    styled: '',
                    refused: ['script', 'style'],
                });
                errors.length = 0; // those refusals, as the page's listener logs them
            },
        );

        inEverySetUp('a browser without WebAssembly is told so', async () => {
            const t = await opened(() => {
                delete globalThis.WebAssembly;
            });
            await says(
                t,
                'This browser cannot run rowsums: it has no WebAssembly.',
            );
            assert.equal(await screen(t), '');
            await t.close();
        });

        // Each row: how the page comes damaged, and the start of what it
        // then says.
        const index = () => readFileSync(join(site, 'index.html'), 'utf8');
        const block =
            /(<script type="application\/octet-stream" id="program">\n)[^<]*/;
        const damaged =
            'rowsums could not be loaded: the program in this page is not one this browser can run';
        const noScript =
            'rowsums could not start: this browser did not run its script.';
        // Each row also says whether the page's policy refuses something,
        // which the browser reports.
        const unstartable = [
            [
                'the program is not base64',
                index().replace(block, '$1not base64!\n'),
                damaged,
            ],
            [
                'the program is cut short',
                index().replace(block, (all) => all.slice(0, all.length / 2)),
                damaged,
            ],
            [
                'a browser without module scripts',
                index().replace(
                    '<script type="module">',
                    '<script type="module-unknown">',
                ),
                noScript,
            ],
            [
                'its script refused',
                index().replace('rowsums is loading.', 'rowsums is loading!'),
                noScript,
                'refused',
            ],
            [
                'no script of its own runs',
                index().replace(
                    /script-src [^;]*;/,
                    "script-src 'none' 'wasm-unsafe-eval';",
                ),
                'rowsums runs here with JavaScript and WebAssembly, in a current Chrome, Edge, Firefox or Safari.',
                'refused',
            ],
            [
                'a policy that forbids WebAssembly',
                index().replace(" 'wasm-unsafe-eval'", ''),
                'rowsums could not start: this browser does not let the page run its program',
                'refused',
            ],
        ];
        for (const [what, body, sentence, refused] of unstartable)
            inBothAndPhone(`it says so in plain words: ${what}`, async () => {
                const broken = await serve(site, { 'index.html': { body } });
                undo.push(() => broken.server.close());
                const t = await opened(undefined, broken.origin);
                await says(t, sentence);
                assert.equal(await t.$eval('#again', (e) => e.disabled), true);
                await t.close();
                if (refused) errors.length = 0; // the policy's own report
            });

        inBothAndPhone(
            'without JavaScript, only the page says so',
            async () => {
                const t = await tab();
                try {
                    await t.setJavaScriptEnabled(false);
                } catch {
                    await t.close();
                    return; // this engine's driver cannot turn it off
                }
                await t.goto(host.origin, { waitUntil: 'load' });
                const text = await t.evaluate(() => document.body.innerText);
                assert.match(text, /JavaScript turned off/);
                assert.doesNotMatch(text, /loading/);
                await t.close();
            },
        );

        if (engine.viewport === phone)
            inEverySetUp(
                'on a phone: no sideways scrolling, long lines wrap, the line stays in sight',
                async () => {
                    await shows(page, p[0]);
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
                    await shows(page, p[0] + long);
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
                    await keys(page, 'Enter');
                    await shows(
                        page,
                        `${p[0]}${long}\n${p[1]}${p[2]}${p[3]}` +
                            shown([0, 0, 0, 0], 0, 0) +
                            failed(1, 1, outOfRange),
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
