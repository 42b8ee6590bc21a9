// node web/site.mjs SITE PROGRAM VERSION: writes the site into the folder
// SITE from the page's sources beside this file and the program PROGRAM
// (rowsums.wasm) of release VERSION, which the page's foot names.  The page
// is one document, so that a first visit is one request: index.html with
// page.css, boot.js and the page's modules inside it, the program as base64
// in a block that no browser runs, and a policy that names each inline
// script and style by its hash.  Beside it, what the service worker keeps
// (the manifest and the icons) and the worker itself, which is told each
// file's hash, so that it installs only a whole release.
//
// The two modules are joined here rather than by a bundler: each module
// that page.js imports becomes a function scope that returns what page.js
// names, and any import or export this join does not know stops the build.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import {
    copyFileSync,
    mkdirSync,
    readFileSync,
    rmSync,
    writeFileSync,
} from 'node:fs';
import { join } from 'node:path';

const web = new URL('.', import.meta.url).pathname;
const source = (name) => readFileSync(join(web, name), 'utf8');

// What the worker keeps beside the page, as they are in web/.
const KEPT = [
    'manifest.webmanifest',
    'icon.svg',
    'icon-192.png',
    'icon-512.png',
];

export class Refused extends Error {}

// text with what, which must be there exactly once, replaced by by.
function once(text, what, by, where) {
    const parts = text.split(what);
    if (parts.length !== 2)
        throw new Refused(
            `${where}: expected ${what} once, found it ${parts.length - 1} times`,
        );
    return parts[0] + by + parts[1];
}

// The module name, joined with the modules it imports; read(name) gives a
// source's text.
export function joined(name, read = source) {
    const text = read(name);
    const imports = [...text.matchAll(/^import\b.*$/gm)];
    let out = '';
    let rest = text;
    for (const [line] of imports) {
        const m = /^import \{ ([\w, ]+) \} from '\.\/([\w-]+\.js)';$/.exec(
            line,
        );
        if (!m)
            throw new Refused(
                `${name}: an import this join does not know: ${line}`,
            );
        const names = m[1].split(', ');
        out += scope(m[2], names, read);
        rest = once(rest, `${line}\n`, '', name);
    }
    if (/^\s*export\b/m.test(rest))
        throw new Refused(`${name}: the page's own module cannot export`);
    return `${out}// ${name}\n${rest}`;
}

// The module name as a function scope that gives back names.
function scope(name, names, read) {
    const text = read(name);
    if (/^\s*import\b/m.test(text))
        throw new Refused(`${name}: imports again, which this join does not`);
    const exported = [];
    const body = text.replace(
        /^export (?=(?:async function|function|const|let|class) (\w+))/gm,
        (_, n) => {
            exported.push(n);
            return '';
        },
    );
    if (/^\s*export\b/m.test(body))
        throw new Refused(`${name}: an export this join does not know`);
    for (const n of names)
        if (!exported.includes(n))
            throw new Refused(`${name} does not export ${n}`);
    return `// ${name}\nconst { ${names.join(', ')} } = (() => {\n${body}\nreturn { ${names.join(', ')} };\n})();\n\n`;
}

const sha256 = (text) => createHash('sha256').update(text).digest('base64');

// Text that would end the element it sits in, or hide the rest of it.
function inert(text, tag, name) {
    if (new RegExp(`</${tag}|<!--`, 'i').test(text))
        throw new Refused(
            `${name} holds </${tag} or <!--, which would break the page`,
        );
    return text;
}

// The code as the page carries it: without its comments, indentation and
// blank lines, which are a sixth of a first visit's bytes; the sources in
// web/ keep them.  A line that may stand inside a string or a comment
// spanning lines (a template literal, a block comment, a line continued
// with a backslash) stops the build rather than be changed.
function bare(code, name) {
    const lines = code.split('\n');
    for (const line of lines)
        if (
            (line.split('`').length - 1) % 2 ||
            line.includes('/*') ||
            line.endsWith('\\')
        )
            throw new Refused(
                `${name}: a line this build cannot tell is code: ${line.trim()}`,
            );
    return lines
        .map((line) => line.trim())
        .filter((line) => line && !line.startsWith('//'))
        .join('\n')
        .concat('\n');
}
const bareStyle = (css) =>
    css
        .replace(/\/\*[^]*?\*\//g, '')
        .split('\n')
        .map((line) => line.trim())
        .filter(Boolean)
        .join('\n')
        .concat('\n');

// The page of release version, as one document, with the bytes of program
// inside it.
export function page(program, version, read = source) {
    const style = `\n${inert(bareStyle(read('page.css')), 'style', 'page.css')}`;
    const boot = `\n${inert(bare(read('boot.js'), 'boot.js'), 'script', 'boot.js')}`;
    const module = `\n${inert(bare(joined('page.js', read), 'page.js'), 'script', 'page.js')}`;
    // Checked as the browser will read it: a name declared twice, or
    // anything else a module may not hold, stops the build here.
    try {
        execFileSync(process.execPath, ['--input-type=module', '--check'], {
            input: module,
            stdio: 'pipe',
        });
    } catch (e) {
        throw new Refused(`the joined module does not parse:\n${e.stderr}`);
    }
    const base64 = program.toString('base64').replace(/.{1,76}/g, '$&\n');
    let html = once(read('index.html'), '@VERSION@', version, 'index.html');
    const where = 'index.html';
    html = once(
        html,
        '<link rel="stylesheet" href="page.css">',
        `<style>${style}</style>`,
        where,
    );
    html = once(
        html,
        '<script src="boot.js"></script>',
        `<script>${boot}</script>`,
        where,
    );
    html = once(
        html,
        '<script type="module" src="page.js"></script>',
        `<script type="module">${module}</script>`,
        where,
    );
    html = once(
        html,
        '<script type="application/octet-stream" id="program" src="rowsums.wasm"></script>',
        `<script type="application/octet-stream" id="program">\n${base64}</script>`,
        where,
    );
    html = once(
        html,
        "script-src 'self'",
        `script-src 'sha256-${sha256(boot)}' 'sha256-${sha256(module)}'`,
        where,
    );
    html = once(
        html,
        "style-src 'self'",
        `style-src 'sha256-${sha256(style)}'`,
        where,
    );
    return html;
}

// The service worker for the files of site but itself: each file's
// integrity, and a version made from their names and contents.
export function worker(site, names) {
    const integrity = {};
    let contents = '';
    for (const name of [...names].sort()) {
        const bytes = readFileSync(join(site, name));
        integrity[name] = `sha256-${sha256(bytes)}`;
        contents += `${createHash('sha256').update(bytes).digest('hex')}  ${name}\n`;
    }
    const version = createHash('sha256')
        .update(contents)
        .digest('hex')
        .slice(0, 16);
    let text = source('sw.js');
    text = once(text, '@VERSION@', version, 'sw.js');
    text = once(text, '@INTEGRITY@', JSON.stringify(integrity), 'sw.js');
    writeFileSync(join(site, 'sw.js'), text);
}

if (process.argv[1] === new URL(import.meta.url).pathname) {
    const [site, program, version] = process.argv.slice(2);
    try {
        rmSync(site, { recursive: true, force: true }); // nothing of before
        mkdirSync(site, { recursive: true });
        writeFileSync(
            join(site, 'index.html'),
            page(readFileSync(program), version),
        );
        for (const name of KEPT)
            copyFileSync(join(web, name), join(site, name));
        worker(site, ['index.html', ...KEPT]);
    } catch (e) {
        if (!(e instanceof Refused)) throw e;
        console.error(`web/site.mjs: ${e.message}`);
        process.exit(1);
    }
}
