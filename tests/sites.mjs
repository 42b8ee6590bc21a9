// Sites of a test's own, for the tests of the worker: a copy of the built
// site served at an origin of its own and kept by its worker, the next
// release published over it, and waits on what the worker kept.
import {
    cpSync,
    mkdtempSync,
    readdirSync,
    readFileSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { worker } from '../web/site.mjs';
import { serve } from './browsers.mjs';
import { prompts, shows } from './page.mjs';
import { opened, site, undo } from './setup.mjs';

// The built page, and its program's block in it.
export const builtPage = () => readFileSync(join(site, 'index.html'), 'utf8');
export const programBlock =
    /(<script type="application\/octet-stream" id="program">\n)[^<]*/;

// A site of its own, at an origin of its own, served with headers,
// and a tab whose service worker has kept all of it: a copy of the
// built site in folder.
// answers, as serve() takes them, may change while it runs; from
// is a site other than the built one.  The tab notes what the page
// had loaded when it first showed output, as loadedBeforePrompt.
export async function kept(folder, { headers, answers, from = site } = {}) {
    cpSync(from, folder, { recursive: true });
    const own = await serve(folder, answers, { headers });
    undo.push(() => drop(own, folder));
    const t = await opened(() => {
        new MutationObserver((_, observer) => {
            if (!document.getElementById('log')?.firstChild) return;
            window.loadedBeforePrompt = performance
                .getEntriesByType('resource')
                .map((e) => e.name);
            observer.disconnect();
        }).observe(document, { subtree: true, childList: true });
    }, own.origin);
    await shows(t, prompts[0]);
    await t.waitForFunction(
        async (version) => {
            const registration = await navigator.serviceWorker.ready;
            return (
                registration.active &&
                (await caches.keys()).includes(`rowsums-${version}`)
            );
        },
        { polling: 50 },
        version(folder),
    );
    return { own, t };
}
export const version = (folder) =>
    /VERSION = '([0-9a-f]+)'/.exec(
        readFileSync(join(folder, 'sw.js'), 'utf8'),
    )[1];
export const scratch = () => mkdtempSync(join(tmpdir(), 'rowsums-site-'));
// Takes such a site away, the network to it first.
export const drop = (own, folder) => {
    own.server.close();
    own.server.closeAllConnections();
    rmSync(folder, { recursive: true, force: true });
};

// Which release a load of the page got: its heading.
export const release = (t) => t.$eval('h1', (h) => h.textContent);
// The next release of the site in folder, at the same address: its
// heading changed, and its service worker made for it.
export function publish(folder) {
    const index = join(folder, 'index.html');
    writeFileSync(
        index,
        readFileSync(index, 'utf8').replace(
            '<h1>rowsums</h1>',
            '<h1>rowsums, again</h1>',
        ),
    );
    worker(
        folder,
        readdirSync(folder).filter((f) => f !== 'sw.js'),
    );
}
// Waits until the release in folder is the one cache kept.
export const cachedAlone = (t, folder) =>
    t.waitForFunction(
        async (v) => {
            const names = await caches.keys();
            return names.length === 1 && names[0] === `rowsums-${v}`;
        },
        { polling: 50 },
        version(folder),
    );
