// What keeps the page for offline use and makes it an app: the service
// worker, which keeps the page and fetches a new release for the next
// visit, and the manifest with its icon.  They are asked for only once the
// first prompt shows, so that nothing competes with the first visit; and as
// the page has all it needs by then, it tells a new release that has come
// that it may take over for the next load.  Opened as a file, the page has
// no worker and is no app.
import { tell } from './status.js';

let offered = false; // whether they have been asked for
let toldChanged = false; // whether the page said the host changed it

// The worker's address, as a host that enforces Trusted Types for scripts
// takes one: through a policy of the page's own that lets sw.js through
// and nothing else.  Where the browser has none, or the host allows no
// policy of this name, it is the plain address, which such a host then
// refuses as before.
function workerScript() {
    try {
        return window.trustedTypes
            .createPolicy('rowsums-worker', {
                createScriptURL: (url) => {
                    if (url !== 'sw.js') throw new TypeError(url);
                    return url;
                },
            })
            .createScriptURL('sw.js');
    } catch {
        return 'sw.js';
    }
}

export function offerOffline() {
    if (offered) return;
    offered = true;
    if (!location.protocol.startsWith('http')) return;
    for (const [rel, href] of [
        ['manifest', 'manifest.webmanifest'],
        ['apple-touch-icon', 'icon-192.png'],
    ])
        document.head.append(
            Object.assign(document.createElement('link'), { rel, href }),
        );
    // No worker where the browser keeps nothing for the page: cookies
    // blocked, or a sandboxed frame, where even asking throws.
    let workers;
    try {
        workers = navigator.cookieEnabled && navigator.serviceWorker;
    } catch {
        return;
    }
    if (!workers) return;
    // A worker that cannot keep this page because the host changed it says
    // so, and the page tells its reader, once, if no worker keeps it yet.
    workers.addEventListener('message', (e) => {
        if (e.data !== 'host changed the page' || workers.controller) return;
        if (!toldChanged) tell(['changed']);
        toldChanged = true;
    });
    workers.startMessages();
    const takeOver = (worker) => worker && worker.postMessage('take over');
    const installed = (worker) =>
        worker?.addEventListener('statechange', () => {
            if (worker.state === 'installed') takeOver(worker);
        });
    // A visit after the first looks for a release at once, and again when
    // the browser is back online; not after register(), which a browser
    // may hold back for many seconds after a visit offline.
    const look = () => workers.controller?.postMessage('look for a release');
    look();
    addEventListener('online', look);
    // Without a worker (refused, or a frame without its origin, where even
    // ready is refused), the page works as it did: online.
    const none = () => {};
    workers.register(workerScript()).catch(none);
    workers.ready.then((registration) => {
        // A worker is active: this release, or the one this page is, kept.
        document.getElementById('kept').hidden = false;
        takeOver(registration.waiting);
        installed(registration.installing);
        registration.addEventListener('updatefound', () =>
            installed(registration.installing),
        );
    }, none);
}
