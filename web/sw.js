// The page's service worker: it keeps the page and what makes it an app,
// cached under a version made from their contents, and serves them from
// there first, so that the page starts without the network and a load never
// mixes two releases.  The build fills in VERSION and each file's INTEGRITY
// (bundle/site.mjs): a file that came other than the build made it (cut short,
// a host's fallback page, a file of another release) is refused, and with
// it the whole release, so that the one in use goes on until the host has
// the new one whole.  What it keeps is a response of its own: the verified
// bytes with the headers the build gives each file, never the host's
// status, headers, address or redirect.
const VERSION = '@VERSION@';
const INTEGRITY = JSON.parse('@INTEGRITY@');
const CACHE = `rowsums-${VERSION}`;

// Each file's type, by its extension, as the build made it.
const TYPES = {
    html: 'text/html; charset=utf-8',
    webmanifest: 'application/manifest+json',
    svg: 'image/svg+xml',
    png: 'image/png',
};
const type = (name) => TYPES[name.slice(name.lastIndexOf('.') + 1)];

// Where each file is, from the worker's own folder: the page as the folder
// itself.
const url = (name) =>
    new URL(name === 'index.html' ? './' : name, registration.scope).href;
// Whether an address, without its query, is the page's: the folder's, or
// its index.html.
const isPage = (at) =>
    at === url('index.html') ||
    at === new URL('index.html', registration.scope).href;
const bare = (address) => {
    const at = new URL(address);
    at.search = '';
    at.hash = '';
    return at.href;
};

// Where the page is fetched from: the address a visitor opened it at (the
// folder or its index.html), whose copy the browser already has.
async function pageAddress() {
    const pages = await clients.matchAll({
        includeUncontrolled: true,
        type: 'window',
    });
    return pages.map((p) => bare(p.url)).find(isPage) ?? url('index.html');
}

// A file of the release, as the build made it, from address.  The page is
// first the copy the browser has, whatever its age or validator (a host may
// change the validator under compression, and answer every check with the
// whole page): its integrity says whether it is the build's.  Any other
// file is first revalidated, so that a file the browser has already is not
// its bytes again, but one the host no longer has is not kept.  If what
// came is not the build's, it is fetched afresh, past a cache or a
// validator that may be stale.  A redirect within the site is followed to
// the bytes.
async function fetched(name, address) {
    const first = name === 'index.html' ? 'force-cache' : 'no-cache';
    for (const cache of [first, 'reload']) {
        try {
            const response = await fetch(address, {
                cache,
                integrity: INTEGRITY[name],
            });
            if (response.ok && new URL(response.url).origin === location.origin)
                return new Response(await response.arrayBuffer(), {
                    headers: { 'Content-Type': type(name) },
                });
        } catch {
            // not the build's file, or no network: once more, or give up
        }
    }
    throw new Error(name);
}

// Every file of the release, verified, into its cache, or none of them.
// Resolves to the names that did not come as the release has them.
async function keep(page) {
    const names = Object.keys(INTEGRITY);
    const got = await Promise.allSettled(
        names.map((n) => fetched(n, n === 'index.html' ? page : url(n))),
    );
    const lost = names.filter((_, i) => got[i].status === 'rejected');
    if (lost.length) return lost;
    const c = await caches.open(CACHE);
    await Promise.all(names.map((n, i) => c.put(url(n), got[i].value)));
    return [];
}

// The host serves a page at address, but not this release's: it changed it
// (a banner, a script of its own).  The pages that are open are told; one
// that no worker keeps yet says so.
async function changed(address) {
    try {
        if (!(await fetch(address, { cache: 'no-cache' })).ok) return;
    } catch {
        return; // no page at all: nothing the host changed
    }
    const pages = await clients.matchAll({
        includeUncontrolled: true,
        type: 'window',
    });
    for (const page of pages) page.postMessage('host changed the page');
}

self.addEventListener('install', (e) => {
    e.waitUntil(
        pageAddress().then(async (page) => {
            const lost = await keep(page);
            if (lost.includes('index.html')) await changed(page);
            if (lost.length)
                throw new Error(
                    `rowsums: ${lost} did not come as this release has them`,
                );
        }),
    );
});

// A new release waits until a page that has finished loading says it may
// take over: such a page fetches nothing more, and the next load is the new
// release's throughout.
self.addEventListener('message', (e) => {
    if (e.data === 'take over') self.skipWaiting();
    else if (e.data === 'look for a release') e.waitUntil(look());
});

// A visit's look for a new release.  A worker script the browser refused
// once (served as text/plain, or labelled gzip falsely) stays in its HTTP
// cache, and a host's 304 would hand that copy to every look after, for
// ever: a refused look fetches the script past that cache, and looks again.
// The page may not fetch it itself: its policy lets it connect nowhere.
const look = () =>
    registration
        .update()
        .catch(() =>
            fetch('sw.js', { cache: 'reload' }).then(() =>
                registration.update(),
            ),
        )
        .catch(() => {});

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
    const at = bare(request.url);
    const name = isPage(at)
        ? 'index.html'
        : Object.keys(INTEGRITY).find((n) => url(n) === at);
    if (!name) return;
    // A file missing from the cache (the browser dropped it, and kept the
    // worker) is the network's for this visit, and the cache is filled
    // again from verified files for the next.
    const cached = caches.open(CACHE).then((c) => c.match(url(name)));
    e.respondWith(cached.then((r) => r || fetch(request)));
    e.waitUntil(cached.then((r) => r || refill()));
});

// One refill at a time, however many of its files a visit asks for.
let refilling = null;
const refill = () =>
    (refilling ??= pageAddress()
        .then(keep)
        .finally(() => {
            refilling = null;
        }));
