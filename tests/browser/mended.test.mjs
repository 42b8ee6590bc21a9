// Hosts that serve the next release other than the build made it: the
// page falsely labelled gzip or changed on its way (a banner, a script of
// the host's), the worker's script as something else, files lost.  The
// release in use goes on, visit after visit, and the next arrives once the
// host is mended, kept as the worker verified it, though the browser
// refused the same script before.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from './setup.mjs';
import { servedBy } from './sites.mjs';

const page = (folder) => readFileSync(join(folder, 'index.html'), 'utf8');

// Each row: what the host does to the next release, as answers given the
// folder it serves.
const hosts = [
    [
        'labels the page gzip, falsely',
        () => ({ 'index.html': { headers: { 'Content-Encoding': 'gzip' } } }),
    ],
    [
        'puts a banner before the end of the body',
        (folder) => ({
            'index.html': {
                body: page(folder).replace(
                    '</body>',
                    '<div>Hosted for free</div></body>',
                ),
            },
        }),
    ],
    [
        'puts a script at the top of the head',
        (folder) => ({
            'index.html': {
                body: page(folder).replace(
                    '<head>',
                    '<head><script>window.host = 1</script>',
                ),
            },
        }),
    ],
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
    [
        'lost the icons and the manifest',
        () => ({
            'icon-192.png': { status: 404 },
            'icon-512.png': { status: 500 },
            'manifest.webmanifest': { status: 404 },
        }),
    ],
];
for (const [what, fault] of hosts)
    test(
        `a host that ${what}, then is mended`,
        { page: false },
        ({ opened, undo, allowErrors }) =>
            servedBy({ opened, undo, allowErrors }, fault),
    );
