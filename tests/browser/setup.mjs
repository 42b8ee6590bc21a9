// Where a browser test file runs, and what each of its tests is given.
// ROWSUMS_ENGINE names one set-up of setups.json (chromium when unset),
// ROWSUMS_SITE the built site's folder.  The file's browser (or, for
// several files in one process, theirs) is started once, with a tab; each
// test then has the site served at an origin of its own (so its own
// storage, worker and caches, all of which a browser keys by origin: no
// test meets what another left), open in that tab.  An origin costs a page
// load; a browser context of its own would cost three or four, so a
// context is the process's, in a Chromium that processes share.  Whatever
// a tab raises, logs as an error or finds against its policy fails the
// test.
//
// test(name, [where], fn) registers a test for the set-ups that where
// admits: each of its fields (browser, screen) names the set-up's value, or
// a list of them; no where is every set-up.  skip, in where, skips it with
// the reason; page: false, a test that opens the site in tabs of its own
// alone, and for which page stays blank.  fn gets the test's fixtures,
// made before it and ended after it, however it ends:
//   page        the tab most tests use, the site open in it
//   host        the site, served at this test's own origin (host.mjs)
//   tab(world, args, within), opened(world, url, args, within)
//               tabs of the test's own beside page (below)
//   undo(step)  a step to undo once the test has ended, the last first
//   allowErrors(pattern)  errors the test expects, whenever they come
//   launched(prefs)       a browser of the set-up's own (below)
//   profile     the browser's own profile, which Chrome installs a page
//               from; a context of its own is an incognito one
// and node's test context after them.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test as nodeTest } from 'node:test';
import puppeteer from 'puppeteer-core';
import { launch, setups, sharedIn } from './browsers.mjs';
import { serve } from './host.mjs';
import { newTab, takeTurnsAtClipboard } from './page.mjs';

export const site = process.env.ROWSUMS_SITE;
export const name = process.env.ROWSUMS_ENGINE ?? 'chromium';
export const setup = setups[name];
assert.ok(setup, `ROWSUMS_ENGINE=${name} is not in tests/browser/setups.json`);

const screens = {
    desktop: { width: 1000, height: 800 },
    phone: {
        width: 320,
        height: 640,
        isMobile: true,
        hasTouch: true,
        deviceScaleFactor: 2,
    },
};
export const viewport = screens[setup.screen];
export const chrome = setup.browser === 'chromium';
export const webkit = setup.browser === 'webkit';

// ROWSUMS_SCREENSHOTS=folder keeps what the tab t shows as file there, for
// the README: the screen, at one pixel to the page's pixel, which is how a
// reader sees it on a desktop and on a phone.
export async function keepScreenshot(t, file) {
    const folder = process.env.ROWSUMS_SCREENSHOTS;
    if (!folder) return;
    await t.setViewport({ ...viewport, deviceScaleFactor: 1 });
    await t.screenshot({ path: join(folder, file) });
    await t.setViewport(viewport);
}

// The desktop browsers, for where.
export const desktop = { screen: 'desktop' };

// This file's browser, or its context in a shared one, and the profile
// and tab the tests share, once the first test has started them.
let browser, profile, page;

// Where shared-browser.mjs left this set-up's browser, if it did.
const shared = process.env.ROWSUMS_BROWSERS
    ? join(sharedIn(process.env.ROWSUMS_BROWSERS), name)
    : undefined;

// A browser of the set-up's own, with prefs beside its own; a Firefox
// starts from a copy of the shared profile, if there is one.  close() ends
// it, and takes that copy away.
async function launched(prefs = {}) {
    const copy = shared && !chrome && mkdtempSync(join(tmpdir(), 'rowsums-'));
    const drop = () => copy && rmSync(copy, { recursive: true, force: true });
    try {
        if (copy) cpSync(join(shared, 'profile'), copy, { recursive: true });
        const own = await launch(setup.browser, {
            prefs,
            ...(copy ? { userDataDir: copy } : {}),
        });
        return {
            browser: own,
            async close() {
                await own.close();
                drop();
            },
        };
    } catch (e) {
        drop();
        throw e;
    }
}

// This file's browser: a browser context of its own in the shared
// Chromium, if there is one, or a browser launched.
let done; // how this file lets its browser go
async function started() {
    if (shared && chrome) {
        const endpoint = readFileSync(join(shared, 'endpoint'), 'utf8');
        const whole = await puppeteer.connect({ browserWSEndpoint: endpoint });
        const context = await whole.createBrowserContext();
        takeTurnsAtClipboard(shared);
        profile = whole.defaultBrowserContext();
        done = async () => {
            await context.close();
            await whole.disconnect();
        };
        return context;
    }
    if (webkit) {
        const own = await launch('webkit');
        done = own.close;
        return own;
    }
    const own = await launched();
    done = own.close;
    return own.browser;
}
// The hosts of the tests, kept up until the browser is done: a
// page that ends with its test may have begun registering its worker, and
// Chromium goes on fetching the script after the tab has left, then tells
// the tab, by then another test's, if the host had gone.
const ended = [];
after(async () => {
    await done?.();
    for (const each of ended) each.cut();
});

// What the tabs of the test that runs raised.
const raised = [];

// A test's fixtures, made before it runs.
async function begin(opens) {
    // Started for the first test, so that a file without one for this
    // set-up starts nothing.
    if (!browser) {
        assert.ok(site, 'ROWSUMS_SITE must name the built site');
        browser = await started();
        profile ??= browser;
        page = await newTab(browser, { viewport, errors: raised });
    }
    raised.length = 0;
    const host = await serve(site);
    ended.push(host);
    const steps = [];
    const tabs = [];
    const allowed = [];
    const tab = async (world, args, within = browser) => {
        const t = await newTab(within, {
            viewport,
            errors: raised,
            world,
            args,
        });
        tabs.push(t);
        return t;
    };
    const fixtures = {
        page,
        host,
        profile,
        tab,
        // Opens url (the site's by default) in a tab of its own.
        async opened(world, url = host.origin, args = [], within) {
            const t = await tab(world, args, within);
            await t.goto(url, { waitUntil: 'load' });
            return t;
        },
        undo: (step) => steps.push(step),
        allowErrors: (pattern) => allowed.push(pattern),
        launched,
    };
    if (opens) {
        await page.bringToFront();
        await page.goto(host.origin, { waitUntil: 'load' });
    }
    return { fixtures, steps, tabs, allowed, opens };
}

// Ends what begin() made, whatever the test did, and fails the test with
// what its pages raised while it ran (not what its end makes them say,
// such as a worker's script whose fetch is cut short).
async function end({ steps, tabs, allowed, opens }) {
    const said = raised.splice(0);
    for (const step of steps.reverse()) await step();
    for (const t of tabs) if (!t.isClosed()) await t.close();
    if (opens) await page.goto('about:blank'); // nothing more of it
    assert.deepEqual(
        said.filter((e) => !allowed.some((a) => a.test(e))),
        [],
        'the page raised errors',
    );
}
// A refusal of the page's policy, as the page's listener and the browsers
// log it.
export const refusal = /^CSP: |Content.Security.Policy|Refused to /;
// What a browser logs of a host that serves the site wrongly: anything but
// an error the page did not catch.
export const browsersWord = /^(?!uncaught: )/;

const admits = (where) =>
    Object.entries(where).every(([field, value]) =>
        [value].flat().includes(setup[field]),
    );

// The files whose tests this process runs, each with the number of them
// that this set-up admits: this one, or those one-browser.mjs
// imports, which tells of each before it does.
const files = new Map([[process.argv[1], 0]]);
let file = process.argv[1];
let named = ''; // what starts a test's name: its file's, among several
export function nextFile(scenario) {
    files.delete(process.argv[1]); // the runner, which has no test
    file = scenario;
    files.set(file, 0);
    named = `${scenario}: `;
}

// Long enough for any test on two loaded processors; a test that hangs
// fails alone, and the rest of a process's files still run.
const timeout = 60000;

export function test(title, where, fn) {
    if (typeof where === 'function') [where, fn] = [{}, where];
    const { skip, page: opens = true, ...fields } = where;
    if (!admits(fields)) return;
    files.set(file, files.get(file) + 1);
    nodeTest(`${named}${title}`, { skip, timeout }, async (context) => {
        const made = await begin(opens);
        let failure;
        try {
            await fn(made.fixtures, context);
        } catch (e) {
            failure = e;
        }
        try {
            await end(made);
        } catch (e) {
            failure ??= e;
        }
        if (failure) throw failure;
    });
}
// A file with no test for this set-up is one that setups.json
// should not have registered for it.
process.on('exit', () => {
    for (const [f, admitted] of files)
        if (!admitted) {
            console.error(`${f}: no test runs in the set-up ${name}`);
            process.exitCode = 1;
        }
});
