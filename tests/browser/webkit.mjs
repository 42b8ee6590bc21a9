// WebKit for the browser tests, which puppeteer does not speak to: a
// WebKitWebDriver session on the tests' own WebKitGTK browser
// (webkit-browser.py), driven with selenium-webdriver, behind the part of
// puppeteer's Browser and Page that the tests use.  One driver takes one
// session, so each process starts its own, with a profile of its own; its
// tabs are windows of that session, each call made in its tab's window.
// It runs on a desktop of its own (desktop.mjs), so that WebKit leaves
// nothing running behind it: its bus and its processes go with it.
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, Key } from 'selenium-webdriver';
import { desktop } from './desktop.mjs';
import { patience, until } from './page.mjs';

// puppeteer's names of the keys the tests press, as WebDriver's.
const named = {
    Enter: Key.ENTER,
    Backspace: Key.BACK_SPACE,
    Delete: Key.DELETE,
    Tab: Key.TAB,
    Escape: Key.ESCAPE,
    Shift: Key.SHIFT,
    Control: Key.CONTROL,
    Alt: Key.ALT,
    ArrowLeft: Key.ARROW_LEFT,
    ArrowRight: Key.ARROW_RIGHT,
    ArrowUp: Key.ARROW_UP,
    ArrowDown: Key.ARROW_DOWN,
    Home: Key.HOME,
    End: Key.END,
    PageUp: Key.PAGE_UP,
    PageDown: Key.PAGE_DOWN,
    Insert: Key.INSERT,
    ...Object.fromEntries(
        Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, Key[`F${i + 1}`]]),
    ),
};
const key = (name) =>
    named[name] ??
    (/^Key[A-Z]$/.test(name) ? name.slice(3).toLowerCase() : name);

// A port no one listens on, for the driver.
const freePort = () =>
    new Promise((resolve, reject) => {
        const probe = createServer();
        probe.on('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });

// A function and its arguments, as the source of a script that gives what
// it resolves to, or the message it throws, to WebDriver's callback.
const call = (fn, args) => `
    const done = arguments[arguments.length - 1];
    Promise.resolve()
        .then(() => (${fn})(...${JSON.stringify(args)}))
        .then((value) => done({ value: value === undefined ? null : value }),
              (e) => done({ error: String(e?.message ?? e) }));`;

// WebKit's own browser, and a puppeteer-like Browser for it.
export async function launch() {
    const desk = await desktop();
    const reports = join(desk.work, 'reports');
    writeFileSync(reports, '');
    const port = await freePort();
    const driver = desk.start('WebKitWebDriver', [`--port=${port}`], {
        stdio: ['ignore', 'ignore', 'inherit'],
        env: {
            ...desk.env,
            // The language the tests read the page in: WebKit takes the
            // browser's languages from the locale.
            LANG: 'C.UTF-8',
            LANGUAGE: 'en_US',
            NO_AT_BRIDGE: '1', // no accessibility bus to start
            ROWSUMS_WEBKIT_PROFILE: join(desk.work, 'profile'),
            ROWSUMS_WEBKIT_REPORTS: reports,
        },
    });
    // The driver listens a moment after it starts, and says nothing of it.
    let session;
    try {
        session = await until(
            () =>
                new Builder()
                    .usingServer(`http://127.0.0.1:${port}`)
                    .withCapabilities({
                        browserName: 'rowsums-webkit',
                        'webkitgtk:browserOptions': {
                            binary: fileURLToPath(
                                new URL('webkit-browser.py', import.meta.url),
                            ),
                            args: ['--automation'],
                        },
                    })
                    .build(),
            'a WebKitWebDriver session',
            {
                fatal: () =>
                    driver.exitCode !== null
                        ? `the driver ended (${driver.exitCode})`
                        : undefined,
            },
        );
    } catch (e) {
        await desk.close();
        throw e;
    }
    await session.manage().setTimeouts({ script: 4 * patience });

    // What the pages reported and no tab has been told of yet.
    let read = 0;
    const pages = [];
    const deliver = () => {
        const text = readFileSync(reports, 'utf8');
        const lines = text.slice(read).split('\n');
        const whole = lines.pop(); // a line still being written waits
        read = text.length - whole.length;
        const to = pages.find((p) => !p.closed);
        for (const line of lines) to?.report(JSON.parse(line));
    };

    // Each call in its tab's window, one at a time.
    let current = await session.getWindowHandle();
    let queue = Promise.resolve();
    const inWindow = (handle, step) => {
        const run = queue.then(async () => {
            if (current !== handle) {
                await session.switchTo().window(handle);
                current = handle;
            }
            try {
                return await step();
            } finally {
                deliver();
            }
        });
        queue = run.catch(() => {});
        return run;
    };
    let first = current; // the window the session opened with

    class Page {
        constructor(handle) {
            this.handle = handle;
            this.closed = false;
            this.listeners = { console: [], pageerror: [] };
            this.keyboard = {
                down: (k) => this.#keys((a) => a.keyDown(key(k))),
                up: (k) => this.#keys((a) => a.keyUp(key(k))),
                press: (k) =>
                    this.#keys((a) => a.keyDown(key(k)).keyUp(key(k))),
                type: (text) => this.#keys((a) => a.sendKeys(text)),
                // Text as an input method gives it: no key of its own.
                sendCharacter: (text) =>
                    this.evaluate(
                        (t) => document.execCommand('insertText', false, t),
                        text,
                    ),
            };
        }
        #do(step) {
            return inWindow(this.handle, step);
        }
        #keys(build) {
            return this.#do(() => build(session.actions()).perform());
        }
        report(text) {
            for (const fn of this.listeners.console)
                fn({ type: () => 'error', text: () => text });
        }
        on(event, fn) {
            this.listeners[event]?.push(fn);
        }
        setDefaultTimeout() {}
        // fn, a function or the source of one, called with args in the
        // page; what it resolves to, or its error thrown here.
        async #call(fn, args) {
            const got = await this.#do(() =>
                session.executeAsyncScript(call(fn, args)),
            );
            if ('error' in got) throw new Error(got.error);
            return got.value;
        }
        // As puppeteer's: a function, or the source of an expression or of
        // a script (a library, whose value is not wanted).
        evaluate(fn, ...args) {
            if (typeof fn !== 'string') return this.#call(fn, args);
            try {
                new Function(`return (${fn})`);
            } catch {
                return this.#do(() => session.executeScript(fn));
            }
            return this.#call(`() => (${fn})`, []);
        }
        $eval(selector, fn, ...args) {
            return this.#call(
                `(s, ...a) => {
                    const e = document.querySelector(s);
                    if (!e) throw new Error('no ' + s);
                    return (${fn})(e, ...a);
                }`,
                [selector, ...args],
            );
        }
        $$eval(selector, fn, ...args) {
            return this.#call(
                `(s, ...a) => (${fn})([...document.querySelectorAll(s)], ...a)`,
                [selector, ...args],
            );
        }
        // As puppeteer's, it goes on waiting in the next document when the
        // one it waits in unloads (a click that follows a link): WebDriver
        // ends a script whose document goes (NoSuchFrameError), and the
        // wait starts again in the one that came.
        async waitForFunction(fn, options = {}, ...args) {
            const ms = options.polling ?? 50;
            const deadline = Date.now() + patience;
            for (;;) {
                let ok;
                try {
                    ok = await this.#call(
                        `async (ms, limit, ...a) => {
                            for (const start = Date.now(); Date.now() - start < limit; ) {
                                if (await (${fn})(...a)) return true;
                                await new Promise((r) => setTimeout(r, ms));
                            }
                            return false;
                        }`,
                        [ms, Math.max(deadline - Date.now(), 0), ...args],
                    );
                } catch (e) {
                    if (e.name === 'NoSuchFrameError' && Date.now() < deadline)
                        continue; // its document went: in the next one
                    throw e;
                }
                if (!ok)
                    throw new Error(`Waiting failed: ${patience}ms exceeded`);
                return;
            }
        }
        waitForSelector(selector) {
            return this.waitForFunction(
                (s) => document.querySelector(s),
                {},
                selector,
            );
        }
        evaluateOnNewDocument(fn, ...args) {
            const source = `(${fn})(...${JSON.stringify(args)});`;
            return this.evaluate(
                (s) => window.webkit.messageHandlers.world.postMessage(s),
                source,
            );
        }
        goto(url) {
            return this.#do(() => session.get(url));
        }
        reload() {
            return this.#do(() => session.navigate().refresh());
        }
        title() {
            return this.#do(() => session.getTitle());
        }
        click(selector) {
            return this.#do(async () =>
                (await session.findElement({ css: selector })).click(),
            );
        }
        focus(selector) {
            return this.$eval(selector, (e) => e.focus());
        }
        bringToFront() {
            return this.#do(() => {});
        }
        setViewport({ width, height }) {
            return this.#do(() =>
                session.manage().window().setRect({ width, height }),
            );
        }
        async screenshot({ path }) {
            const png = await this.#do(() => session.takeScreenshot());
            writeFileSync(path, Buffer.from(png, 'base64'));
        }
        isClosed() {
            return this.closed;
        }
        close() {
            this.closed = true;
            return this.#do(async () => {
                await session.close();
                current = null; // the session is in no window now
            });
        }
    }

    return {
        async newPage() {
            let handle = first;
            first = null; // the session's own window is the first tab
            if (!handle)
                handle = await inWindow(
                    pages.find((p) => !p.closed).handle,
                    async () => {
                        await session.switchTo().newWindow('tab');
                        current = await session.getWindowHandle();
                        return current;
                    },
                );
            const p = new Page(handle);
            pages.push(p);
            return p;
        },
        async close() {
            await session.quit().catch(() => {}); // its last window gone already
            await desk.close();
        },
    };
}
