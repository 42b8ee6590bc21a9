// web/site.mjs, which puts the page together: the join of its modules runs
// as the modules did, and what the join does not know stops the build
// rather than make a page that breaks in the browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { page, Refused } from '../web/site.mjs';

// A page's sources, each overridable, as site.mjs reads them.
const index = `<head>
<meta http-equiv="Content-Security-Policy" content="script-src 'self' 'wasm-unsafe-eval'; style-src 'self'">
<link rel="stylesheet" href="page.css">
<script src="boot.js"></script>
<script type="module" src="page.js"></script>
</head>
<script type="application/octet-stream" id="program" src="rowsums.wasm"></script>
<footer>rowsums @VERSION@</footer>
`;
const sources = (changed = {}) => ({
    'index.html': index,
    'page.css': 'body { color: red; }\n',
    'boot.js': 'void 0;\n',
    // Both modules have a twice of their own.
    'page.js':
        "import { run } from './wasi.js';\nconst twice = 'page.js';\nglobalThis.got = [run(2), twice];\n",
    'wasi.js':
        'const twice = (x) => x * 2;\nexport function run(x) { return twice(x) * 10 + 2; }\n',
    ...changed,
});
const built = (changed) => {
    const files = sources(changed);
    return page(Buffer.from([0, 97, 115, 109]), '9.9', (name) => files[name]);
};

test('the joined module runs as its modules would', () => {
    const html = built();
    const module = /<script type="module">([^]*?)<\/script>/.exec(html)[1];
    new Function(module)();
    assert.deepEqual(globalThis.got, [42, 'page.js']);
    assert.match(html, /id="program">\nAGFzbQ==\n<\/script>/);
    assert.doesNotMatch(html, /'self'/);
    assert.match(html, /<footer>rowsums 9\.9<\/footer>/);
});

// Each row: what a source holds, and what the build says.
const refused = [
    [
        'a default import',
        { 'page.js': "import run from './wasi.js';\n" },
        /an import this join does not know/,
    ],
    [
        "a package's import",
        { 'page.js': "import { run } from 'wasi';\n" },
        /an import this join does not know/,
    ],
    [
        'a name not exported',
        { 'page.js': "import { walk } from './wasi.js';\n" },
        /wasi.js does not export walk/,
    ],
    [
        'an import of an import',
        {
            'wasi.js':
                "import { x } from './x.js';\nexport function run() {}\n",
        },
        /imports again/,
    ],
    [
        'an export the join does not know',
        { 'wasi.js': 'export default function run() {}\n' },
        /an export this join does not know/,
    ],
    [
        'an export from the page itself',
        {
            'page.js':
                "import { run } from './wasi.js';\nexport const ran = run(1);\n",
        },
        /cannot export/,
    ],
    [
        'a script end inside a script',
        {
            'page.js':
                "import { run } from './wasi.js';\nconst s = '</script>';\n",
        },
        /holds <\/script/,
    ],
    [
        'a style end inside the style',
        { 'page.css': "p::before { content: '</style>'; }\n" },
        /holds <\/style/,
    ],
    [
        'a template literal over lines, which bare lines would change',
        {
            'page.js':
                "import { run } from './wasi.js';\nconst s = `a\n  // b`;\n",
        },
        /a line this build cannot tell is code/,
    ],
    [
        'a name declared twice in the joined module',
        { 'page.js': "import { run } from './wasi.js';\nconst run = 1;\n" },
        /does not parse:[^]*already been declared/,
    ],
    [
        'a tag the page no longer names',
        { 'index.html': index.replace('<script src="boot.js"></script>', '') },
        /expected <script src="boot.js"><\/script> once, found it 0 times/,
    ],
];
for (const [what, changed, message] of refused)
    test(`the build stops: ${what}`, () => {
        assert.throws(
            () => built(changed),
            (e) => e instanceof Refused && message.test(e.message),
        );
    });
