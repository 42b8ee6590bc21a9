// bench/page-load's measurements: node bench/page-load.mjs SITE OLD_SITE RUNS.
// Each figure is the median of RUNS, each run in a fresh browser context.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';

const [site, old, runs] = [process.argv[2], process.argv[3], Number(process.argv[4])];
const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.css': 'text/css', '.wasm': 'application/wasm',
};

// Serves a folder's files as they are, as the simplest static host does.
async function serve(folder) {
    const server = createServer((req, res) => {
        const name = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
        if (name === 'blank')
            return res.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>blank</title>');
        try {
            const body = readFileSync(join(folder, name));
            res.writeHead(200, { 'Content-Type': types[extname(name)] ?? 'text/plain' });
            res.end(body);
        } catch {
            res.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { server, origin: `http://127.0.0.1:${server.address().port}/` };
}

const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
              '--disable-background-networking', '--disable-component-update',
              '--disable-sync', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];
const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ??
        execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
    headless: true,
    args,
});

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
            if (document.body?.textContent.includes('satr 1 sotoon 1 ra vared konid')) {
                window.promptAt = performance.now();
                observer.disconnect();
            }
        }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await page.goto(origin);
    await page.waitForFunction(() => window.promptAt !== undefined, { timeout: 60000 });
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
        await Promise.all(names.map(async (n) =>
            (await fetch(n, { cache: 'no-store' })).arrayBuffer()));
        return performance.now() - start;
    }, files);
    await context.close();
    return ms;
}

const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function measure(f) {
    const xs = [];
    for (let k = 0; k < runs; k++)
        xs.push(await f());
    return Math.round(median(xs));
}

const files = readdirSync(site);
const bytes = files.map((f) => statSync(join(site, f)).size).reduce((a, b) => a + b, 0);
const gzipped = files.map((f) => gzipSync(readFileSync(join(site, f)), { level: 9 }).length)
    .reduce((a, b) => a + b, 0);
const here = await serve(site);
const then = await serve(old);
const page = await measure(() => firstPrompt(here.origin));
const floor = await measure(() => allAtOnce(here.origin, files));
const before = await measure(() => firstPrompt(then.origin));
await browser.close();
here.server.close();
then.server.close();

const ratio = (a, b) => (a / b).toFixed(2);
console.log(`the page's files: ${files.length}, ${bytes} bytes (${gzipped} gzipped)`);
console.log(`first prompt, Slow 4G: ${page} ms`);
console.log(`all its files at once: ${floor} ms (first prompt / that: ${ratio(page, floor)})`);
console.log(`the 1.0 page's first prompt: ${before} ms (this page / that: ${ratio(page, before)})`);
