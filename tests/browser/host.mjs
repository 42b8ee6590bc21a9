// The tests' and the benches' host: a static host on 127.0.0.1 that can
// do what real hosts do to the site.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';

const types = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.mjs': 'text/javascript',
    '.css': 'text/css',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
};
const compressors = {
    gzip: (b) => gzipSync(b, { level: 9 }),
    br: brotliCompressSync,
};

// Serves the files of folder as they are, as the simplest static host does,
// with a validator (ETag) for each, made from its bytes, and a 304 to a
// request that holds it.  answers, by name, is what a host may do instead,
// each field defaulting to what the file would get: status (a 404 for a
// file that is missing, a 301 or 302 to location), type (the
// Content-Type, a charset included), body (bytes changed or put in its
// place), headers of its own, and etag (one that never changes, whatever
// the bytes); './' is
// the folder's own address, else answered as index.html.  The test
// may change answers while the host runs.  With encoding (gzip or br) it
// compresses what it serves, as most hosts do, and headers go with every
// answer.  With altered, it does to the validator of what it compresses
// what Apache's mod_deflate does by default: sends it with the encoding's
// name added, and never finds that name in a request.  asked lists every
// name asked for; sent, each answer's name, status and bytes on the wire;
// close() takes it away, cut() with the network to it.
export async function serve(
    folder,
    answers = {},
    { encoding, headers, altered } = {},
) {
    const asked = [];
    const sent = [];
    const server = createServer((req, res) => {
        const path = new URL(req.url, 'http://x').pathname.slice(1);
        const name = path || 'index.html';
        // The folder's own address is index.html, but for answers['./'].
        const instead = (!path && answers['./']) || answers[name];
        asked.push(name);
        let found;
        try {
            found = readdirSync(folder).includes(name);
        } catch {
            found = false; // the folder is gone: a site taken away
        }
        const ok = found || instead?.body !== undefined;
        const answer = {
            status: ok ? 200 : 404,
            type: ok
                ? (types[extname(name)] ?? 'application/octet-stream')
                : 'text/plain',
            ...instead,
        };
        const head = {
            'Content-Type': answer.type,
            ...headers,
            ...answer.headers,
        };
        let body = '';
        if (answer.location) {
            head.Location = answer.location;
        } else if (answer.status !== 200) {
            body = 'Not found\n';
        } else {
            body = answer.body ?? readFileSync(join(folder, name));
            const tag =
                answer.etag ??
                `"${createHash('sha256').update(body).digest('hex').slice(0, 16)}"`;
            head.ETag =
                encoding && altered
                    ? `W/${tag.replace(/"$/, `-${encoding}"`)}`
                    : tag;
            if (req.headers['if-none-match'] === tag) {
                answer.status = 304;
                body = '';
            }
        }
        if (encoding && body.length) {
            body = compressors[encoding](body);
            head['Content-Encoding'] = encoding;
        }
        res.writeHead(answer.status, head);
        res.end(body);
        sent.push({ name, status: answer.status, bytes: body.length });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        asked,
        sent,
        origin: `http://127.0.0.1:${server.address().port}/`,
        // Takes the host away: what is under way finishes, and nothing new
        // is answered.
        close() {
            server.close();
        },
        // Takes it away with the network to it, at once: what is under way
        // too is cut off.
        cut() {
            server.close();
            server.closeAllConnections();
        },
    };
}
