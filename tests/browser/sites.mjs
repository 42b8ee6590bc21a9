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
import { worker } from '../../bundle/site.mjs';
import { serve } from './host.mjs';
import assert from 'node:assert/strict';
import { prompts, readmeSession, shows } from './page.mjs';
import { browsersWord, site } from './setup.mjs';

// The built page, and its program's block in it.
export const builtPage = () => readFileSync(join(site, 'index.html'), 'utf8');
export const programBlock =
    /(<script type="application\/octet-stream" id="program">\n)[^<]*/;

// A site of its own, at an origin of its own, and a tab whose service
// worker has kept all of it, with the test's opened and undo (setup.mjs):
// a copy of the built site in folder, opened at its folder's address or at
// (index.html).
// answers and served (headers, encoding...), as serve() takes them;
// answers may change while it runs; from
// is a site other than the built one; within, the browser or context to
// open the tab in (setup.mjs).  The tab notes what the page
// had loaded when it first showed output, as loadedBeforePrompt.
export async function kept(
    { opened, undo },
    folder,
    { answers, served, from = site, within, at = '' } = {},
) {
    cpSync(from, folder, { recursive: true });
    const own = await serve(folder, answers, served);
    undo(() => drop(own, folder));
    const t = await opened(
        () => {
            new MutationObserver((_, observer) => {
                if (!document.getElementById('log')?.firstChild) return;
                window.loadedBeforePrompt = performance
                    .getEntriesByType('resource')
                    .map((e) => e.name);
                observer.disconnect();
            }).observe(document, { subtree: true, childList: true });
        },
        own.origin + at,
        [],
        within,
    );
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
    own.cut();
    rmSync(folder, { recursive: true, force: true });
};

// Which release a load of the page got: its heading, and its foot.
export const heading = (t) => t.$eval('h1', (h) => h.textContent);
// (the release's name, before what is said of it)
export const foot = (t) => t.$eval('footer p', (p) => p.firstChild.textContent);
// The next release of the site in folder, at the same address: its
// heading changed, its foot naming it, and its service worker made for it.
export function publish(folder) {
    const index = join(folder, 'index.html');
    writeFileSync(
        index,
        readFileSync(index, 'utf8')
            .replace('<h1>rowsums</h1>', '<h1>rowsums, again</h1>')
            .replace(/(<footer><p>rowsums [^<]*)/, '$1, again'),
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

// A visit to the page in tab t, to its first prompt.
export async function visit(t) {
    await t.reload({ waitUntil: 'load' });
    await shows(t, prompts[0]);
}

// The next release of folder reaches tab t: kept on this visit, shown on
// the next.
export async function arrives(t, folder) {
    await visit(t);
    await cachedAlone(t, folder);
    await visit(t);
    assert.equal(await heading(t), 'rowsums, again');
}

// Waits until the worker of the release the host has now has tried to
// install, and given up.
export const refused = (t) =>
    t.evaluate(async () => {
        const r = await navigator.serviceWorker.ready;
        await r.update().catch(() => {});
        const trying = r.installing;
        if (trying)
            await new Promise((done) =>
                trying.addEventListener('statechange', () => {
                    if (trying.state !== 'installing') done();
                }),
            );
    });

// A kept release, then the next published on a host that does to it what
// fault (answers given the folder) says: if the bytes still come as the
// build made them, it installs as it is served; if not, the release in use
// goes on, visit after visit, and the next is kept once the host is
// mended.  Either way it is shown on the next visit, online and offline,
// kept clean of the host's status, redirect and headers.  fixtures are
// the test's (opened, undo and allowErrors).
export async function servedBy(fixtures, fault, installs) {
    fixtures.allowErrors(browsersWord); // the browser's word for each refusal of the host's
    const folder = scratch();
    const answers = {};
    const { own, t } = await kept(fixtures, folder, { answers });
    publish(folder);
    Object.assign(answers, fault(folder));
    if (!installs) {
        // The release in use goes on, visit after visit, until mended.
        for (let n = 0; n < 2; n++) {
            await visit(t);
            assert.equal(await heading(t), 'rowsums');
            await refused(t);
        }
        for (const n of Object.keys(answers)) delete answers[n];
    }
    // Kept on the next visit, shown on the one after, online and offline.
    await arrives(t, folder);
    assert.deepEqual(
        await t.evaluate(async (v) => {
            const c = await caches.open(`rowsums-${v}`);
            const r = await c.match('./');
            return [r.status, r.redirected, r.headers.get('Content-Type')];
        }, version(folder)),
        [200, false, 'text/html; charset=utf-8'],
    );
    own.cut();
    await t.reload({ waitUntil: 'load' });
    await readmeSession(t);
    assert.match(await foot(t), /, again$/);
}
