// What was lost comes back: files of the next release the host lost until
// it was mended, and the cache the browser dropped while it kept the
// worker.
import { prompts, readmeSession, shows } from './page.mjs';
import { desktop, test } from './setup.mjs';
import { cachedAlone, kept, scratch, servedBy } from './sites.mjs';

test(
    'a host that lost the icons and the manifest, then is mended',
    { ...desktop, page: false },
    () =>
        servedBy(() => ({
            'icon-192.png': { status: 404 },
            'icon-512.png': { status: 500 },
            'manifest.webmanifest': { status: 404 },
        })),
);

// The browser drops the cache and keeps the worker: the next visit comes
// from the network and fills the cache again, and offline works after it.
test('a cache the browser lost is filled again', { page: false }, async () => {
    const folder = scratch();
    const { own, t } = await kept(folder);
    await t.evaluate(async () => {
        for (const k of await caches.keys()) await caches.delete(k);
    });
    await t.reload({ waitUntil: 'load' });
    await shows(t, prompts[0]);
    await cachedAlone(t, folder);
    own.server.close();
    own.server.closeAllConnections();
    await t.reload({ waitUntil: 'load' });
    await readmeSession(t);
});
