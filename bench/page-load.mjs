// bench/page-load's measurements: node bench/page-load.mjs SITE SIX_FILES
// ONE_ONE RUNS, where SIX_FILES is the page as it was before it was one
// document (430e563) and ONE_ONE the 1.1 release's page (330a5ed).  Each
// figure is the median of RUNS (the repeat visits, of four times RUNS),
// each run in a fresh browser context (a repeat visit: its first visit's).
// Chromium's figures only: the Firefox that puppeteer drives cannot
// throttle its network.  It fails when a figure misses its goal.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { PredefinedNetworkConditions } from 'puppeteer-core';
import { launch } from '../tests/browser/browsers.mjs';
import { serve } from '../tests/browser/host.mjs';
import { prompts } from '../tests/browser/page.mjs';

const [site, sixFiles, onePointOne, runs] = [
    process.argv[2],
    process.argv[3],
    process.argv[4],
    Number(process.argv[5]),
];
const network = PredefinedNetworkConditions['Slow 4G'];
const prompt = prompts[0].trim();
const browser = await launch('chromium');

async function slowPage(context) {
    const page = await context.newPage();
    await page.emulateNetworkConditions(network);
    await page.evaluateOnNewDocument((text) => {
        new MutationObserver((_, observer) => {
            if (document.body?.textContent.includes(text)) {
                window.promptAt = performance.now();
                observer.disconnect();
            }
        }).observe(document, {
            subtree: true,
            childList: true,
            characterData: true,
        });
    }, prompt);
    return page;
}

// Milliseconds from the start of a navigation until the first prompt shows.
async function firstPrompt(page, origin) {
    await page.goto(origin);
    await page.waitForFunction(() => window.promptAt !== undefined, {
        timeout: 60000,
    });
    return page.evaluate(() => window.promptAt);
}

async function firstVisit(origin) {
    const context = await browser.createBrowserContext();
    const ms = await firstPrompt(await slowPage(context), origin);
    await context.close();
    return ms;
}

// A second visit, in the same context once the first has kept the page.
async function repeatVisit(origin) {
    const context = await browser.createBrowserContext();
    const first = await slowPage(context);
    await firstPrompt(first, origin);
    await first.evaluate(async () => {
        await navigator.serviceWorker.ready;
        while ((await caches.keys()).length === 0)
            await new Promise((resolve) => setTimeout(resolve, 50));
    });
    await first.close();
    const ms = await firstPrompt(await slowPage(context), origin);
    await context.close();
    return ms;
}

// The floor, measured: the page alone, in one request.
async function floorMeasured(origin) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${origin}blank`);
    await page.emulateNetworkConditions(network);
    const ms = await page.evaluate(async () => {
        const start = performance.now();
        await (await fetch('index.html', { cache: 'no-store' })).arrayBuffer();
        return performance.now() - start;
    });
    await context.close();
    return ms;
}

// The bytes a first visit moves, counted at the host: the page, then what
// the service worker keeps, until it has kept it.
async function wireBytes(host) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const from = host.sent.length;
    await page.goto(host.origin);
    await page.waitForFunction(
        async () => {
            const names = await caches.keys();
            return (
                names.length === 1 &&
                (await (await caches.open(names[0])).keys()).length > 0
            );
        },
        { polling: 50, timeout: 60000 },
    );
    await context.close();
    return host.sent.slice(from).reduce((sum, a) => sum + a.bytes, 0);
}

const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function measure(f) {
    return (await measured(runs, f))[0];
}
// The medians of fs over n runs, run in turn, so that the two sides of a
// ratio meet the machine as it is at the same time.
async function measured(n, ...fs) {
    const xs = fs.map(() => []);
    for (let k = 0; k < n; k++)
        for (const [i, f] of fs.entries()) xs[i].push(await f());
    return xs.map((x) => Math.round(median(x)));
}

const blank = {
    blank: { type: 'text/html', body: '<!doctype html><title>blank</title>' },
};
const hosts = {
    raw: await serve(site, blank),
    gzip: await serve(site, blank, { encoding: 'gzip' }),
    brotli: await serve(site, blank, { encoding: 'br' }),
};
const noCache = (folder) =>
    serve(folder, {}, { headers: { 'Cache-Control': 'no-cache' } });
const again = await noCache(site);
const sixAgain = await noCache(sixFiles);
const six = await serve(sixFiles);
const one = await serve(onePointOne);

const size = (f) => readFileSync(join(site, f)).length;
const page = size('index.html');
const siteBytes = readdirSync(site)
    .map(size)
    .reduce((a, b) => a + b, 0);
// One round trip, and the page's bytes at the preset's throughput.
const computed = Math.round(network.latency + (page / network.download) * 1000);

const ms = {};
for (const [how, host] of Object.entries(hosts))
    ms[`first visit, ${how}`] = await measure(() => firstVisit(host.origin));
ms['the floor, measured (raw)'] = await measure(() =>
    floorMeasured(hosts.raw.origin),
);
ms['the floor, computed (raw)'] = computed;
// A repeat visit takes a twentieth of a first and varies by as many
// milliseconds: the two pages' are measured over four times the runs.
[ms['repeat visit, no-cache host'], ms['six files, repeat visit']] =
    await measured(
        4 * runs,
        () => repeatVisit(again.origin),
        () => repeatVisit(sixAgain.origin),
    );
ms['six files (430e563), raw'] = await measure(() => firstVisit(six.origin));
ms['the 1.1 page (330a5ed), raw'] = await measure(() => firstVisit(one.origin));
const wire = await measure(() => wireBytes(hosts.raw));
await browser.close();
for (const host of [...Object.values(hosts), again, sixAgain, six, one])
    host.close();

console.log(
    `Slow 4G: ${network.latency} ms a request, ${network.download} bytes/s`,
);
console.log(
    `the page: ${page} bytes; the site: ${siteBytes} bytes; ` +
        `a first visit moves ${wire} bytes (raw), the worker's included`,
);
for (const [what, t] of Object.entries(ms))
    console.log(`${what.padEnd(30)} ${String(t).padStart(5)} ms`);

// Each goal: what, the figure, and the most it may be.
const raw = ms['first visit, raw'];
const goals = [
    ['first visit, raw / the floor computed', raw / computed, 1.1],
    [
        'first visit, raw / six files',
        raw / ms['six files (430e563), raw'],
        0.65,
    ],
    ['first visit, gzip (ms)', ms['first visit, gzip'], 800],
    ['repeat visit (ms)', ms['repeat visit, no-cache host'], 150],
    [
        'repeat visit / six files, repeat',
        ms['repeat visit, no-cache host'] / ms['six files, repeat visit'],
        1,
    ],
    ['bytes moved / the site', wire / siteBytes, 1.15],
];
let missed = false;
for (const [what, figure, most] of goals) {
    const within = figure <= most;
    missed ||= !within;
    const shown = most < 10 ? figure.toFixed(2) : figure;
    console.log(
        `${what.padEnd(40)} ${String(shown).padStart(6)} (goal ${most}: ${within ? 'within' : 'over'})`,
    );
}
console.log(
    `first visit / the 1.1 page: ${(raw / ms['the 1.1 page (330a5ed), raw']).toFixed(2)}`,
);
process.exitCode = missed ? 1 : 0;
