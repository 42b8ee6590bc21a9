// The page kept for offline use: a visit without the network, the one
// response of a first visit, a cache the browser lost, what the worker
// answers, and installing it.
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { prompts, readmeSession, shows } from './page.mjs';
import { chrome, desktop, site, test, browsersWord, webkit } from './setup.mjs';
import { cachedAlone, kept, scratch } from './sites.mjs';

test(
    'offline, the page runs from what it kept',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { own, t } = await kept({ opened, undo }, folder);
        // It said so, once kept, in the page's language, and in the other
        // after a switch.
        const said = () =>
            t.$eval('#kept', (k) =>
                [...k.querySelectorAll('.one')]
                    .filter((one) => one.checkVisibility())
                    .map((one) => one.textContent),
            );
        assert.equal(await t.$eval('#kept', (k) => k.checkVisibility()), true);
        assert.deepEqual(await said(), ['kept for use offline']);
        await t.click('#language');
        assert.deepEqual(await said(), ['برای استفادهٔ بدون اینترنت ذخیره شد']);
        await t.click('#language');
        own.cut();
        // As a link to it would be, with a query the worker looks past.
        await t.goto(`${own.origin}?utm_source=link`, {
            waitUntil: 'load',
        });
        await readmeSession(t);
        await t.close();
    },
);

// The manual the page links to is kept with it, and opens offline.
test(
    'offline, the manual opens from the page',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { own, t } = await kept({ opened, undo }, folder);
        own.cut();
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        await t.click('#key > summary');
        await t.click('#key a[href="manual.html"]');
        await t.waitForFunction(() => document.title === 'ROWSUMS(1)');
        assert.equal(await t.title(), 'ROWSUMS(1)');
        await t.close();
    },
);

// The browser drops the cache and keeps the worker: the next visit comes
// from the network and fills the cache again, and offline works after it.
test(
    'a cache the browser lost is filled again',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { own, t } = await kept({ opened, undo }, folder);
        await t.evaluate(async () => {
            for (const k of await caches.keys()) await caches.delete(k);
        });
        await t.reload({ waitUntil: 'load' });
        await shows(t, prompts[0]);
        await cachedAlone(t, folder);
        own.cut();
        await t.reload({ waitUntil: 'load' });
        await readmeSession(t);
    },
);

// Until the first prompt, the page is all a visit loads (but the
// tab's icon, which Firefox may fetch as soon as it reads the page);
// then the worker revalidates the page rather than fetch it again.
test(
    'a first visit is one response',
    { ...desktop, page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { own, t } = await kept({ opened, undo }, folder);
        assert.deepEqual(
            (await t.evaluate(() => window.loadedBeforePrompt)).filter(
                (u) => !u.endsWith('/icon.svg'),
            ),
            [],
        );
        const pages = own.sent.filter((a) => a.name === 'index.html');
        assert.equal(pages[0].status, 200);
        assert.ok(
            pages.slice(1).every((a) => a.status === 304),
            `index.html was answered ${pages.map((a) => a.status)}`,
        );
        const files = readdirSync(site);
        for (const asked of new Set(own.asked))
            assert.ok(files.includes(asked), `it asked for ${asked}`);
        // The worker's script once, as it registers.
        assert.deepEqual(
            own.sent.filter((a) => a.name === 'sw.js').map((a) => a.status),
            [200],
        );
    },
);

// Other pages and files under the worker's folder are the host's.
test(
    'it answers for its own files alone',
    {
        ...desktop,
        page: false,
        skip:
            webkit && 'WebDriver tells nothing of the response a page came in',
    },
    async ({ opened, undo, allowErrors }) => {
        allowErrors(browsersWord); // the browser's word for each 404
        const folder = scratch();
        const { own, t } = await kept({ opened, undo }, folder);
        writeFileSync(join(folder, 'other.html'), '<p>another page</p>');
        const other = await t.goto(`${own.origin}other.html`);
        assert.equal(other.fromServiceWorker(), false);
        assert.equal(
            await t.evaluate(() => document.body.textContent),
            'another page',
        );
        for (const path of ['no-such-page/', 'rowsums.wasm']) {
            const missing = await t.goto(own.origin + path);
            assert.equal(missing.status(), 404, path);
        }
        await t.close();
    },
);

if (chrome)
    test(
        'Chrome finds the page installable',
        { page: false },
        async ({ opened, undo, profile }) => {
            const folder = scratch();
            const { t } = await kept({ opened, undo }, folder, {
                within: profile,
            });
            const client = await t.createCDPSession();
            const { installabilityErrors } = await client.send(
                'Page.getInstallabilityErrors',
            );
            assert.deepEqual(installabilityErrors, []);
            await t.close();
        },
    );
