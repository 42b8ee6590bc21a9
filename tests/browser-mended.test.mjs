// Hosts that serve the next release other than the build made it: falsely
// labelled gzip, changed on its way (a banner, a script of the host's).
// The release in use goes on, visit after visit, and the next arrives once
// the host is mended, kept as the worker verified it.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { desktop, test } from './setup.mjs';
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
];
for (const [what, fault] of hosts)
    test(
        `a host that ${what}, then is mended`,
        { ...desktop, page: false },
        () => servedBy(fault),
    );
