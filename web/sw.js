// The page's service worker: it keeps the page and what makes it an app,
// cached under a version made from their contents, and serves them from
// there first, so that the page starts without the network and a load never
// mixes two releases.  The build fills in VERSION and each file's INTEGRITY
// (web/site.mjs): a file that came other than the build made it (cut short,
// a host's fallback page, a file of another release) is refused, and with
// it the whole release, so that the one in use goes on until the host has
// the new one whole.
const VERSION = '@VERSION@';
const INTEGRITY = JSON.parse('@INTEGRITY@');
const CACHE = `rowsums-${VERSION}`;

// Where each file is, from the worker's own folder: the page as the folder
// itself, the address it is opened at, whose copy the browser already has.
const url = (name) =>
    new URL(name === 'index.html' ? './' : name, registration.scope).href;

// A file of the release, as the build made it.  First revalidated, so that
// a file the browser has already is not its bytes again; then, if what came
// is not the build's, fetched afresh, past a cache or a validator that may
// be stale.
async function fetched(name) {
    for (const cache of ['no-cache', 'reload']) {
        try {
            const response = await fetch(url(name), {
                cache,
                integrity: INTEGRITY[name],
            });
            if (response.ok) return response;
        } catch {
            // not the build's file, or no network: once more, or give up
        }
    }
    throw new Error(`rowsums: ${name} did not come as this release has it`);
}

self.addEventListener('install', (e) => {
    const names = Object.keys(INTEGRITY);
    e.waitUntil(
        Promise.all(names.map(fetched)).then(async (responses) => {
            const c = await caches.open(CACHE);
            await Promise.all(names.map((n, i) => c.put(url(n), responses[i])));
        }),
    );
});

// A new release waits until a page that has finished loading says it may
// take over: such a page fetches nothing more, and the next load is the new
// release's throughout.
self.addEventListener('message', (e) => {
    if (e.data === 'take over') self.skipWaiting();
});

self.addEventListener('activate', (e) => {
    const old = (k) => k.startsWith('rowsums-') && k !== CACHE;
    e.waitUntil(
        caches
            .keys()
            .then((keys) =>
                Promise.all(keys.filter(old).map((k) => caches.delete(k))),
            ),
    );
});

// Only what it keeps, by path, whatever the query (a link with ?utm=...
// still works offline); every other page and file under its folder goes
// to the network as if it were not there.
self.addEventListener('fetch', (e) => {
    const { request } = e;
    if (request.method !== 'GET') return;
    const at = new URL(request.url);
    at.search = '';
    at.hash = '';
    const name =
        at.href === new URL('index.html', registration.scope).href
            ? 'index.html'
            : Object.keys(INTEGRITY).find((n) => url(n) === at.href);
    if (!name) return;
    e.respondWith(
        caches
            .open(CACHE)
            .then((c) => c.match(url(name)))
            .then((cached) => cached || fetch(request)),
    );
});
