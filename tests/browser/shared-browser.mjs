// A set-up's browser started once for every browser test file of a ctest
// run, in place of once a file: most of what a file costs on a small
// machine.
//
//   node tests/browser/shared-browser.mjs start|stop set-up folder
//
// A Chromium set-up's browser is started once and left running; each file
// connects to it and works in a browser context of its own
// (setup.mjs).  There is one a set-up, so that on a large machine no
// one browser serves every file at once.  Firefox lets one client drive it
// at a time, so each file still starts its own; what is shared is a profile
// started once, which each file copies: a Firefox on a profile it has seen
// before starts in half the time.  ROWSUMS_BROWSERS=folder tells the files
// where to find them, under the temporary folder (sharedIn).
import { spawn } from 'node:child_process';
import {
    existsSync,
    mkdirSync,
    openSync,
    readFileSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromium, launch, setups, sharedIn } from './browsers.mjs';
import { until } from './page.mjs';

const [verb, name, folder] = process.argv.slice(2);
const engine = setups[name]?.browser;
const here = join(sharedIn(folder ?? ''), name ?? '');
const usage = `usage: shared-browser.mjs start|stop ${Object.keys(setups).join('|')} folder`;

const starts = {
    async chromium() {
        const { executablePath, args } = chromium();
        const profile = join(here, 'profile');
        // Under timeout(1), so that a run stopped before its stop does not
        // leave it running for ever.
        const browser = spawn(
            'timeout',
            [
                '3600',
                executablePath,
                ...puppeteer.defaultArgs({
                    browser: 'chrome',
                    headless: true,
                    args,
                    userDataDir: profile,
                }),
                '--remote-debugging-port=0',
            ],
            {
                detached: true,
                stdio: ['ignore', 'ignore', openSync(join(here, 'log'), 'w')],
            },
        );
        browser.unref();
        writeFileSync(join(here, 'pid'), `${browser.pid}\n`);
        // Chromium writes its port, and its address's path, once it
        // listens, and tells of it in that file alone.
        const port = join(profile, 'DevToolsActivePort');
        const [number, path] = await until(() => {
            const text = existsSync(port) ? readFileSync(port, 'utf8') : '';
            return text.includes('\n') && text.split('\n');
        }, `${engine} did not start: see ${here}/log`);
        writeFileSync(
            join(here, 'endpoint'),
            `ws://127.0.0.1:${number}${path}`,
        );
    },
    async firefox() {
        const browser = await launch('firefox', {
            userDataDir: join(here, 'profile'),
        });
        await (await browser.newPage()).goto('about:blank');
        await browser.close();
    },
    // One WebKitWebDriver takes one session: each file starts its own
    // (webkit.mjs), and nothing is shared.
    async webkit() {},
};

if (!starts[engine] || !folder || !['start', 'stop'].includes(verb)) {
    console.error(usage);
    process.exit(2);
}
const pid = join(here, 'pid');
if (existsSync(pid)) {
    try {
        process.kill(-Number(readFileSync(pid, 'utf8')), 'SIGKILL');
    } catch {
        // gone already
    }
}
rmSync(here, { recursive: true, force: true }); // a clipboard's turn too
if (verb === 'start') {
    mkdirSync(here, { recursive: true });
    await starts[engine]();
}
