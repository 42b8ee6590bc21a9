// A host that serves the next release's worker script wrongly: its
// fallback page in the script's place, the script as text/plain or falsely
// labelled gzip.  The release in use goes on, and once the host is mended
// the next arrives, though the browser refused the same script before.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { desktop, test } from './setup.mjs';
import { servedBy } from './sites.mjs';

const page = (folder) => readFileSync(join(folder, 'index.html'), 'utf8');

// Each row: how the host serves the next release's worker script wrongly,
// as answers given the folder it serves.
const scripts = [
    [
        "serves its fallback page for the worker's script",
        (folder) => ({ 'sw.js': { type: 'text/html', body: page(folder) } }),
    ],
    [
        "serves the worker's script as text/plain",
        () => ({ 'sw.js': { type: 'text/plain' } }),
    ],
    [
        "labels the worker's script gzip, falsely",
        () => ({ 'sw.js': { headers: { 'Content-Encoding': 'gzip' } } }),
    ],
];
for (const [what, fault] of scripts)
    test(
        `a host that ${what}, then is mended`,
        { ...desktop, page: false },
        () => servedBy(fault),
    );
