// rowsums in the page, as at a terminal in line mode.  The line being typed
// is a text field, so it edits, pastes and talks to soft keyboards and screen
// readers as every text field does; Enter hands the line and its line end to
// the program, and that line stays on the screen as it was typed.  Ctrl-D
// (or "End input") hands over a partial line or, on an empty line, ends the
// input; Ctrl-C with nothing selected stops the program.  Output reaches
// the page as text nodes only.  Like wasi.js, it keeps to the JavaScript of
// every browser with WebAssembly and modules.
import { run } from './wasi.js';

const terminal = document.getElementById('terminal');
const log = document.getElementById('log');
const form = document.getElementById('line');
const entry = document.getElementById('entry');
const status = document.getElementById('status');
const end = document.getElementById('end');
const again = document.getElementById('again');
const encoder = new TextEncoder();

let session = null; // the run going on: what it was handed, whether it was stopped

// Control characters are shown, never obeyed: C0 and DEL in caret notation
// (^[ for ESC), C1 as M- and the caret form of the C0 it mirrors, as a
// terminal echoes them.  Line ends and tabs are themselves.
function visible(text) {
    // eslint-disable-next-line no-control-regex -- they are what it finds
    return text.replace(/[\0-\x08\v-\x1f\x7f-\x9f]/g, (c) => {
        const code = c.charCodeAt(0);
        if (code >= 0x80)
            return 'M-^' + String.fromCharCode((code - 0x80) ^ 0x40);
        return '^' + String.fromCharCode(code ^ 0x40);
    });
}

function show(text, kind) {
    let last = log.lastElementChild;
    if (!last || last.className !== kind) {
        last = log.appendChild(document.createElement('span'));
        last.className = kind;
    }
    last.append(visible(text));
    // The field is labelled by the prompt it answers: the last line shown.
    const all = log.textContent;
    entry.setAttribute(
        'aria-label',
        all.slice(all.lastIndexOf('\n') + 1).trim() || 'input',
    );
}

function fit() {
    entry.style.width = `${[...entry.value].length + 1}ch`;
}

// Hands bytes to the program, or null for the end of the input.
function hand(bytes) {
    session.ready.push(bytes);
    if (session.wake) session.wake();
}

async function read(s, max) {
    while (!s.ready.length && !s.interrupted)
        await new Promise((resolve) => {
            s.wake = resolve;
        });
    if (s.interrupted) return null;
    const chunk = s.ready[0];
    if (chunk === null) {
        s.ready.shift();
        return new Uint8Array(0);
    }
    if (chunk.length > max) {
        s.ready[0] = chunk.subarray(max);
        return chunk.subarray(0, max);
    }
    s.ready.shift();
    return chunk;
}

function submit(line) {
    show(`${line}\n`, 'typed');
    hand(encoder.encode(`${line}\n`));
}

function endInput() {
    const partial = entry.value;
    entry.value = '';
    fit();
    if (partial) {
        show(partial, 'typed');
        hand(encoder.encode(partial));
    } else {
        hand(null);
    }
}

function interrupt(s) {
    s.interrupted = true;
    if (s.wake) s.wake();
}

form.addEventListener('submit', (e) => {
    e.preventDefault();
    const line = entry.value;
    entry.value = '';
    fit();
    submit(line);
});

entry.addEventListener('input', fit);

entry.addEventListener('keydown', (e) => {
    if (!e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return;
    const key = e.key.toLowerCase();
    if (key === 'd') {
        e.preventDefault();
        endInput();
    } else if (
        key === 'c' &&
        entry.selectionStart === entry.selectionEnd &&
        !String(window.getSelection())
    ) {
        e.preventDefault();
        show(`${entry.value}^C\n`, 'typed');
        entry.value = '';
        interrupt(session);
    }
});

// Pasted lines are handed over as if typed, each with its line end; what
// follows the last line end stays in the field.  Tabs stay whitespace.
entry.addEventListener('paste', (e) => {
    const text = e.clipboardData && e.clipboardData.getData('text/plain');
    if (!text || !/[\r\n]/.test(text)) return;
    e.preventDefault();
    const head = entry.value.slice(0, entry.selectionStart);
    const tail = entry.value.slice(entry.selectionEnd);
    const lines = (head + text).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    for (const line of lines) submit(line);
    entry.value = rest + tail;
    entry.setSelectionRange(rest.length, rest.length);
    fit();
});

// A tap or click on the terminal is a tap on the line, unless it selected
// text to copy.
terminal.addEventListener('click', () => {
    if (!String(window.getSelection())) entry.focus();
});

end.addEventListener('click', () => {
    if (session) {
        endInput();
        entry.focus();
    }
});

async function start(program) {
    if (session) interrupt(session);
    const s = { ready: [], wake: null, interrupted: false };
    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    session = s;
    log.textContent = '';
    status.textContent = '';
    entry.value = '';
    entry.disabled = false;
    end.disabled = false;
    entry.focus();
    let ending;
    try {
        const code = await run(program, {
            read: (max) => read(s, max),
            write: (fd, bytes) => {
                if (session === s)
                    show(
                        decoders[fd].decode(bytes, { stream: true }),
                        fd === 2 ? 'stderr' : 'stdout',
                    );
            },
        });
        ending = `rowsums ended with exit status ${code}.`;
    } catch (e) {
        ending = `rowsums failed: ${e.message}`;
    }
    if (session !== s) return; // run again before it ended
    const focused = document.activeElement === entry;
    entry.disabled = true;
    end.disabled = true;
    status.textContent = ending;
    if (focused) again.focus();
}

async function load() {
    const response = await fetch('rowsums.wasm');
    if (!response.ok)
        throw new Error(
            `rowsums.wasm: ${response.status} ${response.statusText}`,
        );
    return WebAssembly.compile(await response.arrayBuffer());
}

if (typeof WebAssembly !== 'object') {
    status.textContent =
        'This browser cannot run rowsums: it has no WebAssembly.';
} else {
    load().then(
        (program) => {
            again.disabled = false;
            again.addEventListener('click', () => start(program));
            start(program);
        },
        (e) => {
            status.textContent = `rowsums could not be loaded: ${e.message}`;
        },
    );
}
