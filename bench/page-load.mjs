// bench/page-load's measurements: node bench/page-load.mjs SITE OLD_SITE RUNS.
// Each figure is the median of RUNS, each run in a fresh browser context
// (the repeat visit: its first visit's).  Chromium's figures only: the
// Firefox that puppeteer drives cannot throttle its network.
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';
import { chromium, serve } from '../tests/browsers.mjs';
import { p } from '../tests/page.mjs';

const [site, old, runs] = [
    process.argv[2],
    process.argv[3],
    Number(process.argv[4]),
];
const network = PredefinedNetworkConditions['Slow 4G'];
const prompt = p[0].trim();
const browser = await puppeteer.launch({ headless: true, ...chromium() });

// What a first visit loads before the first prompt: the page and what it
// names, the service worker and the icons coming only later.
const loads = (folder) =>
    [
        'index.html',
        'boot.js',
        'page.css',
        'page.js',
        'wasi.js',
        'rowsums.wasm',
    ].filter((f) => {
        try {
            return statSync(join(folder, f)).isFile();
        } catch {
            return false;
        }
    });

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

// The floor, measured: the HTML, then everything it names at once.
async function floorMeasured(origin, files) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${origin}blank`);
    await page.emulateNetworkConditions(network);
    const ms = await page.evaluate(async (names) => {
        const get = async (n) =>
            (await fetch(n, { cache: 'no-store' })).arrayBuffer();
        const start = performance.now();
        await get(names[0]);
        await Promise.all(names.slice(1).map(get));
        return performance.now() - start;
    }, files);
    await context.close();
    return ms;
}

const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function measure(f) {
    const xs = [];
    for (let k = 0; k < runs; k++) xs.push(await f());
    return Math.round(median(xs));
}

const blank = {
    blank: { type: 'text/html', body: '<!doctype html><title>blank</title>' },
};
const hosts = {
    raw: await serve(site, blank),
    gzip: await serve(site, blank, { encoding: 'gzip' }),
    brotli: await serve(site, blank, { encoding: 'br' }),
};
const noCache = await serve(
    site,
    {},
    { headers: { 'Cache-Control': 'no-cache' } },
);
const then = await serve(old);

const files = loads(site);
const bytes = files
    .map((f) => readFileSync(join(site, f)).length)
    .reduce((a, b) => a + b, 0);
// Two round trips (the HTML, then all it names) and the bytes at the
// preset's throughput.
const computed = Math.round(
    2 * network.latency + (bytes / network.download) * 1000,
);

const rows = [];
for (const [how, host] of Object.entries(hosts))
    rows.push([
        `first visit, ${how}`,
        await measure(() => firstVisit(host.origin)),
    ]);
rows.push([
    'the floor, measured (raw)',
    await measure(() => floorMeasured(hosts.raw.origin, files)),
]);
rows.push(['the floor, computed (raw)', computed]);
rows.push([
    'repeat visit, no-cache host',
    await measure(() => repeatVisit(noCache.origin)),
]);
rows.push([
    'the 1.1 page (330a5ed), raw',
    await measure(() => firstVisit(then.origin)),
]);
await browser.close();
for (const host of [...Object.values(hosts), noCache, then])
    host.server.close();

const ms = Object.fromEntries(rows);
const raw = ms['first visit, raw'];
console.log(
    `Slow 4G: ${network.latency} ms a request, ${network.download} bytes/s`,
);
console.log(`what a first visit loads: ${files.length} files, ${bytes} bytes`);
for (const [what, t] of rows)
    console.log(`${what.padEnd(30)} ${String(t).padStart(5)} ms`);
const ratio = (a, b) => (a / b).toFixed(2);
console.log(
    `first visit / the 1.1 page: ${ratio(raw, ms['the 1.1 page (330a5ed), raw'])}; ` +
        `repeat visit / first visit: ${ratio(ms['repeat visit, no-cache host'], raw)}`,
);
