// The browsers the tests and the benches drive, found on PATH (or named by
// CHROMIUM and FIREFOX), and launch(), the one way each is started; and the
// set-ups the page's tests run in (setups.json, which
// tests/browser/CMakeLists.txt reads too, to make a ctest of each).
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { patience } from './page.mjs';
import * as webkit from './webkit.mjs';

// Each set-up by name: its browser and screen, and the scenarios it runs
// without, each with why.
export const { setups } = JSON.parse(
    readFileSync(new URL('setups.json', import.meta.url), 'utf8'),
);

const which = (name) =>
    execFileSync('sh', ['-c', `command -v ${name}`], {
        encoding: 'utf8',
    }).trim();

// Starts a browser of engine (chromium, firefox or webkit) as the tests and
// the benches drive it, and gives it: puppeteer's Browser, or for WebKit
// the part of it that webkit.mjs gives.  headless unless told; args are
// added to the browser's own, prefs to Firefox's, and the rest (env,
// userDataDir) goes to puppeteer as it is.
export async function launch(
    engine,
    { headless = true, args = [], prefs = {}, ...rest } = {},
) {
    if (engine === 'webkit') return webkit.launch();
    const own = { chromium, firefox }[engine]();
    return puppeteer.launch({
        headless,
        timeout: patience,
        ...own,
        ...rest,
        args: [...(own.args ?? []), ...args],
        extraPrefsFirefox: { ...own.extraPrefsFirefox, ...prefs },
    });
}

// puppeteer.launch() options for each browser.
export const chromium = () => ({
    browser: 'chrome',
    executablePath: process.env.CHROMIUM ?? which('chromium'),
    args: [
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        // The language the tests read the page in, whatever the machine's.
        '--lang=en-US',
        '--accept-lang=en-US',
        // The tests' origins are 127.0.0.1's ports, one site: a process
        // for each is a fifth of what the tests cost, and nothing a page
        // can tell.
        '--disable-site-isolation-trials',
        // Chromium will not start as root without it.
        ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ],
});
export const firefox = () => ({
    browser: 'firefox',
    executablePath: process.env.FIREFOX ?? which('firefox-esr'),
    extraPrefsFirefox: {
        'intl.accept_languages': 'en-US',
        // Firefox holds each update of a worker a second, which a test of
        // releases waits out a few times, idle; what it then does is the
        // same.
        'dom.serviceWorkers.update_delay': 0,
    },
});

// Where the browsers a ctest run shares (shared-browser.mjs) keep their
// profiles for the build folder folder: under the temporary folder, whose
// name any locale can give a browser, whatever the build's is named.
export const sharedIn = (folder) =>
    join(
        tmpdir(),
        `rowsums-browsers-${createHash('sha256').update(folder).digest('hex').slice(0, 12)}`,
    );
