// rowsums at a terminal in the page.  The terminal works in line mode, as a
// Unix terminal does: what is typed is echoed and can be edited with
// Backspace, Enter hands the line and its line end to the program, and Ctrl-D
// hands over a partial line or, on an empty line, ends the input.
import { Terminal } from './xterm.mjs';
import { run, supported } from './wasi.js';

const RED = '\x1b[31m';
const PLAIN = '\x1b[0m';

const term = new Terminal({ convertEol: true, cursorBlink: true, rows: 20, cols: 120 });
term.open(document.getElementById('terminal'));
const status = document.getElementById('status');
const again = document.getElementById('again');
const encoder = new TextEncoder();

let running = false;
let line = [];  // what is being typed: code points not yet handed over
let ready = []; // handed over and not yet read: bytes, or null for the end
let wake = null; // the program's read, while it waits

function hand(chunk) {
    ready.push(chunk);
    if (wake) {
        wake();
        wake = null;
    }
}

term.onData((data) => {
    if (!running)
        return;
    for (const ch of data) {
        if (ch === '\r' || ch === '\n') {
            term.write('\r\n');
            hand(encoder.encode(line.join('') + '\n'));
            line = [];
        } else if (ch === '\x7f' || ch === '\b') {
            if (line.length) {
                line.pop();
                term.write('\b \b');
            }
        } else if (ch === '\x04') {
            hand(line.length ? encoder.encode(line.join('')) : null);
            line = [];
        } else if (ch >= ' ') {
            line.push(ch);
            term.write(ch);
        }
    }
});

async function read(max) {
    while (!ready.length)
        await new Promise((resolve) => { wake = resolve; });
    const chunk = ready[0];
    if (chunk === null) {
        ready.shift();
        return new Uint8Array(0);
    }
    if (chunk.length > max) {
        ready[0] = chunk.subarray(max);
        return chunk.subarray(0, max);
    }
    ready.shift();
    return chunk;
}

function write(fd, bytes) {
    if (fd === 2)
        term.write(RED);
    term.write(bytes);
    if (fd === 2)
        term.write(PLAIN);
}

async function start(program) {
    term.reset();
    line = [];
    ready = [];
    status.textContent = '';
    again.hidden = true;
    running = true;
    term.focus();
    const code = await run(program, { read, write });
    running = false;
    status.textContent = `rowsums ended with exit status ${code}.`;
    again.hidden = false;
    again.focus();
}

if (!supported) {
    status.textContent = 'This browser cannot run rowsums here: it needs WebAssembly ' +
        'JavaScript Promise Integration (JSPI), as in Chrome and Edge 137 and later.';
} else {
    const program = await WebAssembly.compile(
        await (await fetch('rowsums.wasm')).arrayBuffer());
    again.addEventListener('click', () => start(program));
    start(program);
}
