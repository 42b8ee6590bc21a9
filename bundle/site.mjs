// node bundle/site.mjs SITE PROGRAM VERSION MANUAL: writes the site into
// the folder SITE from the page's sources in web/ beside this file's folder,
// the program PROGRAM (rowsums.wasm) of release VERSION, which the page's
// foot names, and the manual as HTML, MANUAL, which the page links to.  The page
// is one document, so that a first visit is one request: index.html with
// page.css, boot.js and the page's modules inside it, the program as base64
// in a block that no browser runs, and a policy that names each inline
// script and style by its hash.  Beside it, what the service worker keeps
// (the manifest and the icons) and the worker itself, which is told each
// file's hash, so that it installs only a whole release.  Beside the
// folder, SITE-policy.txt holds the page's policy, for a host that sends it
// as a header too: its hashes are this release's.
//
// esbuild (ESBUILD, else the one on PATH) joins page.js and the modules it
// imports into one module, and takes the comments and indentation out of
// it, of boot.js and of page.css.  Anything that cannot be read, written or
// built ends the build with a message that names the file.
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
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = fileURLToPath(new URL('../web/', import.meta.url));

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

const sha256 = (text) => createHash('sha256').update(text).digest('base64');

// Text that would end the element it sits in, or hide the rest of it.
function inert(text, tag, name) {
    if (new RegExp(`</${tag}|<!--`, 'i').test(text))
        throw new Refused(
            `${name} holds </${tag} or <!--, which would break the page`,
        );
    return text;
}

// The file name of the folder web as the page carries it, by esbuild:
// minified, and for page.js with the modules it imports joined into one.
// The sources keep their comments and names.  Minified whole rather than
// only of its whitespace, the module is 16.0 KB rather than 20.2 KB (5.8
// against 6.7 KB gzipped), what a slow network takes longest over.
// esbuild writes ASCII, whatever the sources hold.
function built(web, name, ...options) {
    try {
        return execFileSync(
            process.env.ESBUILD ?? 'esbuild',
            [join(web, name), '--minify', '--log-level=error', ...options],
            { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] },
        );
    } catch (e) {
        throw new Refused(
            `esbuild could not build ${join(web, name)}: ${e.stderr || e.message}`,
        );
    }
}

// The page of release version, as one document, with the bytes of program
// inside it, from the sources in the folder web.
export function page(program, version, web = here) {
    const style = `\n${inert(built(web, 'page.css'), 'style', 'page.css')}`;
    const boot = `\n${inert(built(web, 'boot.js'), 'script', 'boot.js')}`;
    const module = `\n${inert(built(web, 'page.js', '--bundle', '--format=esm'), 'script', 'page.js')}`;
    const base64 = program.toString('base64').replace(/.{1,76}/g, '$&\n');
    // Without its comments, which are for the page's developers; in ASCII,
    // as esbuild writes the code: the page's bytes, its text and its hashes
    // are then the same under any charset a host may claim.
    let html = once(
        readFileSync(join(web, 'index.html'), 'utf8')
            .replace(/\n[ \t]*<!--[^]*?-->/g, '')
            .replace(
                /[^\0-\x7f]/gu,
                (c) => `&#x${c.codePointAt(0).toString(16).toUpperCase()};`,
            ),
        '@VERSION@',
        version,
        'index.html',
    );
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
    const wide = /[^\0-\x7f]/u.exec(html);
    if (wide)
        throw new Refused(
            `index.html: ${JSON.stringify(wide[0])} is not ASCII, at ${JSON.stringify(html.slice(wide.index - 40, wide.index))}`,
        );
    return html;
}

// The manual, as the page's site serves it: in English, with a policy of
// its own, which lets it apply its own style and show its icon, nothing
// more.
export function manual(html) {
    const hashes = [...html.matchAll(/<style>([^]*?)<\/style>/g)].map(
        (m) => `'sha256-${sha256(m[1])}'`,
    );
    const policy = `default-src 'none'; style-src ${hashes.join(' ')}; img-src 'self'; base-uri 'none'; form-action 'none'`;
    html = once(html, '<html>', '<html lang="en">', 'the manual');
    html = once(
        html,
        '<meta charset="utf-8"/>',
        // Its icon named, as the page's is, so that no browser asks for a
        // /favicon.ico outside the site.
        `<meta charset="utf-8"/>\n  <meta http-equiv="Content-Security-Policy" content="${policy}"/>\n  <link rel="icon" href="icon.svg" type="image/svg+xml"/>`,
        'the manual',
    );
    const wide = /[^\0-\x7f]/u.exec(html);
    if (wide)
        throw new Refused(
            `the manual: ${JSON.stringify(wide[0])} is not ASCII`,
        );
    return html;
}

// The service worker for the files of site but itself: each file's
// integrity, and a version made from their names and contents.
export function worker(site, names, web = here) {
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
    let text = readFileSync(join(web, 'sw.js'), 'utf8');
    text = once(text, '@VERSION@', version, 'sw.js');
    text = once(text, '@INTEGRITY@', JSON.stringify(integrity), 'sw.js');
    writeFileSync(join(site, 'sw.js'), text);
}

if (
    process.argv[1] &&
    import.meta.url === pathToFileURL(process.argv[1]).href
) {
    const [site, program, version, manualHtml] = process.argv.slice(2);
    try {
        if (!manualHtml)
            throw new Refused(
                'usage: node bundle/site.mjs SITE PROGRAM VERSION MANUAL',
            );
        rmSync(site, { recursive: true, force: true }); // nothing of before
        mkdirSync(site, { recursive: true });
        const html = page(readFileSync(program), version);
        writeFileSync(join(site, 'index.html'), html);
        writeFileSync(
            `${site.replace(/\/+$/, '')}-policy.txt`,
            `${/http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)[1]}\n`,
        );
        writeFileSync(
            join(site, 'manual.html'),
            manual(readFileSync(manualHtml, 'utf8')),
        );
        for (const name of KEPT)
            copyFileSync(join(here, name), join(site, name));
        worker(site, ['index.html', 'manual.html', ...KEPT]);
    } catch (e) {
        // fs names the file in its message; Refused says what it refused.
        console.error(`bundle/site.mjs: ${e.message}`);
        process.exit(1);
    }
}
