// The page as a person meets it: served on 127.0.0.1, opened in headless
// Chromium and typed at key by key.  ROWSUMS_WEB names the built page's
// folder; Chromium is the one on PATH, or CHROMIUM.  Every wait is bounded.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { after, before, beforeEach, afterEach, test } from 'node:test';
import puppeteer from 'puppeteer-core';

const web = process.env.ROWSUMS_WEB;
const patience = 10000;
const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.css': 'text/css', '.wasm': 'application/wasm',
};

let server, browser, profile, origin;
let page, errors;

before(async () => {
    assert.ok(web, 'ROWSUMS_WEB must name the built page');
    server = createServer((req, res) => {
        const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
        try {
            const body = readFileSync(join(web, path === '/' ? 'index.html' : path));
            res.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'text/html' });
            res.end(body);
        } catch {
            res.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${server.address().port}`;

    profile = mkdtempSync(join(tmpdir(), 'rowsums-chromium-'));
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update',
                  '--disable-sync'];
    if (process.getuid?.() === 0)
        args.push('--no-sandbox'); // Chromium will not start as root without it
    browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM ??
            execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
        headless: true,
        userDataDir: profile,
        args,
        timeout: patience,
    });
});

after(async () => {
    await browser?.close();
    server?.close();
    if (profile)
        rmSync(profile, { recursive: true, force: true });
});

beforeEach(async () => {
    page = await browser.newPage();
    page.setDefaultTimeout(patience);
    errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    await page.goto(origin, { waitUntil: 'load' });
});

afterEach(async () => {
    assert.deepEqual(errors, [], 'the page raised JavaScript errors');
    await page.close();
});

// The terminal's screen as its rows' text, trailing blanks and blank rows
// at the end left out.
function screen() {
    return page.$$eval('.xterm-rows > div', (rows) =>
        rows.map((r) => r.textContent.replace(/\s+$/, '')).join('\n').replace(/\n+$/, ''));
}

// Waits, a bounded time, until the screen is exactly expected.
async function shows(expected) {
    const deadline = Date.now() + patience;
    let got;
    while ((got = await screen()) !== expected && Date.now() < deadline)
        await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(got, expected);
}

async function ended(status) {
    const want = `rowsums ended with exit status ${status}.`;
    await page.waitForFunction(
        (w) => document.getElementById('status').textContent === w, {}, want);
    assert.equal(await page.$eval('#again', (b) => b.hidden), false);
}

async function type(text) {
    for (const key of text)
        await page.keyboard.type(key);
}

async function enter(text) {
    await type(text);
    await page.keyboard.press('Enter');
}

async function ctrlD() {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyD');
    await page.keyboard.up('Control');
}

const prompt = (row, col) => `satr ${row} sotoon ${col} ra vared konid :`;
// What follows the last prompt: the matrix m and the row sums, as the screen
// shows them.
const shown = (m, s1, s2) =>
    `\n\n\nmatris morede nazar :\n${m[0]}    ${m[1]}\n${m[2]}    ${m[3]}\n` +
    `\n\n\n\nmajmooe satr aval : ${s1}\nmajmooe satr dovom: ${s2}`;

test('the first prompt is there before anything is typed', async () => {
    await shows(prompt(1, 1));
    assert.equal(await page.$eval('#again', (b) => b.hidden), true);
});

test('the README session, typed key by key', async () => {
    const entries = ['12', '-5', '7', '30'];
    const lines = [];
    for (const [k, entry] of entries.entries()) {
        const here = prompt(Math.floor(k / 2) + 1, (k % 2) + 1);
        await shows([...lines, here].join('\n'));
        await enter(entry);
        lines.push(`${here} ${entry}`);
    }
    // The line end after 30 is the echo of Enter.
    await shows(lines.join('\n') + '\n' + shown([12, -5, 7, 30], 7, 37));
    await ended(0);
});

test('Backspace edits the entry being typed', async () => {
    await shows(prompt(1, 1));
    await type('193');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await shows(`${prompt(1, 1)} 1`);
    await enter('2');
    await shows(`${prompt(1, 1)} 12\n${prompt(1, 2)}`);
});

test('a bad entry: the other prompts at once, the error line in red', async () => {
    await shows(prompt(1, 1));
    await enter('5');
    await enter('x');
    const error = 'rowsums: satr 1 sotoon 2: adad-e sahih nist';
    await shows(`${prompt(1, 1)} 5\n${prompt(1, 2)} x\n` +
                `${prompt(2, 1)} ${prompt(2, 2)}` + shown([5, 0, 0, 0], 5, 0) +
                '\n' + error);
    await ended(1);
    const red = await page.$$eval('.xterm-rows span.xterm-fg-1', (s) =>
        s.map((e) => e.textContent).join(''));
    assert.equal(red.replace(/\s+$/, ''), error);
});

test('Ctrl-D on an empty line ends the input', async () => {
    await shows(prompt(1, 1));
    await enter('4');
    await shows(`${prompt(1, 1)} 4\n${prompt(1, 2)}`);
    await ctrlD();
    await shows(`${prompt(1, 1)} 4\n${prompt(1, 2)} ${prompt(2, 1)} ${prompt(2, 2)}` +
                shown([4, 0, 0, 0], 4, 0) +
                '\nrowsums: satr 1 sotoon 2: voroodi tamam shod');
    await ended(1);
});

test('Ctrl-D after a partial line hands it over', async () => {
    await shows(prompt(1, 1));
    await type('8');
    await ctrlD();
    await type(' 9');
    await page.keyboard.press('Enter');
    await shows(`${prompt(1, 1)} 8 9\n${prompt(1, 2)} ${prompt(2, 1)}`);
});

test('it runs again', async () => {
    await shows(prompt(1, 1));
    await ctrlD();
    await ended(1);
    await page.click('#again');
    await shows(prompt(1, 1));
    await enter('3');
    await shows(`${prompt(1, 1)} 3\n${prompt(1, 2)}`);
});

test('without JSPI the page says so instead of starting', async () => {
    await page.evaluateOnNewDocument(() => {
        delete WebAssembly.Suspending;
    });
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() =>
        document.getElementById('status').textContent.includes('needs WebAssembly'));
    assert.equal(await screen(), '');
});
