// Hosts that serve the page wrongly but whole: a redirect of its folder,
// the wrong type or charset; a host that changes every page; a sandboxed
// frame.  What the worker keeps is what it
// verified, with the headers the build gives.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from './host.mjs';
import { prompts, readmeSession, says, shows, status } from './page.mjs';
import { browsersWord, desktop, refusal, site, test } from './setup.mjs';
import {
    heading,
    kept,
    publish,
    refused,
    scratch,
    servedBy,
    visit,
} from './sites.mjs';
import { words } from '../../web/words.js';

const indexOf = (folder) => readFileSync(join(folder, 'index.html'), 'utf8');
const changedPage = words.en.changed;

// Each row: what the host does to the next release, as answers: its bytes
// still come as the build made them, so it installs as it is served.
const hosts = [
    [
        'answers its folder with a 301',
        () => ({ './': { status: 301, location: 'index.html' } }),
    ],
    [
        'answers its folder with a 302',
        () => ({ './': { status: 302, location: 'index.html' } }),
    ],
    [
        'serves the page as text/plain',
        () => ({ 'index.html': { type: 'text/plain' } }),
    ],
    [
        'serves the page as application/octet-stream',
        () => ({ 'index.html': { type: 'application/octet-stream' } }),
    ],
    [
        'serves the page as iso-8859-1',
        () => ({ 'index.html': { type: 'text/html; charset=iso-8859-1' } }),
    ],
];
for (const [what, fault] of hosts)
    test(
        `a host that ${what}`,
        { ...desktop, page: false },
        ({ opened, undo, allowErrors }) =>
            servedBy({ opened, undo, allowErrors }, fault, 'installs'),
    );

// A first visit to a host that claims an old server's default charset: the
// page reads the same in it, its policy's hashes hold, and it runs.
test(
    'a first visit served as iso-8859-1 runs',
    { page: false },
    async ({ opened, undo }) => {
        const host = await serve(site, {
            'index.html': { type: 'text/html; charset=iso-8859-1' },
        });
        undo(() => host.close());
        const t = await opened(undefined, host.origin);
        await readmeSession(t);
    },
);

// A host that changes every page: the page runs, and says once why it
// will not work offline, in the page's language.
test(
    'a host that changes the page is told of',
    { ...desktop, page: false },
    async ({ opened, undo, allowErrors }) => {
        const changing = await serve(site, {
            'index.html': {
                body: indexOf(site).replace('</body>', '<div>Ad</div></body>'),
            },
        });
        undo(() => changing.close());
        const t = await opened(undefined, changing.origin);
        await says(t, changedPage);
        assert.equal(await t.$eval('#kept', (k) => k.checkVisibility()), false);
        await t.click('#language');
        await says(t, words.fa.changed);
        await t.click('#language');
        await t.click('#terminal');
        await readmeSession(t);
        assert.equal(await status(t), words.en.ended(0));
        allowErrors(browsersWord); // the browser's word for the worker's refusal
    },
);

// A page a worker already keeps says nothing of a host that changes the
// next release: it is not the page in use that the host changed, and the
// release in use goes on.
test(
    'a kept page says nothing of a changed next release',
    { ...desktop, page: false },
    async ({ opened, undo, allowErrors }) => {
        allowErrors(browsersWord); // the browser's word for the worker's refusal
        const folder = scratch();
        const answers = {};
        const { t } = await kept({ opened, undo }, folder, { answers });
        await visit(t); // kept by its worker now
        publish(folder);
        answers['index.html'] = {
            body: indexOf(folder).replace('</body>', '<div>Ad</div></body>'),
        };
        await visit(t);
        await refused(t);
        assert.equal(await heading(t), 'rowsums');
        assert.equal(await status(t), '');
        await t.close();
    },
);

// In a frame sandboxed without its origin, the page runs without offline,
// and throws nothing.
test(
    'in a sandboxed frame, it runs without offline',
    { page: false },
    async ({ opened, undo, allowErrors }) => {
        allowErrors(/favicon|404/); // the framing page's own icon, which it has not
        const framing = await serve(site, {
            'frame.html': {
                type: 'text/html',
                body: '<iframe sandbox="allow-scripts" src="./" width="900" height="700"></iframe>',
            },
        });
        undo(() => framing.close());
        const t = await opened(undefined, `${framing.origin}frame.html`);
        const frame = await (await t.waitForSelector('iframe')).contentFrame();
        await frame.waitForFunction(
            (text) => document.getElementById('log').textContent === text,
            {},
            prompts[0],
        );
        assert.deepEqual(
            readdirSync(site).filter((f) => framing.asked.includes(f)),
            ['index.html'],
        );
    },
);

// The page's policy, as the build writes it for a host to send.
const policy = readFileSync(`${site}-policy.txt`, 'utf8').trim();
const onPage = (value) => ({
    './': { headers: { 'Content-Security-Policy': value } },
    'index.html': { headers: { 'Content-Security-Policy': value } },
});

// The policy sent as a header for the page alone, as README advises: the
// page runs, and its worker keeps it for offline use.
// A host that enforces Trusted Types for scripts: the page runs, and its
// worker, whose address goes through a policy of the page's own, keeps it.
test(
    'a host that enforces Trusted Types keeps it',
    { browser: ['chromium', 'firefox'], page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { own, t } = await kept({ opened, undo }, folder, {
            answers: onPage("require-trusted-types-for 'script'"),
        });
        own.cut();
        await t.reload({ waitUntil: 'load' });
        await readmeSession(t);
        await t.close();
    },
);

test(
    'a policy header on the page holds',
    { page: false },
    async ({ opened, undo }) => {
        const folder = scratch();
        const { own, t } = await kept({ opened, undo }, folder, {
            answers: onPage(policy),
        });
        own.cut();
        await t.reload({ waitUntil: 'load' });
        await readmeSession(t);
        await t.close();
    },
);

// A header left from another release refuses this one's module: the
// visitor is told that the site's policy stopped it, not the browser.
test(
    'a policy header of another release is told of',
    { page: false },
    async ({ opened, undo, allowErrors }) => {
        allowErrors(refusal);
        const other = policy.replace(
            /('sha256-[^']*' )'sha256-[^']*'/,
            "$1'sha256-AAAA'",
        );
        const host = await serve(site, onPage(other));
        undo(() => host.close());
        const t = await opened(undefined, host.origin);
        await says(
            t,
            "rowsums could not start: this site's security policy blocked",
        );
        await t.close();
    },
);

// A host's policy for the whole site refuses the page's own inline script:
// the page's own words say what may be the cause.
test(
    'a site-wide policy is told of',
    { page: false },
    async ({ opened, undo, allowErrors }) => {
        allowErrors(refusal);
        const host = await serve(
            site,
            {},
            {
                headers: { 'Content-Security-Policy': "default-src 'self'" },
            },
        );
        undo(() => host.close());
        const t = await opened(undefined, host.origin);
        await says(
            t,
            'rowsums runs here with JavaScript and WebAssembly, in a current ' +
                "Chrome, Edge, Firefox or Safari. If it does not start in one of them, the site's " +
                'security policy may be blocking its script.',
        );
        await t.close();
    },
);

// The page's bytes cross once, however the visitor came and whatever the
// host does to its validator: the worker keeps the copy the browser has.
const once = [
    [
        'under compression with a validator it changes',
        { served: { encoding: 'gzip', altered: true } },
    ],
    ['at index.html', { at: 'index.html' }],
];
for (const [what, how] of once)
    test(
        `the page crosses once: ${what}`,
        { ...desktop, page: false },
        async ({ opened, undo }) => {
            const folder = scratch();
            const { own, t } = await kept({ opened, undo }, folder, how);
            const pages = own.sent.filter((a) => a.name === 'index.html');
            const bytes = pages.reduce((sum, a) => sum + a.bytes, 0);
            assert.ok(
                bytes <= 1.05 * pages[0].bytes,
                `the page crossed as ${pages.map((a) => `${a.status} ${a.bytes}`)}`,
            );
            own.cut();
            await t.reload({ waitUntil: 'load' });
            await shows(t, prompts[0]);
            await t.close();
        },
    );
