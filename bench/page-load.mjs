// bench/page-load's measurements: node bench/page-load.mjs SITE OLD_SITE RUNS.
// Each figure is the median of RUNS, each run in a fresh browser context.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';
import { chromium, serve } from '../tests/browsers.mjs';

const [site, old, runs] = [
    process.argv[2],
    process.argv[3],
    Number(process.argv[4]),
];
// An empty page at the site's origin, to fetch the files from.
const pages = {
    blank: {
        status: 200,
        type: 'text/html',
        body: '<!doctype html><title>blank</title>',
    },
};
const browser = await puppeteer.launch({ headless: true, ...chromium() });

async function slowPage() {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setCacheEnabled(false);
    await page.emulateNetworkConditions(PredefinedNetworkConditions['Slow 4G']);
    return { context, page };
}

// Milliseconds from the start of the navigation until the page shows the
// first prompt.
async function firstPrompt(origin) {
    const { context, page } = await slowPage();
    await page.evaluateOnNewDocument(() => {
        new MutationObserver((_, observer) => {
            if (
                document.body?.textContent.includes(
                    'satr 1 sotoon 1 ra vared konid',
                )
            ) {
                window.promptAt = performance.now();
                observer.disconnect();
            }
        }).observe(document, {
            subtree: true,
            childList: true,
            characterData: true,
        });
    });
    await page.goto(origin);
    await page.waitForFunction(() => window.promptAt !== undefined, {
        timeout: 60000,
    });
    const ms = await page.evaluate(() => window.promptAt);
    await context.close();
    return ms;
}

// Milliseconds that the same network takes to fetch all the files at once,
// from a page already open at the same origin.
async function allAtOnce(origin, files) {
    const { context, page } = await slowPage();
    await page.goto(`${origin}blank`);
    const ms = await page.evaluate(async (names) => {
        const start = performance.now();
        await Promise.all(
            names.map(async (n) =>
                (await fetch(n, { cache: 'no-store' })).arrayBuffer(),
            ),
        );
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

const files = readdirSync(site);
const bytes = files
    .map((f) => statSync(join(site, f)).size)
    .reduce((a, b) => a + b, 0);
const gzipped = files
    .map((f) => gzipSync(readFileSync(join(site, f)), { level: 9 }).length)
    .reduce((a, b) => a + b, 0);
const here = await serve(site, pages);
const then = await serve(old);
const page = await measure(() => firstPrompt(here.origin));
const floor = await measure(() => allAtOnce(here.origin, files));
const before = await measure(() => firstPrompt(then.origin));
await browser.close();
here.server.close();
then.server.close();

const ratio = (a, b) => (a / b).toFixed(2);
console.log(
    `the page's files: ${files.length}, ${bytes} bytes (${gzipped} gzipped)`,
);
console.log(`first prompt, Slow 4G: ${page} ms`);
console.log(
    `all its files at once: ${floor} ms (first prompt / that: ${ratio(page, floor)})`,
);
console.log(
    `the 1.0 page's first prompt: ${before} ms (this page / that: ${ratio(page, before)})`,
);
