// The page's service worker: it keeps the page's files, cached under a
// version made from their contents, and serves them from there first, so
// that the page starts without the network and a load never mixes two
// releases.  The build fills in VERSION and FILES (web/precache.cmake).
const VERSION = '@VERSION@';
const FILES = '@FILES@'.split(' ');
const CACHE = `rowsums-${VERSION}`;

self.addEventListener('install', (e) => {
    const fresh = FILES.map((f) => new Request(f, { cache: 'reload' }));
    e.waitUntil(caches.open(CACHE).then((c) => c.addAll(fresh)));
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

self.addEventListener('fetch', (e) => {
    const { request } = e;
    if (
        request.method !== 'GET' ||
        new URL(request.url).origin !== location.origin
    )
        return;
    const name = request.mode === 'navigate' ? 'index.html' : request;
    e.respondWith(
        caches
            .open(CACHE)
            .then((c) => c.match(name))
            .then((cached) => cached || fetch(request)),
    );
});
