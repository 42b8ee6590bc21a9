// bundle/site.mjs, which puts the page together: its module is page.js with
// what it imports, as esbuild joins it; what would break the page stops the
// build, naming the file; and the site is the same bytes from any folder.
// ROWSUMS_SITE names the built site, ROWSUMS_PROGRAM the rowsums.wasm it
// was built from.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
    cpSync,
    mkdirSync,
    mkdtempSync,
    readdirSync,
    readFileSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { page, Refused } from '../../bundle/site.mjs';
import { run } from '../../web/wasi.js';

const project = fileURLToPath(new URL('../..', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'rowsums-site-test-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// A page's sources in a folder of their own, each overridable: page.js
// imports a module that imports another, and both have a twice of their
// own.
const index = `<head>
<meta http-equiv="Content-Security-Policy" content="script-src 'self' 'wasm-unsafe-eval'; style-src 'self'">
<link rel="stylesheet" href="page.css">
<script src="boot.js"></script>
<script type="module" src="page.js"></script>
</head>
<script type="application/octet-stream" id="program" src="rowsums.wasm"></script>
<footer>rowsums @VERSION@</footer>
`;
let folders = 0;
function sources(changed = {}) {
    const folder = join(scratch, `web-${folders++}`);
    mkdirSync(folder);
    const files = {
        'index.html': index,
        'page.css': 'body { color: red; }\n',
        'boot.js': 'void 0;\n',
        'page.js':
            "import { run } from './wasi.js';\nconst twice = 'page.js';\nglobalThis.got = [run(2), twice, 'سلام'];\n",
        'wasi.js':
            "import { twice } from './twice.js';\nexport function run(x) { return twice(x) * 10 + 2; }\n",
        'twice.js': 'export const twice = (x) => x * 2;\n',
        ...changed,
    };
    for (const [name, text] of Object.entries(files))
        writeFileSync(join(folder, name), text);
    return folder;
}
const built = (changed, version = '9.9') =>
    page(Buffer.from([0, 97, 115, 109]), version, sources(changed));

test('the module runs as its modules would, in ASCII', () => {
    // An end tag in a string is one esbuild escapes.
    const html = built({ 'boot.js': "globalThis.s = '</script>';\n" });
    assert.doesNotMatch(html.replace('<script src', ''), /<\/script>[^\n]/);
    const module = /<script type="module">([^]*?)<\/script>/.exec(html)[1];
    assert.match(module, /^[\0-\x7f]*$/);
    execFileSync(process.execPath, ['--input-type=module'], {
        input: `${module}\nif (JSON.stringify(globalThis.got) !== '[42,"page.js","سلام"]') process.exit(1);`,
    });
    assert.match(html, /id="program">\nAGFzbQ==\n<\/script>/);
    assert.doesNotMatch(html, /'self'/);
    assert.match(html, /<footer>rowsums 9\.9<\/footer>/);
});

// Each row: what a source holds, and what the build says.
const refused = [
    [
        'a module esbuild cannot read',
        { 'twice.js': 'export const twice = (x) => x * ;\n' },
        /esbuild could not build .*page\.js:[^]*twice\.js/,
    ],
    [
        'a module that is not there',
        { 'page.js': "import { run } from './walk.js';\nrun();\n" },
        /esbuild could not build .*page\.js:[^]*walk\.js/,
    ],
    [
        'a comment opened inside a script',
        { 'page.js': "globalThis.s = '<!--';\n" },
        /page\.js holds <\/script or <!--/,
    ],
    [
        'a comment opened inside the style',
        { 'page.css': "p::before { content: '<!--'; }\n" },
        /page\.css holds <\/style or <!--/,
    ],
    [
        'a tag the page no longer names',
        { 'index.html': index.replace('<script src="boot.js"></script>', '') },
        /expected <script src="boot.js"><\/script> once, found it 0 times/,
    ],
    [
        'a place for the release named twice',
        { 'index.html': index.replace('</footer>', ' @VERSION@</footer>') },
        /expected @VERSION@ once, found it 2 times/,
    ],
];
for (const [what, changed, message] of refused)
    test(`the build stops: ${what}`, () => {
        assert.throws(
            () => built(changed),
            (e) => e instanceof Refused && message.test(e.message),
        );
    });

// The page's text is ASCII, Persian and all written as references, so that
// its bytes and hashes are the same under any charset a host claims: a
// release named with a letter that is not ASCII stops the build.
test('the build stops: a release named in letters that are not ASCII', () => {
    assert.throws(
        () => built({}, '1.4~β'),
        (e) => e instanceof Refused && /"β" is not ASCII/.test(e.message),
    );
});

// The page's sources and its build, copied into the folder path.
function copied(path) {
    for (const folder of ['web', 'bundle'])
        cpSync(join(project, folder), join(path, folder), { recursive: true });
    return path;
}

// The site built by node bundle/site.mjs in the copy at path, into a folder
// there: its status, what it said, and the folder.
function site(path, program = process.env.ROWSUMS_PROGRAM) {
    const out = join(path, 'site (built)');
    const r = spawnSync(
        process.execPath,
        [
            join(path, 'bundle', 'site.mjs'),
            out,
            program,
            '9.9',
            process.env.ROWSUMS_MANUAL,
        ],
        { encoding: 'utf8' },
    );
    return { status: r.status, stderr: r.stderr, out };
}

// From a folder whose path holds a space and Persian letters, as people
// name their folders, the site is the same bytes as from a plain one.
test('the site is the same built from any folder', () => {
    const plain = copied(join(scratch, 'plain'));
    const named = copied(join(scratch, 'پروژهٔ من', 'rowsums'));
    const [a, b] = [site(plain), site(named)];
    assert.equal(a.status, 0, a.stderr);
    assert.equal(b.status, 0, b.stderr);
    const files = readdirSync(a.out).sort();
    assert.deepEqual(files, readdirSync(process.env.ROWSUMS_SITE).sort());
    assert.deepEqual(readdirSync(b.out).sort(), files);
    for (const f of files)
        assert.ok(
            readFileSync(join(a.out, f)).equals(readFileSync(join(b.out, f))),
            f,
        );
});

test('the build fails, naming the file, when it cannot read one', () => {
    const named = copied(join(scratch, 'جای دیگر'));
    const missing = join(scratch, 'no such program.wasm');
    const r = site(named, missing);
    assert.equal(r.status, 1);
    assert.ok(r.stderr.includes(missing), r.stderr);
});

// wasi.js answers exactly the calls the program imports: none it makes
// goes unanswered, and none is answered that it never makes.  Seen as
// the page runs it: a run of the README's entries.
test('wasi.js answers the calls rowsums.wasm imports', async () => {
    const program = new WebAssembly.Module(
        readFileSync(process.env.ROWSUMS_PROGRAM),
    );
    const imported = WebAssembly.Module.imports(program)
        .map((i) => `${i.module}.${i.name}`)
        .sort();
    const instantiate = WebAssembly.instantiate;
    let answered;
    WebAssembly.instantiate = (module, imports) => {
        answered = Object.entries(imports)
            .flatMap(([m, calls]) => Object.keys(calls).map((c) => `${m}.${c}`))
            .sort();
        return instantiate(module, imports);
    };
    const input = [
        new TextEncoder().encode('12 -5\n7 30\n'),
        new Uint8Array(0),
    ];
    let output = '';
    try {
        const status = await run(program, {
            read: async () => input.shift(),
            write: (fd, bytes) => (output += new TextDecoder().decode(bytes)),
        });
        assert.equal(status, 0);
    } finally {
        WebAssembly.instantiate = instantiate;
    }
    assert.match(output, /majmooe satr aval : 7\nmajmooe satr dovom: 37\n$/);
    assert.deepEqual(answered, imported);
});

// One manifest serves both languages: it says truly what its own words
// are, and the page describes itself to whoever lists it.
test('the manifest says its language, the page describes itself', () => {
    const manifest = JSON.parse(
        readFileSync(join(process.env.ROWSUMS_SITE, 'manifest.webmanifest')),
    );
    assert.equal(manifest.lang, 'en');
    assert.equal(manifest.dir, 'ltr');
    assert.match(manifest.description, /^[\x20-\x7e×]+$/);
    assert.match(
        readFileSync(join(process.env.ROWSUMS_SITE, 'index.html'), 'utf8'),
        /<meta name="description" content="Asks for a 2&times;2 matrix[^"]+">/,
    );
});
