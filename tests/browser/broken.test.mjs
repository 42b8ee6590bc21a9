// A broken release never installs: cut short, a host's fallback page in a
// file's place, half uploaded; the release in use goes on, and the next
// arrives once the host is mended.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { prompts, shows } from './page.mjs';
import { site, test, browsersWord } from './setup.mjs';
import {
    kept,
    publish,
    heading,
    scratch,
    version,
    arrives,
    refused,
} from './sites.mjs';

// Each row: how the host serves the next release wrongly, in
// answers, by name, given the release's files in folder.
const breakings = [
    [
        'its page cut short',
        (folder) => {
            const whole = readFileSync(join(folder, 'index.html'));
            return {
                'index.html': {
                    body: whole.subarray(0, whole.length / 2),
                },
            };
        },
    ],
    [
        "an icon missing, the host's fallback page in its place",
        (folder) => ({
            'icon-512.png': {
                type: 'text/html',
                body: readFileSync(join(folder, 'index.html')),
            },
        }),
    ],
    [
        'half uploaded: its worker, and the page before it',
        () => ({
            'index.html': {
                body: readFileSync(join(site, 'index.html')),
            },
        }),
    ],
];
for (const [what, breaks] of breakings)
    test(
        `a broken release never installs: ${what}`,
        { page: false },
        async ({ opened, undo, allowErrors }) => {
            allowErrors(browsersWord); // the worker's refused fetches
            const folder = scratch();
            const answers = {};
            const { t } = await kept({ opened, undo }, folder, { answers });
            const old = version(folder);
            publish(folder);
            Object.assign(answers, breaks(folder));
            for (let load = 0; load < 2; load++) {
                await t.reload({ waitUntil: 'load' });
                await shows(t, prompts[0]);
                assert.equal(await heading(t), 'rowsums');
                await refused(t); // its worker tried, and gave up
                assert.deepEqual(
                    await t.evaluate(async () => [
                        (await navigator.serviceWorker.ready).waiting,
                        await caches.keys(),
                    ]),
                    [null, [`rowsums-${old}`]],
                );
            }
            // Mended, it arrives: installed on this visit, shown on the next.
            for (const n of Object.keys(answers)) delete answers[n];
            await arrives(t, folder);
            await t.close();
        },
    );
