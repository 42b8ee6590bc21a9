// New releases: how one reaches a reader who kept the page, whole, and
// when it takes over.
import assert from 'node:assert/strict';
import {
    cpSync,
    mkdtempSync,
    readdirSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { prompts, shows } from './page.mjs';
import { desktop, site, test } from './setup.mjs';
import {
    builtPage,
    cachedAlone,
    kept,
    programBlock,
    publish,
    heading,
    scratch,
    version,
    arrives,
    visit,
} from './sites.mjs';

test(
    'a new release reaches the second load, whole',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { t } = await kept({ opened, undo }, folder);
        assert.equal(await heading(t), 'rowsums');
        publish(folder);
        // The first load after it is the old release throughout; the new
        // one installs meanwhile, and this load lets it take over.
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        assert.equal(await heading(t), 'rowsums');
        await cachedAlone(t, folder);
        // The second is the new release throughout.
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        assert.equal(await heading(t), 'rowsums, again');
        await t.close();
    },
);

// Behind a host whose validator never changes, a revalidation of a file
// of the new release gets the old bytes from the HTTP cache: the worker
// sees they are not the build's and fetches them again, past the cache.
// (sw.js keeps a true validator here: the browser's own update check of it
// takes the 304 and never sees the new worker, which the page does nothing
// about yet.)
test(
    'a new release installs behind an ETag that never changes',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const answers = Object.fromEntries(
            readdirSync(site)
                .filter((f) => f !== 'sw.js')
                .map((f) => [f, { etag: '"same"' }]),
        );
        const { t } = await kept({ opened, undo }, folder, { answers });
        publish(folder);
        await arrives(t, folder);
        await t.close();
    },
);

// A browser may hold register() back for many seconds after a visit
// offline: the page looks for a release all the same, at once on each
// visit, and again when the browser is back online.
const held = () => {
    ServiceWorkerContainer.prototype.register = () => new Promise(() => {});
};
test(
    'a release is looked for without waiting on register()',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { t } = await kept({ opened, undo }, folder);
        await t.evaluateOnNewDocument(held);
        publish(folder);
        await arrives(t, folder);
        await t.close();
    },
);
test(
    'a release is looked for when the browser is back online',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const answers = {};
        const { t } = await kept({ opened, undo }, folder, { answers });
        await t.evaluateOnNewDocument(held);
        answers['sw.js'] = { status: 503 }; // no host for the visit's look
        await visit(t);
        delete answers['sw.js'];
        publish(folder);
        await t.evaluate(() => dispatchEvent(new Event('online')));
        await cachedAlone(t, folder);
        await t.close();
    },
);

// From a host whose cache headers let the browser keep every file
// for an hour, the worker still keeps the new release's files, not
// the HTTP cache's copies of the old.
test(
    'a new release is kept as the host has it now',
    { ...desktop, page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { t } = await kept({ opened, undo }, folder, {
            served: { headers: { 'Cache-Control': 'max-age=3600' } },
        });
        publish(folder);
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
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
test(
    'a new release waits until the page lets it take over',
    { ...desktop, page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { t } = await kept({ opened, undo }, folder);
        const old = version(folder);
        publish(folder);
        // This load never says it: its word is lost on the way.
        await t.evaluateOnNewDocument(() => {
            ServiceWorker.prototype.postMessage = () => {};
        });
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        await t.waitForFunction(
            async () =>
                (await navigator.serviceWorker.ready).waiting?.state ===
                'installed',
            { polling: 50 },
        );
        // Long enough for a worker to take over on its own.  No event can
        // be had for one that did not: this waits on the clock for it.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(
            await t.evaluate(
                async () =>
                    (await navigator.serviceWorker.ready).waiting?.state,
            ),
            'installed',
        );
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        assert.equal(await heading(t), 'rowsums');
        assert.ok(await t.evaluate((v) => caches.has(`rowsums-${v}`), old));
        await t.close();
    },
);

// A reader who has the page as it was before it was one document
// (430e563: six files and a worker that kept them) gets this one
// whole, on the second visit, and the old cache goes.
const root = new URL('../..', import.meta.url).pathname;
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
test(
    'a reader of the six-file page moves over whole',
    {
        ...desktop,
        page: false,
        skip: !hasBefore && `no git history with ${sixFiles} here`,
    },
    async ({ opened, undo }) => {
        const folder = scratch();
        const old = mkdtempSync(join(tmpdir(), 'rowsums-before-'));
        undo(() => rmSync(old, { recursive: true, force: true }));
        const show = (f) =>
            execFileSync('git', ['-C', root, 'show', `${sixFiles}:web/${f}`]);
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
        // The program of today, which its page runs as well once its
        // wasi.js answers the three calls the program has made since: its
        // arguments (none) and what its standard input is (a terminal).
        const calls = `    const wasi = {
        args_sizes_get(count, size) {
            view().setUint32(count, 0, true);
            view().setUint32(size, 0, true);
            return SUCCESS;
        },
        args_get: () => SUCCESS,
        fd_filestat_get(fd, stat) {
            new Uint8Array(exports.memory.buffer, stat, 64).fill(0);
            view().setUint8(stat + 16, CHARACTER_DEVICE);
            return SUCCESS;
        },
`;
        const wasi = show('wasi.js').toString();
        assert.ok(wasi.includes('    const wasi = {\n'));
        writeFileSync(
            join(old, 'wasi.js'),
            wasi.replace('    const wasi = {\n', calls),
        );
        const base64 = programBlock.exec(builtPage())[0].replace(/^.*\n/, '');
        writeFileSync(join(old, 'rowsums.wasm'), Buffer.from(base64, 'base64'));
        writeFileSync(join(old, 'sw.in.js'), show('sw.js'));
        writeFileSync(join(old, 'precache.cmake'), show('precache.cmake'));
        execFileSync('cmake', [
            `-DSITE=${old}`,
            `-DNAMES=${[...names, 'rowsums.wasm']}`,
            `-DTEMPLATE=${join(old, 'sw.in.js')}`,
            '-P',
            join(old, 'precache.cmake'),
        ]);
        const { t } = await kept({ opened, undo }, folder, { from: old });
        // Today's release is published.
        rmSync(folder, { recursive: true, force: true });
        cpSync(site, folder, { recursive: true });
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        await cachedAlone(t, folder);
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        assert.equal(await t.$$eval('#program', (b) => b.length), 1);
        await t.close();
    },
);
